#!/usr/bin/env bash
# The main job keeps running and prints how to attach one's own tools from
# another terminal: run exactly what it printed and use the server.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/demo-attach.XXXXXX")
demo=
cleanup() {
    [ -n "$demo" ] && kill "$demo" 2>/dev/null && wait "$demo" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
CELVANE_DEMO_KEEP=1 bash "$here/../../../../scripts/demo.sh" </dev/null >"$work/demo.log" 2>&1 &
demo=$!
for ((i = 0; i < 600; i++)); do
    grep -q "keep running" "$work/demo.log" && break
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.1
done
grep -q "keep running" "$work/demo.log" || { echo "the demo did not come up:"; cat "$work/demo.log"; exit 1; }

exports=$(grep -m1 '^   export ZORVAN_BASE=' "$work/demo.log")
zpxtcl=$(grep -m1 'zpxtcl .*and at its prompt: zpxToolAttach ' "$work/demo.log" | awk '{ print $1 }')
attach=$(grep -m1 'and at its prompt: zpxToolAttach ' "$work/demo.log" | sed 's/.*at its prompt: //')
[ -n "$exports" ] && [ -n "$zpxtcl" ] && [ -n "$attach" ] || { echo "no attach commands:"; cat "$work/demo.log"; exit 1; }
echo "printed: $exports"
echo "printed: $zpxtcl / $attach"

# Another terminal: a fresh environment with only what was printed.
out=$(env -i PATH=/usr/bin:/bin HOME="$work" bash -c "$exports; printf '%s\nputs \"attached [zpxToolIdGet]\"\nzpxToolDetach\n' '$attach' | $zpxtcl" 2>&1)
echo "$out"
echo "$out" | grep -q '^attached [0-9]' || { echo "zpxtcl could not attach as printed"; exit 1; }

# The server ending under a kept demo ends the demo too, and says why
# (rather than leaving a registry and a simulator nobody uses).
server=$(pgrep -P "$demo" -x brokd | head -1)
[ -n "$server" ] || { echo "no target server among the demo's processes"; exit 1; }
kill "$server"
wait "$demo"
rc=$?
demo=
[ "$rc" != 0 ] || { echo "the demo ended with status 0 after its server ended"; exit 1; }
grep -q 'demo: the target server .* ended; stopping the registry and the simulator' "$work/demo.log" ||
    { echo "the demo did not say that its server ended:"; cat "$work/demo.log"; exit 1; }
exit 0
