"""Stop requests from outside (SIGTERM from a session or a launcher, SIGINT from a terminal,
SIGHUP from a closed terminal): the first one shuts the player down as a window close does,
records written; a second one ends it at once, unless the parent set it to be ignored. A reader
that goes away (SIGPIPE) does not end the run."""
import os
import signal
import subprocess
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
                              (signal.SIGINT, signal.SIGTERM), (signal.SIGHUP, signal.SIGHUP),
                              (signal.SIGTERM, signal.SIGHUP)):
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


class ClosedReaderTest(unittest.TestCase):
    """"Dravikrun | head -c 100": the reader goes away, the player goes on printing."""

    def test_output_to_a_closed_pipe_is_dropped(self):
        folder, home = harness.make_folder("PRINTING = 40\n" + SCRIPT)
        with harness.Xvfb() as x:
            proc = subprocess.Popen([harness.PLAYER], cwd=folder, env=harness.player_env(x.display, home),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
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
