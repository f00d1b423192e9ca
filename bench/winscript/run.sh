#!/usr/bin/env bash
# A dialog of 200 edit fields whose texts are each set 50 times, through the
# scripted window library (winscripttest, the shell with the test's edit
# control type) and through Tk 8.6's wish, on one Xvfb in the same run:
# time of the text settings (and the repaint after them), whole-run wall
# time and peak memory, and the ratios ours/Tk.
# Usage: bench/winscript/run.sh [fields] [rounds]
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
prog=$base/host/bin/winscripttest
fields=${1:-200}
rounds=${2:-50}
for tool in Xvfb wish8.6 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "winscript bench: $tool is missing" >&2; exit 1; }
done
[ -x "$prog" ] || { echo "winscript bench: $prog is not built" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

cat > "$work/ws.tcl" <<TCL
dialogCreate -name d -modeless -w 400 -h 600
for {set i 0} {\$i < $fields} {incr i} {
    controlCreate d [list testedit -name e\$i -x [expr {(\$i % 5) * 75 + 5}] -y [expr {(\$i / 5) * 14 + 5}] -w 70 -h 12]
}
wsTest idle
set t0 [clock microseconds]
for {set r 0} {\$r < $rounds} {incr r} {
    for {set i 0} {\$i < $fields} {incr i} { controlTextSet d.e\$i "value \$r of \$i" }
}
wsTest idle
puts [expr {[clock microseconds] - \$t0}]
windowClose d
TCL
cat > "$work/tk.tcl" <<TCL
for {set i 0} {\$i < $fields} {incr i} {
    entry .e\$i -width 10
    grid .e\$i -row [expr {\$i / 5}] -column [expr {\$i % 5}]
}
update
set t0 [clock microseconds]
for {set r 0} {\$r < $rounds} {incr r} {
    for {set i 0} {\$i < $fields} {incr i} { .e\$i delete 0 end; .e\$i insert 0 "value \$r of \$i" }
}
update
puts [expr {[clock microseconds] - \$t0}]
exit
TCL
# best of three: microseconds of the settings, whole wall time, peak KiB
measure() {
    local best="" wall="" peak=0 us t m
    for _ in 1 2 3; do
        /usr/bin/time -o "$work/time" -f '%e %M' "$@" > "$work/out" 2> "$work/err" || true
        us=$(head -1 "$work/out")
        read -r t m < <(tail -1 "$work/time")
        if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; wall=$t; fi
        [ "$m" -gt "$peak" ] && peak=$m
    done
    echo "$best $wall $peak"
}
read -r ws_us ws_wall ws_kb < <(measure "$prog" "$work/ws.tcl")
read -r tk_us tk_wall tk_kb < <(measure wish8.6 "$work/tk.tcl")
printf '%-12s %12s %10s %10s\n' "" "settings us" "wall s" "peak KiB"
printf '%-12s %12s %10s %10s\n' winscript "$ws_us" "$ws_wall" "$ws_kb" wish "$tk_us" "$tk_wall" "$tk_kb"
awk -v a="$ws_us" -v b="$tk_us" -v c="$ws_kb" -v d="$tk_kb" \
    'BEGIN { printf "ratio winscript/wish: time %.2f, peak memory %.2f\n", a / b, c / d }'
