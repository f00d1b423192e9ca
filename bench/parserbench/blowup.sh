#!/usr/bin/env bash
# Time and peak memory of the parser (and ctags, in the same run) on inputs
# that once blew up: 100,000 nested braces, 100,000 nested parentheses and a
# 2 MB macro used three times, each followed by a function that must be
# recorded ("After"). The goal is a peak within 100 MB.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$here/../../build}
bench=$base/host/bench/parserbench
[ -x "$bench" ] || { echo "blow-up bench: $bench is not built" >&2; exit 1; }
work=$(mktemp -d /tmp/celvane-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import os, sys
w = sys.argv[1]
n = 100000
after = "int After(void) { return 0; }\n"
big = "v + " * (2 * 1024 * 1024 // 4) + "v"
cases = {
    "braces": "void f(void) " + "{" * n + "}" * n + "\n" + after,
    "parens": "int x = " + "(" * n + "1" + ")" * n + ";\n" + after,
    "macro": "#define BIG " + big + "\nint a = BIG;\nint b = BIG;\nint c = BIG;\n" + after,
}
for name, text in cases.items():
    os.makedirs(os.path.join(w, name))
    with open(os.path.join(w, name, name + ".cpp"), "w") as f:
        f.write(text)
PY
for c in braces parens macro; do
    echo "== $c"
    "$bench" --dump "$work/$c.db" "$work/$c" | grep -E "^(phase|scanner|grammar|parse into|  the same|ctags \(same|ctags failed)"
    if grep -q "^function After|" "$work/$c.db"; then echo "After: recorded"; else echo "After: LOST"; fi
done
