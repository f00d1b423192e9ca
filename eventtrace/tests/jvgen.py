#!/usr/bin/env python3
"""Raw event-stream generator: plays an instrumented Rovuzi target.

Written from the stream's description (records of a 16-bit id, an optional
32-bit time stamp and the format's parameters; strings take their length
from the 32-bit field right before them; the first record is the time base;
the byte order is the target's), not from the reader.

  jvgen.py scenario NAME [--order little|big] -o FILE   one of SCENARIOS
  jvgen.py large --records N [--seed S] [--order ...] -o FILE
  jvgen.py fixture -o FILE        a jvEventInfo dictionary for the formats below
  jvgen.py formats                the formats, one line each (for comparisons)
  jvgen.py target --port P FILE [--chunks 1,7,4096] [--end 0|overflow|close]
                  [--delay SECONDS] [--hold]  connects and sends FILE like a
                  target; with --hold the rest of FILE waits after the first
                  chunk until a line comes on standard input
  jvgen.py raw --order ... -o FILE ID:TS:P,P,...  records given on the line
"""
import argparse
import random
import socket
import struct
import sys
import time

U, S = "UINT32", "STRING"

# id -> (name, has time stamp, [(argument name, type)], object argument)
FORMATS = {
    0: ("EVENT_CONFIG", 0, [("processor", U), ("revision", U), ("cpuType", U), ("currentTask", U),
                            ("thinMode", U)], -1),
    2: ("TIMER_ROLLOVER", 0, [], -1),
    3: ("TASK_NAME", 0, [("state", U), ("priority", U), ("options", U), ("taskId", U),
                         ("nameLength", U), ("name", S)], 3),
    4: ("TIME_BASE", 0, [("cpuType", U), ("ticksPerSecond", U), ("timerPeriod", U),
                         ("noRolloverEvents", U), ("processor", U), ("thinMode", U)], -1),
    5: ("CURRENT_TASK", 0, [("taskId", U)], 0),
    50: ("KERNEL_ENTER", 1, [], -1),
    51: ("KERNEL_EXIT", 1, [], -1),
    52: ("DISPATCH", 1, [("ctx", U), ("priority", U)], -1),
    53: ("DISPATCH_NONE", 1, [], -1),
    54: ("DISPATCH_PENDED", 1, [("ctx", U), ("priority", U)], -1),
    55: ("DISPATCH_NONE_PENDED", 1, [], -1),
    56: ("IDLE", 1, [(".ctx", U)], -1),
    57: ("LOCK", 1, [], -1),
    58: ("UNLOCK", 1, [], -1),
    59: ("TICK_ROLLOVER", 1, [], -1),
    60: ("TICK", 1, [], -1),
    100: ("INT_EXIT", 1, [(".ctx", U)], -1),
    101: ("INT_EXIT_SWITCH", 1, [(".ctx", U)], -1),
    20000: ("MARK", 1, [("value", U)], -1),
}
for _i in range(61, 100):
    FORMATS[_i] = ("KERNEL_%d" % _i, 1, [], -1)
FORMATS[70] = ("STATE_CHANGE", 1, [], -1)
FORMATS[71] = ("SEARCH_KEY", 1, [], -1)
FORMATS[72] = ("VALUE", 1, [("value", U), ("scale", U)], -1)
for _i in range(102, 600):
    FORMATS[_i] = ("INT%d_ENTER", 1, [(".ctx", U)], -1)
_L2_NAMES = {
    600: "taskSpawned", 601: "taskDeleted", 602: "taskSuspended", 603: "taskResumed",
    604: "taskPrioritySet", 605: "taskPriorityInherited", 606: "taskDelayed", 607: "taskSafe",
    608: "taskUnsafe", 609: "semTakePend", 610: "taskReady", 611: "semFlushed", 612: "semDeleted",
    613: "taskUnpended", 614: "taskTimedOut", 615: "msgQPend", 616: "objectInfo",
    617: "taskUnpendedTimeout", 618: "taskReadied", 619: "signalRaised", 620: "msgQSendPend",
    621: "msgQReceivePend", 622: "watchdogStarted", 623: "watchdogCancelled", 624: "timerArmed",
    625: "timerCancelled", 626: "eventSent", 627: "eventReceived", 628: "memPartCreated",
    629: "level2_629", 630: "level2_630", 631: "taskStopped", 632: "eventReceivePend",
    633: "level2_633",
}
for _i, _n in _L2_NAMES.items():
    FORMATS[_i] = (_n, 1, [("object", U), ("arg1", U), ("arg2", U)], 0)
_L1 = {
    10000: ("taskSpawn", ["entry", "options", "stackSize", "priority", "taskId"], 4),
    10001: ("taskDelete", ["status", "taskId"], 1),
    10002: ("semTake", ["semId"], 0),
    10003: ("taskPrioritySet", ["newPriority", "oldPriority", "taskId"], 2),
    10004: ("taskSuspend", ["taskId"], 0),
    10005: ("taskResume", ["status", "taskId"], 1),
    10006: ("taskRestart", ["status", "taskId"], 1),
    10007: ("taskLock", ["taskId"], 0),
    10010: ("taskDelay", ["ticks", "status", "flags", "taskId"], 3),
    10011: ("wdStart", ["ticks", "routine", "parameter", "wdId"], 3),
    10012: ("msgQSend", ["buffer", "nBytes", "msgQId"], 2),
    10015: ("msgQReceive", ["buffer", "maxBytes", "msgQId"], 2),
    10018: ("semFlush", ["status", "semId"], 1),
    10019: ("semDelete", ["semId"], 0),
    10021: ("timerCancel", ["timerId"], 0),
    10022: ("timerArm", ["seconds", "nanoseconds", "flags", "timerId"], 3),
    10023: ("wdCancel", ["status", "a", "b", "c", "wdId"], 4),
    10025: ("eventReceive", ["events"], 0),
    10026: ("eventSend", ["events"], 0),
    10027: ("memPartCreate", ["partId"], 0),
    10028: ("signal", ["signal"], 0),
    10030: ("memAlloc", ["address", "nBytes"], 0),
    10031: ("memFree", ["nBytes", "address"], 1),
}
for _i in range(10000, 10032):
    _n, _args, _obj = _L1.get(_i, ("level1_%d" % _i, ["object"], 0))
    FORMATS[_i] = (_n, 1, [(a, U) for a in _args], _obj)


def stream_args(fmt):
    return [a for a in fmt[2] if not a[0].startswith(".")]


def user_format(eid):
    return ("user%d", 1, [("addr", U), ("size", U), ("data", S)], -1)


def fmt_of(eid):
    return user_format(eid) if eid >= 40000 else FORMATS[eid]


def encode(records, order="little", formats=None):
    """records: (id, ts or None, [params]); a STRING param is bytes and the
    length in front of it may be None (filled in)."""
    e = "<" if order == "little" else ">"
    out = bytearray()
    for eid, ts, params in records:
        fmt = (formats or {}).get(eid) or fmt_of(eid)
        args = stream_args(fmt)
        params = list(params)
        if len(params) != len(args):
            raise ValueError("event %d takes %d parameters, got %d" % (eid, len(args), len(params)))
        out += struct.pack(e + "H", eid)
        if fmt[1]:
            out += struct.pack(e + "I", ts & 0xffffffff)
        for k, (name, typ) in enumerate(args):
            if typ == S:
                data = params[k]
                out += data
            else:
                v = params[k]
                if v is None:            # the length of the string that follows
                    v = len(params[k + 1])
                out += struct.pack(e + "I", v & 0xffffffff)
    return bytes(out)


def fixture_tcl(formats=None):
    """A dictionary defining jvEventInfo for the formats, and eventFileRead."""
    formats = formats or FORMATS
    lines = ["# Event dictionary written by the stream generator.",
             "proc eventFileRead {os} {",
             "    if {$os ne \"rovuzi\"} {error \"no event database for $os\"}",
             "}"]
    for eid in sorted(formats):
        name, ts, args, obj = formats[eid]
        lines.append("set jvEventInfo(%d,name) {%s}" % (eid, name))
        lines.append("set jvEventInfo(%d,timestamp) %d" % (eid, ts))
        lines.append("set jvEventInfo(%d,nArgs) %d" % (eid, len(args)))
        lines.append("set jvEventInfo(%d,objArg) %d" % (eid, obj))
        for k, (an, at) in enumerate(args):
            lines.append("set jvEventInfo(%d,arg%dtype) %s" % (eid, k, at))
            lines.append("set jvEventInfo(%d,arg%dname) {%s}" % (eid, k, an))
    return "\n".join(lines) + "\n"


def formats_text(formats=None):
    formats = formats or FORMATS
    out = []
    for eid in sorted(formats):
        name, ts, args, obj = formats[eid]
        out.append("%d %s %d %d %s" % (eid, name, ts, obj, " ".join("%s:%s" % a for a in args)))
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------
# Scenarios: small logs that each show one behaviour of the parser. Times are
# timer counts; the time base gives 1000 ticks a second and a period of
# 10000 ticks, so a count is a millisecond.

TPS, PERIOD = 1000, 10000


def timebase(tps=TPS, period=PERIOD, no_rollover_events=0, thin=0):
    return (4, None, [90, tps, period - 1, no_rollover_events, 0, thin])


def config(current_task, processor=7, thin=0):
    return (0, None, [processor, 1, 90, current_task, thin])


def task(tid, name, prio, state=0):
    return (3, None, [state, prio, 0, tid, None, name])


def scenario_idle_first():
    return [timebase(), config(0x999), task(0x100, b"tA", 100),
            (60, 5, []),               # goes to the dummy context: dropped
            (56, 10, []),              # first switch: to idle
            (10007, 12, [0x100]),      # stacked for idle
            (52, 20, [0x100, 100]),
            (57, 22, []), (58, 23, []),
            (56, 30, [])]


def scenario_many_rows():
    # more tasks than a printed page has rows, of which only the last one
    # ever runs: its row and idle's are the only ones with anything drawn
    tasks = [task(0x1000 + 0x10 * i, b"row%02d" % i, 100) for i in range(45)]
    last = 0x1000 + 0x10 * 44
    return [timebase(), config(0x999)] + tasks + [
        (56, 10, []),              # first switch: to idle
        (52, 20, [last, 100]),
        (56, 30, [])]


def scenario_task_reuse():
    return [timebase(), config(0x100), task(0x100, b"tA", 100), task(0x200, b"tB", 50),
            (60, 10, []),
            (52, 20, [0x200, 50]),
            (3, None, [0, 90, 0, 0x100, None, b"tC"]),    # the id 0x100 is reused
            (52, 30, [0x100, 90]),
            (56, 40, [])]


def scenario_nested_interrupts():
    return [timebase(), config(0x100), task(0x100, b"tA", 100), task(0x200, b"tB", 50),
            (60, 5, []),
            (110, 10, []), (105, 11, []), (101, 12, []), (100, 13, []),
            (100, 14, []),             # no interrupt pending: dropped
            (52, 20, [0x200, 50]),
            (56, 30, [])]


def scenario_level2_match():
    return [timebase(), config(0x100), task(0x100, b"tA", 100), task(0x200, b"tB", 50),
            (10004, 10, [0x55]),                 # level-1, stacked
            (602, 11, [0x55, 0, 0]),             # matches it: no synthetic event
            (602, 12, [0x66, 0, 0]),             # no match: a synthetic 10004
            (52, 20, [0x200, 50]),
            (56, 30, [])]


def scenario_stack_moves():
    # a task state matches a level-1 event below the stack's top: the items
    # above it move down, and the switch stores them newest first
    return [timebase(), config(0x100), task(0x100, b"tA", 100), task(0x200, b"tB", 50),
            task(0x300, b"tC", 60),
            (10004, 10, [0x200]),                # stacked for tA
            (10004, 11, [0x300]),
            (602, 12, [0x300, 0, 0]),            # matches the top
            (602, 13, [0x200, 0, 0]),            # matches the first, below two
            (52, 20, [0x200, 50]),
            (56, 30, [])]


def scenario_rollover_wrap():
    return [timebase(), config(0x100), task(0x100, b"tA", 100),
            (60, 9000, []), (60, 9500, []),
            (60, 200, []),             # the counter wrapped without notice
            (59, 300, []),             # rollover event after the wrap was seen
            (60, 400, []),
            (2, None, []),             # timer rollover
            (60, 100, []),
            (56, 500, [])]


def scenario_count_past_period():
    # held records whose counts rise to the period and past it with no
    # rollover event (the count at the period is the next period's first),
    # then fall as the counter wraps: the next period again
    return [timebase(), config(0x100), task(0x100, b"tA", 100), task(0x200, b"tB", 50),
            (60, 10, []),
            (52, 20, [0x200, 50]),
            (60, 9000, []), (60, 9999, []),
            (60, PERIOD, []), (60, PERIOD + 200, []),
            (60, 50, []),
            (52, 100, [0x100, 100]),
            (60, 150, []),
            (56, 200, [])]


def scenario_merge_second():
    return [timebase(), config(0x300), task(0x300, b"tX", 80),
            (60, 5, []), (52, 10, [0x300, 80]), (56, 20, [])]


def scenario_long_string():
    return [timebase(), config(0x100), task(0x100, b"L" * 600, 100),
            (40007, 10, [0x1000, None, b"AB"]),
            (20000, 11, [0x1234]),
            (56, 20, [])]


def scenario_packs():
    return [timebase(), config(0x100), task(0x100, b"tA", 100),
            (10030, 100, [0xa000, 100]),
            (56, 1000, []),
            (52, 1500, [0x100, 100]),
            (10030, 1600, [0xa100, 50]),
            (10031, 1700, [30, 0xa000]),
            (56, 2000, []),
            (56, 2500, []),
            (54, 3000, [0x100, 100]),
            (52, 3100, [0x100, 100])]


def scenario_short_interrupt():
    # an interrupt of 1 ms in a log of 9 s: far shorter than a pixel column
    # when the whole log is in view
    return [timebase(), config(0x100), task(0x100, b"tA", 100),
            (60, 5, []),
            (110, 5000, []), (100, 5001, []),
            (56, 9000, [])]


# Scenarios whose state crosses the switches where a parallel load may cut
# its chunks (a chunk at nearly every switch in the tests).

ST_DELETED_BITS = 0x08


def scenario_locks_across_switches():
    # a lock count that goes on in a later chunk, and unlocks below zero
    return [timebase(), config(0x100), task(0x100, b"tA", 100), task(0x200, b"tB", 50),
            (57, 10, []), (57, 11, []),          # tA locked twice
            (52, 20, [0x200, 50]),
            (58, 21, []), (58, 22, []),          # tB unlocks below zero
            (57, 23, []),
            (52, 30, [0x100, 100]),
            (58, 31, []),                        # tA still locked once
            (60, 32, []),
            (58, 33, []),
            (60, 34, []),
            (52, 40, [0x200, 50]),
            (60, 41, []),                        # tB still locked
            (56, 50, [])]


def scenario_interrupts_across_switches():
    # interrupts entered before a switch and left after it: the exits go
    # back to contexts of earlier chunks
    return [timebase(), config(0x100), task(0x100, b"tA", 100), task(0x200, b"tB", 50),
            (60, 5, []),
            (110, 10, []),                       # tA interrupted
            (105, 11, []),                       # nested
            (52, 12, [0x200, 50]),               # a switch inside them
            (60, 13, []),
            (100, 14, []), (60, 15, []),
            (52, 16, [0x100, 100]),
            (100, 17, []),
            (60, 18, []),
            (100, 19, []),                       # none pending: dropped
            (56, 20, [])]


def scenario_deleted_and_rolled_across_switches():
    # a task deleted in one chunk and switched to in another, a task id
    # named again, and the timer's rollover and a wrap across switches
    return [timebase(), config(0x100), task(0x100, b"tA", 100), task(0x200, b"tB", 50),
            (60, 9000, []),
            (52, 9500, [0x200, 50]),
            (3, None, [ST_DELETED_BITS, 100, 0, 0x100, None, b"tA"]),    # tA deleted
            (59, 9600, []),
            (52, 200, [0x100, 100]),             # the counts wrapped; tA is gone: a new context
            (3, None, [0, 60, 0, 0x200, None, b"tC"]),    # tB's id named tC
            (60, 300, []),
            (52, 400, [0x200, 60]),
            (2, None, []),
            (60, 100, []),
            (56, 500, [])]


SCENARIOS = {
    "short_interrupt": scenario_short_interrupt,
    "idle_first": scenario_idle_first,
    "task_reuse": scenario_task_reuse,
    "many_rows": scenario_many_rows,
    "nested_interrupts": scenario_nested_interrupts,
    "level2_match": scenario_level2_match,
    "stack_moves": scenario_stack_moves,
    "rollover_wrap": scenario_rollover_wrap,
    "count_past_period": scenario_count_past_period,
    "merge_second": scenario_merge_second,
    "long_string": scenario_long_string,
    "packs": scenario_packs,
    "locks_across_switches": scenario_locks_across_switches,
    "interrupts_across_switches": scenario_interrupts_across_switches,
    "deleted_and_rolled_across_switches": scenario_deleted_and_rolled_across_switches,
}


def large_log(records, seed=1, tasks=40):
    """A realistic log: many tasks switching, nested interrupts, level-1 and
    level-2 events, task names, user events with data. Only the tasks are
    named: the objects 1 to 64 of its task-suspend events (602) stand for
    task ids no record names, so the reader makes a context of each of
    them ("unknownN"; those that equal an interrupt level's id land on that
    level's row)."""
    rnd = random.Random(seed)
    out = [timebase(tps=1000000, period=1000000), config(0x10000)]
    tids = [0x10000 + 0x100 * i for i in range(tasks)]
    for i, t in enumerate(tids):
        out.append(task(t, ("task%03d" % i).encode(), 50 + i))
    t = prev = 0
    depth = 0
    while len(out) < records:
        t += rnd.randint(1, 50)
        count = t % 1000000
        r = rnd.random()
        if depth and r < 0.15:
            out.append((100 if depth > 1 else 101, count, []))
            depth -= 1
        elif r < 0.10 and depth < 6:
            out.append((102 + rnd.randint(0, 20), count, []))
            depth += 1
        elif depth:
            out.append((60, count, []))
        elif r < 0.25:
            tid = rnd.choice(tids)
            out.append((rnd.choice((52, 54)), count, [tid, 50 + tids.index(tid)]))
        elif r < 0.28:
            out.append((56, count, []))
        elif r < 0.45:
            obj = rnd.randint(1, 64)
            out.append((10004, count, [obj]))
            out.append((602, count, [obj, 0, 0]))
        elif r < 0.55:
            out.append((rnd.choice((10030, 10031)), count, [rnd.randint(0, 4096), rnd.randint(0, 4096)]))
        elif r < 0.60:
            data = bytes(rnd.randrange(256) for _ in range(rnd.randint(0, 40)))
            out.append((40000 + rnd.randint(0, 99), count, [0x2000, None, data]))
        elif r < 0.70:
            out.append((rnd.choice((57, 58)), count, []))
        else:
            out.append((60, count, []))
        if t // 1000000 != prev // 1000000:
            out.append((59, count, []))    # the target's own rollover event
        prev = t
    while depth:
        t += 1
        out.append((100, t % 1000000, []))
        depth -= 1
    out.append((56, (t + 1) % 1000000, []))
    return out


def parse_raw(words):
    recs = []
    for w in words:
        parts = w.split(":")
        eid = int(parts[0], 0)
        ts = int(parts[1], 0) if len(parts) > 1 and parts[1] else None
        params = []
        if len(parts) > 2 and parts[2]:
            for p in parts[2].split(","):
                if p.startswith("s="):
                    params.append(p[2:].encode())
                elif p == "len":
                    params.append(None)
                else:
                    params.append(int(p, 0))
        recs.append((eid, ts, params))
    return recs


def play_target(port, data, chunks, end, delay, hold=False, host="127.0.0.1"):
    give_up = time.time() + 10
    while True:    # like a target, try again until the host listens
        try:
            s = socket.create_connection((host, port), timeout=20)
            break
        except ConnectionRefusedError:
            if time.time() > give_up:
                raise
            time.sleep(0.02)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    pos, i = 0, 0
    while pos < len(data):
        n = chunks[i % len(chunks)]
        s.sendall(data[pos:pos + n])
        pos += n
        i += 1
        # The host tells when it has taken the first chunk: a pause on the
        # clock instead would let a busy host read both at once.
        if hold and i == 1:
            sys.stdin.readline()
        if delay:
            time.sleep(delay)
    if end != "close":
        time.sleep(0.05)
        s.send(b"0" if end == "0" else b"X", socket.MSG_OOB)
    time.sleep(0.05)
    s.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode")
    ap.add_argument("args", nargs="*")
    ap.add_argument("-o", "--output")
    ap.add_argument("--order", default="little", choices=("little", "big"))
    ap.add_argument("--records", type=int, default=100000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--port", type=int)
    ap.add_argument("--chunks", default="4096")
    ap.add_argument("--end", default="0", choices=("0", "overflow", "close"))
    ap.add_argument("--delay", type=float, default=0.0)
    ap.add_argument("--hold", action="store_true")
    ap.add_argument("--repeat-to-mb", type=int, default=0,
                    help="large: repeat the log's body until the file holds this many MiB")
    a = ap.parse_intermixed_args()

    def write(data):
        if a.output in (None, "-"):
            sys.stdout.buffer.write(data)
        else:
            with open(a.output, "wb") as f:
                f.write(data)

    if a.mode == "scenario":
        write(encode(SCENARIOS[a.args[0]](), a.order))
    elif a.mode == "large":
        recs = large_log(a.records, a.seed)
        if not a.repeat_to_mb:
            write(encode(recs, a.order))
        else:
            # The body again and again: its timer counts start over, which
            # the reader takes as the counter wrapping, so time keeps going.
            head = 2 + sum(1 for r in recs if r[0] == 3)
            first, body = encode(recs[:head], a.order), encode(recs[head:], a.order)
            with open(a.output, "wb") as f:
                f.write(first)
                for _ in range(max(1, (a.repeat_to_mb << 20) // len(body))):
                    f.write(body)
    elif a.mode == "raw":
        # Records given on the line may break the formats on purpose (ids the
        # dictionary lacks, extra parameters): those are written as they are.
        recs = parse_raw(a.args)
        loose = {}
        for eid, ts, params in recs:
            known = eid >= 40000 or eid in FORMATS
            args = stream_args(fmt_of(eid)) if known else []
            fits = known and len(params) == len(args) and all(
                isinstance(p, bytes) == (t == S) for p, (n, t) in zip(params, args) if p is not None)
            if not fits:
                loose[eid] = ("raw", int(ts is not None), [("p%d" % k, U) for k in range(len(params))], -1)
        write(encode(recs, a.order, loose))
    elif a.mode == "fixture":
        write(fixture_tcl().encode())
    elif a.mode == "formats":
        write(formats_text().encode())
    elif a.mode == "target":
        with open(a.args[0], "rb") as f:
            data = f.read()
        play_target(a.port, data, [int(c) for c in a.chunks.split(",")], a.end, a.delay, a.hold)
    else:
        ap.error("unknown mode " + a.mode)


if __name__ == "__main__":
    main()
