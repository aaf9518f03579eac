import os
import re
import time
import unittest

import harness


class FrameLoopTest(unittest.TestCase):
    def test_timer_order_and_exit_after_pass(self):
        r = harness.run_player(script="""
UserData = {}
n = 0
function LocalInits() end
function LocalTimers() n = n + 1 print("L", n) if n == 2 then Exit(true) end end
function STDLib_Timer() print("S", n) end
""")
        self.assertEqual(r.rc, 0, r.stdout)
        timers = [l for l in r.lines if re.match(r"^[LS]\t", l)]
        # Exit takes effect after the pass: STDLib_Timer still runs in pass 2, nothing after it.
        self.assertEqual(timers, ["L\t1", "S\t1", "L\t2", "S\t2"])

    def test_level_switch(self):
        level2 = """
print("level2 sees", tostring(old_global))
function LocalInits() print("level2 inits", UserData.WINDOW_WIDTH) end
function MainTimer() print("level2 timer") Exit(true) end
"""
        r = harness.run_player(script="""
UserData = {}
old_global = "still here"
passes = 0
function LocalInits() end
function MainTimer()
  passes = passes + 1
  if passes == 2 then NextLevel("./Level2.LUA") print("switch asked", select('#', NextLevel("./Level2.LUA"))) end
end
""", files={"level2.lua": "UserData = {}\n" + level2})
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIsNone(harness.missing_from(r.lines, [
            "switch asked\t0", "Init  ... Lua 5.3.3", "level2 sees\tnil", "level2 inits\t640.0",
            "Reload script...ok", "level2 timer", "bye."]))

    def test_os_clock_follows_wall_time(self):
        r = harness.run_player(script="""
UserData = {}
local t0, c0
function LocalInits() t0 = os.time() c0 = os_clock() end
function MainTimer()
  if os.time() - t0 >= 2 then print(string.format("CLOCK %.3f %d %s", os_clock() - c0, os.time() - t0,
    math.type(os_clock()))) Exit(true) end
end
""", timeout=30)
        self.assertEqual(r.rc, 0, r.stdout)
        line = [l for l in r.lines if l.startswith("CLOCK ")][0]
        _, clock, wall, kind = line.split()
        self.assertEqual(kind, "float")
        self.assertLess(abs(float(clock) - int(wall)), 1.1)

    def test_sigterm_ends_a_never_ending_script(self):
        # The first stop request ends the loop as a window close does: full shutdown, code 0.
        with harness.LivePlayer("UserData = {}\nfunction LocalInits() print('READY') end\n") as p:
            self.assertTrue(p.wait_for("READY"))
            os.kill(p.proc.pid, 15)
            self.assertEqual(p.wait(10), 0)
            self.assertEqual(p.stdout().splitlines()[-1], "bye.")

    def test_cursor_centred_at_start(self):
        with harness.LivePlayer("UserData = {}\nfunction LocalInits() print('READY') end\n") as p:
            self.assertTrue(p.wait_for("READY"))
            out = p.x_run("xdotool", "getmouselocation").stdout.decode()
            fields = dict(f.split(":") for f in out.split())
            self.assertLessEqual(abs(int(fields["x"]) - 320), 1, out)
            self.assertLessEqual(abs(int(fields["y"]) - 240), 1, out)

    def test_f10_ends_the_run(self):
        with harness.LivePlayer("UserData = {}\nn = 0\nfunction LocalInits() end\n"
                                "function MainTimer() n = n + 1 if n == 5 then print('READY') end end\n") as p:
            self.assertTrue(p.wait_for("READY"))
            p.x_run("xdotool", "key", "F10")
            self.assertEqual(p.wait(20), 0)
            self.assertEqual(p.stdout().splitlines()[-1], "bye.")

    def test_f10_locked_then_unlocked(self):
        # Locked at start; the U key (code 85) makes the script unlock on its next pass.
        with harness.LivePlayer("""
UserData = {}
n = 0
function LocalInits() Exit(false, true) end
function MainTimer()
  n = n + 1
  if n == 5 then print('READY') end
  if n == unlock_at then Exit(false, false) print('UNLOCKED') end
end
function KEY_PUSH(code) if code == 85 and not unlock_at then unlock_at = n + 1 end end
""") as p:
            self.assertTrue(p.wait_for("READY"))
            p.x_run("xdotool", "key", "F10")
            time.sleep(1)
            self.assertIsNone(p.proc.poll(), "F10 ended a locked run")
            p.x_run("xdotool", "key", "u")
            self.assertTrue(p.wait_for("UNLOCKED"), p.stdout()[-2000:])
            p.x_run("xdotool", "key", "F10")
            self.assertEqual(p.wait(20), 0, "F10 did not end the unlocked run")
            self.assertEqual(p.stdout().splitlines()[-1], "bye.")

if __name__ == "__main__":
    unittest.main()
