# Sourced by the benchmarks that run one script through winscripttest and
# its peer through Tk 8.6's wish on one Xvfb: checks the tools, starts the
# Xvfb (removed with the work folder at exit) and defines
#     measure PROGRAM SCRIPT   -> "best-us wall-s peak-KiB", best of three
#     report LABEL             -> the two rows and the ratios ours/wish
# The scripts print the microseconds of their work as their first line
# (nothing when their result is wrong: the run then fails).
# Expects: name (for messages), prog (winscripttest).
for tool in Xvfb wish8.6 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$name bench: $tool is missing" >&2; exit 1; }
done
[ -x "$prog" ] || { echo "$name bench: $prog is not built" >&2; exit 1; }
. "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"

measure() {
    local best="" wall="" peak=0 us t m
    for _ in 1 2 3; do
        /usr/bin/time -o "$work/time" -f '%e %M' "$@" > "$work/out" 2> "$work/err" || true
        us=$(head -1 "$work/out")
        [[ "$us" =~ ^[0-9]+$ ]] || { echo "$name bench: $1 failed:" >&2; cat "$work/out" "$work/err" >&2; exit 1; }
        read -r t m < <(tail -1 "$work/time")
        if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; wall=$t; fi
        [ "$m" -gt "$peak" ] && peak=$m
    done
    echo "$best $wall $peak"
}

report() {
    local ws_us ws_wall ws_kb tk_us tk_wall tk_kb
    read -r ws_us ws_wall ws_kb < <(measure "$prog" "$work/ws.tcl")
    read -r tk_us tk_wall tk_kb < <(measure wish8.6 "$work/tk.tcl")
    printf '%-12s %12s %10s %10s\n' "" "$1 us" "wall s" "peak KiB"
    printf '%-12s %12s %10s %10s\n' winscript "$ws_us" "$ws_wall" "$ws_kb" wish "$tk_us" "$tk_wall" "$tk_kb"
    awk -v a="$ws_us" -v b="$tk_us" -v c="$ws_kb" -v d="$tk_kb" \
        'BEGIN { printf "ratio winscript/wish: time %.2f, peak memory %.2f\n", a / b, c / d }'
}
