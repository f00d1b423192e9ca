#!/usr/bin/env bash
# elf2srec and elf2bin against objcopy on a large big-endian ELF image:
# wall time and peak memory of each, and the ratio ours/objcopy, measured
# in the same run (the machines are noisy, only the ratios compare).
# Usage: bench/hutils/run.sh [megabytes of text] [megabytes of data]
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
bin=$base/host/bin
text_mb=${1:-8}
data_mb=${2:-2}
for tool in powerpc-linux-gnu-ld objcopy /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "hutils bench: $tool is missing" >&2; exit 1; }
done
for prog in elf2srec elf2bin; do
    [ -x "$bin/$prog" ] || { echo "hutils bench: $bin/$prog is not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((text_mb << 20)) /dev/urandom > text.blob
head -c $((data_mb << 20)) /dev/urandom > data.blob
powerpc-linux-gnu-ld -r -b binary -o text.o text.blob
powerpc-linux-gnu-ld -r -b binary -o data.o data.blob
cat > image.ld <<'LD'
ENTRY(_binary_text_blob_start)
SECTIONS {
  . = 0x10000;
  .text : { text.o(.data) }
  . = ALIGN(0x10000);
  .data : { data.o(.data) }
}
LD
powerpc-linux-gnu-ld -T image.ld -o image.elf text.o data.o
runs=${RUNS:-5}
# One measurement: the best wall time, the best processor time (user +
# system, steadier than wall time on a busy machine) and the peak resident
# size of $runs runs, through GNU time so that only the program is counted.
measure() {
    local best_t="" best_c="" peak=0 t c m
    for _ in $(seq "$runs"); do
        read -r t c m < <( { /usr/bin/time -f '%e %U %S %M' "$@" > /dev/null; } 2>&1 >/dev/null |
                           tail -1 | awk '{ print $1, $2 + $3, $4 }')
        if [ -z "$best_t" ] || awk -v a="$t" -v b="$best_t" 'BEGIN{exit !(a<b)}'; then best_t=$t; fi
        if [ -z "$best_c" ] || awk -v a="$c" -v b="$best_c" 'BEGIN{exit !(a<b)}'; then best_c=$c; fi
        [ "$m" -gt "$peak" ] && peak=$m
    done
    echo "$best_t $best_c $peak"
}
echo "image: $text_mb MiB text + $data_mb MiB data, big-endian ELF32 ($(stat -c %s image.elf) bytes), best of $runs"
printf '%-10s %8s %8s %10s %8s %8s %10s %7s %7s %7s\n' tool "ours s" "cpu s" "ours KiB" \
    "objcopy" "cpu s" "objc KiB" "time x" "cpu x" "mem x"
row() {
    local name=$1
    read -r ot oc om < <(eval "measure $2")
    read -r rt rc rm < <(eval "measure $3")
    awk -v n="$name" -v ot="$ot" -v oc="$oc" -v om="$om" -v rt="$rt" -v rc="$rc" -v rm="$rm" 'BEGIN{
        printf "%-10s %8.2f %8.2f %10d %8.2f %8.2f %10d %7.2f %7.2f %7.2f\n", n, ot, oc, om, rt, rc, rm,
               (rt > 0 ? ot / rt : 0), (rc > 0 ? oc / rc : 0), (rm > 0 ? om / rm : 0) }'
}
row elf2srec '"$bin/elf2srec" image.elf' 'objcopy -O srec image.elf /dev/stdout'
row elf2bin 'sh -c "exec \"$bin/elf2bin\" < image.elf"' 'objcopy -O binary image.elf /dev/stdout'
