#!/usr/bin/env bash
# The demonstration under a TMPDIR so long that its image's path there is
# past the target server's 255-character core file name: it still shows the
# target, from a work folder in /tmp, and says why.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(mktemp -d "${TMPDIR:-/tmp}/celvane-test-XXXXXX")
trap 'rm -rf "$top"' EXIT
long=$top/$(printf 'l%.0s' $(seq 1 240))
mkdir -p "$long"
TMPDIR=$long bash "$here/../../../../scripts/demo.sh" </dev/null >"$top/demo.log" 2>&1
status=$?
cat "$top/demo.log"
[ "$status" = 0 ] || { echo "the demo failed under a long TMPDIR ($status)"; exit 1; }
grep -q "TMPDIR is too long for the target server's core file name; working in /tmp" "$top/demo.log" ||
    { echo "the demo did not say where it works"; exit 1; }
grep -q '^counter = 0x0000002a' "$top/demo.log" || { echo "the Tcl call did not reach the target"; exit 1; }
grep -q "^   export ZORVAN_BASE=$ZORVAN_BASE " "$top/demo.log" || { echo "the demo printed another ZORVAN_BASE"; exit 1; }
