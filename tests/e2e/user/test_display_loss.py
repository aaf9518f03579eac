"""The display going away under a running player (its X server ended or killed, as at a logout or
a dropped remote display): the player ends at once with one line and code 1, and writes the
learning record first, whichever thread finds the loss."""
import os
import re
import signal
import time
import unittest

import harness

LOST = "Error: lost the connection to the display "

SCRIPT = """
UserData = {}
n = 0
function LocalInits() ScormSetValue("cmi.location", "room 2") end
function MainTimer()
  n = n + 1
  if n == 10 then print("playing") end
end
"""


class DisplayLossTest(unittest.TestCase):
    def test_the_player_ends_at_once_with_its_learning_record(self):
        # (threading model, how the server ends, seconds played after the tenth pass)
        cases = [(model, sig, delay) for model in ("SingleThreaded", "AutomaticSelection")
                 for sig, delay in ((signal.SIGKILL, 0), (signal.SIGKILL, 0.4), (signal.SIGTERM, 0.2),
                                    (signal.SIGKILL, 0.9))]
        for model, sig, delay in cases:
            with self.subTest(model=model, signal=sig, delay=delay):
                config = harness.WINDOWED + "#ThreadingModel %s\n" % model
                with harness.LivePlayer(SCRIPT, config=config) as p:
                    self.assertTrue(p.wait_for("playing\n"), p.stdout()[-2000:])
                    time.sleep(delay)
                    p.x.proc.send_signal(sig)
                    started = time.time()
                    rc = p.wait(15)
                    took = time.time() - started
                    out = p.stdout()
                    path = os.path.join(p.home, "Desktop", "SCORM.output")
                    record = open(path).read() if os.path.exists(path) else ""
                self.assertEqual(rc, 1, out[-2000:])
                self.assertLess(took, 5)
                lost = [l for l in out.splitlines() if l.startswith(LOST)]
                self.assertEqual(len(lost), 1, out[-2000:])
                # The name as the connection that found the loss has it (":5" or ":5.0").
                self.assertRegex(lost[0], "^" + re.escape(LOST + p.x.display) + r"(\.0)?, the player ends$")
                self.assertIn("cmi.location\nroom 2\n", record)
                self.assertIn("cmi.exit\nnormal\n", record)
                self.assertNotIn("bye.", out)


if __name__ == "__main__":
    unittest.main()
