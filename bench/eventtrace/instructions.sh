#!/usr/bin/env bash
# The instructions a parallel load of a generated event log executes, by
# thread, counted by callgrind: unlike the processor times of run.sh, a
# count that the machine's other work does not move (two runs of the same
# build agree to a few parts in a thousand), so that a change of one or
# two percent of the load's work is told apart on a busy machine. It says
# nothing of the time an instruction waits (cache misses, stores that are
# not forwarded, mispredicted branches): a change must still show in
# run.sh's times to be kept.
# Usage: bench/eventtrace/instructions.sh [MiB, default 40] [workers, default 4] [top, default 12]
# Prints the instructions of each thread kind (loading thread, workers,
# storing, page writes, read-ahead), their sum a record, and the functions
# with the most instructions of their own. The log and callgrind's files go
# to a temporary directory, deleted after.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${ZORVAN_BASE:-$(cd "$here/../../build" && pwd)}
bench=$base/host/bench/jvbench
[ -x "$bench" ] || { echo "eventtrace instructions: $bench is not built" >&2; exit 1; }
command -v valgrind > /dev/null || { echo "eventtrace instructions: valgrind is not installed" >&2; exit 1; }
mb=${1:-40}
workers=${2:-4}
top=${3:-12}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMP=$work    # the store's page files too
python3 "$here/../../eventtrace/tests/jvgen.py" large --records 400000 --repeat-to-mb "$mb" -o "$work/log.jvr"
ZORVAN_JV_THREADS=$workers valgrind -q --tool=callgrind --separate-threads=yes \
    --callgrind-out-file="$work/cg.out" "$bench" once "$work/log.jvr" > "$work/once.txt"
# Each thread's file: its instructions and the entry that tells its kind.
python3 - "$work" "$top" <<'EOF'
import glob, os, re, subprocess, sys
work, top = sys.argv[1], int(sys.argv[2])
# By the function the thread runs (the main thread, callgrind's first file,
# is the loading thread; it makes the other threads, whose constructors it
# runs).
kinds = [("workers", "Bulk::workerRun()"), ("storing", "Bulk::storerRun()"), ("page writes", "Pagefile::Writer::run()"),
         ("read-ahead", "FileStream::Ahead::run()")]
totals, own = {}, {}
for f in sorted(glob.glob(os.path.join(work, "cg.out-*"))):
    text = open(f, errors="replace").read()
    m = re.search(r"^summary:\s+(\d+)", text, re.M) or re.search(r"^totals:\s+(\d+)", text, re.M)
    ir = int(m.group(1)) if m else 0
    if ir == 0:
        continue
    kind = "loading thread"
    names = set(re.findall(r"^fn=\(\d+\)\s*(.*)$", text, re.M))
    if not f.endswith("-01"):
        kind = "other"
        for k, key in kinds:
            if any(key in n for n in names):
                kind = k
                break
    totals[kind] = totals.get(kind, 0) + ir
    out = subprocess.run(["callgrind_annotate", "--auto=no", f], capture_output=True, text=True).stdout
    for line in out.splitlines():
        m = re.match(r"\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*)", line)
        if m and "PROGRAM TOTALS" not in line and not m.group(2).startswith("=>"):
            n = int(m.group(1).replace(",", ""))
            name = re.sub(r"\s*\[[^]]*\]$", "", m.group(2))
            own[name] = own.get(name, 0) + n
once = open(os.path.join(work, "once.txt")).read()
events = re.search(r"([\d.e+]+) events", once)
allIr = sum(totals.values())
print("row instructions: %.3f G in all" % (allIr / 1e9) +
      ("" if not events else ", %.0f an event (%.0f events)" % (allIr / float(events.group(1)), float(events.group(1)))))
for kind in ("loading thread", "workers", "storing", "page writes", "read-ahead", "other"):
    if kind in totals:
        print("row instructions %s: %.3f G (%.1f %%)" % (kind, totals[kind] / 1e9, 100.0 * totals[kind] / allIr))
for name, n in sorted(own.items(), key=lambda x: -x[1])[:top]:
    print("row own %.1f %% %s" % (100.0 * n / allIr, name[:160]))
EOF
