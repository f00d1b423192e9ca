#!/usr/bin/env bash
# Round trips through the engine kstrndb against a bare socket pair.
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
exec "$base/host/bench/enginebench" "$base/host/bin/kstrndb" "$base/host/resource/" "${1:-3}"
