#!/usr/bin/env bash
# elf2srec and elf2bin against objcopy on a large big-endian ELF image:
# wall time and peak memory of each, and the ratio ours/objcopy, measured
# in the same run (the machines are noisy, only the ratios compare).
# Usage: bench/hutils/run.sh [megabytes of text] [megabytes of data]
set -euo pipefail
base=${ZORVAN_BASE:-$(cd "$(dirname "$0")/../../build" && pwd)}
bin=$base/host/bin
text_mb=${1:-48}
data_mb=${2:-16}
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
# One measurement: the best wall time and the peak resident size of three
# runs, through GNU time so that only the program itself is counted.
measure() {
    local best_t="" peak=0 t m
    for _ in 1 2 3; do
        read -r t m < <( { /usr/bin/time -f '%e %M' "$@" > /dev/null; } 2>&1 >/dev/null | tail -1)
        if [ -z "$best_t" ] || awk -v a="$t" -v b="$best_t" 'BEGIN{exit !(a<b)}'; then best_t=$t; fi
        [ "$m" -gt "$peak" ] && peak=$m
    done
    echo "$best_t $peak"
}
echo "image: $text_mb MiB text + $data_mb MiB data, big-endian ELF32"
printf '%-10s %10s %12s %10s %12s %8s %8s\n' tool "ours s" "ours KiB" "objcopy s" "objcopy KiB" "time x" "mem x"
row() {
    local name=$1 ours ref
    read -r ot om < <(eval "measure $2")
    read -r rt rm < <(eval "measure $3")
    awk -v n="$name" -v ot="$ot" -v om="$om" -v rt="$rt" -v rm="$rm" 'BEGIN{
        printf "%-10s %10.2f %12d %10.2f %12d %8.2f %8.2f\n", n, ot, om, rt, rm,
               (rt > 0 ? ot / rt : 0), (rm > 0 ? om / rm : 0) }'
}
row elf2srec '"$bin/elf2srec" image.elf' 'objcopy -O srec image.elf /dev/stdout'
row elf2bin 'sh -c "exec \"$bin/elf2bin\" < image.elf"' 'objcopy -O binary image.elf /dev/stdout'
