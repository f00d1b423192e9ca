#!/usr/bin/env bash
# The main job: the registry, the built-in target simulator and a target
# server attached to it, then tools using it (scripts/demo.sh).
set -uo pipefail
base=${ZORVAN_BASE:?ZORVAN_BASE must name the installation root}
echo "Celvane installation: $base"
echo "Programs: $(ls "$base/host/bin" 2>/dev/null | tr '\n' ' ')"
exec "$(dirname "$0")/demo.sh"
