#!/usr/bin/env python3
"""Runs the shell examples of the README and the user guide as written.

A page's examples are fenced blocks: "```sh test" runs without a display,
"```sh window" starts a windowed program (with title="regex" the window
it must show), "```sh session" (the guide's
index) is the target session that a page marked
"<!-- doc-test: needs target-session -->" runs first, at the marker's place.

Each page runs in a private folder (celvane-test-docs-*) that holds a link
to every entry of the source tree's top and "build" to the build tree, so
that "build/host/bin/..." and "eventtrace/tests/jvgen.py" work as they do
from the top of a built tree; HOME and TMPDIR are private folders too. The
test blocks of a page run in order in one shell (set -e), the session's
daemons staying up for the window blocks. Each window block runs alone on
a fresh Xvfb under mwm: it passes once a window with a title is shown
(a screenshot goes to build/test-artifacts/docs/), and fails when it ends
before that or shows nothing within 60 s. Everything a page started is
stopped and its folder removed, also when it fails.

  examples_test.py SOURCE_ROOT BUILD_TREE [page.md ...]
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

MARK = "<!-- doc-test: needs target-session -->"
BLOCK = re.compile(r"^```sh (test|window|session)(?: title=\"([^\"]*)\")?\n(.*?)^```", re.S | re.M)
WINDOW_WAIT = 60
# A wait for a daemon that loops until it answers: when the daemon fails to
# start, a user's shell waits there for ever.
ENDLESS_WAIT = re.compile(r"^[ \t]*(?:until|while)\b[^\n]*\bdo[ \t]+sleep\b", re.M)
BLOCK_WAIT = 120


def blocks(text):
    """The page's blocks in order: (kind, body, line), the session where
    the page's mark stands."""
    found = [(m.start(), m.group(1), m.group(3), m.group(2) or ".+") for m in BLOCK.finditer(text)]
    at = text.find(MARK)
    if at >= 0:
        found.append((at, "needs-session", "", ""))
    found.sort()
    return [(kind, body, text.count("\n", 0, pos) + 1, title) for pos, kind, body, title in found]


def session_of(source):
    with open(os.path.join(source, "docs/guide/index.md")) as f:
        for kind, body, _, _ in blocks(f.read()):
            if kind == "session":
                return body
    raise SystemExit("docs/guide/index.md has no session block")


def stop_group(p):
    """Ends the process and everything it started in its group, also when
    the process itself has ended already (its daemons live on)."""
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    p.wait()
    # A killed member may still be on its way out after the leader is
    # reaped (it holds its files until it is): an editor still holding its
    # request pipe takes the next example's file and exits 0, so the next
    # block would see no window. Wait, bounded, until the group is empty.
    deadline = time.time() + 20
    while time.time() < deadline:
        try:
            os.killpg(p.pid, 0)
        except ProcessLookupError:
            return
        if all(state(pid) == "Z" for pid in members(p.pid)):
            return
        time.sleep(0.02)


def group_alive(pgid):
    """Whether a process of the group is still running (not a zombie)."""
    return any(state(pid) != "Z" for pid in members(pgid))


def members(pgid):
    """The processes of the group, read from /proc."""
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[2]) == pgid:
                found.append(int(name))
    return found


def state(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "Z"


class Display:
    """A private Xvfb with mwm on it."""

    def __init__(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten",
                                      "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                raise RuntimeError("Xvfb did not start")
            number += c
        os.close(r)
        self.name = ":" + number.decode().strip()
        self.mwm = subprocess.Popen(["mwm"], env=dict(os.environ, DISPLAY=self.name), stderr=subprocess.DEVNULL,
                                    start_new_session=True)

    def titled_window(self, title, deadline, running):
        """A shown window whose title matches `title`, waited for until
        `deadline` or until `running()` is false; its id, or None."""
        env = dict(os.environ, DISPLAY=self.name)
        while time.time() < deadline and running():
            left = max(1, int(deadline - time.time()))
            try:
                out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title], env=env,
                                     capture_output=True, text=True, timeout=min(left, 2))
            except subprocess.TimeoutExpired:
                continue
            ids = [l for l in out.stdout.split() if l.isdigit()]
            if out.returncode == 0 and ids:
                return ids[0]
            # xdotool dies with BadWindow when a window goes while it looks.
        return None

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", path], stderr=subprocess.DEVNULL)

    def close(self):
        stop_group(self.mwm)
        stop_group(self.xvfb)


def run_page(source, build, page, session, artifacts):
    """Runs a page's examples; the list of failures."""
    with open(os.path.join(source, page)) as f:
        text = f.read()
    todo = blocks(text)
    failures = [f"{page}:{line + 1 + body.count(chr(10), 0, m.start())}: a wait with no end when the daemon "
                f"fails to start (bound it, and show what tells why): {m.group(0).strip()}"
                for kind, body, line, _ in todo for m in ENDLESS_WAIT.finditer(body)]
    if not any(k in ("test", "window") for k, _, _, _ in todo):
        return failures
    work = tempfile.mkdtemp(prefix="celvane-test-docs-")
    here = os.path.join(work, "top")
    os.makedirs(here)
    for entry in os.listdir(source):
        if entry not in (".git", "build"):
            os.symlink(os.path.join(source, entry), os.path.join(here, entry))
    os.symlink(build, os.path.join(here, "build"))
    for d in ("home", "tmp"):
        os.makedirs(os.path.join(work, d))
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "ZORVAN_BASE", "ZORVAN_REGISTRY", "ZORVAN_REGISTRY_PORT", "CELVANE_SOURCE")}
    env.update(HOME=os.path.join(work, "home"), TMPDIR=os.path.join(work, "tmp"), LC_ALL="C.UTF-8")

    # The test blocks in one shell; it then keeps the session's daemons up
    # until its standard input closes, its environment written for the
    # window blocks.
    lines = ["set -e"]
    for kind, body, line, _ in todo:
        if kind == "needs-session":
            lines += ["echo '@@ the session of docs/guide/index.md'", session]
        elif kind == "test":
            lines += [f"echo '@@ {page}:{line}'", body]
    lines += ["env -0 > ../env.dump", "echo '@@ done'", "read -r _ || true"]
    script = os.path.join(work, "page.sh")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    shell = subprocess.Popen(["bash", script], cwd=here, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, start_new_session=True)
    # The shell's output, read as it comes; `done` is set at its last line.
    out, done = [], threading.Event()

    def read():
        for raw in shell.stdout:
            line = raw.decode(errors="replace")
            out.append(line)
            if line.startswith("@@ done"):
                done.set()
        done.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    try:
        done.wait(BLOCK_WAIT * max(1, sum(k == "test" for k, _, _, _ in todo)))
        text_out = "".join(out)
        if "@@ done" not in text_out:
            where = re.findall(r"^@@ (.*)$", text_out, re.M)
            failures.append(f"{page}: the example at {where[-1] if where else '?'} failed "
                            f"(status {shell.poll()}):\n{text_out[-3000:]}")
        else:
            with open(os.path.join(work, "env.dump")) as f:
                block_env = dict(kv.split("=", 1) for kv in f.read().split("\0") if "=" in kv)
            for kind, body, line, title in todo:
                if kind == "window":
                    failure = run_window(page, line, body, title, here, block_env, artifacts, work)
                    if failure:
                        failures.append(failure)
    finally:
        stop_group(shell)
        shutil.rmtree(work, ignore_errors=True)
    return failures


def run_window(page, line, body, title, here, env, artifacts, work):
    display = Display()
    name = re.sub(r"[^A-Za-z0-9]+", "-", f"{page}-{line}").strip("-")
    logpath = os.path.join(work, name + ".log")
    try:
        with open(logpath, "w") as log:
            p = subprocess.Popen(["bash", "-e", "-c", body], cwd=here, env=dict(env, DISPLAY=display.name),
                                 stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                 start_new_session=True)
            try:
                # A block may end while what it started goes on (zivovodoz
                # starts the editor and exits 0): the wait lasts while any
                # process of the block's group lives.
                window = display.titled_window(title, time.time() + WINDOW_WAIT,
                                               lambda: p.poll() is None or group_alive(p.pid))
                if window is None and p.poll() is None:
                    return f"{page}:{line}: no window titled \"{title}\" within {WINDOW_WAIT} s\n{open(logpath).read()[-2000:]}"
                if window is None:
                    return (f"{page}:{line}: ended (status {p.returncode}) without showing a window\n"
                            f"{open(logpath).read()[-2000:]}")
                shown = subprocess.run(["xdotool", "getwindowname", window], env=dict(os.environ, DISPLAY=display.name),
                                       capture_output=True, text=True).stdout.strip()
                print(f"  {page}:{line}: window \"{shown}\"", flush=True)
                display.screenshot(os.path.join(artifacts, name + ".png"))
            finally:
                stop_group(p)
    finally:
        display.close()
    return None


def main():
    source, build = sys.argv[1], sys.argv[2]
    pages = sys.argv[3:] or ["README.md"] + sorted(
        os.path.join("docs/guide", f) for f in os.listdir(os.path.join(source, "docs/guide")) if f.endswith(".md"))
    artifacts = os.path.join(build, "test-artifacts", "docs")
    os.makedirs(artifacts, exist_ok=True)
    session = session_of(source)
    failures = []
    for page in pages:
        start = time.time()
        found = run_page(source, build, page, session, artifacts)
        print(f"{page}: {'ok' if not found else 'FAILED'} ({time.time() - start:.1f} s)", flush=True)
        failures += found
    for f in failures:
        print("\n" + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
