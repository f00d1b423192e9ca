#!/usr/bin/env bash
# The engine link's round trips and transfer-file reading against bare references.
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
export ZORVAN_BASE=$base
exec "$base/host/bench/linkbench" "$base/host/bin/" "${1:-3}"
