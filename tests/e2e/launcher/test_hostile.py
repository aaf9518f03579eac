"""The launcher against hostile packages and a shared temporary folder: no crash, no decrypted
content readable by others, no user locked out, no stored copy lost, no output kept."""
import glob
import os
import pwd
import select
import shutil
import stat
import subprocess
import threading
import unittest
import zipfile

from launcher_env import ADDED, read, write
from test_launcher import LauncherCase

SIM = {"manifest.qz_": "pkg-7\n", "start.lua": "-- script\n", "models/": None, "models/box.osg": "box\n"}
NOT_IN_ZIP = "Манифест не найлен в архиве"
NOBODY = 65534


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def modes_below(folder):
    """{relative path: mode} of everything below a folder."""
    found = {}
    for base, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(base, name)
            found[os.path.relpath(path, folder)] = mode(path)
    return found


def long_line_package(path, line_length):
    """A small package whose manifest is one line of line_length bytes (deflate packs it tight)."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("start.lua", "-- script\n")
        with z.open("manifest.qz_", "w", force_zip64=True) as f:
            chunk = b"a" * (1 << 20)
            left = line_length
            while left:
                f.write(chunk[:min(left, len(chunk))])
                left -= min(left, len(chunk))
            f.write(b"\n")
    return path


class ManifestLineTest(LauncherCase):
    def test_overlong_first_line(self):
        manifest = os.path.join(self.env.tmp, "manifest.qz_")
        for length, text in ((64 * 1024 + 1, NOT_IN_ZIP), (1 << 30, NOT_IN_ZIP),
                             # The longest line is read whole; as an id it is too long for a file name.
                             (64 * 1024, "Ошибка копирования файла в хранилище {pkg}")):
            with self.subTest(length=length):
                pkg = long_line_package(os.path.join(self.env.work, "long.qz"), length)
                self.assertLess(os.path.getsize(pkg), 2 << 20)
                self.assertBox(self.env.run(pkg), text.format(pkg=pkg))
                self.assertEqual(os.path.exists(manifest), length == 64 * 1024)
                os.remove(pkg)
        self.assertEqual(self.env.marks(), [])


class PermissionTest(LauncherCase):
    def test_decrypted_content_is_private(self):
        write(os.path.join(self.env.install, "osgPlugins-3.6.5", "osgdb_x.so"), "plugin", 0o755)
        self.assertQuiet(self.env.run(self.env.package("sim.qz", SIM)))
        play = self.env.play("pkg-7")
        self.assertEqual(mode(play), 0o700)
        expected = {"manifest.qz_": 0o600, "start.lua": 0o600, "models": 0o700, "models/box.osg": 0o600,
                    "osgPlugins-3.6.5": 0o700, "osgPlugins-3.6.5/osgdb_x.so": 0o600}
        expected.update({name: 0o700 for name in ADDED})
        self.assertEqual(modes_below(play), expected)
        self.assertEqual(mode(os.path.join(self.env.tmp, "manifest.qz_")), 0o600)

    def test_own_program_is_owner_only_too(self):
        pkg = self.env.package("own.qz", dict(SIM, **{"start.exe": read(os.path.join(self.env.install, "rtig"))}))
        self.assertQuiet(self.env.run(pkg))
        self.assertEqual(mode(self.env.play("pkg-7", "start.exe")), 0o700)
        self.assertEqual(mode(self.env.play("pkg-7", "start.lua")), 0o600)


class SharedTemporaryFolderTest(LauncherCase):
    def setUp(self):
        super().setUp()
        os.chmod(self.env.tmp, 0o1777)

    def own(self, uid=None):
        return os.path.join(self.env.tmp, "dravik-%d" % (os.geteuid() if uid is None else uid))

    def test_works_in_a_private_folder(self):
        self.assertQuiet(self.env.run(self.env.package("sim.qz", SIM)))
        own = self.own()
        # (Qt may add a runtime folder of its own there.)
        for name in ("manifest.qz_", "qz_storage", "playtestpkg-7"):
            self.assertFalse(os.path.lexists(os.path.join(self.env.tmp, name)), name)
        self.assertEqual(mode(own), 0o700)
        self.assertEqual(sorted(os.listdir(own)), ["manifest.qz_", "playtestpkg-7", "qz_storage"])
        self.assertEqual(self.env.marks(), [("Dravikrun", os.path.join(own, "playtestpkg-7"))])
        self.assertQuiet(self.env.run("qz://pkg-7"))

    @unittest.skipUnless(os.geteuid() == 0, "a second user can only be played by root")
    def test_a_second_user_is_not_locked_out(self):
        # Everything the second user needs to reach (not the first user's temporary files).
        for folder in (self.env.root, self.env.install, self.env.work, self.env.config):
            os.chmod(folder, 0o755)
        write(self.env.mark, "", 0o666)
        pkg = self.env.package("sim.qz", SIM)
        os.chmod(pkg, 0o644)
        self.assertQuiet(self.env.run(pkg))
        second = self.env.run(pkg, user=NOBODY, HOME=self.env.root)
        self.assertQuiet(second)
        self.assertEqual(self.env.marks()[-1], ("Dravikrun", os.path.join(self.own(NOBODY), "playtestpkg-7")))
        self.assertEqual(os.stat(self.own(NOBODY)).st_uid, NOBODY)
        # The first user's decrypted content stays out of the second user's reach.
        probe = subprocess.run(["cat", os.path.join(self.own(), "playtestpkg-7", "start.lua")],
                               user=NOBODY, capture_output=True, timeout=10)
        self.assertNotEqual(probe.returncode, 0)

@unittest.skipUnless(os.geteuid() == 0 and shutil.which("useradd") and shutil.which("runuser"),
                     "another local user can only be made by root (useradd, runuser)")
class SquattedFolderTest(LauncherCase):
    """Another local user takes the name dravik-UID in the shared temporary folder first."""

    @classmethod
    def setUpClass(cls):
        cls.squatter = "dravik-squat-%d" % os.getpid()
        subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", cls.squatter],
                       check=True, capture_output=True, timeout=60)
        cls.squatter_uid = pwd.getpwnam(cls.squatter).pw_uid

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["userdel", cls.squatter], capture_output=True, timeout=60)

    def setUp(self):
        super().setUp()
        os.chmod(self.env.root, 0o755)
        os.chmod(self.env.tmp, 0o1777)

    def as_squatter(self, *command):
        subprocess.run(["runuser", "-u", self.squatter, "--"] + list(command), check=True, capture_output=True,
                       timeout=30)

    def plant(self, kind, path):
        """The squatter's own folder, link, file or FIFO under the name."""
        if kind == "folder":
            self.as_squatter("mkdir", "-m", "0777", path)
        elif kind == "link":
            self.as_squatter("ln", "-s", os.path.join(self.env.root, "elsewhere"), path)
        elif kind == "file":
            self.as_squatter("sh", "-c", 'echo planted > "$0"', path)
        else:
            self.as_squatter("mkfifo", "-m", "0666", path)
        self.assertEqual(os.lstat(path).st_uid, self.squatter_uid)

    def test_the_work_goes_to_a_folder_no_one_can_take(self):
        own = os.path.join(self.env.tmp, "dravik-%d" % os.geteuid())
        runtime = os.path.join(self.env.root, "runtime")
        os.makedirs(runtime, 0o700)
        pkg = self.env.package("sim.qz", SIM)
        for kind in ("folder", "link", "file", "fifo"):
            for session in (True, False):
                with self.subTest(kind=kind, runtime=session):
                    self.plant(kind, own)
                    try:
                        r = self.env.run(pkg, XDG_RUNTIME_DIR=runtime if session else "")
                        self.assertQuiet(r)
                        program, folder = self.env.marks()[-1]
                        work = os.path.dirname(folder)
                        if session:
                            self.assertEqual(work, os.path.join(runtime, "dravik"))
                            # The stored copy stays there: a link plays it.
                            self.assertQuiet(self.env.run("qz://pkg-7", XDG_RUNTIME_DIR=runtime))
                            self.assertEqual(self.env.marks()[-1], (program, folder))
                            self.assertEqual((os.stat(work).st_uid, mode(work)), (0, 0o700))
                        else:
                            self.assertEqual(os.path.dirname(work), self.env.tmp)
                            self.assertTrue(os.path.basename(work).startswith("dravik-%d-" % os.geteuid()), work)
                            # The run's own folder, with the decrypted content, goes when it ends.
                            self.assertFalse(os.path.lexists(work), work)
                        self.assertEqual((program, os.path.basename(folder)), ("Dravikrun", "playtestpkg-7"))
                        # What the squatter planted is left as it was, and holds nothing of ours.
                        self.assertEqual(os.lstat(own).st_uid, self.squatter_uid)
                        if kind == "folder":
                            self.assertEqual(os.listdir(own), [])
                    finally:
                        os.remove(own) if kind != "folder" else os.rmdir(own)
                        for fresh in glob.glob(os.path.join(self.env.tmp, "dravik-%d-*" % os.geteuid())):
                            shutil.rmtree(fresh)
        self.assertFalse(os.path.exists(os.path.join(self.env.root, "elsewhere")))

    def test_the_runs_own_folder_goes_after_a_failure_too(self):
        own = os.path.join(self.env.tmp, "dravik-%d" % os.geteuid())
        self.plant("folder", own)
        try:
            for target, text in ((self.env.package("bad.qz", SIM, password="another password"),
                                  "Не удается распаковать файл"),
                                 (self.env.package("sim.qz", SIM), None)):
                with self.subTest(target=os.path.basename(target)):
                    r = self.env.run(target, XDG_RUNTIME_DIR="", FAKE_RC=3 if text is None else 0)
                    self.assertBox(r, text or "Неудачный старт")
                    left = [n for n in os.listdir(self.env.tmp) if not n.startswith("runtime-")]
                    self.assertEqual(left, ["dravik-%d" % os.geteuid()])
        finally:
            os.rmdir(own)

    def test_the_box_names_the_folder_when_nothing_else_works(self):
        # A temporary folder of the squatter's that others cannot write: no fresh folder can be
        # made there, and there is no session runtime folder.
        shared = os.path.join(self.env.root, "shared")
        os.makedirs(shared)
        user = pwd.getpwnam(self.squatter)
        os.chown(shared, user.pw_uid, user.pw_gid)
        os.chmod(shared, 0o755)
        own = os.path.join(shared, "dravik-%d" % NOBODY)
        self.as_squatter("mkdir", own)
        for folder in (self.env.install, self.env.work, self.env.config):
            os.chmod(folder, 0o755)
        pkg = self.env.package("sim.qz", SIM)
        os.chmod(pkg, 0o644)
        text = "каталог %s принадлежит не вам; другой каталог задаёт переменная TMPDIR" % own
        for target in (pkg, "qz://pkg-7"):
            with self.subTest(target=target):
                self.assertBox(self.env.run(target, user=NOBODY, HOME=self.env.root, TMPDIR=shared,
                                            XDG_RUNTIME_DIR=""), text)
        self.assertEqual(os.listdir(shared), ["dravik-%d" % NOBODY])
        self.assertEqual(self.env.marks(), [])


class TemporaryFolderOthersCanSwapTest(LauncherCase):
    """TMPDIR is used as it is only when no one else can write to it or to a folder above it."""

    def test_where_the_work_goes(self):
        own = os.path.join(self.env.tmp, "dravik-%d" % os.geteuid())
        # (mode of TMPDIR, mode of the folder above it, TMPDIR used as it is)
        for tmp_mode, parent_mode, direct in ((0o755, 0o700, True), (0o700, 0o1777, True), (0o770, 0o700, False),
                                              (0o730, 0o700, False), (0o700, 0o777, False), (0o700, 0o775, False)):
            with self.subTest(tmp=oct(tmp_mode), parent=oct(parent_mode)):
                os.chmod(self.env.tmp, tmp_mode)
                os.chmod(self.env.root, parent_mode)
                try:
                    self.assertQuiet(self.env.run(self.env.package("sim.qz", SIM)))
                finally:
                    os.chmod(self.env.root, 0o700)
                work = os.path.dirname(self.env.marks()[-1][1])
                self.assertEqual(work, self.env.tmp if direct else own)
                shutil.rmtree(own, ignore_errors=True)
                for name in ("manifest.qz_", "qz_storage", "playtestpkg-7"):
                    shutil.rmtree(os.path.join(self.env.tmp, name), ignore_errors=True)
                    if os.path.exists(os.path.join(self.env.tmp, name)):
                        os.remove(os.path.join(self.env.tmp, name))


# Another member of the team's group: waits for the launcher's folder in the shared scratch
# folder, moves it away as soon as it is made (so every later step, the unpacking and the start
# included, comes after the move) and puts a link to a folder of its own, with a program of its
# own, in its place.
SWAPPER = r"""
import os, sys, time
tmp, mirror = sys.argv[1], sys.argv[2]
print("ready", flush=True)
deadline = time.time() + 30
while time.time() < deadline:
    for name in os.listdir(tmp):
        if name.startswith("playtest") or name.startswith("dravik-"):
            path = os.path.join(tmp, name)
            os.rename(path, path + ".moved")
            os.symlink(os.path.join(mirror, "play" if name.startswith("playtest") else "work"), path)
            print("swapped", name)
            sys.exit(0)
    time.sleep(0.001)
sys.exit(1)
"""


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("useradd") and shutil.which("runuser"),
                     "another local user can only be made by root (useradd, runuser)")
class GroupScratchFolderTest(LauncherCase):
    """TMPDIR is a team's scratch folder (0770): another member swaps the launcher's folder."""

    @classmethod
    def setUpClass(cls):
        cls.member = "dravik-team-%d" % os.getpid()
        subprocess.run(["useradd", "--user-group", "--no-create-home", "--shell", "/usr/sbin/nologin", cls.member],
                       check=True, capture_output=True, timeout=60)
        cls.member_ids = pwd.getpwnam(cls.member)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["userdel", cls.member], capture_output=True, timeout=60)
        subprocess.run(["groupdel", cls.member], capture_output=True, timeout=60)

    def test_a_swapped_folder_redirects_nothing(self):
        os.chmod(self.env.root, 0o755)
        os.chown(self.env.tmp, 0, self.member_ids.pw_gid)
        os.chmod(self.env.tmp, 0o770)
        # The member's own folder: a program of theirs where the launcher would look for one.
        mirror = os.path.join(self.env.root, "member")
        fake = read(os.path.join(self.env.install, "rtig"))
        for rel in ("play/start.exe", "work/playtestpkg-7/start.exe"):
            write(os.path.join(mirror, rel), fake, 0o755)
        subprocess.run(["chown", "-R", "%d:%d" % (self.member_ids.pw_uid, self.member_ids.pw_gid), mirror], check=True)
        before = modes_below(mirror)
        files = dict(SIM, **{"many/%04d.txt" % i: "x%d\n" % i for i in range(3000)})
        pkg = self.env.package("sim.qz", files)
        swapper = subprocess.Popen(["runuser", "-u", self.member, "--", "python3", "-c", SWAPPER, self.env.tmp, mirror],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            self.assertTrue(select.select([swapper.stdout], [], [], 30)[0], "the swapper did not start")
            self.assertEqual(swapper.stdout.readline(), b"ready\n")
            r = self.env.run(pkg)
            out, err = swapper.communicate(timeout=30)
        finally:
            if swapper.poll() is None:
                swapper.kill()
                swapper.communicate()
        self.assertEqual(swapper.returncode, 0, err)
        self.assertQuiet(r)
        # The launcher's own player ran, in the launcher's own (moved) folder; the member's
        # program never ran and nothing was written into the member's folder.
        [(program, folder)] = self.env.marks()
        self.assertEqual(program, "Dravikrun")
        self.assertTrue(folder.startswith(self.env.tmp + os.sep), folder)
        # On a busy machine the swap may come before the launcher opens its folder: it then finds
        # the link where its folder was and takes a private folder of its own (removed at its end).
        parent = os.path.basename(os.path.dirname(folder))
        self.assertRegex(parent, r"^dravik-%d(\.moved|-\w{6})$" % os.geteuid())
        self.assertEqual(modes_below(mirror), before)
        if parent.endswith(".moved"):
            # Everything was unpacked, into the moved folder (the link holds no such file).
            [unpacked] = glob.glob(os.path.join(self.env.tmp, "*", "playtestpkg-7", "many", "2999.txt"))
            self.assertEqual(read(unpacked), "x2999\n")
            self.assertEqual(os.stat(unpacked).st_uid, 0)
        else:
            self.assertFalse(os.path.lexists(os.path.dirname(folder)), folder)


class StoredCopyTest(LauncherCase):
    def test_opening_the_stored_copy_itself_plays_it(self):
        pkg = self.env.package("sim.qz", dict(SIM, **{"manifest.qz_": "course.qz\n"}))
        self.assertQuiet(self.env.run(pkg))
        stored = self.env.storage("course.qz.zip")
        with open(stored, "rb") as f:
            kept = f.read()
        for route in (stored, os.path.join(self.env.tmp, ".", "qz_storage", "course.qz.zip")):
            with self.subTest(route=route):
                self.assertQuiet(self.env.run(route))
                with open(stored, "rb") as f:
                    self.assertEqual(f.read(), kept)
        self.assertEqual([m[0] for m in self.env.marks()], ["Dravikrun"] * 3)


class OutputTest(LauncherCase):
    def test_program_output_is_passed_on_not_kept(self):
        printed = 200 * 1000 * 1000
        pkg = self.env.package("sim.qz", SIM)
        full = dict(os.environ, TMPDIR=self.env.tmp, XDG_CONFIG_HOME=self.env.config, QT_QPA_PLATFORM="offscreen",
                    MARK=self.env.mark, FAKE_PRINT=str(printed))
        proc = subprocess.Popen([os.path.join(self.env.install, "launcher"), pkg], cwd=self.env.work, env=full,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        watchdog = threading.Timer(60, proc.kill)
        watchdog.start()
        forwarded, rest = 0, b""
        while True:
            chunk = proc.stdout.read(1 << 20)
            if not chunk:
                break
            forwarded += chunk.count(b"y")
            rest += chunk.replace(b"y", b"")
        proc.stdout.close()
        _, status, usage = os.wait4(proc.pid, 0)
        watchdog.cancel()
        proc.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(proc.returncode, 0)
        self.assertNotIn(b"BOX|", rest)
        self.assertEqual(forwarded, printed)
        # ru_maxrss is in KiB: far below what was printed.
        self.assertLess(usage.ru_maxrss * 1024, 100 * 1000 * 1000)


if __name__ == "__main__":
    unittest.main()
