# Sourced by the editor's benches: a work folder removed at the end, with
# a private HOME, and one Xvfb (ZORIZOZA_BENCH_DISPLAY=NN takes that
# display number rather than the first free one); DISPLAY, HOME and LANG
# are set for the editor, `prog` names it (from ZORVAN_BASE, else this
# tree's build). `pids` holds what to end at exit.
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
prog=$base/host/bin/zorizoza
work=$(mktemp -d "${TMPDIR:-/tmp}/zorizoza-bench.XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/home"
if [ -n "${ZORIZOZA_BENCH_DISPLAY:-}" ]; then
    echo "$ZORIZOZA_BENCH_DISPLAY" >"$work/display"
    Xvfb ":$ZORIZOZA_BENCH_DISPLAY" -screen 0 1280x1024x24 >/dev/null 2>&1 &
else
    exec 5>"$work/display"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 >/dev/null 2>&1 &
fi
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display") HOME=$work/home LANG=C.UTF-8
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

# The processor ticks of process `$1` so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The editor's window, once it and its request pipe are there.
editorWindow() {
    local win=""
    for _ in $(seq 400); do
        win=$(xdotool search --onlyvisible --classname '^zorizoza$' 2>/dev/null | head -1) || true
        [ -n "$win" ] && [ -p "$HOME/.rivuvPipe" ] && break
        sleep 0.05
    done
    echo "$win"
}
