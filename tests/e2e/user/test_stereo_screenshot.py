"""ScreenShot in every stereo mode, windowed and full screen, against a capture of the X screen:
the file holds the finished frame as the window shows it, both eyes, at the window's size, and
leaves the diagnostics overlay out."""
import os
import unittest

import harness

ROOM = harness.fixture("user", "room.osg")
MODES = ["ANAGLYPHIC", "HORIZONTAL_SPLIT", "VERTICAL_SPLIT", "HORIZONTAL_INTERLACE", "VERTICAL_INTERLACE",
         "CHECKERBOARD"]

# The room's wall for the left eye only (cull mask bit 0), so the two eyes differ. Walking is
# off: the foot's head bob settles by a step a frame, so the view would still move when the
# test captures the screen. The script waits for that capture, then takes its own picture.
SCRIPT = """
UserData = {}
n = 0
shot = 0
local function exists(name) local f = io.open(name) if f then f:close() return true end return false end
function LocalInits()
  Add3DObject("room.osg") SetShadowMask("Button", 1)
  SetUserHold(true, true, false) SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
end
function MainTimer()
  n = n + 1
  if n == 20 then print("READY") end
  if shot == 0 and exists("go") then ScreenShot("shot.ppm") shot = n end
  if shot > 0 and n == shot + 3 then Exit(true) end
end
"""
RED = (255, 0, 0)
# Rounding of the blend and of the colour channels, in levels of 255.
BLEND_TOLERANCE = 4


def overlay_over(shot, screen):
    """True when the screen's pixel is the overlay's red text blended over the shot's pixel:
    screen = shot + a * (red - shot) for one coverage a in 0..1 (0 excluded: an equal pixel)."""
    span = [r - s for r, s in zip(RED, shot)]
    length = sum(d * d for d in span)
    if length == 0:
        return False
    a = sum((c - s) * d for c, s, d in zip(screen, shot, span)) / length
    if not 0 < a <= 1:
        return False
    return all(abs(s + a * d - c) <= BLEND_TOLERANCE for s, d, c in zip(shot, span, screen))


class StereoScreenshotTest(unittest.TestCase):
    def shot_and_screen(self, config, width, height):
        with harness.LivePlayer(SCRIPT, config=config, files={"room.osg": ROOM}) as p:
            self.assertTrue(p.wait_for("READY\n", timeout=60), p.stdout()[-2000:])
            # No key is pressed: the overlay shows as it does after start, and the statistics
            # display stays off.
            path = os.path.join(p.folder, "screen.ppm")
            r = p.x_run("import", "-window", "root", "-crop", "%dx%d+0+0" % (width, height), "-depth", "8", path)
            self.assertEqual(r.returncode, 0, r.stderr)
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
                    overlay, other = 0, []
                    for y in range(0, height, 3):
                        for x in range(width):
                            s, c = shot[2](x, y), screen[2](x, y)
                            if s == c:
                                continue
                            if overlay_over(s, c):
                                overlay += 1
                            else:
                                other.append((x, y, s, c))
                    # The view is still, so the screen differs from the screenshot only where
                    # the overlay's text lies over the frame. One eye missing, or the other
                    # eye's stencil pattern, would differ over a large part of the picture.
                    self.assertEqual(other[:5], [], "%d pixels differ otherwise" % len(other))
                    self.assertGreater(overlay, 50, "the screen shows the overlay, the screenshot leaves it out")


if __name__ == "__main__":
    unittest.main()
