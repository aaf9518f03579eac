"""Joystick functions in the real player (no joystick device exists on a test machine)."""
import signal
import unittest

import harness

SCRIPT = """
UserData = {}
function LocalInits()
  print("num", JoyGetNum())
  print("axis", JoyGetAxisState(0, 1.9))
  print("button", JoyGetButtonsState(0, 0))
  print("hat", JoyGetHatsState(0, 0))
  Exit(true)
end
"""


class JoystickTest(unittest.TestCase):
    def test_no_joystick(self):
        r = harness.run_player(SCRIPT, timeout=60)
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIsNone(harness.missing_from(r.lines, [
            "num\t0.0",
            "Joysticks 0 not exist!", "axis\t0.0\t333.0",
            "Joysticks 0 not exist!", "button\tfalse\t333.0",
            "Joysticks 0 not exist!", "hat\t\t333.0"]), r.stdout)

    def test_start_report(self):
        r = harness.run_player(SCRIPT, timeout=60)
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIsNone(harness.missing_from(r.lines, [
            "\tInputJoystickClass constructor ... ", "\tSDL version: 2.", "\tFound 0 joystick(s)", "num\t0.0"]), r.stdout)

    def test_ends_on_sigterm(self):
        # The joystick subsystem must not take the termination signal for itself.
        script = """
UserData = {}
function LocalInits() print("running") end
function MainTimer() JoyGetNum() end
"""
        with harness.LivePlayer(script) as p:
            self.assertTrue(p.wait_for("running", timeout=30), p.stdout())
            p.proc.send_signal(signal.SIGTERM)
            self.assertEqual(p.wait(timeout=15), 0)
            self.assertIn("bye.", p.stdout())


if __name__ == "__main__":
    unittest.main()
