"""The window set-ups of the real player under Xvfb: windowed, full screen, pseudo full screen
over the work area, two screens, the Oculus display-mode switch, window sizes the screen cannot
have, interlaced stereo and a stereo visual that the server cannot give."""
import os
import re
import subprocess
import time
import unittest

import harness

read_ppm = harness.read_ppm

ROOM = harness.fixture("user", "room.osg")

# The room's wall ("Button") ahead, for the left eye only (cull mask bit 0), the floor hidden.
LEFT_EYE_SCRIPT = harness.LUA_LEFT_EYE_ROOM + """
function MainTimer()
  n = n + 1
  if n == 5 then ScreenShot("shot.ppm") end
  if n == 8 then Exit(true) end
end
"""

SIZE_SCRIPT = """
UserData = {}
function LocalInits() print("size", UserData.WINDOW_WIDTH, UserData.WINDOW_HEIGHT) end
n = 0
function MainTimer()
  n = n + 1
  if n == 1 then ScreenShot("shot.png") end
  if n == 3 then Exit(true) end
end
"""


# Plays until the test has looked (it writes "stop" into the folder).
UNTIL_STOPPED = """
UserData = {}
n = 0
function LocalInits() end
function MainTimer()
  n = n + 1
  if n == 2 then ScreenShot("shot.png") end
  local f = io.open("stop")
  if f and n > 3 then f:close() Exit(true) end
end
"""


def run_on(x, config, script=SIZE_SCRIPT, env=None, during=None, timeout=60):
    """Runs the player on an X server the test already prepared. during(x) is asked again and
    again while the player runs until it answers something other than None; then the player
    is told to stop."""
    folder, home = harness.make_folder(script, config)
    proc = subprocess.Popen([harness.PLAYER], cwd=folder, env=harness.player_env(x.display, home, env),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, **harness.OWN_GROUP)
    seen = None
    if during:
        deadline = time.time() + 30
        while seen is None and proc.poll() is None and time.time() < deadline:
            seen = during(x)
            if seen is None:
                time.sleep(0.1)
    harness.write(folder, "stop", "")
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
    return harness.Result(proc.returncode, out.decode(), err.decode(), folder, home), seen


def when(pattern, text):
    """text when it matches pattern, else None (not yet)."""
    return text if re.search(pattern, text) else None


def x_tool(x, *args, screen=None):
    display = x.display if screen is None else "%s.%d" % (x.display, screen)
    return subprocess.run(list(args), env=dict(os.environ, DISPLAY=display), capture_output=True,
                          timeout=20).stdout.decode()


def dimensions(x):
    return re.search(r"dimensions:\s+(\d+x\d+)", x_tool(x, "xdpyinfo")).group(1)


class DisplayTest(unittest.TestCase):
    def test_windowed_full_and_pseudo_full_screen(self):
        cases = [
            (harness.WINDOWED, None, "size\t640.0\t480.0", []),
            ("#windowed 0\n", None, "size\t1280.0\t1024.0", ["DPI = 96", "1bbb", "3bbb"]),
            ("#windowed 1\n#pseudofullscreen ON\n", "0,0,1280,984", "size\t1280.0\t984.0", ["DPI = 96"]),
            ("#windowed 1\n#window.width 0\n#window.height 0\n", None, "size\t800.0\t600.0",
             ["Warning: window size 0 x 0 is empty, using 800 x 600"]),
        ]
        for config, workarea, size, lines in cases:
            with self.subTest(config=config), harness.Xvfb() as x:
                if workarea:
                    x_tool(x, "xprop", "-root", "-format", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                           workarea)
                r, _ = run_on(x, config)
                self.assertEqual(r.rc, 0, r.stdout)
                self.assertIn(size, r.lines)
                self.assertIsNone(harness.missing_from(r.lines, lines))
                self.assertIn("Saved screen image to `shot.png`", r.lines)

    def test_pseudo_full_screen_is_as_high_as_the_work_area_from_the_top_left_corner(self):
        # (work area x, y, width, height, the window's geometry): a panel at the top or the left
        # is covered, the screen's bottom rows are left free as many as the panels take.
        cases = [("0,27,1280,997", "1280x997+0+0"), ("60,0,1220,1024", "1280x1024+0+0"),
                 ("0,0,1280,996", "1280x996+0+0")]
        for workarea, geometry in cases:
            with self.subTest(workarea=workarea), harness.Xvfb() as x:
                x_tool(x, "xprop", "-root", "-format", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", workarea)
                pattern = re.escape(geometry)
                r, tree = run_on(x, "#windowed 1\n#pseudofullscreen ON\n", script=UNTIL_STOPPED,
                                 during=lambda x: when(pattern, x_tool(x, "xwininfo", "-root", "-tree")))
                self.assertEqual(r.rc, 0, r.stdout)
                self.assertIsNotNone(tree, geometry)

    def test_windowed_geometry(self):
        config = "#windowed 1\n#window.left 100\n#window.top 50\n#window.width 640\n#window.height 480\n"
        with harness.Xvfb() as x:
            r, tree = run_on(x, config, script=UNTIL_STOPPED,
                             during=lambda x: when(r"640x480\+100\+50", x_tool(x, "xwininfo", "-root", "-tree")))
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertRegex(tree, r"640x480\+100\+50")

    def test_two_screens_each_get_a_window_and_the_screenshot_still_comes(self):
        with harness.Xvfb("-screen 0 800x600x24 -screen 1 640x480x24") as x:
            def windows(x):
                trees = [x_tool(x, "xwininfo", "-root", "-tree", screen=s) for s in (0, 1)]
                ready = re.search(r"800x600\+0\+0", trees[0]) and re.search(r"640x480\+0\+0", trees[1])
                return trees if ready else None
            r, trees = run_on(x, "#windowed 0\n", script=UNTIL_STOPPED, during=windows)
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertRegex(trees[0], r"800x600\+0\+0")
        self.assertRegex(trees[1], r"640x480\+0\+0")
        self.assertIn("Saved screen image to `shot.png`", r.lines)

    def test_oculus_switches_the_display_mode_and_restores_it(self):
        for script, rc in [(UNTIL_STOPPED, 0), ("UserData = {}\nfunction MainTimer() end\n", 3)]:
            with self.subTest(rc=rc), harness.Xvfb("-screen 0 1600x1000x24") as x:
                r, during = run_on(x, "#OCULUS_ON ON\n", script=script,
                                   during=lambda x: "1280x800" if dimensions(x) == "1280x800" else None)
                self.assertEqual(r.rc, rc, r.stdout)
                self.assertIn("OCULUS !!!!", r.lines)
                if rc == 0:
                    self.assertEqual(during, "1280x800")
                self.assertEqual(dimensions(x), "1600x1000")

    def test_oculus_mode_switch_messages(self):
        for screen, line in [("1280x800", "No change to screen settings needed."),
                             ("800x600", "Failed to change settings and/or frequency.")]:
            with self.subTest(screen=screen), harness.Xvfb("-screen 0 %sx24" % screen) as x:
                r, _ = run_on(x, "#OCULUS_ON ON\n", script="UserData = {}\nfunction LocalInits() Exit(true) end\n")
                self.assertEqual(r.rc, 0, r.stdout)
                self.assertIn(line, r.lines)

    def test_quad_buffer_without_a_stereo_visual_is_a_fatal_report(self):
        for display in (harness.WINDOWED, "#windowed 0\n", "#windowed 1\n#pseudofullscreen ON\n"):
            with self.subTest(display=display):
                r = harness.run_player(script=SIZE_SCRIPT, config=display + "#Stereo ON\n#StereoMode QUAD_BUFFER\n")
                self.assertEqual(r.rc, 3, r.stdout)
                self.assertIsNone(harness.missing_from(r.lines, [
                    "----------------error detected------------------------",
                    "description: No graphics window could be created.",
                    "function: OutputVideoClass::OutputVideoClass()", "file: src\\user\\output\\OutputVideo"]))

    def test_window_sizes_the_screen_cannot_have_give_the_default_window(self):
        cases = [("65535", "65535", "65535 x 65535 does not fit the screen (1280 x 1024)"),
                 ("99999999", "600", "100000000 x 600 does not fit the screen (1280 x 1024)"),
                 ("1e10", "480", "2147483647 x 480 does not fit the screen (1280 x 1024)"),
                 ("70000", "480", "70000 x 480 does not fit the screen (1280 x 1024)"),
                 ("640", "1100", "640 x 1100 does not fit the screen (1280 x 1024)"),
                 ("-1e10", "480", "-2147483648 x 480 is empty"),
                 ("nan", "480", "0 x 480 is empty")]
        for width, height, warning in cases:
            with self.subTest(width=width, height=height):
                config = "#windowed 1\n#window.left 0\n#window.top 0\n#window.width %s\n#window.height %s\n" % (
                    width, height)
                r = harness.run_player(script=SIZE_SCRIPT, config=config)
                self.assertEqual(r.rc, 0, r.stdout[-2000:])
                self.assertIn("Warning: window size %s, using 800 x 600" % warning, r.lines)
                self.assertIn("size\t800.0\t600.0", r.lines)
                self.assertIn("Saved screen image to `shot.png`", r.lines)

    def test_interlaced_stereo_gives_each_eye_its_own_rows_columns_or_pixels(self):
        parities = {"HORIZONTAL_INTERLACE": lambda x, y: y % 2, "VERTICAL_INTERLACE": lambda x, y: x % 2,
                    "CHECKERBOARD": lambda x, y: (x + y) % 2}
        for display in (harness.WINDOWED, "#windowed 0\n"):
            for mode, parity in parities.items():
                with self.subTest(display=display, mode=mode):
                    r = harness.run_player(script=LEFT_EYE_SCRIPT, files={"room.osg": ROOM},
                                           config=display + "#Stereo ON\n#StereoMode %s\n" % mode)
                    self.assertEqual(r.rc, 0, r.stdout[-2000:])
                    w, h, pixel = read_ppm(r.file("shot.ppm"))
                    # The lit wall is grey; the clear colour is blue and the overlay text red.
                    wall = [0, 0]
                    for y in range(h):
                        for x in range(0, w):
                            red, green, blue = pixel(x, y)
                            if red > 40 and red == green == blue:
                                wall[parity(x, y)] += 1
                    self.assertGreater(max(wall), 1000, wall)
                    self.assertEqual(min(wall), 0, wall)

    def test_headset_mode_without_headset_plays_in_its_mirror_window(self):
        script = UNTIL_STOPPED.replace("function LocalInits() end",
                                       "function LocalInits() print('size', UserData.WINDOW_WIDTH, "
                                       "UserData.WINDOW_HEIGHT) end")
        with harness.Xvfb() as x:
            r, icon = run_on(x, "#HTC_VIVE_ON ON\n", script=script, during=lambda x: when(
                r"Icon \(32 x 32\)", x_tool(x, "xprop", "-name", "Veltrona Player", "_NET_WM_ICON")))
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIn("Icon (32 x 32)", icon)
        self.assertIsNone(harness.missing_from(r.lines, [
            "HTC VIVE !!!!", "HTC VIVE 1", "Error: No valid HMD present!",
            "Exit if we fail to initialize the HMD device", "HTC VIVE 11", "HTC VIVE 22", "size\t800.0\t450.0",
            "Saved screen image to `shot.png`"]))
        self.assertIn("Error: Unable to initialize the OpenVR library.", r.stderr)


if __name__ == "__main__":
    unittest.main()
