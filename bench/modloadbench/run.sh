#!/usr/bin/env bash
# Load time and peak memory of a large generated PowerPC object through the
# object-module library, against the cross linker in the same run.
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
export ZORVAN_BASE=$base
exec "$base/host/bench/modloadbench" "$@"
