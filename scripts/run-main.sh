#!/usr/bin/env bash
# The main job: start what exists of the environment against the built-in
# target simulator and show it working. It grows as the programs land.
set -uo pipefail
base=${ZORVAN_BASE:?ZORVAN_BASE must name the installation root}
bin=$base/host/bin
echo "Celvane installation: $base"
echo "Programs:"
ls "$bin" 2>/dev/null | sed 's/^/  /'
if [ -x "$base/host/lib/../../scripts-demo" ]; then :; fi
demo=$(dirname "$0")/demo.sh
if [ -x "$demo" ]; then
    exec "$demo"
fi
echo "No demo is available yet."
