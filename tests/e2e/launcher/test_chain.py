"""One real chain: the launcher unpacks a package and starts the real player (or the real
starter with a gateway and the player) under a private X server."""
import os
import shutil
import signal
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from launcher_env import BUILD, TITLE, Env, write  # noqa: E402
from test_starter import FAKE_GATEWAY, listening  # noqa: E402

SCRIPT = """
UserData = {}
n = 0
function LocalInits()
  local f = io.open("ran.txt", "w")
  f:write(UserData.WINDOW_WIDTH)
  f:close()
end
function MainTimer()
  n = n + 1
  if n == 3 then Exit(true) end
end
"""
# A package that shows a video: the player's video plugin must travel into the play folder.
VIDEO = """
UserData = {}
function LocalInits()
  CreateVideoPlane("Screen", "clip.mp4")
  local f = io.open("ran.txt", "w")
  f:write(GetLengthVideo("Screen"))
  f:close()
  Exit(true)
end
"""
FAILING = """
UserData = {}
function LocalInits() error("the script fails on purpose") end
"""
FINISHED = "Запуск ресурса из хранилища... успешно завершен"
# Records a score, then prints lines for a while: output that must go somewhere.
RECORDING = SCRIPT.replace("function LocalInits()\n", "function LocalInits()\n  ScormSetScore(0, 10, 7)\n").replace(
    "  if n == 3", '  print(string.rep("x", 200))\n  if n == 40')


def fixture_files():
    files = {}
    root = os.path.join(harness.FIXTURES, "sim")
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files


class ChainTest(unittest.TestCase):
    def setUp(self):
        self.env = Env(fakes=())
        for name in ("Dravikrun", "starter", "rtig"):
            shutil.copy2(os.path.join(BUILD, name), os.path.join(self.env.install, name))
        for name in os.listdir(BUILD):
            if name.startswith("osgPlugins-"):
                shutil.copytree(os.path.join(BUILD, name), os.path.join(self.env.install, name))
        self.home = os.path.join(self.env.root, "home")
        os.makedirs(os.path.join(self.home, "Desktop"))
        self.x = harness.Xvfb()
        self.port = harness.free_port()

    def tearDown(self):
        self.x.close()
        self.env.close()

    def play(self, script, extra=None):
        files = dict(fixture_files(), **{"manifest.qz_": "chain\n", "start.lua": script,
                                         "configure.cfg": harness.WINDOWED})
        files.update(extra or {})
        pkg = self.env.package("chain.qz", files)
        env = harness.player_env(self.x.display, self.home, {"DRAVIK_RTI_PORT": str(self.port)})
        env = {k: v for k, v in env.items() if k not in ("PATH",)}
        return self.env.run(pkg, **env)

    def ran(self):
        return harness.Result(0, "", "", self.env.play("chain"), self.home).file("ran.txt")

    def test_script_that_exits(self):
        r = self.play(SCRIPT)
        self.assertEqual((r.rc, r.boxes), (0, []), r.stdout + r.stderr)
        self.assertEqual(r.statuses[-1], FINISHED)
        self.assertEqual(self.ran(), b"640")

    @unittest.skipUnless(shutil.which("ffmpeg"), "the ffmpeg command line is not installed")
    def test_video_package_finds_the_video_plugin(self):
        r = self.play(VIDEO, {"clip.mp4": harness.make_video()})
        self.assertEqual((r.rc, r.boxes), (0, []), r.stdout + r.stderr)
        self.assertEqual(self.ran(), b"1")  # the length in seconds

    def test_failing_script_reports_start_failed(self):
        r = self.play(FAILING)
        self.assertEqual((r.rc, r.boxes), (0, [[TITLE, "Неудачный старт"]]), r.stdout + r.stderr)

    def start_real(self, script, redirection="", **popen):
        """The real launcher (no box closer: a box it shows waits for ever) on a package, through
        sh with the given redirection of its descriptors."""
        shutil.copy2(os.path.join(BUILD, "launcher"), os.path.join(self.env.install, "launcher"))
        files = dict(fixture_files(), **{"manifest.qz_": "chain\n", "start.lua": script,
                                         "configure.cfg": harness.WINDOWED})
        pkg = self.env.package("chain.qz", files)
        env = harness.player_env(self.x.display, self.home)
        env.update({"TMPDIR": self.env.tmp, "XDG_CONFIG_HOME": self.env.config, "QT_QPA_PLATFORM": "offscreen"})
        command = 'exec "$@" ' + redirection
        return subprocess.Popen(["sh", "-c", command, "sh", os.path.join(self.env.install, "launcher"), pkg],
                                cwd=self.env.work, env=env, **harness.OWN_GROUP, **popen)

    def finish(self, proc, timeout=90):
        try:
            return proc.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            return None

    def recorded(self):
        path = os.path.join(self.home, "Desktop", "SCORM.output")
        if not os.path.exists(path):
            return False
        with open(path) as f:
            return "cmi.score.raw" in f.read()

    def test_closed_outputs(self):
        # "launcher pkg.qz >&- 2>&-": the player gets the null device, not the X connection, as
        # its output and ends; the launcher ends quietly after it.
        for redirection in (">&- 2>&-", "<&- >&- 2>&-"):
            with self.subTest(redirection=redirection):
                proc = self.start_real(RECORDING, redirection)
                self.assertEqual(self.finish(proc), 0, "the launcher did not end")
                self.assertTrue(self.recorded())
                os.remove(os.path.join(self.home, "Desktop", "SCORM.output"))

    def test_a_reader_that_goes_away(self):
        # "launcher pkg.qz | head -c 100": the player goes on without its reader and writes its
        # record; a failed start would leave the launcher's box waiting.
        proc = self.start_real(RECORDING, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(len(proc.stdout.read(100)), 100)
            proc.stdout.close()
        finally:
            rc = self.finish(proc)
        self.assertEqual(rc, 0, "the launcher did not end: the player failed")
        self.assertTrue(self.recorded())

    def test_hla_package_runs_through_the_starter(self):
        r = self.play(SCRIPT, {"HLA/": None, "HLA/chain.fed": "(fed)\n"})
        self.assertEqual((r.rc, r.boxes), (0, []), r.stdout + r.stderr)
        self.assertEqual(r.statuses[-1], FINISHED)
        self.assertEqual(self.ran(), b"640")
        self.assertFalse(listening(self.port))


if __name__ == "__main__":
    unittest.main()
