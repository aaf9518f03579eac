"""The effect's prototype lives in the effect registry from start to exit: the player's normal
end, its early end without a start script and its fatal ends keep their exit codes."""
import unittest

import harness


def third_pass(action):
    """A start script that does action in the frame loop's third pass."""
    return """
UserData = {}
n = 0
function LocalInits() end
function MainTimer()
  n = n + 1
  if n == 3 then %s end
end
""" % action


NORMAL = third_pass("Exit(true)")
FATAL_IN_TIMER = third_pass("NoSuchFunction()")
FATAL_AT_START = """
UserData = {}
"""


class ExitCodeTest(unittest.TestCase):
    def test_exit_codes(self):
        rows = [
            ("no start script", None, 0, "not found start script file. exit."),
            ("normal end", NORMAL, 0, "bye."),
            ("fatal error in a timer", FATAL_IN_TIMER, 3, "./start.lua:7: attempt to call a nil value (global 'NoSuchFunction')"),
            ("fatal error at start", FATAL_AT_START, 3, "----------------error end report----------------------"),
        ]
        for name, script, rc, last in rows:
            with self.subTest(name):
                r = harness.run_player(script=script)
                self.assertEqual(r.rc, rc, r.stdout[-2000:] + r.stderr[-2000:])
                self.assertEqual(r.lines[-1], last)
                self.assertNotIn("Segmentation", r.stderr)


if __name__ == "__main__":
    unittest.main()
