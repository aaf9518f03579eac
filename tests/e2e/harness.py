"""Runs the real Dravikrun in a fresh simulation folder under a private Xvfb.

Every player run gets its own X server, its own home folder (with Desktop/) and a copy of
tests/fixtures/sim (Cursor.osg, ppu/dummy.osg), plus whatever files the test adds. Every wait
has a timeout; nothing is left running, and nothing is left behind: every temporary folder a
test process makes (through this module or Python's tempfile) is inside one private folder that
goes when the process ends, passed or failed (DRAVIK_KEEP_TEST_FILES=1 keeps it and says where).
"""
import atexit
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import caller_env

BUILD = os.environ.get("DRAVIK_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE = os.environ.get("DRAVIK_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
PLAYER = os.path.join(BUILD, "Dravikrun")
FIXTURES = os.path.join(SOURCE, "tests", "fixtures")



def _private_temp():
    root = tempfile.mkdtemp(prefix="dravik-test-")
    if os.environ.get("DRAVIK_KEEP_TEST_FILES") == "1":
        atexit.register(lambda: print(f"test files kept in {root}", flush=True))
    else:
        atexit.register(shutil.rmtree, root, True)
    return root


tempfile.tempdir = _private_temp()

# A Lua function for a start script: whether the player has a file whose path holds the text
# mapped now (a library loaded on demand).
LUA_MAPPED = r"""
local function mapped(text)
  local f = io.open("/proc/self/maps")
  local maps = f:read("a")
  f:close()
  return tostring(maps:find(text, 1, true) ~= nil)
end
"""

WINDOWED = "#windowed 1\n#window.left 0\n#window.top 0\n#window.width 640\n#window.height 480\n"


class Xvfb:
    """A private X server; the display number is chosen by the server itself."""

    def __init__(self, screens="-screen 0 1280x1024x24", extra=()):
        r, w = os.pipe()
        args = ["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-noreset", "-ardelay", "100000"]
        args += screens.split() + list(extra)
        self.proc = subprocess.Popen(args, pass_fds=(w,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(w)
        data = b""
        deadline = time.time() + 20
        while not data.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            data += chunk
        os.close(r)
        if not data.strip():
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + data.decode().strip()

    def close(self):
        stop_process(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def stop_process(proc, grace=5):
    """Ends proc: terminate, then kill after grace seconds. Returns its exit code."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return proc.returncode


class Result:
    def __init__(self, rc, stdout, stderr, folder, home):
        self.rc = rc
        self.stdout = stdout
        self.stderr = stderr
        self.folder = folder
        self.home = home

    @property
    def lines(self):
        return self.stdout.splitlines()

    def file(self, rel):
        with open(os.path.join(self.folder, rel), "rb") as f:
            return f.read()


def built(name):
    """A program or module of the build a test needs besides the player (a fixture writer, a
    tool); when it is not built, the test fails with the command that builds it."""
    path = os.path.join(BUILD, name)
    if not os.path.exists(path):
        target = os.path.splitext(name)[0]
        raise FileNotFoundError(f"{path} is not built: cmake --build {BUILD} --target {target}")
    return path


def fixture(group, rel):
    """The bytes of tests/fixtures/<group>/<rel>."""
    with open(os.path.join(FIXTURES, group, rel), "rb") as f:
        return f.read()


def free_port():
    """A TCP port on 127.0.0.1 that was free a moment ago."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_folder(script=None, config=WINDOWED, files=None, fixtures=True):
    """A fresh simulation folder and home folder; returns (folder, home)."""
    root = tempfile.mkdtemp(prefix="dravik-")
    folder = os.path.join(root, "sim")
    home = os.path.join(root, "home")
    if fixtures:
        shutil.copytree(os.path.join(FIXTURES, "sim"), folder)
    else:
        os.makedirs(folder)
    os.makedirs(os.path.join(home, "Desktop"))
    if script is not None:
        write(folder, "start.lua", script)
    if config is not None:
        write(folder, "configure.cfg", config)
    for rel, content in (files or {}).items():
        write(folder, rel, content)
    return folder, home


def write(folder, rel, content):
    path = os.path.join(folder, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(content, bytes) else "w"
    with open(path, mode) as f:
        f.write(content)


def player_env(display, home, extra=None):
    """A clean environment: the inherited names, the harness's settings, then the test's."""
    env = caller_env.inherited()
    env.update({"DISPLAY": display, "HOME": home, "homedrive": "", "homepath": home,
                "USERPROFILE": home, "TEMP": home, "LANG": "C", "ALSOFT_DRIVERS": "null"})
    env.update(extra or {})
    return {k: v for k, v in env.items() if v is not None}


# Each player gets a process group of its own, so that it and whatever it starts are killed at
# once, but not a session of its own: with the kernel's automatic session groups every session
# is scheduled as one whole, and a player alone in its session on a machine held to two CPUs
# (taskset) was given no CPU at all for tens of seconds while other sessions ran (its frame loop
# stood still until another test's player ended). In the test's session, the players, their X
# servers and rtig share one group, as when started from one terminal. No terminal input.
OWN_GROUP = {"process_group": 0, "stdin": subprocess.DEVNULL}


def run_player(script=None, config=WINDOWED, files=None, timeout=60, env=None, fixtures=True,
               folder=None, home=None, args=(), xvfb_screens="-screen 0 1280x1024x24", wrapper=(), player=None):
    """Runs the player (the build's, unless another is named) to its end and returns a Result
    (rc -9 when it had to be killed)."""
    if folder is None:
        folder, home = make_folder(script, config, files, fixtures)
    with Xvfb(xvfb_screens) as x:
        proc = subprocess.Popen([*wrapper, player or PLAYER, *args], cwd=folder, env=player_env(x.display, home, env),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, **OWN_GROUP)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            out, err = proc.communicate()
        return Result(proc.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"),
                      folder, home)


class LivePlayer:
    """A player left running so the test can send it input; use as a context manager."""

    def __init__(self, script, config=WINDOWED, files=None, env=None, xvfb_screens="-screen 0 1280x1024x24",
                 wrapper=()):
        self.folder, self.home = make_folder(script, config, files)
        self.x = Xvfb(xvfb_screens)
        self.env = player_env(self.x.display, self.home, env)
        self.out_path = os.path.join(self.folder, "..", "stdout.txt")
        self.out = open(self.out_path, "wb")
        # A wrapper that execs the player (taskset, ...) keeps its process id.
        self.proc = subprocess.Popen([*wrapper, PLAYER], cwd=self.folder, env=self.env, stdout=self.out,
                                     stderr=subprocess.DEVNULL, **OWN_GROUP)

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    # The bounds are generous: a loaded machine may take half a minute to start a player.
    def wait_for(self, text, timeout=90):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.stdout():
                return True
            if self.proc.poll() is not None:
                return text in self.stdout()
            time.sleep(0.05)
        return False

    def x_run(self, *args, timeout=20):
        """Runs an X client (xdotool, our tools) against the player's display."""
        return subprocess.run(list(args), env=self.env, timeout=timeout, capture_output=True)

    def wait(self, timeout=60):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
            return None

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.out.close()
        self.x.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def subsequence(lines, expected):
    """True when expected appear in lines in order (each a prefix match of a whole line)."""
    i = 0
    for line in lines:
        if i < len(expected) and line.startswith(expected[i]):
            i += 1
    return i == len(expected)


def missing_from(lines, expected):
    """The first expected line not found in order, or None."""
    i = 0
    for line in lines:
        if i < len(expected) and line.startswith(expected[i]):
            i += 1
    return None if i == len(expected) else expected[i]


def make_video():
    """A 64 x 48, 1 s, 10 frames per second video, made fresh."""
    path = os.path.join(tempfile.mkdtemp(prefix="dravik-clip-"), "clip.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                    "-pix_fmt", "yuv420p", "-c:v", "mpeg4", path], check=True, timeout=60)
    with open(path, "rb") as f:
        return f.read()


# valgrind for the player runs: any error report not suppressed as a system library's own makes
# the run end with VALGRIND_ERROR_CODE.
VALGRIND_ERROR_CODE = 99
VALGRIND = ["valgrind", "-q", "--leak-check=no", "--undef-value-errors=no", "--num-callers=30",
            "--error-exitcode=%d" % VALGRIND_ERROR_CODE,
            "--suppressions=" + os.path.join(SOURCE, "tests", "e2e", "valgrind.supp")]

# What the runs under valgrind add to the player's environment and configuration: the GL
# rasteriser without a JIT compiler (much cheaper under valgrind) and a small window.
VALGRIND_ENV = {"GALLIUM_DRIVER": "softpipe"}
VALGRIND_WINDOW = "#windowed 1\n#window.left 0\n#window.top 0\n#window.width 64\n#window.height 48\n"
VALGRIND_TIMEOUT = 900

_VALGRIND_SIGNAL = re.compile(r"Process terminating with default action of signal (\d+) \((\w+)\)")
_VALGRIND_FRAME = re.compile(r"^==\d+==\s+(?:at|by) 0x[0-9A-Fa-f]+: (.+?) \((?:in )?([^()]*)\)$", re.M)


def valgrind_cannot_run(result):
    """One line saying why valgrind could not run the program at all (a signal inside a system
    library before main, e.g. an instruction it does not emulate on this CPU), or None."""
    m = _VALGRIND_SIGNAL.search(result.stderr)
    if not m:
        return None
    frames = _VALGRIND_FRAME.findall(result.stderr[m.end():])
    if not any(function.startswith("_dl_init") for function, _ in frames):
        return None
    where = frames[0] if frames else ("?", "?")
    return ("valgrind cannot run the player on this machine: signal %s (%s) at %s in %s before main"
            % (m.group(1), m.group(2), where[0], os.path.basename(where[1])))


def read_ppm(data):
    """Width, height and a pixel(x, y) -> RGB tuple of a binary PPM (top row first)."""
    parts = []
    i = 0
    while len(parts) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        parts.append(data[i:j])
        i = j
    w, h = int(parts[1]), int(parts[2])
    pixels = data[i + 1:]
    return w, h, lambda x, y: tuple(pixels[3 * (y * w + x):3 * (y * w + x) + 3])


# Lua pieces of the screenshot scripts: whether a file exists yet, and a model's quad (spanning
# -1..1 in x and z) stood up in the HUD plane over the whole 640 x 480 window.
LUA_EXISTS = """local function exists(name)
  local f = io.open(name, "r")
  if f then f:close() return true end
  return false
end
"""


# The start of a stereo script: the room's wall ("Button", tests/fixtures/user/room.osg) ahead
# for the left eye only (cull mask bit 0), the floor hidden.
LUA_LEFT_EYE_ROOM = """
UserData = {}
n = 0
function LocalInits()
  Add3DObject("room.osg")
  SetShadowMask("Button", 1)
  SetShadowMask("Floor", 0)
  SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
end
"""


def lua_fill_hud(name):
    return ('  RConnectObjectTo("{0}", "HUD")\n  RSetPosition("{0}", 320, 240, 0)\n'
            '  RSetRotate("{0}", -math.pi / 2, 0, 0)\n  RSetScale("{0}", 320, 1, 240)\n').format(name)


def run_cases(test, script, files=None):
    """Runs a script of checks that print "FAIL ..." on a miss: asserts a clean end and no
    failed check, and returns the run for the group's own expectations."""
    r = run_player(script=script, files=files)
    test.assertEqual(r.rc, 0, r.stdout[-3000:])
    test.assertNotIn("FAIL ", r.stdout)
    return r
