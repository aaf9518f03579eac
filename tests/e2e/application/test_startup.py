import os
import unittest

import harness


class StartupTest(unittest.TestCase):
    def test_no_start_script(self):
        r = harness.run_player(script=None)
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIsNone(harness.missing_from(r.lines, [
            "Dravik player v.3.2.0 64bit.", "Build ", "", "RTI_VERSION = CERTI_3.5.1", "",
            "OS MajorVersion: ", "OS MinorVersion: ", "Is 64 bit exe", "Is NOT Wow64", "",
            "VERSION=", "VENDOR=", "RENDERER=", "", "CPU Type: ", "Number of Cores: ",
            "Total System Memory: ", "", "not found start script file. exit."]))
        self.assertNotIn("Read configuration", r.stdout)
        cores = [l for l in r.lines if l.startswith("Number of Cores: ")][0]
        self.assertEqual(cores, "Number of Cores: %d" % os.sysconf("SC_NPROCESSORS_ONLN"))
        mem = [l for l in r.lines if l.startswith("Total System Memory: ")][0]
        total = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES")
        self.assertEqual(mem, "Total System Memory: %dMB" % (total >> 20))

    def test_normal_run(self):
        r = harness.run_player(script="""
UserData = {}
n = 0
function STDLIB_INIT() print("STDLIB_INIT") end
function INIT() print("INIT") end
function LocalInits()
  print("LocalInits", UserData.WINDOW_WIDTH, UserData.WINDOW_HEIGHT, math.pow(2, 10), os.clock == os_clock)
end
function LocalTimers() n = n + 1 print("LocalTimers", n) end
function STDLib_Timer()
  print("STDLib_Timer", n, UserData.X, UserData.Y, UserData.Z, UserData.HeadYaw, UserData.HeadPitch)
  if n == 2 then Exit(true) end
end
""")
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIsNone(harness.missing_from(r.lines, [
            "The initial locale is: C", "Change locale to: C",
            "Read configuration in file (./configure.cfg) .. ", "\tread new Record: #windowed = 1", "done. ",
            "SceneClass constructor ...", "UserClass constructor ... ", "Init  ... Lua 5.3.3",
            "\tLua 5.3.6", "STDLIB_INIT", "INIT", "LocalInits\t640.0\t480.0\t1024.0\ttrue",
            "LocalTimers\t1", "STDLib_Timer\t1\t0.0\t0.0\t30.0\t90.0\t0.0", "LocalTimers\t2",
            "STDLib_Timer\t2", "Destructor ManagerClass", "bye."]))
        self.assertEqual(r.lines[-1], "bye.")
        self.assertTrue(os.path.exists(os.path.join(r.home, "Desktop", "SCORM.output")))


class ClosedDescriptorTest(unittest.TestCase):
    """A player started with standard input, output or error closed ends as usual."""

    SCRIPT = """
UserData = {}
n = 0
function LocalInits()
  ScormSetScore(0, 10, 7)
  os.execute("readlink /proc/$PPID/fd/0 /proc/$PPID/fd/1 /proc/$PPID/fd/2 > fds.txt")
end
function MainTimer()
  n = n + 1
  print("frame", n)
  if n == 5 then Exit(true) end
end
"""

    def test_closed_descriptors_get_the_null_device(self):
        for redirection, closed in ((">&-", {1}), ("2>&-", {2}), (">&- 2>&-", {1, 2}),
                                    ("<&- >&- 2>&-", {0, 1, 2})):
            with self.subTest(redirection=redirection):
                wrapper = ("sh", "-c", 'exec "$@" ' + redirection, "sh")
                r = harness.run_player(self.SCRIPT, wrapper=wrapper, timeout=40)
                # The X connection must not take a closed descriptor: the exit would wait for ever.
                self.assertEqual(r.rc, 0)
                self.assertTrue(os.path.exists(os.path.join(r.home, "Desktop", "SCORM.output")))
                links = r.file("fds.txt").decode().split("\n")
                for fd in closed:
                    self.assertEqual(links[fd], "/dev/null", links)

if __name__ == "__main__":
    unittest.main()
