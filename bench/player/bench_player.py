"""The real Dravikrun against bare osgViewer programs of ours, side by side in one run.

- Frame passes: an empty scene against a bare empty viewer, and 1,000 named boxes moved by the
  script every pass (RSetPosition) against a bare program that moves the same nodes of the same
  file before each frame; the same window and camera; both mouse modes.
- X requests: the socket writes of one pass of the empty scene while the pointer rests.
- Start-up: wall time and peak memory to the end of the second pass of a simulation that loads a
  model, against a bare viewer that loads it, opens the window and draws two frames.

Every pair runs alternately, several rounds; the medians and their ratios are printed. Needs an
X display (DISPLAY).
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 640, 480
BOXES = 1000
SKIP = 30  # start-up settles first
TIMEOUT = 120

TARGETS = {"boxes": 1.15, "empty": 3.0, "writes": 3.0, "startup_time": 1.3, "startup_memory": 1.3}


def config(alternative):
    text = "#windowed 1\n#window.left 0\n#window.top 0\n#window.width %d\n#window.height %d\n" % (WIDTH, HEIGHT)
    text += "#MasterVolume 0\n"
    if alternative:
        text += "#alternativemousecontrol ON\n"
    return text


def frame_script(passes, moved, model):
    """Counts passes in MainTimer, times `passes` of them after SKIP and prints the result."""
    return """UserData = {}
local frames, t0 = 0, 0
local names = {}
function LocalInits()
  %s
  for i = 1, %d do names[i] = "Obj" .. (i - 1) end
  SetUserHold(true, true, false)
end
function MainTimer()
  frames = frames + 1
  local step = (frames %% 2 == 1) and 0.01 or -0.01
  for i = 1, #names do RSetPosition(names[i], step, 0, 0) end
  if frames == %d then print("BENCH start") t0 = os_clock() end
  if frames == %d then
    print(string.format("ms per pass: %%.4f", (os_clock() - t0) * 1000 / %d))
    Exit(true)
  end
end
""" % ('Add3DObject("%s")' % model if model else "", moved, SKIP, SKIP + passes, passes)


def startup_script(model):
    return """UserData = {}
local frames = 0
function LocalInits() Add3DObject("%s") end
function MainTimer()
  frames = frames + 1
  if frames == 2 then Exit(true) end
end
""" % model


class Bench:
    def __init__(self, build, source):
        self.build = build
        self.player = os.path.join(build, "Dravikrun")
        self.bare = os.path.join(build, "bare_viewer")
        self.fixtures = os.path.join(source, "tests", "fixtures", "sim")
        self.root = tempfile.mkdtemp(prefix="dravik-bench-player-")
        self.home = os.path.join(self.root, "home")
        os.makedirs(os.path.join(self.home, "Desktop"))
        self.boxes = os.path.join(self.root, "boxes.osg")
        subprocess.run([self.bare, "--write-boxes", self.boxes, str(BOXES)], check=True, timeout=TIMEOUT)

    def env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("OSG_")}
        env.update({"HOME": self.home, "homedrive": "", "homepath": self.home, "USERPROFILE": self.home,
                    "LANG": "C", "ALSOFT_DRIVERS": "null"})
        env.pop("LC_ALL", None)
        return env

    def sim(self, name, script, alternative=False, model=None):
        folder = os.path.join(self.root, name)
        if os.path.exists(folder):
            shutil.rmtree(folder)
        shutil.copytree(self.fixtures, folder)
        with open(os.path.join(folder, "configure.cfg"), "w") as f:
            f.write(config(alternative))
        with open(os.path.join(folder, "start.lua"), "w") as f:
            f.write(script)
        if model:
            shutil.copy(model, os.path.join(folder, os.path.basename(model)))
        return folder

    def run(self, args, cwd, wrapper=()):
        """Runs a program to its end; returns its standard output."""
        # A process group of its own, not a session: see OWN_GROUP in tests/e2e/harness.py.
        proc = subprocess.Popen([*wrapper, *args], cwd=cwd, env=self.env(), stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, process_group=0)
        try:
            out, _ = proc.communicate(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, 9)
            proc.communicate()
            raise RuntimeError("%s did not end within %d s" % (args[0], TIMEOUT))
        text = out.decode("utf-8", "replace")
        if proc.returncode != 0:
            raise RuntimeError("%s ended with %s:\n%s" % (args[0], proc.returncode, text[-2000:]))
        return text

    @staticmethod
    def per_pass(text):
        m = re.findall(r"ms per pass: ([0-9.]+)", text)
        if not m:
            raise RuntimeError("no timing in the output:\n" + text[-2000:])
        return float(m[-1])

    def player_pass(self, moved, alternative, passes):
        model = self.boxes if moved else None
        script = frame_script(passes, moved, os.path.basename(model) if model else None)
        folder = self.sim("frames", script, alternative, model)
        return self.per_pass(self.run([self.player], folder))

    def bare_pass(self, moved, passes):
        args = [self.bare, "--skip", str(SKIP), "--passes", str(passes), "--width", str(WIDTH), "--height", str(HEIGHT)]
        if moved:
            args += ["--model", self.boxes, "--move", str(moved)]
        return self.per_pass(self.run(args, self.root))

    def x_writes_per_pass(self, alternative):
        """Socket writes (writev, as Xlib and xcb send requests) between the two timing marks."""
        if not shutil.which("strace"):
            print("strace not found: X requests per pass not measured")
            return None
        trace = os.path.join(self.root, "trace.txt")
        passes = 200
        folder = self.sim("writes", frame_script(passes, 0, None), alternative)
        self.run(["strace", "-f", "-qq", "-e", "trace=write,writev", "-o", trace, self.player], folder)
        counting, writes = False, 0
        with open(trace, errors="replace") as f:
            for line in f:
                if "BENCH start" in line:
                    counting = True
                elif "ms per pass" in line:
                    break
                elif counting and "writev(" in line:
                    writes += 1
        return writes / passes

    def startup(self, model):
        """The player, the bare viewer, and the bare viewer drawing one text label as the
        player's diagnostics overlay does."""
        folder = self.sim("startup", startup_script(os.path.basename(model)), False, model)
        player = self.measure_process([self.player], folder)
        bare = [self.bare, "--model", model, "--frames", "2", "--width", str(WIDTH), "--height", str(HEIGHT)]
        return player, self.measure_process(bare, self.root), self.measure_process(bare + ["--label"], self.root)

    def measure_process(self, args, cwd):
        """Wall time to the end and peak resident memory of one process."""
        t0 = time.monotonic()
        proc = subprocess.Popen(args, cwd=cwd, env=self.env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, process_group=0)
        deadline = t0 + TIMEOUT
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                os.killpg(proc.pid, 9)
                os.wait4(proc.pid, 0)
                raise RuntimeError("%s did not end within %d s" % (args[0], TIMEOUT))
            time.sleep(0.002)
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise RuntimeError("%s ended with %s" % (args[0], proc.returncode))
        return time.monotonic() - t0, usage.ru_maxrss / 1024.0


def sample_model():
    for d in (os.environ.get("DRAVIK_SAMPLE_DATA"), os.path.join(ARGS.source, "..", "shared", "data", "osg-sample")):
        if d and os.path.isfile(os.path.join(d, "dumptruck.osg")):
            return os.path.join(d, "dumptruck.osg")
    return None


def report(label, pairs, target, unit="ms"):
    """The medians of both sides and the median of the ratios of the pairs run side by side (the
    machine's load changes between rounds, the pair shares it)."""
    ours = statistics.median(p[0] for p in pairs)
    plain = statistics.median(p[1] for p in pairs)
    ratio = statistics.median(p[0] / p[1] if p[1] > 0 else float("inf") for p in pairs)
    verdict = "ok" if ratio <= target else "OVER TARGET"
    print("%-52s player %8.3f %s  bare %8.3f %s  ratio %.2f (target <= %.2f) %s"
          % (label, ours, unit, plain, unit, ratio, target, verdict))
    return ratio <= target


def main():
    if not os.environ.get("DISPLAY"):
        print("bench_player needs an X display (DISPLAY)")
        return 0
    bench = Bench(ARGS.build, ARGS.source)
    ok = True
    try:
        rounds = ARGS.rounds
        cases = [("empty scene", 0, 1000), ("1,000 boxes moved by script", BOXES, 200)]
        if ARGS.startup_only:
            cases = []
        results = {}
        for r in range(rounds):
            for name, moved, passes in cases:
                for alternative in (False, True):
                    key = (name, alternative)
                    ours = bench.player_pass(moved, alternative, passes)
                    plain = bench.bare_pass(moved, passes)
                    results.setdefault(key, []).append((ours, plain))
                    print("round %d: %-30s %-11s player %.3f ms, bare %.3f ms" % (
                        r + 1, name, "alternative" if alternative else "mouse look", ours, plain))
        print()
        for name, moved, _ in cases:
            for alternative in (False, True):
                label = "%s, %s, ms per pass" % (name, "alternative control" if alternative else "mouse look")
                ok &= report(label, results[(name, alternative)], TARGETS["boxes" if moved else "empty"])
        for alternative in (False, True) if cases else ():
            writes = bench.x_writes_per_pass(alternative)
            if writes is not None:
                verdict = "ok" if writes <= TARGETS["writes"] else "OVER TARGET"
                print("X writes per pass, pointer at rest, %-20s %.2f (target <= %.0f) %s"
                      % ("alternative control:" if alternative else "mouse look:", writes, TARGETS["writes"], verdict))
                ok &= writes <= TARGETS["writes"]
        model = sample_model()
        if not model:
            print("dumptruck.osg not found (DRAVIK_SAMPLE_DATA or ../shared/data/osg-sample): start-up measured on "
                  "the boxes model")
            model = bench.boxes
        runs = [bench.startup(model) for _ in range(max(rounds, 5))]
        print("start-up model: " + os.path.basename(model))
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            # libdbus then forks dbus-launch inside SDL's joystick set-up; a desktop has a bus.
            print("no D-Bus session bus: the player's joystick set-up starts dbus-launch "
                  "(run under dbus-run-session to measure as on a desktop)")
        ok &= report("start-up to the end of the second pass, s", [(p[0], b[0]) for p, b, _ in runs],
                     TARGETS["startup_time"], "s")
        ok &= report("start-up peak memory, MiB", [(p[1], b[1]) for p, b, _ in runs], TARGETS["startup_memory"],
                     "MiB")
        # For reference only: how much of the difference one text label makes in the renderer.
        report("  against a bare viewer with one text label, s", [(p[0], t[0]) for p, _, t in runs],
               TARGETS["startup_time"], "s")
        report("  against a bare viewer with one text label, MiB", [(p[1], t[1]) for p, _, t in runs],
               TARGETS["startup_memory"], "MiB")
    finally:
        shutil.rmtree(bench.root, ignore_errors=True)
    return 0 if ok or not ARGS.strict else 1


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--startup-only", action="store_true", help="measure only the start-up")
    parser.add_argument("--strict", action="store_true", help="exit 1 when a ratio is over its target")
    ARGS = parser.parse_args()
    sys.exit(main())
