"""The launcher end to end: real packages made by Info-ZIP, the real launcher (as the probe)
on Qt's offscreen platform, stand-in programs recording how they were started."""
import filecmp
import os
import re
import unittest

import struct
import tempfile
import time
import zipfile

from launcher_env import ADDED, TITLE, Env, entries, is_user_exec, read, write

SIM = {"manifest.qz_": "pkg-7\r\nignored second line\n", "start.lua": "-- script\n",
       "models/": None, "models/box.osg": "box\n"}

OPEN_STATUSES = [
    "Открыть ресурс...",
    "Открытие ресурса... извлечение манифеста",
    "Открытие ресурса... манифест ок",
    "Открытие ресурса... помещение ресурса в хранилище",
    "Открытие ресурса... помещение ресурса в хранилище ок",
]


def start_statuses(count):
    """The statuses of a start; unpacking shows its first and last entry (see without_between)."""
    return (["Запуск ресурса из хранилища...", "Запуск ресурса из хранилища... 1",
             "Запуск ресурса из хранилища... 2"] +
            ["подготовлено %d из %d файлов" % (i, count) for i in sorted({1, count})] +
            ["Запуск ресурса из хранилища... 3", "Запуск ресурса из хранилища... 4",
             "Запуск ресурса из хранилища... 5", "Запуск ресурса из хранилища... в процессе",
             "Запуск ресурса из хранилища... успешно завершен"])


PREPARE = re.compile(r"^подготовлено (\d+) из (\d+) файлов$")


def without_between(statuses):
    """The statuses without the progress shown between the first entry and the last (the bar
    follows at most every 75 ms, so how many show depends on the machine's speed); those that
    showed must count up."""
    counts = [int(m.group(1)) for m in map(PREPARE.match, statuses) if m]
    assert counts == sorted(set(counts)), counts
    return [s for s in statuses if not PREPARE.match(s) or int(PREPARE.match(s).group(1)) in (1, max(counts))]


class LauncherCase(unittest.TestCase):
    def setUp(self):
        self.env = Env()

    def tearDown(self):
        self.env.close()

    def assertQuiet(self, result):
        self.assertEqual(result.rc, 0, result.stderr)
        self.assertEqual(result.boxes, [], result.stdout)

    def assertBox(self, result, text):
        self.assertEqual(result.rc, 0, result.stderr)
        self.assertEqual(result.boxes, [[TITLE, text]], result.stdout)


class SuccessTest(LauncherCase):
    def test_player_route(self):
        pkg = self.env.package("sim.qz", SIM)
        # Sleeping keeps the end after the last start status, so the order below is exact.
        r = self.env.run(pkg, FAKE_SLEEP="0.5")
        self.assertQuiet(r)
        names = entries(pkg)
        self.assertEqual(without_between(r.statuses), ["Инициализация"] + OPEN_STATUSES + start_statuses(len(names)))
        self.assertTrue(filecmp.cmp(self.env.storage("pkg-7.zip"), pkg, shallow=False))
        play = self.env.play("pkg-7")
        self.assertEqual(sorted(os.listdir(play)), sorted(["manifest.qz_", "start.lua", "models"] + list(ADDED)))
        self.assertEqual(read(os.path.join(play, "models", "box.osg")), "box\n")
        self.assertEqual(self.env.marks(), [("Dravikrun", play)])
        with open(os.path.join(self.env.tmp, "manifest.qz_"), newline="") as f:
            self.assertEqual(f.read(), SIM["manifest.qz_"])

    def test_hla_route_runs_the_starter(self):
        pkg = self.env.package("hla.qz", dict(SIM, **{"HLA/": None, "HLA/fed.fed": "(fed)\n"}))
        self.assertQuiet(self.env.run(pkg))
        self.assertEqual(self.env.marks(), [("starter", self.env.play("pkg-7"))])

    def test_own_program_runs_without_added_files(self):
        pkg = self.env.package("own.qz", dict(SIM, **{"start.exe": read(os.path.join(self.env.install, "rtig")),
                                                   "HLA/": None}))
        self.assertQuiet(self.env.run(pkg))
        play = self.env.play("pkg-7")
        self.assertEqual(self.env.marks(), [("start.exe", play)])
        self.assertTrue(is_user_exec(os.path.join(play, "start.exe")))
        for name in ADDED:
            self.assertFalse(os.path.exists(os.path.join(play, name)), name)

    def test_link_after_file_uses_the_stored_copy(self):
        pkg = self.env.package("sim.qz", SIM)
        self.assertQuiet(self.env.run(pkg))
        os.remove(pkg)
        for link in ("qz://pkg-7", "qz://pkg-7/", "QZ:qz://pkg-7"):
            r = self.env.run(link, FAKE_SLEEP="0.3")
            self.assertQuiet(r)
            self.assertEqual(without_between(r.statuses), ["Инициализация"] + start_statuses(len(SIM)))
        self.assertEqual(len(self.env.marks()), 4)

    def test_link_finds_an_id_stored_in_another_case(self):
        pkg = self.env.package("sim.qz", dict(SIM, **{"manifest.qz_": "MixedCase\n"}))
        self.assertQuiet(self.env.run(pkg))
        self.assertQuiet(self.env.run("qz://mixedcase"))
        self.assertEqual(self.env.marks()[-1], ("Dravikrun", self.env.play("MixedCase")))

    def test_reopening_replaces_the_copy_and_the_play_folder(self):
        first = self.env.package("a.qz", dict(SIM, **{"old.txt": "old"}))
        self.assertQuiet(self.env.run(first))
        second = self.env.package("b.qz", dict(SIM, **{"new.txt": "new"}))
        self.assertQuiet(self.env.run(second))
        play = self.env.play("pkg-7")
        self.assertFalse(os.path.exists(os.path.join(play, "old.txt")))
        self.assertTrue(os.path.exists(os.path.join(play, "new.txt")))
        self.assertTrue(filecmp.cmp(self.env.storage("pkg-7.zip"), second, shallow=False))

    def test_password_as_written_in_the_settings(self):
        # launcher.conf is UTF-8; Qt's own escapes still work.
        for written, password in (("пароль-1", "пароль-1"), ("\\x43f\\x430\\x440\\x43e\\x43b\\x44c-2", "пароль-2"),
                                  ("ключ, 密码 ; x", "ключ, 密码 ; x")):
            with self.subTest(password=password):
                env = Env(password=written)
                try:
                    self.assertQuiet(env.run(env.package("sim.qz", SIM, password=password)))
                    self.assertEqual(env.marks(), [("Dravikrun", env.play("pkg-7"))])
                finally:
                    env.close()

    def test_manifest_encodings(self):
        for manifest, pid in ((b"\xef\xbb\xbf\xd0\xa2\xd0\xb5\xd1\x81\xd1\x82\n", "Тест"),
                              ("Тест".encode("cp1251") + b"\r\n", "Тест"),
                              ("Пакет".encode("utf-16"), "Пакет")):
            pkg = self.env.package("enc.qz", dict(SIM, **{"manifest.qz_": manifest}))
            self.assertQuiet(self.env.run(pkg))
            self.assertEqual(self.env.marks()[-1], ("Dravikrun", self.env.play(pid)), manifest)
            os.remove(pkg)

    def test_planted_play_folder_link_is_removed_not_followed(self):
        pkg = self.env.package("sim.qz", SIM)
        outside = os.path.join(self.env.root, "outside")
        write(os.path.join(outside, "keep.txt"), "keep")
        os.symlink(outside, self.env.play("pkg-7"))
        self.assertQuiet(self.env.run(pkg))
        self.assertEqual(os.listdir(outside), ["keep.txt"])
        self.assertFalse(os.path.islink(self.env.play("pkg-7")))


def xvfb():
    """The player harness's private X server. (Its import would move every temporary folder of
    this process into one that only this user can enter, and other users must reach ours.)"""
    saved = tempfile.tempdir
    import harness
    tempfile.tempdir = saved
    return harness.Xvfb()


class ProgressTest(LauncherCase):
    def test_the_bar_follows_at_most_every_50_ms(self):
        # Offscreen and in a real window on an X server.
        count = 3000
        pkg = self.env.package("many.qz", dict(SIM, **{"many/%04d.txt" % i: "x\n" for i in range(count)}))
        for platform in ("offscreen", "xcb"):
            with self.subTest(platform=platform):
                x = xvfb() if platform == "xcb" else None
                try:
                    started = time.monotonic()
                    r = self.env.run(pkg, QT_QPA_PLATFORM=platform, **({"DISPLAY": x.display} if x else {}))
                    took = time.monotonic() - started
                finally:
                    if x:
                        x.close()
                self.assertQuiet(r)
                total = count + len(SIM) + 1  # and the folder "many/"
                shown = [s for s in r.statuses if PREPARE.match(s)]
                self.assertEqual(shown[0], "подготовлено 1 из %d файлов" % total)
                self.assertEqual(shown[-1], "подготовлено %d из %d файлов" % (total, total))
                self.assertLessEqual(len(shown), 2 + took / 0.05, (len(shown), took))
                without_between(r.statuses)


class PlayingPackageTest(LauncherCase):
    def test_opening_a_playing_package_again_leaves_it_alone(self):
        pkg = self.env.package("sim.qz", dict(SIM, **{"data.txt": "first run"}))
        release = os.path.join(self.env.root, "release")
        first = self.env.start(pkg, FAKE_WAIT_FOR=release)
        try:
            self.env.wait_for_marks(1)
            other = self.env.package("other.qz", dict(SIM, **{"data.txt": "second run"}))
            for target in (pkg, other, "qz://pkg-7"):
                with self.subTest(target=target):
                    self.assertBox(self.env.run(target), "pkg-7 уже запущен; сначала завершите его")
                    self.assertEqual(read(self.env.play("pkg-7", "data.txt")), "first run")
            write(release, "")
            out, _ = first.communicate(timeout=30)
        finally:
            if first.poll() is None:
                first.kill()
                first.communicate()
        self.assertEqual(first.returncode, 0)
        self.assertNotIn("BOX|", out.decode())
        self.assertEqual(len(self.env.marks()), 1)
        # Once it has ended, the package opens again.
        self.assertQuiet(self.env.run(other))
        self.assertEqual(read(self.env.play("pkg-7", "data.txt")), "second run")


class ArgumentTest(LauncherCase):
    def test_argument_errors(self):
        for args, text in (((), "Неверные параметры"),
                           (("a.qz", "b.qz"), "Неверные параметры"),
                           (("QZ://x",), "Неверные параметры (не файл и не протокол)"),
                           (("package.zip",), "Неверные параметры (не файл и не протокол)")):
            r = self.env.run(*args)
            self.assertBox(r, text)
            self.assertEqual(r.statuses, [], args)
        self.assertEqual(self.env.marks(), [])


class FailureTest(LauncherCase):
    def fails(self, args, text, **env):
        r = self.env.run(*args, **env)
        self.assertBox(r, text)
        return r

    def test_package_file_errors(self):
        write(os.path.join(self.env.work, "bad.qz"), "no archive")
        self.fails(["bad.qz"], "Не удается открыть архив bad.qz")
        self.fails(["missing.qz"], "Не удается открыть архив missing.qz")
        nomanifest = self.env.package("none.qz", {"start.lua": "x"})
        self.fails([nomanifest], "Манифест не найлен в архиве")
        wrong = self.env.package("wrong.qz", SIM, password="another password")
        self.fails([wrong], "Не удается распаковать файл")
        for line in ("", "a/b", "..", "...", "a\\b", "c:d"):
            pkg = self.env.package("id.qz", dict(SIM, **{"manifest.qz_": line + "\n"}))
            self.fails([pkg], "id.isEmpty path.isEmpty")
            os.remove(pkg)
        self.assertEqual(self.env.marks(), [])
        self.assertFalse(os.path.exists(self.env.storage()))

    def test_temporary_folder_obstacles(self):
        pkg = self.env.package("sim.qz", SIM)
        manifest = os.path.join(self.env.tmp, "manifest.qz_")
        os.makedirs(manifest)
        self.fails([pkg], "не удается удалить " + manifest)
        os.rmdir(manifest)

        write(self.env.storage(), "a file")
        self.fails([pkg], "Ошибка создания каталога в хранилище")
        os.remove(self.env.storage())
        elsewhere = os.path.join(self.env.root, "elsewhere")
        os.makedirs(elsewhere)
        os.symlink(elsewhere, self.env.storage())
        self.fails([pkg], "Ошибка создания каталога в хранилище")
        self.assertEqual(os.listdir(elsewhere), [])
        os.remove(self.env.storage())

        os.makedirs(self.env.storage("pkg-7.zip", "inner"))
        self.fails([pkg], "Ошибка удаления файла в хранилище " + self.env.storage("pkg-7.zip"))
        self.assertEqual(os.stat(self.env.storage()).st_mode & 0o777, 0o700)
        os.rmdir(self.env.storage("pkg-7.zip", "inner"))
        os.rmdir(self.env.storage("pkg-7.zip"))

        write(self.env.play("pkg-7", ".hidden"), "x")
        write(self.env.play("pkg-7", "visible.txt"), "x")
        self.fails([pkg], "Необходимо вручную удалить директорию playtestpkg-7")
        self.assertEqual(os.listdir(self.env.play("pkg-7")), [".hidden"])
        self.assertEqual(self.env.marks(), [])

    def test_name_length_limits(self):
        for length, text in ((252, "Ошибка копирования файла в хранилище {pkg}"),
                             (250, "Не удается создать директорию playtest{id}")):
            pid = "n" * length
            pkg = self.env.package("long.qz", dict(SIM, **{"manifest.qz_": pid + "\n"}))
            self.fails([pkg], text.format(pkg=pkg, id=pid))
            os.remove(pkg)

    def test_link_errors(self):
        self.fails(["qz://pkg-7"], "каталог хранилища не существует")
        # A storage folder planted as a link by someone else is no storage folder.
        elsewhere = os.path.join(self.env.root, "elsewhere")
        write(os.path.join(elsewhere, "pkg-7.zip"), "planted")
        os.symlink(elsewhere, self.env.storage())
        self.fails(["qz://pkg-7"], "каталог хранилища не существует")
        os.remove(self.env.storage())
        os.makedirs(self.env.storage())
        for link in ("qz://unknown", "qz://..", "qz://"):
            self.fails([link], "файл id не найден каталоге хранилища")

    def test_unpacking_errors(self):
        evil = os.path.join(self.env.root, "evil.txt")
        write(evil, "evil")
        content_pkg = self.env.package("slip.qz", SIM, extra_names=["../evil.txt"])
        os.remove(evil)
        self.fails([content_pkg], "Не удается извлеч файлы " + self.env.storage("pkg-7.zip"))
        self.assertFalse(os.path.exists(os.path.join(self.env.tmp, "evil.txt")))
        self.assertEqual(os.listdir(self.env.play("pkg-7")), [])

        body = "".join("line %d of the model\n" % i for i in range(200))
        stored = self.env.package("stored.qz", dict(SIM, **{"models/box.osg": body}))
        with zipfile.ZipFile(stored) as z:
            info = z.getinfo("models/box.osg")
        with open(stored, "rb") as f:
            data = bytearray(f.read())
        # Damage the entry's data, past the local header and the 12-byte encryption header.
        name_len, extra_len = struct.unpack_from("<HH", data, info.header_offset + 26)
        data[info.header_offset + 30 + name_len + extra_len + 12 + info.compress_size // 2] ^= 0xFF
        with open(self.env.storage("pkg-7.zip"), "wb") as f:
            f.write(data)
        self.fails(["qz://pkg-7"], "Не удается извлеч файлы " + self.env.storage("pkg-7.zip"))
        self.assertFalse(os.path.exists(self.env.play("pkg-7", "models", "box.osg")))

    def test_added_files_cannot_be_copied(self):
        collide = self.env.package("collide.qz", dict(SIM, **{"rtig": "package's own"}))
        self.fails([collide], "Ошибка копирования файлов плеера")
        play = self.env.play("pkg-7")
        # Every copy is tried; the package's file stays as it came.
        self.assertTrue(os.path.exists(os.path.join(play, "Dravikrun")))
        self.assertTrue(os.path.exists(os.path.join(play, "starter")))
        self.assertEqual(read(os.path.join(play, "rtig")), "package's own")
        self.assertEqual(self.env.marks(), [])

    def test_no_starter_beside_the_launcher(self):
        env = Env(fakes=("Dravikrun", "rtig"))
        try:
            r = env.run(env.package("sim.qz", SIM))
            self.assertBox(r, "Ошибка копирования файлов плеера")
            self.assertEqual(env.marks(), [])
        finally:
            env.close()

    def test_program_failures(self):
        pkg = self.env.package("sim.qz", SIM)
        self.fails([pkg], "Неудачный старт", FAKE_RC=3)
        self.fails([pkg], "Неудачный старт", FAKE_SEGV=1)
        pe = self.env.package("pe.qz", dict(SIM, **{"start.exe": b"MZ\x90\x00" + bytes(60)}))
        r = self.fails([pe], "Неудачный старт")
        self.assertEqual(r.statuses[-1], "Запуск ресурса из хранилища... 5")
        self.assertEqual(len(self.env.marks()), 2)


if __name__ == "__main__":
    unittest.main()
