"""A normal and a fatal run under valgrind: exit codes stay 0 and 3 (no crash at exit)."""
import shutil
import unittest

import harness

VALGRIND = ["valgrind", "-q", "--leak-check=no", "--undef-value-errors=no"]


@unittest.skipUnless(shutil.which("valgrind"), "valgrind not installed")
class ValgrindTest(unittest.TestCase):
    def test_normal_and_fatal(self):
        for label, script, rc in [
            ("normal", "UserData = {}\nn = 0\nfunction LocalInits() end\n"
             "function MainTimer() n = n + 1 if n == 3 then Exit(true) end end\n", 0),
            ("fatal", "UserData = {}\nfunction LocalInits() error('stop') end\n", 3),
        ]:
            with self.subTest(label):
                r = harness.run_player(script=script, wrapper=VALGRIND, timeout=400)
                self.assertEqual(r.rc, rc, r.stdout[-2000:] + r.stderr[-4000:])


if __name__ == "__main__":
    unittest.main()
