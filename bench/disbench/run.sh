#!/usr/bin/env bash
# Disassembly speed of every plug-in against objdump on the same bytes.
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
exec "$base/host/bench/disbench" "$@"
