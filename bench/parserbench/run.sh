#!/usr/bin/env bash
# The C++ source parser against ctags -R on the same generated tree, in one
# run: lines per second of the scanner with its preprocessor and of the whole
# parse (grammar, actions, a counting builder), peak memory of each, and the
# speed ratio to ctags (the machines are noisy, only the ratios compare).
# Usage: bench/parserbench/run.sh [modules, default 300] [classes per module, default 6]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$(cd "$here/../../build" && pwd)}
bench=$base/host/bench/parserbench
[ -x "$bench" ] || { echo "parser bench: $bench is not built" >&2; exit 1; }
command -v ctags >/dev/null || { echo "parser bench: ctags is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/gencorpus.py" "$work/tree" "${1:-300}" "${2:-6}"
"$bench" "$work/tree"
