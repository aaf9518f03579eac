"""Stop requests from outside (SIGTERM from a session or a launcher, SIGINT from a terminal,
SIGHUP from a closed terminal): the first one shuts the player down as a window close does,
records written; a second SIGTERM or SIGINT ends it at once, unless the parent set it to be
ignored, while a repeated hang-up never does. A reader that goes away (SIGPIPE) does not end the
run."""
import ctypes
import fcntl
import os
import signal
import subprocess
import termios
import time
import unittest

import harness

SCRIPT = """
UserData = {}
n = 0
function LocalInits() ScormSetScore(0, 10, 7) end
function MainTimer()
  n = n + 1
  if n == 3 then print("READY") end
  if PRINTING then print(string.rep("x", 200)) if n == PRINTING then Exit(true) end end
  if BUSY and n == 3 then local t = os_clock() while os_clock() - t < BUSY do end end
end
"""


def scorm_keys(home):
    with open(os.path.join(home, "Desktop", "SCORM.output")) as f:
        return f.read().split("\n")[0::2]


class StopRequestTest(unittest.TestCase):
    def setUp(self):
        # A test run started in the background hands its children an ignored SIGINT, which the
        # player rightly keeps ignored; these players must see it.
        self.saved = signal.signal(signal.SIGINT, signal.default_int_handler)

    def tearDown(self):
        signal.signal(signal.SIGINT, self.saved)

    def test_first_request_shuts_down_with_the_records(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name), harness.LivePlayer(SCRIPT) as p:
                self.assertTrue(p.wait_for("READY"), p.stdout())
                p.proc.send_signal(sig)
                self.assertEqual(p.wait(20), 0, p.stdout())
                self.assertIsNone(harness.missing_from(p.stdout().splitlines(), [
                    "Destructor ManagerClass", "\tWrite SCORM.output file (", "bye."]), p.stdout())
                self.assertIn("cmi.score.raw", scorm_keys(p.home))

    def test_second_request_ends_at_once(self):
        # The pass after READY takes a minute, so the first request is still pending.
        for first, second in ((signal.SIGTERM, signal.SIGTERM), (signal.SIGTERM, signal.SIGINT),
                              (signal.SIGINT, signal.SIGTERM), (signal.SIGHUP, signal.SIGTERM),
                              (signal.SIGHUP, signal.SIGINT)):
            with self.subTest(first=first.name, second=second.name), \
                    harness.LivePlayer("BUSY = 60\n" + SCRIPT) as p:
                self.assertTrue(p.wait_for("READY"), p.stdout())
                p.proc.send_signal(first)
                time.sleep(0.5)
                self.assertIsNone(p.proc.poll(), "the first request must wait for the pass to end")
                p.proc.send_signal(second)
                self.assertEqual(p.wait(10), -second)
                self.assertNotIn("Destructor ManagerClass", p.stdout())
                self.assertFalse(os.path.exists(os.path.join(p.home, "Desktop", "SCORM.output")))

    def test_a_repeated_hang_up_never_interrupts_the_end(self):
        # A closed terminal sends SIGHUP twice (the shell, then the kernel): not a user asking twice.
        for first in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
            with self.subTest(first=first.name), harness.LivePlayer("BUSY = 3\n" + SCRIPT) as p:
                self.assertTrue(p.wait_for("READY"), p.stdout())
                p.proc.send_signal(first)
                time.sleep(0.3)
                for _ in range(3):
                    p.proc.send_signal(signal.SIGHUP)
                    time.sleep(0.1)
                self.assertIsNone(p.proc.poll(), "a hang-up ended the player")
                self.assertEqual(p.wait(30), 0, p.stdout())
                self.assertIn("cmi.score.raw", scorm_keys(p.home))

    def test_an_ignored_signal_stays_ignored_after_a_request(self):
        # The pass after READY takes 4 seconds; the ignored signal comes while the first
        # request waits for it, and the run still ends in order.
        for ignored, first in ((signal.SIGINT, signal.SIGTERM), (signal.SIGHUP, signal.SIGTERM),
                               (signal.SIGINT, signal.SIGHUP)):
            with self.subTest(ignored=ignored.name, first=first.name):
                saved = signal.signal(ignored, signal.SIG_IGN)
                try:
                    p = harness.LivePlayer("BUSY = 4\n" + SCRIPT)
                finally:
                    signal.signal(ignored, saved)
                with p:
                    self.assertTrue(p.wait_for("READY"), p.stdout())
                    p.proc.send_signal(first)
                    time.sleep(0.5)
                    p.proc.send_signal(ignored)
                    time.sleep(0.5)
                    self.assertIsNone(p.proc.poll(), "an ignored %s ended the player" % ignored.name)
                    self.assertEqual(p.wait(), 0, p.stdout())
                    self.assertIn("cmi.score.raw", scorm_keys(p.home))


PR_SET_CHILD_SUBREAPER = 36


class ClosedTerminalTest(unittest.TestCase):
    """The player as a job of an interactive shell on a pty whose terminal window is closed."""

    def setUp(self):
        # The player outlives the shell; as the subreaper this test learns how it ended.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    def close_terminal_during(self, script):
        folder, home = harness.make_folder(script)
        out = os.path.join(folder, "..", "player.txt")
        with harness.Xvfb() as x:
            master, slave = os.openpty()
            env = dict(harness.player_env(x.display, home), PS1="$ ", TERM="dumb")
            shell = subprocess.Popen(["bash", "--norc", "--noprofile", "-i"], cwd=folder, env=env, stdin=slave,
                                     stdout=slave, stderr=slave, start_new_session=True,
                                     preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
            os.close(slave)
            os.write(master, ("%s > %s 2>&1\n" % (harness.PLAYER, out)).encode())
            pid = self.wait_for_pid(out)
            try:
                os.close(master)  # the terminal window goes
                shell.wait(20)
                return self.wait_for_end(pid), home, out
            finally:
                if self.alive(pid):
                    os.kill(pid, signal.SIGKILL)
                    self.wait_for_end(pid)

    @staticmethod
    def wait_for_pid(out, timeout=30):
        """The player's pid, once it is in its frame loop."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(out):
                with open(out) as f:
                    lines = f.read().splitlines()
                if "READY" in lines:
                    return int(next(l for l in lines if l.startswith("PID ")).split()[1])
            time.sleep(0.05)
        raise AssertionError("the player did not start")

    @staticmethod
    def alive(pid):
        try:
            return os.waitpid(pid, os.WNOHANG) == (0, 0)
        except ChildProcessError:
            return os.path.exists("/proc/%d" % pid)

    @staticmethod
    def wait_for_end(pid, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                done, status = os.waitpid(pid, os.WNOHANG)
                if done:
                    return os.waitstatus_to_exitcode(status)
            except ChildProcessError:
                pass  # not yet handed to this process
            time.sleep(0.02)
        return None

    def test_the_record_is_kept(self):
        own_pid = 'local f = io.open("/proc/self/stat") print("PID " .. f:read("n")) f:close()\n'
        # Busy: both hang-ups come while the first one's end waits for the pass; idle: as it comes.
        for busy in ("BUSY = 2\n", ""):
            with self.subTest(busy=bool(busy)):
                rc, home, out = self.close_terminal_during(own_pid + busy + SCRIPT)
                with open(out) as f:
                    printed = f.read()
                self.assertEqual(rc, 0, printed)
                self.assertIn("bye.", printed)
                self.assertIn("cmi.score.raw", scorm_keys(home))


class ClosedReaderTest(unittest.TestCase):
    """"Dravikrun | head -c 100": the reader goes away, the player goes on printing."""

    def test_output_to_a_closed_pipe_is_dropped(self):
        folder, home = harness.make_folder("PRINTING = 40\n" + SCRIPT)
        with harness.Xvfb() as x:
            proc = subprocess.Popen([harness.PLAYER], cwd=folder, env=harness.player_env(x.display, home),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, **harness.OWN_GROUP)
            try:
                self.assertEqual(len(proc.stdout.read(100)), 100)
                proc.stdout.close()
                rc = proc.wait(60)
            finally:
                if proc.poll() is None:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
        self.assertEqual(rc, 0)
        self.assertIn("cmi.score.raw", scorm_keys(home))


if __name__ == "__main__":
    unittest.main()
