"""The serial port test against pseudo-terminals, and plug-in calls, in the real player."""
import fcntl
import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

import harness

TCGETS2 = 0x802C542A
CBAUD, BOTHER, CSIZE, CS8, PARENB, CSTOPB = 0o010017, 0o010000, 0o60, 0o60, 0o400, 0o100
VEOF = 4
def plugin_module():
    return harness.built("dravik_test_plugin.so")


class Pty:
    def __init__(self):
        self.master, self.slave_fd = os.openpty()
        self.path = os.ttyname(self.slave_fd)

    def settings(self):
        data = fcntl.ioctl(self.master, TCGETS2, bytes(44))
        cflag = struct.unpack_from("I", data, 8)[0]
        cc = data[17:36]
        ispeed, ospeed = struct.unpack_from("II", data, 36)
        return cflag, cc, ispeed, ospeed

    def close(self):
        os.close(self.slave_fd)
        os.close(self.master)


def report(description):
    return ["----------------error detected------------------------", "description: " + description,
            "function: SerialPortInit", "file: src/lua/Interpritator", "line: 1294", "return code: 3",
            "----------------error end report----------------------"]


class SerialTest(unittest.TestCase):
    def test_ports_that_open(self):
        ptys = [Pty() for _ in range(6)]
        try:
            calls = ['%s, 9600' % repr(ptys[0].path), '%s, 12345' % repr(ptys[1].path),
                     '%s, 256000' % repr(ptys[2].path), repr(ptys[3].path), '%s, nil' % repr(ptys[4].path),
                     '""']
            script = "UserData = {}\nfunction LocalInits()\n%s  Exit(true)\nend\n" % "".join(
                '  print("port", SerialPortInit(%s))\n' % c for c in calls)
            start = time.time()
            r = harness.run_player(script, config=harness.WINDOWED + "#ArduinoPort %s\n" % ptys[5].path,
                                   timeout=120)
            elapsed = time.time() - start
            self.assertEqual(r.rc, 0, r.stdout)
            ports = [l for l in r.stdout.split("\n") if "port\t" in l]
            warning = "Serial: Not standart portBaudRate. Use CBR_115200 !!!"
            self.assertEqual(ports, ["port\t" + ptys[0].path, warning + "port\t" + ptys[1].path,
                                     "port\t" + ptys[2].path, "port\t" + ptys[3].path,
                                     warning + "port\t" + ptys[4].path, "port\t" + ptys[5].path])
            self.assertGreaterEqual(elapsed, 6 * 2.0)
            for pty, rate in zip(ptys, [9600, 115200, 256000, 115200, 115200, 115200]):
                cflag, cc, ispeed, ospeed = pty.settings()
                self.assertEqual((ispeed, ospeed), (rate, rate), pty.path)
                self.assertEqual(cflag & CBAUD, BOTHER)
                self.assertEqual(cflag & CSIZE, CS8)
                self.assertEqual(cflag & (PARENB | CSTOPB), 0)
                self.assertEqual(cc[VEOF], 4)
                # Closed again: the port can be opened exclusively by someone else.
                fd = os.open(pty.path, os.O_RDWR | os.O_NOCTTY)
                os.close(fd)
        finally:
            for p in ptys:
                p.close()

    def test_ports_that_do_not_open(self):
        rows = [
            ("function LocalInits() SerialPortInit('/dev/does-not-exist', 9600) print('after') end",
             "ERROR: Handle was not attached. Reason: /dev/does-not-exist not available.",
             "Error opening COM port /dev/does-not-exist"),
            ("function LocalInits() end\nfunction MainTimer() SerialPortInit('/dev/does-not-exist') end",
             "ERROR: Handle was not attached. Reason: /dev/does-not-exist not available.",
             "Error opening COM port /dev/does-not-exist"),
            ("function LocalInits() SerialPortInit('plain.txt') end",
             "failed to get current serial parameters!", "Error opening COM port plain.txt"),
        ]
        if not os.path.exists("/dev/ttyS2"):
            rows.append(("function LocalInits() SerialPortInit('') end",
                         "ERROR: Handle was not attached. Reason: COM3 not available.", "Error opening COM port COM3"))
        for script, message, description in rows:
            with self.subTest(script=script):
                r = harness.run_player("UserData = {}\n" + script, files={"plain.txt": "text"}, timeout=60)
                self.assertEqual(r.rc, 3, r.stdout)
                # Messages without an end of line run into the report's first line.
                self.assertIn(message + ("" if message.endswith("!") else "\n") + "\n".join(report(description)),
                              r.stdout)
                self.assertNotIn("after", r.lines)
                self.assertFalse(os.path.exists(os.path.join(r.home, "Desktop", "SCORM.output")))


class PluginTest(unittest.TestCase):
    SCRIPT = """
UserData = {}
function LocalInits()
  print("echo", ExternCall("Plug.DLL", "Echo", "a", 5, 5.0, "d e"))
  print("calls", ExternCall("plug.dll", "Calls"), ExternCall("plug.dll", "Calls"))
  print("null", ExternCall("plug.dll", "Nothing"))
  print("missing", ExternCall("absent.dll", "Echo"))
  print("nofunc", ExternCall("plug.dll", "NoSuchFunction"))
  print("beside", ExternCall("besideonly.dll", "Echo", "x"))
  Exit(true)
end
"""

    def check(self, r, beside):
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIn("echo\t4|a|5|5.0|d e", r.lines)
        self.assertIn("calls\t1\t1", r.lines)
        self.assertIn("null\tnil", r.lines)
        self.assertIn("missing\tnil", r.lines)
        self.assertTrue(any(l.startswith("ExternCall: cannot load absent.dll: ") for l in r.lines))
        self.assertIn("ExternCall: plug.dll has no function NoSuchFunction", r.lines)
        self.assertIn("nofunc\tnil", r.lines)
        self.assertIn("beside\t" + ("1|x" if beside else "nil"), r.lines)

    def test_plugin_in_the_simulation_folder(self):
        with open(plugin_module(), "rb") as f:
            data = f.read()
        r = harness.run_player(self.SCRIPT, files={"plug.so": data}, timeout=60)
        self.check(r, beside=False)

    def test_plugin_beside_the_player(self):
        with tempfile.TemporaryDirectory() as d:
            player = os.path.join(d, "Dravikrun")
            shutil.copy2(harness.PLAYER, player)
            shutil.copy2(plugin_module(), os.path.join(d, "besideonly.so"))
            with open(plugin_module(), "rb") as f:
                data = f.read()
            saved = harness.PLAYER
            harness.PLAYER = player
            try:
                r = harness.run_player(self.SCRIPT, files={"plug.so": data}, timeout=60)
            finally:
                harness.PLAYER = saved
        self.check(r, beside=True)


class BrokenPluginTest(unittest.TestCase):
    """A broken plug-in of the simulation is reported under its own path and never replaced by a
    plug-in of that name beside the player."""

    KINDS = ("foreign", "text", "folder", "needs")
    SCRIPT = "UserData = {}\nfunction LocalInits()\n%s  Exit(true)\nend\n" % "".join(
        '  print("%s", ExternCall("%s.dll", "Echo", "x"))\n' % (k, k) for k in KINDS + ("absent",))

    def broken_files(self, build):
        with open(plugin_module(), "rb") as f:
            plugin = bytearray(f.read())
        foreign = bytearray(plugin)
        foreign[18:20] = struct.pack("<H", 183)  # e_machine: AArch64, another machine's library
        # A plug-in that needs a library this machine does not have.
        with open(os.path.join(build, "gone.c"), "w") as f:
            f.write("int Gone(void) { return 1; }\n")
        with open(os.path.join(build, "needs.c"), "w") as f:
            f.write("int Gone(void);\nconst char* Echo(int n, const char** a) { (void)n; (void)a; Gone(); return \"\"; }\n")
        subprocess.run(["cc", "-shared", "-fPIC", "-o", "libdravikgone.so", "gone.c"], cwd=build, check=True, timeout=60)
        subprocess.run(["cc", "-shared", "-fPIC", "-o", "needs.so", "needs.c", "-L.", "-ldravikgone"], cwd=build,
                       check=True, timeout=60)
        with open(os.path.join(build, "needs.so"), "rb") as f:
            needs = f.read()
        return {"foreign.so": bytes(foreign), "text.so": "not a library\n", "folder.so/inside.txt": "x", "needs.so": needs}

    def test_the_simulation_folder_comes_first(self):
        with tempfile.TemporaryDirectory() as d:
            player = os.path.join(d, "Dravikrun")
            shutil.copy2(harness.PLAYER, player)
            # A working plug-in of every name beside the player: none of them may run.
            for kind in self.KINDS:
                shutil.copy2(plugin_module(), os.path.join(d, kind + ".so"))
            build = os.path.join(d, "build")
            os.makedirs(build)
            r = harness.run_player(self.SCRIPT, files=self.broken_files(build), player=player, timeout=60)
        self.assertEqual(r.rc, 0, r.stdout)
        for kind in self.KINDS:
            with self.subTest(kind=kind):
                self.assertIn(kind + "\tnil", r.lines, r.stdout)
                errors = [l for l in r.lines if l.startswith("ExternCall: cannot load %s.dll: " % kind)]
                self.assertEqual(len(errors), 1, r.stdout)
                # The simulation's file alone, by its path, with the loader's reason.
                self.assertTrue(errors[0].startswith("ExternCall: cannot load %s.dll: ./%s.so: " % (kind, kind)),
                                errors[0])
                self.assertNotIn(d, errors[0])
                self.assertNotIn("; ", errors[0])
        self.assertIn("needs.so: libdravikgone.so: cannot open shared object file", r.stdout)
        # Nothing of that name anywhere: both paths, the simulation folder's first.
        absent = [l for l in r.lines if l.startswith("ExternCall: cannot load absent.dll: ")]
        self.assertEqual(absent, ["ExternCall: cannot load absent.dll: ./absent.so: cannot open shared object file: "
                                  "No such file or directory; %s/absent.so: cannot open shared object file: "
                                  "No such file or directory" % d], r.stdout)


if __name__ == "__main__":
    unittest.main()
