#!/usr/bin/env bash
# Requests per second through zpxExchange (1 and 32 clients) against bare
# RPC null calls in the same run; the ratio is the figure.
set -euo pipefail
"${ZORVAN_BASE:?}/host/bench/zpxbench" -t "${ZPXBENCH_SECONDS:-3}"
