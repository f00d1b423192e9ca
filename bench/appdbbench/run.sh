#!/usr/bin/env bash
# The application database's class listing and exclusion against the engine
# link's bare requests on a generated 10,000-class project.
# Usage: bench/appdbbench/run.sh [classes, default 10000] [rounds, default 5]
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
export ZORVAN_BASE=$base
exec "$base/host/bench/appdbbench" "$base/host/bin/" "${1:-10000}" "${2:-5}"
