#!/usr/bin/env bash
# Processor time of one Replace All in the editor over a generated C file,
# at two sizes in one run on one Xvfb, LANG=C.UTF-8: every line holds one
# match, so the time should grow with the matches, not with their square;
# the large/small ratio against the size ratio is the figure.
# Usage: bench/zorizoza/replaceall.sh [small lines] [large lines]
# (ZORIZOZA_BENCH_DISPLAY=NN takes that X display number rather than the
# first free one.)
small=${1:-10000}
large=${2:-100000}
set -euo pipefail
# shellcheck source=bench/zorizoza/display.sh
. "$(dirname "$0")/display.sh"

# Waits until the editor `$1` spends no processor time over two looks.
idle() {
    local now last=-1
    while now=$(ticks "$1"); [ "$now" != "$last" ]; do last=$now; sleep 0.3; done
    echo "$now"
}
# The place "x,y,w,h" of the widget whose path ends with `$2`, from the
# widget dump the editor `$1` prints on SIGUSR1 into `$3`.
place() {
    local from
    from=$(wc -c <"$3")
    kill -USR1 "$1"
    for _ in $(seq 100); do
        tail -c +$((from + 1)) "$3" | grep -a -q -- '--- end of widget dump' && break
        sleep 0.05
    done
    tail -c +$((from + 1)) "$3" | grep -a "$2	" | head -1 | grep -o 'G=[0-9,]*' | cut -c3-
}
# Replaces "return" by "yield" in a file of `$1` lines and prints the
# processor ticks of the Replace All.
measure() {
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "int f%d(void) { return %d; } /* \303\251 */\n", i, i }' \
        >"$work/big.c"
    (cd "$work" && exec "$prog" big.c 1) >"$work/log" 2>&1 &
    local p=$!
    local win
    win=$(editorWindow)
    # Keys sent while the file still loads may reach the text instead.
    idle "$p" >/dev/null
    xdotool windowfocus --sync "$win"
    xdotool key ctrl+f
    local find=""
    for _ in $(seq 200); do
        find=$(xdotool search --onlyvisible --name '^Find/Replace$' 2>/dev/null | head -1) || true
        [ -n "$find" ] && break
        sleep 0.05
    done
    [ -n "$find" ] || { echo "no Find dialog" >&2; exit 1; }
    xdotool windowfocus --sync "$find"
    xdotool type --delay 0 return
    xdotool key Tab
    xdotool type --delay 0 yield
    # Find first: Replace All is insensitive until a search was made.
    xdotool key Return
    local x y w h before after
    IFS=, read -r x y w h <<<"$(place "$p" 'Find/Cancel' "$work/log")"
    before=$(idle "$p")
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    # The first look may come before the click arrives.
    while [ "$(ticks "$p")" = "$before" ]; do sleep 0.05; done
    after=$(idle "$p")
    echo $((after - before))
    kill -HUP "$p"
    wait "$p" 2>/dev/null || true
    rm -f "$HOME/.rivuvPipe"
}
hz=$(getconf CLK_TCK)
s=$(measure "$small")
l=$(measure "$large")
awk -v s="$s" -v l="$l" -v a="$small" -v b="$large" -v hz="$hz" 'BEGIN {
    printf "Replace All: %d matches %.2f s, %d matches %.2f s", a, s / hz, b, l / hz
    printf ", ratio %s for %.0f times the matches\n", (s > 0 ? sprintf("%.1f", l / s) : "(small took no measurable time)"), b / a
}'
