#!/usr/bin/env bash
# Not on a terminal the demonstration stops what it started once the tools
# have run: below the attach commands it prints, it must say that the
# server they name is gone, and how to keep it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/demo-noterm.XXXXXX")
trap 'rm -rf "$work"' EXIT
env -u CELVANE_DEMO_KEEP bash "$here/../../../../scripts/demo.sh" </dev/null >"$work/demo.log" 2>&1
rc=$?
cat "$work/demo.log"
[ "$rc" = 0 ] || { echo "the demo ended with status $rc"; exit 1; }
grep -q '^== not on a terminal: the registry, the simulator and the server stop now$' "$work/demo.log" ||
    { echo "the demo did not say that everything stops"; exit 1; }
grep -q 'CELVANE_DEMO_KEEP=1' "$work/demo.log" || { echo "the demo did not say how to keep them"; exit 1; }
if grep -q 'keep running' "$work/demo.log"; then
    echo "the demo says that its servers keep running"
    exit 1
fi
exit 0
