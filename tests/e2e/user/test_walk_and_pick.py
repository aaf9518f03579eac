"""Walking and picking in a real scene: the trainee stands on a floor (its "_STEP" events),
walks with W until a wall stops it, and presses the wall with the pointer."""
import os
import re
import time
import unittest

import harness

ROOM = open(os.path.join(harness.FIXTURES, "user", "room.osg"), "rb").read()

SCRIPT = """
UserData = {}
last = nil
function LocalInits()
  Add3DObject("room.osg")
  SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
  print("ready")
end
function Floor_STEP() print("STEP Floor") end
function Button_PUSH() print("PUSH Button") end
function _PUSH() print("PUSH") end
function Button_RELEASE() print("RELEASE Button") end
function MainTimer()
  local y = math.floor(UserData.Y)
  if y ~= last then print("Y", y) last = y end
end
"""


class WalkAndPickTest(unittest.TestCase):
    def test_walk_step_and_press(self):
        with harness.LivePlayer(SCRIPT, files={"room.osg": ROOM}) as p:
            self.assertTrue(p.wait_for("ready\n"), p.stdout())
            self.assertTrue(p.wait_for("STEP Floor\n"), p.stdout())
            p.x_run("xdotool", "search", "--sync", "--onlyvisible", "--class", "", "windowfocus")
            p.x_run("xdotool", "keydown", "w")
            deadline = time.time() + 20
            ys = []
            while time.time() < deadline and max(ys, default=0) < 85:
                time.sleep(0.2)
                ys = [int(v) for v in re.findall(r"^Y\t(-?\d+)", p.stdout(), re.M)]
            time.sleep(0.5)
            p.x_run("xdotool", "keyup", "w")
            ys = [int(v) for v in re.findall(r"^Y\t(-?\d+)", p.stdout(), re.M)]
            self.assertGreaterEqual(max(ys), 85, p.stdout())
            self.assertLessEqual(max(ys), 90)  # the wall at y = 100 holds the eye 10 units off
            p.x_run("xdotool", "click", "3")
            p.x_run("xdotool", "mousemove", "320", "240")
            p.x_run("xdotool", "click", "1")
            self.assertTrue(p.wait_for("RELEASE Button\n"), p.stdout())
            out = p.stdout().splitlines()
        self.assertIsNone(harness.missing_from(out, ["PUSH Button", "PUSH", "RELEASE Button"]))


if __name__ == "__main__":
    unittest.main()
