"""Keyboard and mouse input of the real player through X: key codes the script receives in
both layouts, the translation table's miss line, the "_USE" key, and the mouse look."""
import re
import time
import unittest

import harness

KEYS = """
UserData = {}
function LocalInits() print("ready") end
function KEY_PUSH(code, alt, ctrl, shift, raw) print("KEY_PUSH", code, alt, ctrl, shift, raw) end
function KEY_RELEASE(code, alt, ctrl, shift, raw) print("KEY_RELEASE", code, alt, ctrl, shift, raw) end
_G["not using hands_USE"] = function() print("USE") end
"""


class InputTest(unittest.TestCase):
    def keys(self, p, *keys, layout=None):
        if layout:
            p.x_run("setxkbmap", "-layout", layout)
        for k in keys:
            p.x_run("xdotool", "key", k)

    def test_key_codes_in_both_layouts(self):
        with harness.LivePlayer(KEYS) as p:
            self.assertTrue(p.wait_for("ready\n"))
            self.keys(p, "w", "shift+w", "Left", "KP_Enter")
            self.assertTrue(p.wait_for("KEY_RELEASE\t%.1f" % 0x1000004))
            self.keys(p, "Cyrillic_tse", layout="ru")
            self.assertTrue(p.wait_for("KEY_RELEASE\t87.0\t0.0\t0.0\t0.0\t1731.0"), p.stdout())
            self.keys(p, "comma", "e", layout="us")
            self.assertTrue(p.wait_for("KEY_RELEASE\t69.0"), p.stdout())
            out = p.stdout().splitlines()
        self.assertIsNone(harness.missing_from(out, [
            "KEY_PUSH\t87.0\t0.0\t0.0\t0.0\t119.0", "KEY_RELEASE\t87.0\t0.0\t0.0\t0.0\t119.0",
            "KEY_PUSH\t87.0\t0.0\t0.0\t1.0\t87.0",
            "KEY_PUSH\t52.0\t0.0\t0.0\t0.0\t%.1f" % 0xFF51,
            "KEY_PUSH\t%.1f\t0.0\t0.0\t0.0\t%.1f" % (0x1000004, 0xFF8D),
            "KEY_PUSH\t87.0\t0.0\t0.0\t0.0\t1731.0",
            "KEY_PUSH\t44.0", "USE", "KEY_PUSH\t69.0\t0.0\t0.0\t0.0\t101.0"]))
        self.assertIn("keycode = 44not find in translation table.", out)

    def test_mouse_turns_the_head(self):
        script = """
UserData = {}
last = nil
function LocalInits() SetUserHold(true, true, false) print("ready") end
function MainTimer()
  local yaw = math.floor(UserData.HeadYaw)
  if yaw ~= last then print("yaw", yaw) last = yaw end
end
"""
        with harness.LivePlayer(script) as p:
            self.assertTrue(p.wait_for("ready\n"))
            # The player pulls the pointer back to the centre after each move; keep pushing it
            # right until the head has turned.
            def yaws():
                return [int(m) for m in re.findall(r"^yaw\t(-?\d+)$", p.stdout(), re.M)]
            deadline = time.time() + 20
            while time.time() < deadline and max(yaws(), default=90) <= 90:
                p.x_run("xdotool", "mousemove", "520", "240")
                time.sleep(0.05)
            yaws = yaws()
        self.assertEqual(yaws[0], 90)
        self.assertGreater(max(yaws), 90)


if __name__ == "__main__":
    unittest.main()
