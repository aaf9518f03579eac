"""A normal and a fatal run under valgrind: exit codes stay 0 and 3 (no crash at exit) and valgrind
reports no error of ours. When valgrind cannot run a program at all (a system library dies before
main), the test says so in one line."""
import os
import shutil
import subprocess
import tempfile
import unittest

import harness

# A library whose constructor traps, as a system library with an instruction valgrind does not
# emulate would: the program dies in the dynamic loader's initialisation, before main.
TRAPPING_LIBRARY = "__attribute__((constructor)) static void start(void) { __builtin_trap(); }\n"
PROGRAM = "int main(void) { return 0; }\n"


@unittest.skipUnless(shutil.which("valgrind"), "valgrind not installed")
class ValgrindTest(unittest.TestCase):
    def test_normal_and_fatal(self):
        for label, script, rc in [
            ("normal", "UserData = {}\nn = 0\nfunction LocalInits() end\n"
             "function MainTimer() n = n + 1 if n == 3 then Exit(true) end end\n", 0),
            ("fatal", "UserData = {}\nfunction LocalInits() error('stop') end\n", 3),
        ]:
            with self.subTest(label):
                r = harness.run_player(script=script, config=harness.VALGRIND_WINDOW, env=harness.VALGRIND_ENV,
                                       wrapper=harness.VALGRIND, timeout=harness.VALGRIND_TIMEOUT)
                problem = harness.valgrind_cannot_run(r)
                if problem:
                    self.fail(problem)
                self.assertEqual(r.rc, rc, r.stdout[-2000:] + r.stderr[-4000:])

    @unittest.skipUnless(shutil.which("cc"), "no C compiler")
    def test_death_before_main_is_one_line(self):
        folder = tempfile.mkdtemp(prefix="dravik-vg-")
        for name, text in (("trap.c", TRAPPING_LIBRARY), ("main.c", PROGRAM)):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        subprocess.run(["cc", "-shared", "-fPIC", "-o", "libtrap.so", "trap.c"], cwd=folder, check=True)
        subprocess.run(["cc", "-o", "prog", "main.c", "-Wl,--no-as-needed", "-L.", "-ltrap", "-Wl,-rpath," + folder],
                       cwd=folder, check=True)
        p = subprocess.run([*harness.VALGRIND, os.path.join(folder, "prog")], capture_output=True, text=True,
                           timeout=120)
        line = harness.valgrind_cannot_run(harness.Result(p.returncode, p.stdout, p.stderr, folder, folder))
        self.assertRegex(line or "", r"^valgrind cannot run the player on this machine: signal 4 \(SIGILL\) "
                         r"at start in libtrap\.so before main$", p.stderr)
        shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main()
