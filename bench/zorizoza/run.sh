#!/usr/bin/env bash
# Processor time of typed keys in the editor, near the start and at the
# end of a generated C file of 100,000 lines with a UTF-8 letter on each
# line, in one run on one Xvfb: the time a key takes should not grow with
# the text before it, so the end/start ratio is the figure.
# Usage: bench/zorizoza/run.sh [lines] [keys]
# (ZORIZOZA_BENCH_DISPLAY=NN takes that X display number rather than the
# first free one.)
lines=${1:-100000}
keys=${2:-40}
set -euo pipefail
# shellcheck source=bench/zorizoza/display.sh
. "$(dirname "$0")/display.sh"
awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++) printf "int f%d(void) { return %d; } /* \303\251 */\n", i, i }' >"$work/big.c"

# Types `keys` letters into an editor opened at `line` and prints the
# processor ticks the editor spent until it went idle again.
measure() {
    (cd "$work" && exec "$prog" big.c "$1") >/dev/null 2>&1 &
    local p=$!
    local win
    win=$(editorWindow)
    xdotool windowfocus --sync "$win"
    local before now last=-1
    before=$(ticks "$p")
    xdotool type --delay 0 "$(head -c "$keys" /dev/zero | tr '\0' x)"
    # Idle: no processor time over two looks 0.3 s apart.
    while now=$(ticks "$p"); [ "$now" != "$last" ]; do last=$now; sleep 0.3; done
    echo $((now - before))
    # (SIGTERM asks in a dialog; a hang-up ends the editor at once.)
    kill -HUP "$p"
    wait "$p" 2>/dev/null || true
    rm -f "$HOME/.rivuvPipe"
}
hz=$(getconf CLK_TCK)
start=$(measure 2)
end=$(measure "$lines")
awk -v s="$start" -v e="$end" -v k="$keys" -v hz="$hz" -v n="$lines" 'BEGIN {
    printf "%d keys, %d-line file: at line 2 %.1f ms a key, at the end %.1f ms a key", k, n, s * 1000 / hz / k, e * 1000 / hz / k
    printf ", end/start %s\n", (s > 0 ? sprintf("%.2f", e / s) : "(start took no measurable time)")
}'
