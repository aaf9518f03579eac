"""Interlaced and checkerboard stereo on the screen: each eye keeps the screen's own rows, columns
or pixels wherever the window is and whatever its height (the left eye on the even rows, the
even columns and the pixels whose row and column add up to an odd number, as a window at the
screen's top left corner with an even height has always had them), so a polarised monitor
never shows the depth inverted."""
import os
import re
import subprocess
import time
import unittest

import harness

ROOM = harness.fixture("user", "room.osg")

# The room's wall ahead for the left eye only (cull mask bit 0), the floor hidden; the script
# plays until the test has captured the screen.
SCRIPT = harness.LUA_EXISTS + harness.LUA_LEFT_EYE_ROOM + """
function MainTimer()
  n = n + 1
  if n == 20 then print("READY") end
  if n > 20 and exists("stop") then Exit(true) end
end
"""

# The eye a screen pixel (column x, row y) belongs to: 0 left, 1 right.
EYE = {"HORIZONTAL_INTERLACE": lambda x, y: y % 2, "VERTICAL_INTERLACE": lambda x, y: x % 2,
       "CHECKERBOARD": lambda x, y: (x + y + 1) % 2}


def window(left, top, width, height):
    return "#windowed 1\n#window.left %d\n#window.top %d\n#window.width %d\n#window.height %d\n" % (
        left, top, width, height)


def moved_to(left, top):
    """A step that moves the player's window (the one of 640 x 480 at the corner) to (left, top)."""
    def move(x):
        tree = x_tool(x, "xwininfo", "-root", "-tree")
        wid = re.search(r"^\s*(0x[0-9a-f]+) .*640x480\+0\+0", tree, re.M).group(1)
        x_tool(x, "xdotool", "windowmove", "--sync", wid, str(left), str(top))
        assert "640x480+%d+%d" % (left, top) in x_tool(x, "xwininfo", "-id", wid), "the window did not move"
    return move


def x_tool(x, *args):
    return subprocess.run(list(args), env=dict(os.environ, DISPLAY=x.display), capture_output=True,
                          timeout=20).stdout.decode()


class InterlacedEyesTest(unittest.TestCase):
    def wall_by_eye(self, config, area, mode, workarea=None, step=None, screens="-screen 0 1280x1024x24"):
        """The lit wall's pixels in area (left, top, width, height of the screen) counted by
        the eye their screen row, column or pixel belongs to; step(x) runs once the player
        plays, a few frames before the screen is captured."""
        with harness.Xvfb(screens) as x:
            if workarea:
                x_tool(x, "xprop", "-root", "-format", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", workarea)
            folder, home = harness.make_folder(SCRIPT, config + "#Stereo ON\n#StereoMode %s\n" % mode,
                                               {"room.osg": ROOM})
            out = open(os.path.join(folder, "..", "stdout.txt"), "w+b")
            proc = subprocess.Popen([harness.PLAYER], cwd=folder, env=harness.player_env(x.display, home),
                                    stdout=out, stderr=subprocess.DEVNULL, **harness.OWN_GROUP)
            try:
                deadline = time.time() + 60
                while b"READY\n" not in open(out.name, "rb").read() and time.time() < deadline:
                    self.assertIsNone(proc.poll(), open(out.name, "rb").read()[-2000:])
                    time.sleep(0.05)
                if step:
                    step(x)
                    time.sleep(1)
                path = os.path.join(folder, "screen.ppm")
                subprocess.run(["import", "-window", "root", "-depth", "8", path], check=True, timeout=30,
                               env=dict(os.environ, DISPLAY=x.display))
                harness.write(folder, "stop", "")
                self.assertEqual(proc.wait(60), 0)
            finally:
                harness.stop_process(proc)
                out.close()
        with open(path, "rb") as f:
            _, _, pixel = harness.read_ppm(f.read())
        left, top, width, height = area
        wall = [0, 0]
        eye = EYE[mode]
        for y in range(top, top + height):
            for x in range(left, left + width):
                red, green, blue = pixel(x, y)
                # The lit wall is grey; the clear colour is blue and the overlay text red.
                if red > 40 and red == green == blue:
                    wall[eye(x, y)] += 1
        return wall

    def test_each_eye_keeps_the_screens_own_rows_columns_or_pixels(self):
        # (layout, configuration, the window on the screen, the desktop's work area, a step
        # while playing)
        layouts = [
            ("window at the corner", window(0, 0, 640, 480), (0, 0, 640, 480), None, None),
            ("moved one column", window(1, 0, 640, 480), (1, 0, 640, 480), None, None),
            ("moved one row", window(0, 1, 640, 480), (0, 1, 640, 480), None, None),
            ("one row higher", window(0, 0, 640, 481), (0, 0, 640, 481), None, None),
            ("odd place and size", window(37, 20, 641, 479), (37, 20, 641, 479), None, None),
            ("moved while playing", window(0, 0, 640, 480), (3, 5, 640, 480), None, moved_to(3, 5)),
            ("pseudo full screen under a 27-row top panel", "#windowed 1\n#pseudofullscreen ON\n",
             (0, 0, 1280, 997), "0,27,1280,997", None),
        ]
        # (layout, X screens): full screen, where the first screen has an odd number of rows
        screens = [("full screen", "-screen 0 640x481x24"),
                   ("full screen across two screens", "-screen 0 640x481x24 -screen 1 400x300x24")]
        layouts += [(name, "#windowed 0\n", (0, 0, 640, 481), None, None, xvfb) for name, xvfb in screens]
        for name, config, area, workarea, step, *xvfb in layouts:
            for mode in EYE:
                with self.subTest(layout=name, mode=mode):
                    wall = self.wall_by_eye(config, area, mode, workarea, step, *xvfb)
                    self.assertGreater(wall[0], 1000, wall)
                    self.assertEqual(wall[1], 0, wall)


if __name__ == "__main__":
    unittest.main()
