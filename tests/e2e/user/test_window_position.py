"""Window positions and work areas the screen cannot show: a window that would lie wholly off
the screen, or a work area larger than the screen, warns and uses the screen's."""
import re
import unittest

import harness
from test_display import UNTIL_STOPPED, run_on, when, x_tool

SCREEN = "(1280 x 1024)"


def geometry(x, size):
    return when(size + r"\+-?\d+\+-?\d+", x_tool(x, "xwininfo", "-root", "-tree"))


class WindowPositionTest(unittest.TestCase):
    def test_positions_off_the_screen_use_its_corner(self):
        # (left, top as written, the position used, the warning's position or None)
        cases = [("70000", "0", "+0+0", "70000, 0"), ("-5000", "0", "+0+0", "-5000, 0"),
                 ("32767", "10", "+0+0", "32767, 10"), ("1e10", "0", "+0+0", "2147483647, 0"),
                 ("0", "-5000", "+0+0", "0, -5000"), ("1000", "900", "+1000+900", None),
                 ("-600", "-400", "+-600+-400", None)]
        for left, top, used, warned in cases:
            with self.subTest(left=left, top=top), harness.Xvfb() as x:
                config = "#windowed 1\n#window.left %s\n#window.top %s\n#window.width 640\n#window.height 480\n" % (
                    left, top)
                r, tree = run_on(x, config, script=UNTIL_STOPPED, during=lambda x: geometry(x, "640x480"))
                self.assertEqual(r.rc, 0, r.stdout[-2000:])
                self.assertIn("640x480" + used, tree)
                warnings = [l for l in r.lines if l.startswith("Warning: window position")]
                expected = ["Warning: window position %s is off the screen %s, using 0, 0" % (warned, SCREEN)]
                self.assertEqual(warnings, expected if warned else [])

    def test_a_work_area_larger_than_the_screen_uses_the_screen(self):
        for area in ("0,0,1280,65535", "0,0,5000,1000"):
            with self.subTest(area=area), harness.Xvfb() as x:
                x_tool(x, "xprop", "-root", "-format", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", area)
                r, tree = run_on(x, "#windowed 1\n#pseudofullscreen ON\n", script=UNTIL_STOPPED,
                                 during=lambda x: geometry(x, "1280x1024"))
                self.assertEqual(r.rc, 0, r.stdout[-2000:])
                self.assertIsNotNone(tree)
                w, h = re.findall(r"\d+", area)[2:]
                self.assertIn("Warning: work area %s x %s does not fit the screen %s, using 1280 x 1024"
                              % (w, h, SCREEN), r.lines)


if __name__ == "__main__":
    unittest.main()
