"""A private installation of the launcher for one test run.

The launcher under test is launcher_probe: the real launcher with every message box closed as
soon as it shows and every box and status printed ("BOX|title|text", "STATUS|text"). Each Env
has its own temporary folder (TMPDIR), settings folder (XDG_CONFIG_HOME) and install folder
holding a copy of the probe beside stand-in programs that record how they were started.
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import caller_env  # noqa: E402

BUILD = os.environ.get("DRAVIK_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "..", "build"))
PROBE = os.path.join(BUILD, "launcher_probe")
PASSWORD = "Pkg-Pass, 19 chars!"
TITLE = "Запуск компонента"
ADDED = ("Dravikrun", "rtig", "starter")

# A stand-in program: records "program|working folder" and ends as the environment says
# (FAKE_WAIT_FOR: when that file is there, 30 s at most).
FAKE = """#!/bin/sh
echo "$(basename "$0")|$(pwd -P)" >> "$MARK"
[ -n "$FAKE_PRINT" ] && head -c "$FAKE_PRINT" /dev/zero | tr '\\0' y
[ -n "$FAKE_SLEEP" ] && sleep "$FAKE_SLEEP"
i=0; while [ -n "$FAKE_WAIT_FOR" ] && [ ! -e "$FAKE_WAIT_FOR" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done
[ -n "$FAKE_SEGV" ] && kill -SEGV $$
exit ${FAKE_RC:-0}
"""


def write(path, data, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    os.chmod(path, mode)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class Result:
    def __init__(self, proc):
        self.rc = proc.returncode
        self.stdout = proc.stdout.decode("utf-8", "replace")
        self.stderr = proc.stderr.decode("utf-8", "replace")
        lines = self.stdout.splitlines()
        self.boxes = [l.split("|", 2)[1:] for l in lines if l.startswith("BOX|")]
        self.statuses = [l[len("STATUS|"):] for l in lines if l.startswith("STATUS|")]


class Env:
    def __init__(self, fakes=ADDED, password=PASSWORD):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="launcher-"))
        self.tmp = os.path.join(self.root, "tmp")
        self.install = os.path.join(self.root, "install")
        self.work = os.path.join(self.root, "work")
        self.mark = os.path.join(self.root, "mark.txt")
        for d in (self.tmp, self.install, self.work):
            os.makedirs(d)
        # A copy, not a link: the launcher finds its own folder through /proc/self/exe.
        shutil.copy2(PROBE, os.path.join(self.install, "launcher"))
        for name in fakes:
            write(os.path.join(self.install, name), FAKE, 0o755)
        # A program of the player's name earlier in PATH must never be the one that runs.
        write(os.path.join(self.root, "decoy", "Dravikrun"), FAKE.replace("basename", "echo DECOY"), 0o755)
        self.config = os.path.join(self.root, "config")
        if password is not None:
            write(os.path.join(self.config, "Dravikrun", "launcher.conf"),
                  '[package]\npassword="%s"\n' % password)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def storage(self, *rel):
        return os.path.join(self.tmp, "qz_storage", *rel)

    def play(self, pid, *rel):
        return os.path.join(self.tmp, "playtest" + pid, *rel)

    def package(self, name, files, password=PASSWORD, extra_names=()):
        """Builds a package with Info-ZIP from {relative path: content}; folders get entries.

        extra_names are passed to zip as they stand (for names such as "../x")."""
        content = tempfile.mkdtemp(prefix="content-", dir=self.root)
        for rel, data in files.items():
            if rel.endswith("/"):
                os.makedirs(os.path.join(content, rel), exist_ok=True)
            else:
                write(os.path.join(content, rel), data)
        path = os.path.join(self.work, name)
        args = ["zip", "-q", "-r"] + (["-P", password] if password else []) + [path, "."]
        subprocess.run(args, cwd=content, check=True, timeout=60)
        if extra_names:
            subprocess.run(["zip", "-q"] + (["-P", password] if password else []) + [path] +
                           list(extra_names), cwd=content, check=True, timeout=60)
        return path

    def run(self, *args, user=None, **env):
        """Runs the launcher (as another user when user is a uid; the caller makes the files
        that user needs reachable)."""
        proc = self.start(*args, user=user, **env)
        try:
            out, err = proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
        return Result(subprocess.CompletedProcess(proc.args, proc.returncode, out, err))

    def start(self, *args, user=None, **env):
        """Starts the launcher and leaves it running (a Popen with its output piped)."""
        # The caller's own settings (an RTI host, a home path) must not reach the launcher or
        # the players it starts: only the names the harness passes on, then ours, then the test's.
        full = caller_env.inherited()
        full.update({
            "HOME": self.root,
            "LANG": "C",
            "LC_ALL": "C",
            "ALSOFT_DRIVERS": "null",
            "TMPDIR": self.tmp,
            "XDG_CONFIG_HOME": self.config,
            "QT_QPA_PLATFORM": "offscreen",
            "MARK": self.mark,
            "PATH": os.path.join(self.root, "decoy") + os.pathsep + full.get("PATH", ""),
        })
        full.update({k: str(v) for k, v in env.items()})
        as_user = {} if user is None else {"user": user, "group": user, "extra_groups": []}
        return subprocess.Popen([os.path.join(self.install, "launcher")] + list(args), cwd=self.work, env=full,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, **as_user)

    def wait_for_marks(self, count, timeout=30):
        """Waits until count stand-in programs have started."""
        deadline = time.time() + timeout
        while len(self.marks()) < count:
            if time.time() > deadline:
                raise AssertionError("no program started: %s" % self.marks())
            time.sleep(0.02)

    def marks(self):
        """(program, working folder) of every stand-in that ran, in order."""
        if not os.path.exists(self.mark):
            return []
        with open(self.mark) as f:
            return [tuple(l.rstrip("\n").split("|", 1)) for l in f if l.strip()]


def entries(path):
    """Names of a ZIP file's entries in the order the launcher visits them."""
    with zipfile.ZipFile(path) as z:
        return sorted(z.namelist())


def is_user_exec(path):
    return bool(os.stat(path).st_mode & stat.S_IXUSR)
