"""The user script functions on the real player: results, Exit and its F10 lock, the pose the
script reads, screenshots, and the end of the run by F10 and by closing the window."""
import os
import struct
import subprocess
import unittest

import harness



def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", data[16:24])


class UserScriptTest(unittest.TestCase):
    def test_results_pose_and_exit_after_the_current_pass(self):
        r = harness.run_player(script="""
UserData = {}
passes = 0
function LocalInits()
  SetUserHold(true, true, false)
  local results = {
    SetUserPositionAndRotation(100, 200, 50, 45, 10, 0),
    SetUserHold(true, true, false), SetUserFocus(45), SetUserCursorText("hello"),
    SetUserCursorTextSize(12.7), SetUserCursorTextFont("fonts/none.ttf"),
    SetUserCursorTextColor(2, 0, 0, 1), FullCompileScene(false), FullCompileScene(true),
  }
  for i, v in ipairs(results) do print("result", i, v) end
  print("nothing", select("#", ScreenShot("")), select("#", Exit(false, false)))
end
function MainTimer()
  passes = passes + 1
  print("pass", passes, UserData.X, UserData.Y, UserData.Z, UserData.HeadYaw, UserData.HeadPitch,
        UserData.CurrentObjectName)
  if passes == 3 then Exit(true) end
end
""")
        self.assertEqual(r.rc, 0, r.stdout)
        for i in range(1, 10):
            self.assertIn("result\t%d\t333.0" % i, r.lines)
        self.assertIn("nothing\t0\t0", r.lines)
        passes = [l for l in r.lines if l.startswith("pass\t")]
        self.assertEqual(len(passes), 3, r.stdout)
        # The start script's pose shows from the first pass; walking is off so it stays.
        self.assertEqual(passes[1], "pass\t2\t100.0\t200.0\t50.0\t45.0\t10.0\tnot using hands")
        self.assertEqual(passes[2].split("\t")[2:5], ["100.0", "200.0", "50.0"])
        self.assertEqual(r.lines[-1], "bye.")

    def test_exit_in_local_inits_runs_no_pass(self):
        r = harness.run_player(script="""
UserData = {}
function LocalInits() Exit(true) end
function MainTimer() print("pass") end
""")
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertNotIn("pass", r.lines)

    def test_screenshot_is_the_viewport(self):
        r = harness.run_player(script="""
UserData = {}
n = 0
function LocalInits() end
function MainTimer()
  n = n + 1
  if n == 1 then ScreenShot("shot.png") end
  if n == 3 then Exit(true) end
end
""")
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIn("make screenshot", r.lines)
        self.assertIn("Saved screen image to `shot.png`", r.lines)
        self.assertEqual(png_size(r.file("shot.png")), (640, 480))

    def test_f10_is_locked_then_unlocked(self):
        script = """
UserData = {}
n = 0
locked = true
function LocalInits() Exit(false, true) print("locked") end
function KEY_PUSH(code, alt, ctrl, shift, raw)
  print("KEY_PUSH", code, raw)
  if code == 0xFFC7 and locked then locked = false Exit(false, false) print("unlocked") end
end
"""
        with harness.LivePlayer(script) as p:
            self.assertTrue(p.wait_for("locked\n"))
            p.x_run("xdotool", "search", "--sync", "--onlyvisible", "--class", "", "windowfocus")
            p.x_run("xdotool", "key", "F10")
            self.assertTrue(p.wait_for("unlocked\n"), p.stdout())
            self.assertIsNone(p.proc.poll())
            self.assertNotIn("F10 - Exit process ..", p.stdout())
            p.x_run("xdotool", "key", "F10")
            self.assertEqual(p.wait(30), 0, p.stdout())
            out = p.stdout()
            self.assertIn("F10 - Exit process ..", out)
            self.assertTrue(out.rstrip().endswith("bye."))

    def test_closing_the_window_ends_the_run(self):
        with harness.LivePlayer("UserData = {}\nfunction LocalInits() print('ready') end\n") as p:
            self.assertTrue(p.wait_for("ready\n"))
            self.assertEqual(p.x_run(harness.built("xclose")).returncode, 0)
            self.assertEqual(p.wait(30), 0, p.stdout())
            self.assertTrue(p.stdout().rstrip().endswith("bye."))


if __name__ == "__main__":
    unittest.main()
