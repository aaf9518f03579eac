"""SCORM values in the real player: SCORM.input from the home folder, SCORM.output on its Desktop."""
import os
import shutil
import unittest

import harness

SCRIPT = """
UserData = {}
function LocalInits()
  print("name", ScormGetValue("cmi.learner_name"))
  print("unknown", ScormGetValue("cmi.nothing"))
  print(ScormSetScore(0, 10, 7), ScormSetProgress(0.5))
  print(ScormSetValue("cmi.completion_threshold", 0.5), ScormSetValue("cmi.location", 5))
  print("set", ScormGetValue("cmi.score.raw"), ScormGetValue("cmi.location"))
  Exit(true)
end
"""


def records(data):
    lines = data.decode().split("\n")
    return list(zip(lines[0::2], lines[1::2]))


class ScormTest(unittest.TestCase):
    def run_with_input(self, script, desktop=True, env=None):
        folder, home = harness.make_folder(script)
        with open(os.path.join(home, "SCORM.input"), "wb") as f:
            f.write(b"cmi.learner_name\r\nAnna Berg\r\ncmi.score.max\r\n99\r\n")
        if not desktop:
            shutil.rmtree(os.path.join(home, "Desktop"))
        return harness.run_player(folder=folder, home=home, env=env, timeout=60)

    def test_values_in_and_out(self):
        r = self.run_with_input(SCRIPT)
        self.assertEqual(r.rc, 0, r.stdout)
        home = r.home
        self.assertIsNone(harness.missing_from(r.lines, [
            "SCORM interface init.",
            "\tRead SCORM.input file (%s/SCORM.input) .. " % home,
            "\tread new Record: cmi.learner_name = Anna Berg",
            "\tread new Record: cmi.score.max = 99",
            "\tdone. ",
            "name\tAnna Berg",
            "unknown\tnot found",
            "333.0\t333.0",
            "333.0\t333.0",
            "set\t7\t5",
            "Destructor ManagerClass",
            "\tWrite SCORM.output file (%s/Desktop/SCORM.output) .. \tdone. " % home,
            "bye."]))
        with open(os.path.join(home, "Desktop", "SCORM.output"), "rb") as f:
            data = f.read()
        self.assertTrue(data.endswith(b"\n") and b"\r" not in data)
        got = records(data)
        self.assertEqual([k for k, _ in got], [
            "cmi.score.min", "cmi.score.max", "cmi.score.raw", "cmi.progress_measure",
            "cmi.completion_threshold", "cmi.location", "cmi.session_time", "cmi.exit",
            "cmi.score.scaled", "cmi.success_status", "cmi.completion_status"])
        values = dict(got)
        self.assertEqual(values["cmi.score.max"], "10")
        self.assertEqual(values["cmi.progress_measure"], "0.5")
        self.assertEqual(values["cmi.completion_threshold"], "0.5")
        self.assertEqual(values["cmi.location"], "5")
        self.assertTrue(values["cmi.session_time"].isdigit())
        self.assertLess(int(values["cmi.session_time"]), 60)
        self.assertEqual(values["cmi.exit"], "normal")
        self.assertEqual(values["cmi.score.scaled"], "0.7")
        self.assertEqual(values["cmi.success_status"], "unknown")
        self.assertEqual(values["cmi.completion_status"], "completed")
        self.assertNotIn("cmi.learner_name", values)

    def test_home_from_posix_environment(self):
        # Without the Windows names the files live under $HOME.
        r = self.run_with_input(SCRIPT, env={"homedrive": None, "homepath": None})
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIn("name\tAnna Berg", r.lines)
        self.assertNotIn("error get homepath or homedrive", r.stdout)
        self.assertTrue(os.path.exists(os.path.join(r.home, "Desktop", "SCORM.output")))

    def test_no_desktop_folder(self):
        r = self.run_with_input(SCRIPT, desktop=False)
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIn("\tWrite SCORM.output file (%s/Desktop/SCORM.output) ..  error. " % r.home, r.lines)
        self.assertEqual(r.lines[-1], "bye.")
        self.assertFalse(os.path.exists(os.path.join(r.home, "Desktop")))

    def test_fatal_error_writes_nothing(self):
        r = self.run_with_input("""
UserData = {}
function LocalInits() ScormSetValue("cmi.exit", "suspend") Sphere() end
""")
        self.assertEqual(r.rc, 3, r.stdout)
        self.assertFalse(os.path.exists(os.path.join(r.home, "Desktop", "SCORM.output")))


if __name__ == "__main__":
    unittest.main()
