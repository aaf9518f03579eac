"""Text objects and video planes from a real start.lua on the real player: the script functions'
results, the HUD flag, playback across frames, the level-switch notice and the fatal cases."""
import os
import shutil
import subprocess
import tempfile
import unittest

import harness

HAVE_FFMPEG = shutil.which("ffmpeg") is not None


def make_red_blue_video():
    """64 x 48, 10 frames per second: red for half a second, then blue for half a second."""
    path = os.path.join(tempfile.mkdtemp(prefix="dravik-clip-"), "rb.avi")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48:r=10:d=0.5",
                    "-f", "lavfi", "-i", "color=c=blue:s=64x48:r=10:d=0.5", "-filter_complex",
                    "[0:v][1:v]concat=n=2:v=1", "-c:v", "mpeg4", "-q:v", "2", path], check=True, timeout=60)
    with open(path, "rb") as f:
        return f.read()


def centre_pixel(ppm):
    """The centre pixel of a binary PPM (P6, 8 bits)."""
    parts = ppm.split(maxsplit=4)
    assert parts[0] == b"P6", parts[0]
    w, h, data = int(parts[1]), int(parts[2]), parts[4]
    i = ((h // 2) * w + w // 2) * 3
    return tuple(data[i:i + 3])


# A huge plane straight ahead fills the view: the screenshots show the picture the video has
# reached, so the frames really travel from the decoder to the screen.
SCREEN = r"""
UserData = {}
local passes, shotAt = 0, 0
function LocalInits()
  CreateVideoPlane("Screen", "rb.avi")
  RSetRotate("Screen", 0, 0, math.pi / 2)
  RSetScale("Screen", 100, 100, 100)
  RSetPosition("Screen", 300, -3200, -2400)
end
function LocalTimers()
  passes = passes + 1
  if passes == 5 then ScreenShot("paused.ppm") end
  if passes == 10 then PlayVideo("Screen") started = os_clock() end
  if started and shotAt == 0 and os_clock() - started > 0.75 then
    PauseVideo("Screen") shotAt = passes
  end
  if shotAt > 0 and passes == shotAt + 5 then ScreenShot("played.ppm") end
  if shotAt > 0 and passes == shotAt + 10 or passes > 20000 then Exit(true) end
end
"""


CASES = r"""
UserData = {}
local failed, passed = 0, 0
local function check(name, ok)
  if ok then passed = passed + 1 else failed = failed + 1 end
  print((ok and "OK " or "FAIL ") .. name)
end
local function is333(...) return select('#', ...) == 1 and select(1, ...) == 333 and math.type(select(1, ...)) == "float" end

local passes, started = 0, 0
function LocalInits()
  check("AddTextObject in the scene", is333(AddTextObject("Label", "hello", false)))
  check("a scene text stays under the root", GetParent("Label") == "")
  check("AddTextObject on the HUD", is333(AddTextObject("Score", "0", true)))
  check("a HUD text goes under HUD", GetParent("Score") == "HUD")
  check("SetText with two arguments", is333(SetText("Score", "10")))
  check("SetText as UTF-8", is333(SetText("Score", "\195\169t\195\169", true)))
  check("SetTextColor", is333(SetTextColor("Score", 1, 0, 0, 1)))
  check("SetTextSize", is333(SetTextSize("Score", 12)))
  check("SetTextFont missing", is333(SetTextFont("Score", "missing-font.ttf")))
  check("SetTextAlignment", is333(SetTextAlignment("Score", 2)))
  check("SetTextLayout", is333(SetTextLayout("Score", 2)))
  check("SetTextAxisAlignment", is333(SetTextAxisAlignment("Score", 3)))
  check("texts move as objects", is333(SetTextPosition("Label", 1, 2, 3)) and select(3, RGetPosition("Label")) == 3)

  check("CreateVideoPlane", is333(CreateVideoPlane("Screen", "Media\\CLIP.MP4")))
  check("GetLengthVideo gives one number", select('#', GetLengthVideo("Screen")) == 1
    and math.abs(GetLengthVideo("Screen") - 1.0) < 0.05)
  check("a new plane stands at 0", GetTimeVideo("Screen") == 0)
  check("SetVolumeVideo", is333(SetVolumeVideo("Screen", 0.5)))
  check("GetVolumeVideo gives one number", select('#', GetVolumeVideo("Screen")) == 1 and GetVolumeVideo("Screen") == 0.5)
  check("SetLoopingVideo", is333(SetLoopingVideo("Screen", true)))
  check("SetTimeVideo", is333(SetTimeVideo("Screen", 0.5)) and math.abs(GetTimeVideo("Screen") - 0.5) < 1e-6)
  check("PauseVideo", is333(PauseVideo("Screen")))
  check("PlayVideo", is333(PlayVideo("Screen")))
  RSetScale("Screen", 0.01, 0.01, 0.01)
  started = os_clock()
end

function LocalTimers()
  passes = passes + 1
  if os_clock() - started > 1.3 or passes > 5000 then
    local t = GetTimeVideo("Screen")
    check("a looping plane keeps playing across frames", t >= 0 and t < 1.0)
    print(string.format("%d passed, %d failed", passed, failed))
    Exit(true)
  end
end
"""

RELOAD = r"""
UserData = {}
local passes = 0
function LocalInits() end
function LocalTimers()
  passes = passes + 1
  if passes == 2 then NextLevel("./level2.lua") end
end
"""

LEVEL2 = r"""
UserData = {}
function LocalInits()
  print("level2 up")
  AddTextObject("__ReloadText", "again", true)
  print("notice name free again")
  Exit(true)
end
"""


class TextAndVideoScript(unittest.TestCase):
    @unittest.skipUnless(HAVE_FFMPEG, "the ffmpeg command line is not installed")
    def test_cases(self):
        r = harness.run_player(script=CASES, files={"media/clip.mp4": harness.make_video()})
        self.assertIn("0 failed", r.stdout, r.stdout[-3000:])
        self.assertNotIn("FAIL ", r.stdout)
        self.assertIn("Font not found: missing-font.ttf", r.lines)
        self.assertEqual(r.rc, 0, r.stdout[-2000:])
        self.assertTrue(harness.subsequence(r.lines, [
            "InterfaceForVideo constructor ...  use ffmpeg .. ",
            "Destructor BaseVideoObject: Screen file: Media\\CLIP.MP4",
            "Destructor InterfaceForText.",
            "Destructor InterfaceForVideo.",
            "bye."]), r.stdout[-3000:])

    @unittest.skipUnless(HAVE_FFMPEG, "the ffmpeg command line is not installed")
    def test_pictures_reach_the_screen(self):
        r = harness.run_player(script=SCREEN, files={"rb.avi": make_red_blue_video()})
        self.assertEqual(r.rc, 0, r.stdout[-2000:])
        red = centre_pixel(r.file("paused.ppm"))
        blue = centre_pixel(r.file("played.ppm"))
        self.assertTrue(red[0] > 180 and red[2] < 80, red)
        self.assertTrue(blue[2] > 180 and blue[0] < 80, blue)

    def test_level_switch_notice(self):
        r = harness.run_player(script=RELOAD, files={"level2.lua": LEVEL2})
        self.assertEqual(r.rc, 0, r.stdout[-2000:])
        # Without an arial.ttf (as on Linux) the notice keeps the default font and says so.
        self.assertTrue(harness.subsequence(r.lines, [
            "Font not found: arial.ttf",
            "Unload Object: __ReloadText",
            "Destructor BaseTextObject: __ReloadText",
            "level2 up",
            "notice name free again",
            "Reload script...ok",
            "bye."]), r.stdout[-3000:])


FATAL = [
    # label, script body, description, line
    ("text name used by a model", 'Add3DObject("box.osg") AddTextObject("Box", "x", false)',
     "Add new Text: Name already use: Box", "55"),
    ("text op on a model", 'Add3DObject("box.osg") SetText("Box", "x")', "Object - NOT text! Box", "200"),
    ("text op on nothing", 'SetTextSize("Nobody", 3)', "Find objects in Root - FALSE! Nobody", "204"),
    ("video file missing", 'CreateVideoPlane("V", "none.mp4")', "File not found: none.mp4", "38"),
    ("video file unreadable", 'CreateVideoPlane("V", "box.osg")', "File not load: box.osg", "47"),
    ("video name used by a text", 'AddTextObject("T", "t", false) CreateVideoPlane("T", "box.osg")',
     "Add new Video: Name already use:  T", "83"),
    ("video op on a text", 'AddTextObject("T", "t", false) PlayVideo("T")', "Object  - NOT video! T", "162"),
    ("video op on nothing", 'GetTimeVideo("Nobody")', "Find objects in Root - FALSE!  Nobody", "166"),
]

BOX = 'MatrixTransform { name "Box" Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } num_children 0 }\n'


class FatalCases(unittest.TestCase):
    def test_each_ends_with_its_report(self):
        for label, body, description, line in FATAL:
            with self.subTest(label):
                script = "UserData = {}\nfunction LocalInits() %s print('not reached') end\n" % body
                r = harness.run_player(script=script, files={"box.osg": BOX})
                self.assertEqual(r.rc, 3, label + "\n" + r.stdout[-1500:])
                self.assertIn(description, r.stdout, label)
                self.assertIn(line, r.stdout, label)
                self.assertNotIn("not reached", r.stdout, label)
                self.assertNotIn("bye.", r.stdout, label)


if __name__ == "__main__":
    unittest.main()
