#!/usr/bin/env bash
# Decodes a 4000x4000 GIF, BMP and PCX with the library's readers
# (picturebench) and with netpbm's giftopnm, bmptopnm and pcxtoppm on the
# same files, in one run: wall time and peak memory, and the ratios ours/netpbm.
# Usage: bench/winscript/decode.sh [side]
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
prog=$base/host/bench/picturebench
side=${1:-4000}
[ -x "$prog" ] || { echo "decode bench: $prog is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# a 256-colour picture with structure, so LZW and run-length have work to do
pgmramp -diagonal "$side" "$side" | pgmtoppm rgb:ff/80/20 > "$work/in.ppm"
pamtogif "$work/in.ppm" > "$work/p.gif" 2>/dev/null
ppmtobmp -bpp 8 "$work/in.ppm" > "$work/p.bmp" 2>/dev/null
ppmtopcx -8bit "$work/in.ppm" > "$work/p.pcx" 2>/dev/null
measure() {  # prints "seconds kilobytes"
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" > /dev/null 2>&1
    cat "$work/t"
}
printf "%-5s %12s %12s %12s %12s %8s %8s\n" kind ours_s netpbm_s ours_kB netpbm_kB time_x mem_x
for kind in gif bmp pcx; do
    case $kind in gif) peer=giftopnm ;; bmp) peer=bmptopnm ;; pcx) peer=pcxtoppm ;; esac
    read -r ot om < <(measure "$prog" "$work/p.$kind")
    read -r pt pm < <(measure "$peer" "$work/p.$kind")
    awk -v k=$kind -v ot="$ot" -v pt="$pt" -v om="$om" -v pm="$pm" \
        'BEGIN { printf "%-5s %12.2f %12.2f %12d %12d %8.2f %8.2f\n", k, ot, pt, om, pm, (pt > 0 ? ot / pt : 0), om / pm }'
done
