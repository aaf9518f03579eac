"""ScreenShot in every stereo mode, windowed and full screen, against a capture of the X screen:
the file holds the finished frame as the window shows it, both eyes, at the window's size."""
import os
import unittest

import harness

ROOM = harness.fixture("user", "room.osg")
MODES = ["ANAGLYPHIC", "HORIZONTAL_SPLIT", "VERTICAL_SPLIT", "HORIZONTAL_INTERLACE", "VERTICAL_INTERLACE",
         "CHECKERBOARD"]

# The room's wall for the left eye only (cull mask bit 0), so the two eyes differ. The script
# waits for the test to capture the screen, then takes its own picture of the same frame.
SCRIPT = """
UserData = {}
n = 0
shot = 0
local function exists(name) local f = io.open(name) if f then f:close() return true end return false end
function LocalInits() Add3DObject("room.osg") SetShadowMask("Button", 1) SetUserPositionAndRotation(0, 0, 37, 0, 0, 0) end
function MainTimer()
  n = n + 1
  if n == 20 then print("READY") end
  if shot == 0 and exists("go") then ScreenShot("shot.ppm") shot = n end
  if shot > 0 and n == shot + 3 then Exit(true) end
end
"""


class StereoScreenshotTest(unittest.TestCase):
    def shot_and_screen(self, config, width, height):
        with harness.LivePlayer(SCRIPT, config=config, files={"room.osg": ROOM}) as p:
            self.assertTrue(p.wait_for("READY\n", timeout=60), p.stdout()[-2000:])
            # The screen is captured with the overlay text off, the screenshot taken with it on
            # (the screenshot leaves it out). The key also steps the scene graph's statistics
            # display, which four more presses (without Shift) bring back to off.
            toggle = ["xdotool", "key", "shift+Pause", "Pause", "Pause", "Pause", "Pause"]
            p.x_run(*toggle)
            p.x_run("sleep", "1")
            path = os.path.join(p.folder, "screen.ppm")
            r = p.x_run("import", "-window", "root", "-crop", "%dx%d+0+0" % (width, height), "-depth", "8", path)
            self.assertEqual(r.returncode, 0, r.stderr)
            p.x_run(*toggle)
            p.x_run("sleep", "1")
            harness.write(p.folder, "go", "")
            self.assertEqual(p.wait(60), 0, p.stdout()[-2000:])
            with open(path, "rb") as f:
                screen = harness.read_ppm(f.read())
            with open(os.path.join(p.folder, "shot.ppm"), "rb") as f:
                shot = harness.read_ppm(f.read())
        return shot, screen

    def test_every_mode_saves_what_the_screen_shows(self):
        layouts = [("windowed", "#windowed 1\n#window.left 0\n#window.top 0\n#window.width 640\n"
                                "#window.height 480\n", 640, 480),
                   ("pseudo full screen", "#windowed 1\n#pseudofullscreen ON\n", 1280, 1024),
                   ("full screen", "#windowed 0\n", 1280, 1024)]
        for name, display, width, height in layouts:
            for mode in MODES:
                with self.subTest(layout=name, mode=mode):
                    shot, screen = self.shot_and_screen(display + "#Stereo ON\n#StereoMode %s\n" % mode, width,
                                                        height)
                    self.assertEqual(shot[:2], (width, height))
                    # Every third row, every pixel of it: both parities of the interlaced modes.
                    samples = [(x, y) for y in range(0, height, 3) for x in range(width)]
                    differing = sum(1 for x, y in samples if shot[2](x, y) != screen[2](x, y))
                    # The eyes differ (the wall is the left eye's), so one eye alone, or the
                    # stencil pattern, differs over a large part of the picture.
                    self.assertLess(differing, len(samples) // 200, differing)


if __name__ == "__main__":
    unittest.main()
