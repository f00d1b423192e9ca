# The Python layer of pellmar-gdb, loaded into gdb-multiarch with -x.
#
# Requests arrive on the request socket, one Tcl list per line; each is
# answered with its output lines and "#end ok" or "#end error" (nothing for
# a request that begins with "noresult"). Messages go out on the message
# socket, one line each, when the program stops, runs or exits and when
# break points change. docs/design/pellmar-gdb.md describes both.
import os
import socket
import threading

import gdb

_fds = os.environ.pop("PELLMAR_PROTO", "")
_layer_dir = os.path.dirname(os.environ.pop("PELLMAR_LAYER", ""))
_req_fd, _msg_fd = (int(x) for x in _fds.split(","))
# The debugged program must not inherit the two sockets.
os.set_inheritable(_req_fd, False)
os.set_inheritable(_msg_fd, False)
_req = socket.socket(fileno=_req_fd)
_msg = socket.socket(fileno=_msg_fd)
_msg_lock = threading.Lock()

gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("set width 0")


# ---- Tcl lists --------------------------------------------------------------
def tcl_split(text):
    """Splits a Tcl list as the front end's Tcl_Merge writes it."""
    words, i, n = [], 0, len(text)
    while True:
        while i < n and text[i] in " \t\n\r":
            i += 1
        if i >= n:
            return words
        if text[i] == "{":
            depth, j = 1, i + 1
            while j < n and depth:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "{":
                    depth += 1
                elif text[j] == "}":
                    depth -= 1
                j += 1
            if depth:
                raise ValueError("unmatched open brace in list")
            words.append(text[i + 1:j - 1])
            i = j
            continue
        quoted = text[i] == '"'
        if quoted:
            i += 1
        word = []
        while i < n:
            c = text[i]
            if quoted and c == '"':
                i += 1
                break
            if not quoted and c in " \t\n\r":
                break
            if c == "\\" and i + 1 < n:
                c = {"n": "\n", "t": "\t", "r": "\r"}.get(text[i + 1], text[i + 1])
                i += 1
            word.append(c)
            i += 1
        words.append("".join(word))


def tcl_word(s):
    """One Tcl list element with backslash quoting (answers are not re-escaped)."""
    if s == "":
        return "{}"
    out = []
    for c in s:
        if c in ' ;{}[]$"\\':
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        else:
            out.append(c)
    return "".join(out)


def msg_word(s):
    """One element of a message line: the front end doubles every backslash
    before it splits the line, so words are kept whole with braces only."""
    s = str(s).replace("\n", " ")
    if s and not any(c in s for c in ' \t;{}[]$"'):
        return s
    return "{" + s + "}"


# ---- messages -----------------------------------------------------------------
def message(*words):
    line = " ".join(msg_word(w) for w in words) + "\n"
    with _msg_lock:
        try:
            _msg.sendall(line.encode("utf-8", "replace"))
        except OSError:
            pass


# What the last command that runs the program was, for a stop that no break
# point or signal explains: "finish" after finish, "step" after the
# stepping commands (gdb's hooks run before each of them), "start" for a
# target task's first stop.
_run_kind = "step"


def _run_command(kind):
    global _run_kind
    _run_kind = kind


for _cmd, _kind in (("finish", "finish"), ("step", "step"), ("next", "step"), ("stepi", "step"),
                    ("nexti", "step"), ("until", "step"), ("advance", "step"), ("continue", "step"),
                    ("run", "step")):
    try:
        gdb.execute("define hook-%s\npython _run_command(%r)\nend" % (_cmd, _kind), to_string=True)
    except gdb.error:
        pass


# Whether the front end was last told that the program runs: a resume
# that fails after gdb has said so (a target whose server is gone, memory
# that cannot be read) brings no stop, and the front end would show the
# program running, its run controls grey, for good.
_told_running = False


def _tell_stop(reason):
    global _told_running
    _told_running = False
    try:
        frame = gdb.selected_frame()
        pc = frame.pc()
        sal = frame.find_sal()
        path = sal.symtab.fullname() if sal.symtab else "nil"
        message("stopped", path, sal.line if sal.symtab else 0, hex(pc), reason)
    except gdb.error:
        message("stopped", "nil", 0, "-1", reason)


def _on_prompt():
    if not _told_running:
        return
    thread = gdb.selected_thread()
    if thread is not None and thread.is_valid() and thread.is_running():
        return   # runs on in the background ("continue &")
    _tell_stop("not resumed")


def _on_stop(event):
    reason = _run_kind
    if isinstance(event, gdb.BreakpointEvent):
        reason = "breakpoint"
    elif isinstance(event, gdb.SignalEvent):
        reason = "signal " + event.stop_signal
    _tell_stop(reason)


def _on_cont(event):
    global _told_running
    _told_running = True
    message("running")


def _on_exit(event):
    global _told_running
    _told_running = False
    code = getattr(event, "exit_code", None)
    message("exited", "" if code is None else code)


def _bp_kind(bp):
    kind = "tbreak" if bp.temporary else "break"
    if not bp.enabled:
        kind = "td" + kind[1:] if bp.temporary else "dbreak"
    return kind


def _on_bp(bp):
    if bp.type != gdb.BP_BREAKPOINT:
        return
    locs = getattr(bp, "locations", None) or []
    for loc in locs[:1]:
        path = loc.fullname or (loc.source[0] if loc.source else "nil")
        line = loc.source[1] if loc.source else 0
        message("break", bp.number, _bp_kind(bp), path, line, hex(loc.address))
        return
    message("break", bp.number, _bp_kind(bp), "nil", 0, "-1")


def _on_bp_deleted(bp):
    message("breakdel", bp.number)


gdb.events.stop.connect(_on_stop)
gdb.events.cont.connect(_on_cont)
gdb.events.exited.connect(_on_exit)
gdb.events.before_prompt.connect(_on_prompt)
gdb.events.breakpoint_created.connect(_on_bp)
gdb.events.breakpoint_modified.connect(_on_bp)
gdb.events.breakpoint_deleted.connect(_on_bp_deleted)


# ---- requests -------------------------------------------------------------------
def _symtab(name):
    try:
        sals = gdb.decode_line(name + ":1")[1] or []
    except gdb.error:
        sals = []
    for sal in sals:
        if sal.symtab:
            return sal.symtab
    raise gdb.GdbError("no line information for " + name)


def req_gdbFileLineInfo(args):
    """{line start end} for every range of code of a source line, in address order."""
    table = _symtab(args[0]).linetable()
    entries = sorted(table, key=lambda e: e.pc)
    ranges = []
    for i, e in enumerate(entries):
        if e.line <= 0 or i + 1 >= len(entries):
            continue
        end = entries[i + 1].pc
        if end <= e.pc:
            continue
        if ranges and ranges[-1][0] == e.line and ranges[-1][2] == e.pc:
            ranges[-1][2] = end
        else:
            ranges.append([e.line, e.pc, end])
    return [" ".join("{%d %#x %#x}" % tuple(r) for r in ranges)]


def _where(pc):
    """"<function>" at a function's start, "<function+offset>" inside it,
    "<>" where no function is known (no label either way)."""
    try:
        block = gdb.current_progspace().block_for_pc(pc)
        while block and not block.function:
            block = block.superblock
        if block and block.function:
            offset = pc - block.start
            name = block.function.print_name
            return "<%s>" % name if offset == 0 else "<%s+%d>" % (name, offset)
    except RuntimeError:
        pass
    return "<>"


def req_disassemble(args):
    """start end {instruction lines}, each "0xADDR <where>:<tab>text"."""
    start, end = int(args[0], 0), int(args[1], 0)
    arch = gdb.selected_inferior().architecture()
    try:
        arch = gdb.selected_frame().architecture()
    except gdb.error:
        pass
    lines, last = [], start
    for insn in arch.disassemble(start, end - 1):
        lines.append("%#x %s:\t%s" % (insn["addr"], _where(insn["addr"]), insn["asm"]))
        last = insn["addr"] + insn["length"]
    return ["%s %s {%s}" % (hex(start), hex(last), " ".join(tcl_word(l) for l in lines))]


def req_gdb(args):
    out = gdb.execute(" ".join(args), to_string=True)
    return out.splitlines()


def req_ping(args):
    return ["pong"]


_requests = {
    "gdb": req_gdb,
    "gdbFileLineInfo": req_gdbFileLineInfo,
    "disassemble": req_disassemble,
    "ping": req_ping,
}


def _answer(lines, ok):
    data = "".join(l + "\n" for l in lines) + ("#end ok\n" if ok else "#end error\n")
    try:
        _req.sendall(data.encode("utf-8", "replace"))
    except OSError:
        pass


def _serve(line):
    try:
        words = tcl_split(line)
    except ValueError as e:
        _answer([str(e)], False)
        return
    quiet = bool(words) and words[0] == "noresult"
    if quiet:
        words = words[1:]
    if not words:
        if not quiet:
            _answer(["empty request"], False)
        return
    handler = _requests.get(words[0])
    try:
        if handler is None:
            raise gdb.GdbError("unknown request: " + words[0])
        lines, ok = handler(words[1:]), True
    except (gdb.error, gdb.GdbError, ValueError, IndexError, RuntimeError) as e:
        lines, ok = [str(e) or type(e).__name__], False
    if not quiet:
        _answer(lines, ok)


def _reader():
    stream = _req.makefile("r", encoding="utf-8", errors="replace", newline="\n")
    for line in stream:
        line = line.rstrip("\n")
        gdb.post_event(lambda l=line: _serve(l))
    # The front end is gone: so is the debugger.
    gdb.post_event(lambda: gdb.execute("quit"))


class TargetCommand(gdb.Command):
    """pellmar-target SERVER ENTRY [ARG...]: debug a task of the target that
    SERVER serves, created at ENTRY (an address or a symbol of the program)
    with up to ten arguments (numbers or expressions of the program)."""

    def __init__(self):
        super().__init__("pellmar-target", gdb.COMMAND_RUNNING)

    def invoke(self, arg, from_tty):
        words = gdb.string_to_argv(arg)
        if len(words) < 2 or len(words) > 12:
            raise gdb.GdbError("usage: pellmar-target SERVER ENTRY [ARG...] (at most ten arguments)")
        server, entry = words[0], words[1]
        if not entry.startswith("0x"):
            # Without the program (a debugger started bare, as the launcher
            # does) gdb knows no symbol: say so in the command's words
            # rather than as a Python exception.
            try:
                entry = hex(int(gdb.parse_and_eval("&" + entry).cast(gdb.lookup_type("long"))))
            except gdb.error as e:
                raise gdb.GdbError("pellmar-target: entry %s: %s" % (entry, e))
        # Each argument as the 32-bit word the task gets.
        args = []
        for a in words[2:]:
            try:
                v = int(gdb.parse_and_eval(a).cast(gdb.lookup_type("long")))
            except gdb.error as e:
                raise gdb.GdbError("pellmar-target: argument %s: %s" % (a, e))
            args.append(hex(v & 0xffffffff))
        here = _layer_dir
        base = os.environ.get("ZORVAN_BASE") or os.path.dirname(os.path.dirname(os.path.dirname(here)))
        shell = os.path.join(base, "host", "bin", "zpxtcl")
        bridge = os.path.join(here, "pellmar-bridge.tcl")
        # The task's first stop is its start, not the end of a step.
        _run_command("start")
        try:
            gdb.execute("target remote | %s %s %s %s %s" % (shell, bridge, server, entry, " ".join(args)), from_tty)
        except gdb.error as e:
            # The bridge has said why above (a server not registered, one
            # that does not answer); told as a Python exception the user
            # read two lines of the debugger's insides after it.
            raise gdb.GdbError("pellmar-target: no task started on %s: %s" % (server, e))


TargetCommand()

threading.Thread(target=_reader, name="pellmar-requests", daemon=True).start()
