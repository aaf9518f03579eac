"""The cursor and the content that follows the head, in the real player: a cursor model with a
real sphere under "Sphere01" is never picked, however the pointer leaves a HUD object, and
objects hung under "HUD3D" neither stop the trainee's steps nor lift them."""
import os
import re
import time
import unittest

import harness


ROOM = harness.fixture("user", "room.osg")

POINTER_SCRIPT = """
UserData = {}
function LocalInits()
  Add3DObject("hud_button.osg")
  RConnectObjectTo("HudButton", "HUD")
  SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
  print("ready")
end
function __CURSOR___PUSH() print("PUSH cursor") end
function _PUSH() print("PUSH") end
function MainTimer() print("over", UserData.CurrentObjectName) end
"""

HEAD_SCRIPT = """
UserData = {}
n = 0
function LocalInits()
  Add3DObject("room.osg")
  Add3DObject("tablet.osg")
  RConnectObjectTo("Tablet", "HUD3D")
  RSetPosition("Tablet", 0, DROP, AHEAD)
  SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
  print("ready")
end
function MainTimer()
  n = n + 1
  print(string.format("pass %d Y %.1f Z %.1f", n, UserData.Y, UserData.Z))
  if n == PASSES then Exit(true) end
end
"""


class CursorTest(unittest.TestCase):
    def test_leaving_a_hud_object_never_picks_the_cursor_model(self):
        files = {"Cursor.osg": harness.fixture("user", "Cursor.osg"), "hud_button.osg": harness.fixture("user", "hud_button.osg")}
        with harness.LivePlayer(POINTER_SCRIPT, files=files) as p:
            self.assertTrue(p.wait_for("ready\n"), p.stdout())
            p.x_run("xdotool", "search", "--sync", "--onlyvisible", "--class", "", "windowfocus")
            p.x_run("xdotool", "click", "3")
            p.x_run("xdotool", "mousemove", "320", "240")
            self.assertTrue(p.wait_for("over\tHudButton\n"), p.stdout()[-2000:])
            p.x_run("xdotool", "mousemove", "60", "60")
            mark = len(p.stdout())
            deadline = time.time() + 90  # a loaded two-CPU machine draws few passes a second
            while time.time() < deadline and p.stdout()[mark:].count("\nover\t") < 150:
                time.sleep(0.1)
            for _ in range(10):
                p.x_run("xdotool", "click", "1")
                time.sleep(0.05)
            self.assertTrue(p.wait_for("PUSH\n" * 2, timeout=60), p.stdout()[-2000:])
            time.sleep(0.5)
            after = p.stdout()[mark:]
        names = re.findall(r"^over\t(.*)$", after, re.M)
        self.assertGreaterEqual(len(names), 150)
        # Once the pointer has arrived over empty space it stays there.
        landed = names[names.index(""):] if "" in names else []
        self.assertGreaterEqual(len(landed), 100, names[:20])
        self.assertEqual(set(landed), {""}, [n for n in landed if n][:5])
        self.assertNotIn("PUSH cursor", after)


class HeadContentTest(unittest.TestCase):
    def run_head(self, drop, ahead, passes=60, keys=False):
        script = HEAD_SCRIPT.replace("DROP", str(drop)).replace("AHEAD", str(ahead))
        files = {"room.osg": ROOM, "tablet.osg": harness.fixture("user", "tablet.osg")}
        if not keys:
            r = harness.run_player(script.replace("PASSES", str(passes)), files=files, timeout=90)
            self.assertEqual(r.rc, 0, r.stdout[-2000:])
            return r.stdout
        with harness.LivePlayer(script.replace("PASSES", "-1"), files=files) as p:
            self.assertTrue(p.wait_for("ready\n"), p.stdout())
            p.x_run("xdotool", "search", "--sync", "--onlyvisible", "--class", "", "windowfocus")
            p.x_run("xdotool", "keydown", "w")
            # The walk is so many units a pass: hold the key until the trainee is past the
            # mark or a loaded machine has had ample time, not for a fixed time.
            deadline = time.time() + 60
            while time.time() < deadline and max((y for y, _ in self.poses(p.stdout())), default=0) <= 60:
                time.sleep(0.1)
            p.x_run("xdotool", "keyup", "w")
            return p.stdout()

    def poses(self, out):
        return [(float(y), float(z)) for y, z in re.findall(r"^pass \d+ Y (-?[\d.]+) Z (-?[\d.]+)$", out, re.M)]

    def test_a_tray_under_the_eye_does_not_lift_the_trainee(self):
        poses = self.poses(self.run_head(-30, 10))
        self.assertEqual(len(poses), 60)
        self.assertTrue(all(abs(z - 37) < 2 for _, z in poses), poses[-5:])

    def test_a_tablet_ahead_does_not_stop_the_walk(self):
        poses = self.poses(self.run_head(-12, 0, keys=True))
        self.assertGreater(max(y for y, _ in poses), 60, poses[-5:])
        self.assertTrue(all(abs(z - 37) < 2 for _, z in poses), poses[-5:])


if __name__ == "__main__":
    unittest.main()
