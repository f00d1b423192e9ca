#!/usr/bin/env bash
# Memory-read throughput of 1 MiB through each back end, against a bare UDP
# round trip of the same sizes in the same run.
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
exec "$base/host/bench/agentbench" "$@"
