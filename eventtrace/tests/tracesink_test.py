#!/usr/bin/env python3
"""tracesink as a real process on loopback, with the stream generator as the
target.

  tracesink_test.py <tracesink> <tclsh> <libjvapi.so> <jvgen.py>
"""
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

TRACESINK, TCLSH, LIBJVAPI, JVGEN = sys.argv[1:5]
sys.path.insert(0, os.path.dirname(os.path.abspath(JVGEN)))
import jvgen  # noqa: E402

USAGE = "Usage: tracesink [-o <file>] [-p <port>] [-f] [-q] [-r].\n"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


class Sink:
    """A running tracesink; its standard error is read as it comes."""

    def __init__(self, cwd, *args, stdout=subprocess.PIPE):
        self.port = free_port()
        argv = [TRACESINK]
        if "-p" not in args:
            argv += ["-p", str(self.port)]
        argv += list(args)
        self.proc = subprocess.Popen(argv, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE)
        self.err = b""

    def wait_for(self, text, timeout=10):
        end = time.time() + timeout
        while text.encode() not in self.err:
            left = end - time.time()
            if left <= 0 or self.proc.poll() is not None and not select.select([self.proc.stderr], [], [], 0)[0]:
                return False
            r, _, _ = select.select([self.proc.stderr], [], [], left)
            if r:
                chunk = os.read(self.proc.stderr.fileno(), 4096)
                if not chunk and self.proc.poll() is not None:
                    return text.encode() in self.err
                self.err += chunk
        return True

    def finish(self, timeout=10):
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
        self.err += err
        return self.proc.returncode, out, self.err.decode()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


class TraceSinkTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tracesink-")
        self.sinks = []
        self.log = jvgen.encode(jvgen.large_log(2000, seed=3))

    def tearDown(self):
        for s in self.sinks:
            s.kill()
        shutil.rmtree(self.dir, ignore_errors=True)

    def sink(self, *args, **kw):
        s = Sink(self.dir, *args, **kw)
        self.sinks.append(s)
        return s

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_ends_and_port_forms(self):
        # (options, how the target ends, the port word, expected file, warning?)
        cases = [
            (["-o", "trace.jvr"], "0", "%d", "trace.jvr", False),
            (["-o", "trace.log"], "overflow", "0x%x", "trace.log.jvr", True),
            ([], "close", "%d", "eventLog.jvr", False),
        ]
        for opts, end, form, name, warns in cases:
            with self.subTest(opts=opts, end=end):
                port = free_port()
                s = self.sink("-p", form % port, *opts)
                self.assertTrue(s.wait_for("Bound to port %d.\n" % port), s.err)
                self.assertTrue(self.wait_file(name), "file made before the connection")
                jvgen.play_target(port, self.log, [1, 100, 4096, 7], end, 0)
                rc, out, err = s.finish()
                self.assertEqual(rc, 0, err)
                self.assertEqual(self.read(name), self.log)
                self.assertIn("Accepting connection from target system", err)
                self.assertIn("(127.0.0.1).\n", err.replace("at IP address 127.0.0.1.\n", "(127.0.0.1).\n"))
                self.assertIn("Saving raw event log in %s ... " % name, err)
                self.assertEqual("WARNING: target event buffer overflow; connection closed by peer." in err, warns)
                self.assertTrue(err.endswith("done.\n"), err)
                os.unlink(self.path(name))

    def test_repeat_numbers_files_and_signal_removes_the_empty_one(self):
        s = self.sink("-r", "-q")
        self.assertTrue(s.wait_for("") and self.wait_file("eventLog.1.jvr"))
        first, second = self.log[:1000], self.log
        jvgen.play_target(s.port, first, [4096], "0", 0)
        self.assertTrue(self.wait_file("eventLog.2.jvr"))
        jvgen.play_target(s.port, second, [333], "0", 0)
        self.assertTrue(self.wait_file("eventLog.3.jvr"))
        s.proc.send_signal(signal.SIGTERM)
        rc, out, err = s.finish()
        self.assertEqual(rc, 1)
        self.assertEqual(err, "\ntracesink: terminated.\n")    # -q: only the fatal message
        self.assertEqual(self.read("eventLog.1.jvr"), first)
        self.assertEqual(self.read("eventLog.2.jvr"), second)
        self.assertFalse(os.path.exists(self.path("eventLog.3.jvr")))

    def test_standard_output_ends_after_one_connection_even_with_repeat(self):
        s = self.sink("-o", "-", "-r")
        self.assertTrue(s.wait_for("Bound to port"))
        jvgen.play_target(s.port, self.log, [4096], "0", 0)
        rc, out, err = s.finish()
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, self.log)
        self.assertNotIn("Saving", err)
        self.assertEqual(os.listdir(self.dir), [])

    def test_a_log_that_cannot_be_written_whole_fails(self):
        # A full disk, or a reader that went away: the last buffer is lost
        # too when the log is short, and nothing may say "done." then.
        for what, size in [("/dev/full", 1000), ("/dev/full", None), ("closed pipe", 1000)]:
            log = self.log[:size] if size else self.log
            with self.subTest(output=what, size=len(log)):
                if what == "/dev/full":
                    out = open("/dev/full", "wb")
                    why = "No space left on device"
                else:
                    r, out = os.pipe()
                    os.close(r)
                    why = "Broken pipe"
                try:
                    s = self.sink("-o", "-", stdout=out)
                finally:
                    out.close() if hasattr(out, "close") else os.close(out)
                self.assertTrue(s.wait_for("Bound to port"), s.err)
                try:
                    jvgen.play_target(s.port, log, [4096], "0", 0)
                except (BrokenPipeError, ConnectionResetError):
                    pass    # the receiver gave up in the middle of the stream
                rc, _, err = s.finish()
                self.assertEqual(rc, 1, err)
                self.assertIn("fwrite() error on output file: %s.\n" % why, err)
                self.assertNotIn("done.", err)

    def test_existing_file_needs_f(self):
        with open(self.path("eventLog.jvr"), "wb") as f:
            f.write(b"keep me")
        s = self.sink()
        rc, out, err = s.finish()
        self.assertEqual(rc, 1)
        self.assertIn('eventLog.jvr: file exists; use "-f" to overwrite.\n', err)
        self.assertEqual(self.read("eventLog.jvr"), b"keep me")
        s = self.sink("-f")
        self.assertTrue(s.wait_for("Bound to port"))
        jvgen.play_target(s.port, self.log, [4096], "0", 0)
        self.assertEqual(s.finish()[0], 0)
        self.assertEqual(self.read("eventLog.jvr"), self.log)

    def test_a_log_that_cannot_be_made_is_the_only_message(self):
        # The error alone: a port told before it would read as a receiver
        # that is up and waiting. A busy port fails before any log is
        # touched, so -f loses nothing to it.
        with open(self.path("eventLog.jvr"), "wb") as f:
            f.write(b"keep me")
        busy = socket.socket()
        busy.bind(("0.0.0.0", 0))
        busy.listen(1)
        self.addCleanup(busy.close)
        bport = busy.getsockname()[1]
        for args, told in [
                (["-o", "nodir/x"], "Can't open nodir/x.jvr: No such file or directory.\n"),
                (["-o", "nodir/x", "-r"], "Can't open nodir/x.1.jvr: No such file or directory.\n"),
                ([], 'eventLog.jvr: file exists; use "-f" to overwrite.\n'),
                (["-f", "-p", str(bport)], "Can't bind to port %d: Address already in use.\n" % bport)]:
            with self.subTest(args=args):
                rc, out, err = self.sink(*args).finish()
                self.assertEqual(rc, 1, err)
                self.assertEqual(err, told)
                self.assertEqual(self.read("eventLog.jvr"), b"keep me")
                self.assertEqual(sorted(os.listdir(self.dir)), ["eventLog.jvr"])

    def test_signal_while_waiting(self):
        s = self.sink()
        self.assertTrue(s.wait_for("Bound to port"))
        s.proc.send_signal(signal.SIGTERM)
        rc, out, err = s.finish()
        self.assertEqual(rc, 1)
        self.assertTrue(err.endswith("\ntracesink: terminated.\n"), err)
        self.assertFalse(os.path.exists(self.path("eventLog.jvr")))

    def test_bad_command_lines(self):
        # a port past 16 bits, or below 0, would be cut to another one
        for args, first in [(["-p", "61x"], "Invalid port number: 61x\n"),
                            (["-p", "99999"], "Invalid port number: 99999\n"),
                            (["-p", "-1"], "Invalid port number: -1\n"),
                            (["extra"], ""), (["-z"], None)]:
            with self.subTest(args=args):
                r = subprocess.run([TRACESINK] + args, cwd=self.dir, capture_output=True, timeout=10)
                self.assertEqual(r.returncode, 1)
                err = r.stderr.decode()
                self.assertTrue(err.endswith(USAGE), err)
                if first is not None:
                    self.assertEqual(err, first + USAGE)
        self.assertEqual(os.listdir(self.dir), [])

    def test_help_that_cannot_be_written_fails_and_says_so(self):
        with open("/dev/full", "wb") as full:
            r = subprocess.run([TRACESINK, "--help"], cwd=self.dir, stdout=full, stderr=subprocess.PIPE, timeout=10)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), "tracesink: the output could not be written: No space left on device\n")
        r = subprocess.run([TRACESINK, "--help"], cwd=self.dir, capture_output=True, timeout=10)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertTrue(r.stdout.decode().startswith(USAGE.rstrip(".\n")), r.stdout)

    def test_received_log_loads_in_the_library(self):
        log = jvgen.encode(jvgen.SCENARIOS["nested_interrupts"](), "big")
        s = self.sink("-o", "nested")
        self.assertTrue(s.wait_for("Bound to port"))
        jvgen.play_target(s.port, log, [1, 2, 3], "0", 0)
        self.assertEqual(s.finish()[0], 0)
        # The base is destroyed before tclsh exits: that removes its page file.
        script = ("load %s\njvEventBaseLoad %s eb\nputs [eb names]\nputs [eb.INT3 events]\neb destroy\n"
                  % (LIBJVAPI, self.path("nested.jvr")))
        r = subprocess.run([TCLSH], input=script.encode(), capture_output=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode(), " INT8 INT3 tB tA idle\n2\n")

    def test_hostile_peer_bounded_memory_and_repeated_urgent_bytes(self):
        """A peer that floods the receiver, and one that sends urgent bytes in
        the middle of its stream: memory stays bounded, nothing hangs."""
        s = self.sink("-r", "-q")
        self.assertTrue(self.wait_file("eventLog.1.jvr"))
        flood = os.urandom(1 << 20) * 48
        jvgen.play_target(s.port, flood, [1 << 20], "0", 0)
        self.assertTrue(self.wait_file("eventLog.2.jvr"), "first connection not finished")
        with open("/proc/%d/status" % s.proc.pid) as f:
            hwm = [int(l.split()[1]) for l in f if l.startswith("VmHWM:")][0]
        self.assertLess(hwm, 16 * 1024, "peak resident KiB while receiving 48 MiB")
        self.assertEqual(os.path.getsize(self.path("eventLog.1.jvr")), len(flood))

        c = socket.create_connection(("127.0.0.1", s.port), timeout=10)
        for i in range(5):
            c.sendall(b"x" * 1000)
            c.send(b"7", socket.MSG_OOB)
            time.sleep(0.02)
        c.close()
        self.assertTrue(self.wait_file("eventLog.3.jvr"), "second connection not finished")
        self.assertGreaterEqual(os.path.getsize(self.path("eventLog.2.jvr")), 5000)
        s.proc.send_signal(signal.SIGTERM)
        self.assertEqual(s.finish()[0], 1)

    def wait_file(self, name, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(self.path(name)):
                return True
            time.sleep(0.02)
        return False


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
