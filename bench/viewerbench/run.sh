#!/bin/sh
# Runs the viewer benchmark on a private Xvfb display.
# Usage: bench/viewerbench/run.sh [build-dir]
set -e
build=${1:-$(dirname "$0")/../../build}
for d in $(seq 150 260); do
  [ -e /tmp/.X$d-lock ] && continue
  Xvfb :$d -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  sleep 1
  if kill -0 $xpid 2>/dev/null; then break; fi
done
trap 'kill $xpid 2>/dev/null' EXIT
DISPLAY=:$d ZORVAN_BASE=$build "$build/host/bench/viewerbench"
