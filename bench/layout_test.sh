#!/usr/bin/env bash
# The benchmark programs are kept off the user's path.
#   layout_test.sh <build tree> <program>...
# In the build tree each program is in host/bench and none is in host/bin;
# installing the benchmarks' folders (their own install rules, into a
# private prefix) puts programs in host/bench and nothing in host/bin.
set -uo pipefail
build=$1
shift
fail=0
for p in "$@"; do
    if [ -e "$build/host/bin/$p" ]; then
        echo "FAIL: $p is in $build/host/bin"
        fail=1
    fi
    if [ ! -x "$build/host/bench/$p" ]; then
        echo "FAIL: $p is not in $build/host/bench"
        fail=1
    fi
done
prefix=$(mktemp -d "${TMPDIR:-/tmp}/celvane-test-XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
for script in "$build"/bench/*/cmake_install.cmake; do
    cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$script" >/dev/null ||
        { echo "FAIL: cmake -P $script"; fail=1; }
done
if [ -d "$prefix/host/bin" ] && [ -n "$(ls -A "$prefix/host/bin")" ]; then
    echo "FAIL: an installation puts benchmark programs in host/bin: $(ls "$prefix/host/bin" | tr '\n' ' ')"
    fail=1
fi
installed=$(ls "$prefix/host/bench" 2>/dev/null | wc -l)
if [ "$installed" -eq 0 ]; then
    echo "FAIL: an installation puts no benchmark program in host/bench"
    fail=1
fi
[ "$fail" -eq 0 ] && echo "ok: $# benchmark programs in host/bench, $installed installed there"
exit "$fail"
