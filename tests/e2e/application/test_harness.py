"""The harness itself: a player sees only the environment the harness and the test give it, and a
test process leaves no folder behind, passed or failed, unless asked to keep them."""
import os
import subprocess
import sys
import tempfile
import unittest

import harness

SCRIPT = """UserData = {}
function LocalInits()
  print("home=" .. GetUserHomeDir())
  print("HOMEPATH=" .. tostring(os.getenv("HOMEPATH")))
  print("leak=" .. tostring(os.getenv("DRAVIK_CALLER_ONLY")))
  print("test=" .. tostring(os.getenv("DRAVIK_FROM_TEST")))
  Exit(true)
end
"""

# A test process of its own: one player run, then a failure.
CHILD = """import sys
import harness
r = harness.run_player(script=%r)
print("folder", r.folder, flush=True)
sys.exit(1)
""" % SCRIPT


class Harness(unittest.TestCase):
    def test_the_callers_environment_does_not_reach_the_player(self):
        saved = dict(os.environ)
        self.addCleanup(lambda: (os.environ.clear(), os.environ.update(saved)))
        os.environ.update({"HOMEPATH": "/caller/home", "DRAVIK_CALLER_ONLY": "1"})
        r = harness.run_player(script=SCRIPT, env={"DRAVIK_FROM_TEST": "yes"})
        # The player reads Windows names ignoring case: a caller's HOMEPATH would move the home.
        self.assertIn("home=" + r.home, r.lines)
        self.assertIn("HOMEPATH=nil", r.lines)
        self.assertIn("leak=nil", r.lines)
        self.assertIn("test=yes", r.lines)

    def run_child(self, **env):
        tmp = tempfile.mkdtemp(prefix="caller-tmp-")
        full = dict(os.environ, TMPDIR=tmp, **env)
        run = subprocess.run([sys.executable, "-c", CHILD], env=full, capture_output=True, text=True, timeout=120)
        return tmp, run

    def test_a_player_shares_the_tests_session_in_a_group_of_its_own(self):
        # A session of its own is a scheduling group of its own, starved on a machine held to
        # two CPUs; a group of its own is what the harness kills.
        with harness.LivePlayer(SCRIPT.replace("Exit(true)", "")) as p:
            self.assertTrue(p.wait_for("test=nil", 30), p.stdout())
            self.assertEqual(os.getsid(p.proc.pid), os.getsid(0))
            self.assertEqual(os.getpgid(p.proc.pid), p.proc.pid)

    def test_a_failed_test_process_leaves_nothing_behind(self):
        tmp, run = self.run_child()
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("folder ", run.stdout)
        self.assertEqual(os.listdir(tmp), [])

    def test_kept_files_are_kept_and_named(self):
        tmp, run = self.run_child(DRAVIK_KEEP_TEST_FILES="1")
        folder = run.stdout.split("folder ", 1)[1].split()[0]
        self.assertTrue(os.path.isfile(os.path.join(folder, "start.lua")))
        kept = [line for line in run.stdout.splitlines() if line.startswith("test files kept in ")]
        self.assertEqual(len(kept), 1, run.stdout)
        self.assertTrue(folder.startswith(kept[0][len("test files kept in "):]))


if __name__ == "__main__":
    unittest.main()
