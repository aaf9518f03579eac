"""ScreenShot with the scene across two X screens, in every stereo mode: the file leaves out the
red diagnostics overlay as on one screen (a shot with it shown equals a shot with it hidden) and
holds the first screen's finished frame as the screen shows it."""
import os
import time
import unittest

import harness

ROOM = harness.fixture("user", "room.osg")
MODES = ["ANAGLYPHIC", "HORIZONTAL_SPLIT", "VERTICAL_SPLIT", "HORIZONTAL_INTERLACE", "VERTICAL_INTERLACE",
         "CHECKERBOARD"]
SCREENS = "-screen 0 640x480x24 -screen 1 400x300x24"
WIDTH, HEIGHT = 640, 480
# A pixel of the overlay's text, which nothing else in the picture has.
OVERLAY_RED = b"\xff\x00\x00"

# The room's wall for the left eye only, so the eyes differ. Once the view has settled the script
# takes a shot with the overlay shown, then waits for the test to hide it and capture the screen.
SCRIPT = harness.LUA_EXISTS + """
UserData = {}
n = 0
function LocalInits() Add3DObject("room.osg") SetShadowMask("Button", 1) SetUserPositionAndRotation(0, 0, 37, 0, 0, 0) end
function MainTimer()
  n = n + 1
  if n == 100 then ScreenShot("shown.ppm") end
  if n == 103 then print("READY") end
  if not shot and exists("go") then ScreenShot("hidden.ppm") shot = n end
  if shot and n == shot + 3 then Exit(true) end
end
"""


def picture(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return harness.read_ppm(f.read())


def differing(a, b, rows=1):
    return sum(1 for y in range(0, HEIGHT, rows) for x in range(WIDTH) if a[2](x, y) != b[2](x, y))


class TwoScreenScreenshotTest(unittest.TestCase):
    def settled_screen(self, p):
        """Captures the first screen once the keys have taken effect: no pure red of the overlay
        text left and the same picture twice in a row. Returns the capture's path."""
        path = os.path.join(p.folder, "screen.ppm")
        last = None
        deadline = time.time() + 20
        while time.time() < deadline:
            time.sleep(0.5)
            r = p.x_run("import", "-window", "root", "-depth", "8", path)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(path, "rb") as f:
                data = f.read()
            if data == last and OVERLAY_RED not in data:
                return path
            last = data
        self.fail("the screen never settled without the overlay")

    def test_every_mode_leaves_out_the_overlay(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                config = "#windowed 0\n#Stereo ON\n#StereoMode %s\n" % mode
                with harness.LivePlayer(SCRIPT, config=config, files={"room.osg": ROOM}, xvfb_screens=SCREENS) as p:
                    self.assertTrue(p.wait_for("READY\n", timeout=180), p.stdout()[-2000:])
                    # Shift+Pause hides the overlay; the key also steps the scene graph's
                    # statistics display, which four more presses bring back to off.
                    p.x_run("xdotool", "key", "shift+Pause", "Pause", "Pause", "Pause", "Pause")
                    path = self.settled_screen(p)
                    harness.write(p.folder, "go", "")
                    self.assertEqual(p.wait(120), 0, p.stdout()[-2000:])
                    shown, hidden = picture(p.folder, "shown.ppm"), picture(p.folder, "hidden.ppm")
                    with open(path, "rb") as f:
                        screen = harness.read_ppm(f.read())
                self.assertEqual(shown[:2], (WIDTH, HEIGHT))
                # The overlay covers thousands of pixels; a shot that held it differs that much.
                self.assertLess(differing(shown, hidden), 50)
                # Both eyes as the screen shows them: one eye alone, or the other eye's rows from
                # an earlier frame, differs over a large part of the picture.
                self.assertLess(differing(hidden, screen, rows=3), WIDTH * HEIGHT // 3 // 200)


if __name__ == "__main__":
    unittest.main()
