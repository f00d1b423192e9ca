#!/usr/bin/env bash
# Program-database listings: "list_class_hierarchy" and "list_functions" of a
# generated project (10,000 classes and 50,000 functions by default) written
# through the transfer file, the ratio to writing the same bytes with stdio
# in the same run, and the ratio between that project and one twice its size
# (2.0 means the listings grow linearly). Only the ratios compare.
# Usage: bench/progdbbench/run.sh [classes, default 10000] [functions, default 50000]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$(cd "$here/../../build" && pwd)}
bench=$base/host/bench/progdbbench
[ -x "$bench" ] || { echo "program database bench: $bench is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" "$work" "${1:-10000}" "${2:-50000}"
