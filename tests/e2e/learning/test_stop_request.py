"""Stop requests from outside (SIGTERM from a session or a launcher, SIGINT from a terminal): the
first one shuts the player down as a window close does, records written; a second one ends it
at once."""
import os
import signal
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
  if BUSY and n == 3 then local t = os_clock() while os_clock() - t < 60 do end end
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
        for sig in (signal.SIGTERM, signal.SIGINT):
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
                              (signal.SIGINT, signal.SIGTERM)):
            with self.subTest(first=first.name, second=second.name), \
                    harness.LivePlayer("BUSY = true\n" + SCRIPT) as p:
                self.assertTrue(p.wait_for("READY"), p.stdout())
                p.proc.send_signal(first)
                time.sleep(0.5)
                self.assertIsNone(p.proc.poll(), "the first request must wait for the pass to end")
                p.proc.send_signal(second)
                self.assertEqual(p.wait(10), -second)
                self.assertNotIn("Destructor ManagerClass", p.stdout())
                self.assertFalse(os.path.exists(os.path.join(p.home, "Desktop", "SCORM.output")))


if __name__ == "__main__":
    unittest.main()
