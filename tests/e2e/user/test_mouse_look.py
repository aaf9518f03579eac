"""The mouse look of the real player driven through X with xdotool: symmetric moves turn
nothing in sum, a pointer that jumped out of the window or a resized window is brought back to
the centre, motion while another program holds the pointer turns nothing, and the edge bands
(and corners) of the alternative control let the pointer go."""
import os
import re
import subprocess
import time
import unittest

import harness

SENS = 0.4
# Holds the pointer as another program's menu or screen grabber does.
XGRAB = os.path.join(harness.BUILD, "xgrab")

# Writes the frame count and the head angles into look.txt every pass.
LOOK_SCRIPT = """
UserData = {}
n = 0
function LocalInits() SetUserHold(true, true, false) print("ready") end
function MainTimer()
  n = n + 1
  local f = io.open("look.tmp", "w")
  f:write(string.format("%d %.5f %.5f\\n", n, UserData.HeadYaw, UserData.HeadPitch))
  f:close()
  os.rename("look.tmp", "look.txt")
end
"""


def window_config(left, top, width, height, extra=""):
    return ("#windowed 1\n#window.left %d\n#window.top %d\n#window.width %d\n#window.height %d\n%s"
            % (left, top, width, height, extra))


class Session:
    """A live player with a window at (left, top) of width x height screen pixels."""

    def __init__(self, test, p, left, top, width, height):
        self.test, self.p = test, p
        self.left, self.top, self.width, self.height = left, top, width, height
        test.assertTrue(p.wait_for("ready\n"), p.stdout())

    def look(self):
        """(frame, yaw, pitch) of the last pass."""
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                with open(os.path.join(self.p.folder, "look.txt")) as f:
                    n, yaw, pitch = f.read().split()
                return int(n), float(yaw), float(pitch)
            except (OSError, ValueError):
                time.sleep(0.02)
        self.test.fail("no look.txt")

    def settled(self, frames=25):
        """The angles once the smoothing ring has emptied: after `frames` passes without a
        change (the default ring holds 10)."""
        n0, yaw, pitch = self.look()
        deadline = time.time() + 30
        while time.time() < deadline:
            time.sleep(0.05)
            n, y, pt = self.look()
            if (y, pt) != (yaw, pitch):
                n0, yaw, pitch = n, y, pt
            elif n - n0 >= frames:
                return yaw, pitch
        self.test.fail("the view never came to rest")

    def pointer(self):
        out = self.p.x_run("xdotool", "getmouselocation").stdout.decode()
        m = re.search(r"x:(\d+) y:(\d+)", out)
        return int(m.group(1)), int(m.group(2))

    def centre(self):
        return self.left + self.width // 2, self.top + self.height // 2

    def wait_home(self, left=None, timeout=5):
        """Waits for the pointer to leave `left` and come to rest (the player pulls it back
        after every move)."""
        deadline = time.time() + timeout
        while left and self.pointer() == left and time.time() < deadline:
            time.sleep(0.02)
        last = None
        while time.time() < deadline:
            time.sleep(0.1)
            now = self.pointer()
            if now == last:
                return now
            last = now
        return None

    def wait_pointer(self, where, timeout=5):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.pointer() == where:
                return True
            time.sleep(0.02)
        return False

    def move(self, dx, dy):
        """One relative move, then waits for the player to pull the pointer back."""
        self.p.x_run("xdotool", "mousemove_relative", "--", str(dx), str(dy))
        self.test.assertTrue(self.wait_pointer(self.home), (dx, dy, self.pointer()))

    def to(self, x, y):
        self.p.x_run("xdotool", "mousemove", str(x), str(y))


class MouseLookTest(unittest.TestCase):
    def session_ready(self, s):
        # The first pass puts the pointer where the look measures from; the test checks at its
        # end that this is the window's middle pixel.
        put = (s.centre()[0] + 5, s.centre()[1])
        s.to(*put)
        s.home = s.wait_home(put)
        s.settled()

    def test_symmetric_moves_turn_nothing_in_sum(self):
        # (steps of (dx, dy), expected turn in yaw and pitch): a move of d pixels from the centre
        # turns d x sensitivity / 6 degrees, the same either way (moving up looks up).
        step = 2 * SENS / 6
        cases = [
            ("10 cycles right and left", [(20, 0), (-20, 0)] * 10, (0, 0)),
            ("10 cycles down and up", [(0, 20), (0, -20)] * 10, (0, 0)),
            ("10 steps of 2 px right", [(2, 0)] * 10, (10 * step, 0)),
            ("10 steps of 2 px left", [(-2, 0)] * 10, (-10 * step, 0)),
            ("10 steps of 2 px up", [(0, -2)] * 10, (0, 10 * step)),
            ("10 steps of 2 px down", [(0, 2)] * 10, (0, -10 * step)),
            ("1 px is inside the dead zone", [(1, 0), (0, 1), (-1, 0), (0, -1)], (0, 0)),
        ]
        with harness.LivePlayer(LOOK_SCRIPT, config=window_config(0, 0, 800, 600)) as p:
            s = Session(self, p, 0, 0, 800, 600)
            self.session_ready(s)
            for name, steps, (turn_yaw, turn_pitch) in cases:
                yaw0, pitch0 = s.settled()
                for dx, dy in steps:
                    s.move(dx, dy)
                yaw, pitch = s.settled()
                self.assertAlmostEqual(yaw - yaw0, turn_yaw, places=3, msg=name)
                self.assertAlmostEqual(pitch - pitch0, turn_pitch, places=3, msg=name)
            self.assertEqual(s.home, s.centre())

    def test_a_pointer_that_left_the_window_is_brought_back(self):
        with harness.LivePlayer(LOOK_SCRIPT, config=window_config(0, 0, 800, 600)) as p:
            s = Session(self, p, 0, 0, 800, 600)
            self.session_ready(s)
            # One jump far out of the window: no motion inside it.
            p.x_run("xdotool", "mousemove_relative", "2000", "0")
            self.assertTrue(s.wait_pointer(s.home), s.pointer())
            yaw0, _ = s.settled()
            s.move(-30, 0)
            yaw, _ = s.settled()
            self.assertAlmostEqual(yaw - yaw0, -30 * SENS / 6, places=3)

    def test_a_resized_window_turns_nothing_and_centres_the_pointer(self):
        with harness.LivePlayer(LOOK_SCRIPT, config=window_config(0, 0, 800, 600)) as p:
            s = Session(self, p, 0, 0, 800, 600)
            self.session_ready(s)
            # The window under the pointer is the player's.
            wid = re.search(r"window:(\d+)", p.x_run("xdotool", "getmouselocation").stdout.decode()).group(1)
            for width, height in [(600, 400), (1000, 700)]:
                yaw0, pitch0 = s.settled()
                p.x_run("xdotool", "windowsize", wid, str(width), str(height))
                s.width, s.height = width, height
                s.home = s.wait_home(s.home)
                self.assertEqual(s.home, s.centre(), (width, height))
                yaw, pitch = s.settled()
                self.assertAlmostEqual(yaw, yaw0, places=3, msg=(width, height))
                self.assertAlmostEqual(pitch, pitch0, places=3, msg=(width, height))
                s.move(-30, 0)
                yaw, _ = s.settled()
                self.assertAlmostEqual(yaw - yaw0, -30 * SENS / 6, places=3, msg=(width, height))

    def test_motion_while_another_program_holds_the_pointer_turns_nothing(self):
        # (case, moves while the pointer is held, where the pointer comes back into the window)
        cases = [("let go inside the window", [(120, 0), (0, -40)], None),
                 ("let go outside, then back in", [(700, 0)], (600, 350))]
        with harness.LivePlayer(LOOK_SCRIPT, config=window_config(0, 0, 800, 600)) as p:
            s = Session(self, p, 0, 0, 800, 600)
            self.session_ready(s)
            for name, moves, back in cases:
                yaw0, pitch0 = s.settled()
                grab = subprocess.Popen([XGRAB], env=p.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
                try:
                    self.assertEqual(grab.stdout.readline(), "grabbed\n", name)
                    for dx, dy in moves:
                        p.x_run("xdotool", "mousemove_relative", "--", str(dx), str(dy))
                    # The pointer stays where the other program left it while it is held.
                    self.assertEqual(s.wait_home(s.home), (s.home[0] + sum(m[0] for m in moves),
                                                           s.home[1] + sum(m[1] for m in moves)), name)
                    grab.communicate("\n", timeout=20)
                finally:
                    harness.stop_process(grab)
                if back:
                    s.to(*back)
                self.assertTrue(s.wait_pointer(s.home), (name, s.pointer()))
                yaw, pitch = s.settled()
                self.assertAlmostEqual(yaw, yaw0, places=3, msg=name)
                self.assertAlmostEqual(pitch, pitch0, places=3, msg=name)
                # And the trainee's own looking goes on as before.
                s.move(5, 0)
                yaw, _ = s.settled()
                self.assertAlmostEqual(yaw - yaw0, 5 * SENS / 6, places=3, msg=name)

    def test_a_sensitivity_that_is_no_sane_number_is_refused(self):
        # (value as written, blur as written, the ring size used)
        cases = [("nan", "-5", 1), ("inf", "10", 10), ("1e30", "12", 12), ("-inf", "0.5", 1)]
        for sens, blur, ring in cases:
            config = window_config(0, 0, 800, 600, "#MouseSens %s\n#MouseBlur %s\n" % (sens, blur))
            with harness.LivePlayer(LOOK_SCRIPT, config=config) as p:
                s = Session(self, p, 0, 0, 800, 600)
                self.session_ready(s)
                yaw0, _ = s.settled(frames=ring + 15)
                s.move(30, 0)
                yaw, _ = s.settled(frames=ring + 15)
                out = p.stdout().splitlines()
            self.assertAlmostEqual(yaw - yaw0, 30 * SENS / 6, places=3, msg=sens)
            self.assertIn("Warning: #MouseSens %s is out of range, using 0.4" % sens, out)
            if str(ring) != blur:
                self.assertIn("Warning: #MouseBlur %s is out of range, using %d" % (blur, ring), out)

    def test_the_edge_bands_let_the_pointer_go(self):
        # Windowed at the corner, in a window away from the corner, and full screen. The pointer
        # is put 10 pixels deep into each band (and each corner); it is moved to the first pixel
        # outside the band and stays there, the view turned once by 10 x sensitivity / 3 degrees.
        turn = 10 * SENS / 3
        layouts = [
            ("corner window", window_config(0, 0, 800, 600), (0, 0, 800, 600)),
            ("offset window", window_config(100, 50, 800, 600), (100, 50, 800, 600)),
            ("full screen", "", (0, 0, 1280, 1024)),
        ]
        for name, config, (left, top, width, height) in layouts:
            with harness.LivePlayer(LOOK_SCRIPT, config=config + "#alternativemousecontrol ON\n") as p:
                s = Session(self, p, left, top, width, height)
                cx, cy = s.centre()
                bands = [  # (put at, expected pointer, yaw turn, pitch turn)
                    ("left", (left + 25, cy), (left + 35, cy), -turn, 0),
                    ("right", (left + width - 1 - 25, cy), (left + width - 1 - 35, cy), turn, 0),
                    ("top", (cx, top + 25), (cx, top + 35), 0, turn),
                    ("bottom", (cx, top + height - 1 - 25), (cx, top + height - 1 - 35), 0, -turn),
                    # A corner is both bands at once: one nudge on each axis, out of both.
                    ("top left", (left + 25, top + 25), (left + 35, top + 35), -turn, turn),
                    ("top right", (left + width - 1 - 25, top + 25), (left + width - 1 - 35, top + 35), turn, turn),
                    ("bottom left", (left + 25, top + height - 1 - 25), (left + 35, top + height - 1 - 35), -turn,
                     -turn),
                    ("bottom right", (left + width - 1 - 25, top + height - 1 - 25),
                     (left + width - 1 - 35, top + height - 1 - 35), turn, -turn),
                ]
                s.to(cx, cy)
                for band, put, expected, turn_yaw, turn_pitch in bands:
                    s.to(cx, cy)
                    yaw0, pitch0 = s.settled()
                    s.to(*put)
                    self.assertTrue(s.wait_pointer(expected), (name, band, s.pointer()))
                    yaw, pitch = s.settled()
                    self.assertEqual(s.pointer(), expected, (name, band))
                    self.assertAlmostEqual(yaw - yaw0, turn_yaw, places=3, msg=(name, band))
                    self.assertAlmostEqual(pitch - pitch0, turn_pitch, places=3, msg=(name, band))


if __name__ == "__main__":
    unittest.main()
