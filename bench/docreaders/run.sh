#!/usr/bin/env bash
# The document library's three readers (symbol listings, size listings, the
# block format) on one long line of 1, 2, 4 and 8 MiB against the same amount
# of text in short lines, in the same run: seconds of each (best of three)
# and their ratio, which stays near 1 while reading is linear in the line's
# length (the machines are noisy, only the ratios compare).
# Usage: bench/docreaders/run.sh [largest size in MiB, default 8]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$(cd "$here/../../build" && pwd)}
for lib in ModRefDoc CompRefDoc; do
    [ -f "$base/host/lib/$lib.so" ] || { echo "doc readers bench: $base/host/lib/$lib.so is not built" >&2; exit 1; }
done
ZORVAN_BASE=$base exec tclsh "$here/longlines.tcl" "${1:-8}"
