#!/usr/bin/env bash
# The C++ source parser against ctags on the same files, in one run (median
# of five runs of each phase): lines per second of the scanner with its
# preprocessor, of the whole parse (grammar, actions, a counting builder) and
# of the parse into the program database, peak memory of each, and the speed
# ratio to ctags (the machines are noisy, only the ratios compare).
# By default on real trees: googletest's sources as Debian installs them,
# then this project's navigator/ and platform/ trees.
# Usage: bench/parserbench/run.sh                 real trees
#        bench/parserbench/run.sh --generated [modules] [classes per module]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
base=${ZORVAN_BASE:-$root/build}
bench=$base/host/bench/parserbench
[ -x "$bench" ] || { echo "parser bench: $bench is not built" >&2; exit 1; }
command -v ctags >/dev/null || { echo "parser bench: ctags is missing" >&2; exit 1; }
if [ "${1:-}" = --generated ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    python3 "$here/gencorpus.py" "$work/tree" "${2:-300}" "${3:-6}"
    "$bench" "$work/tree"
    exit 0
fi
gt=/usr/src/googletest/googletest
[ -d "$gt" ] || { echo "parser bench: $gt is missing (package googletest)" >&2; exit 1; }
"$bench" -I "$gt/include" -I "$gt" "$gt/src" "$gt/include"
"$bench" "$root/navigator" "$root/platform"
