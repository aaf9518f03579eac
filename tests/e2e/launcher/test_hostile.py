"""The launcher against hostile packages and a shared temporary folder: no crash, no decrypted
content readable by others, no user locked out, no stored copy lost, no output kept."""
import os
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

    def test_a_planted_folder_is_refused(self):
        own = self.own()
        elsewhere = os.path.join(self.env.root, "elsewhere")
        os.makedirs(elsewhere)
        pkg = self.env.package("sim.qz", SIM)
        for plant in ("link", "file"):
            with self.subTest(plant=plant):
                if plant == "link":
                    os.symlink(elsewhere, own)
                else:
                    write(own, "planted")
                try:
                    self.assertBox(self.env.run(pkg), "не удается удалить " + os.path.join(own, "manifest.qz_"))
                    self.assertBox(self.env.run("qz://pkg-7"), "каталог хранилища не существует")
                finally:
                    os.remove(own)
        self.assertEqual(os.listdir(elsewhere), [])
        self.assertEqual(self.env.marks(), [])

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

    @unittest.skipUnless(os.geteuid() == 0, "a folder of another user can only be planted by root")
    def test_a_folder_of_another_user_is_refused(self):
        os.makedirs(self.own())
        os.chown(self.own(), NOBODY, NOBODY)
        self.assertBox(self.env.run(self.env.package("sim.qz", SIM)),
                       "не удается удалить " + os.path.join(self.own(), "manifest.qz_"))
        self.assertEqual(os.listdir(self.own()), [])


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
