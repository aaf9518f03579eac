"""The headset mode of the real player with the simulated headset: the head pose turns the view,
the eyes render the scene into the images handed to the headset (one poll and two submits per
pass), the first controller's trigger presses what lies under the pointer, and bad or missing
simulation files leave a clear message and a running player."""
import os
import re
import unittest

import harness

WALL = open(os.path.join(harness.FIXTURES, "headset", "wall.osg"), "rb").read()
CONFIG = harness.WINDOWED + "#HTC_VIVE_ON ON\n"

SCRIPT = """
UserData = {}
n = 0
function LocalInits()
  Add3DObject("wall.osg")
  SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
end
function _PUSH() print("PUSH", n) end
function _RELEASE() print("RELEASE", n) end
function MainTimer()
  n = n + 1
  print(string.format("pass %d yaw %.1f", n, UserData.HeadYaw))
  if n == 3 then ScreenShot("shot.png") end
  if n == PASSES then Exit(true) end
end
"""

# A quarter turn of 30 degrees left about the runtime's up axis, then a half turn.
TURNS = """driver Test Rig
serial SN-42
log submits.log
pose 0 0 0 0
frame
frame
frame
pose 0 0 0 0 0 0.258819 0 0.965926
frame
pose 0 0 0 0 0 1 0 0
frame
"""

TRIGGER = """log submits.log
device 1 controller
device 2 controller
pose 0 0 0 0
pose 1 0 0 -1
pose 2 0 0 -1
frame
frame
buttons 1 trigger
frame
frame
frame
buttons 1 none
frame
"""

# The headset loses tracking for ten frames while a controller, turned a quarter, stays tracked.
LOST_HEAD = "device 1 controller\npose 0 0 0 0\npose 1 0 0 -1 0 0.707107 0 0.707107\nframe\n" + \
    "lost 0\nframe\n" + "frame\n" * 9 + "pose 0 0 0 0\nframe\n"


def run(simulation, passes, extra_files=None):
    files = {"wall.osg": WALL, "headset.txt": simulation}
    files.update(extra_files or {})
    folder, home = harness.make_folder(SCRIPT.replace("PASSES", str(passes)), CONFIG, files)
    env = {"DRAVIK_VR_SIMULATION": os.path.join(folder, "headset.txt")}
    return harness.run_player(folder=folder, home=home, env=env, timeout=90)


class SimulatedHeadsetTest(unittest.TestCase):
    def test_head_pose_turns_the_view_and_the_eyes_see_the_scene(self):
        r = run(TURNS, 8)
        self.assertEqual(r.rc, 0, r.stdout + r.stderr)
        self.assertIsNone(harness.missing_from(r.lines, [
            "HTC VIVE 1", "HMD driver name: Test Rig", "HMD device serial number: SN-42", "HTC VIVE 11"]))
        self.assertNotIn("Exit if we fail to initialize the HMD device", r.stdout)
        self.assertIn("Interpupillary Distance (IPD): 64 mm", r.stderr)
        # The eyes draw into the headset's images: no screen image to save.
        self.assertIn("Warning: no make screenshot", r.lines)
        self.assertFalse(os.path.exists(os.path.join(r.folder, "shot.png")))
        yaws = [float(v) for v in re.findall(r"^pass \d+ yaw (-?[\d.]+)", r.stdout, re.M)]
        self.assertEqual(len(yaws), 8)
        # A pass shows the pose polled while the pass before it was drawn.
        self.assertEqual(yaws[:4], [0.0] * 4)
        self.assertAlmostEqual(yaws[4], -30.0, places=1)
        self.assertEqual(yaws[5:], [180.0] * 3)
        log = r.file("submits.log").decode().splitlines()
        self.assertEqual(log[0], "init")
        self.assertEqual(log[-1], "shutdown")
        polls = [l for l in log if l.startswith("poses ")]
        self.assertEqual(len(polls), 8)
        self.assertTrue(all(l.endswith(" seated") for l in polls))
        for eye in ("left", "right"):
            colours = [l.split(" ", 3)[3] for l in log if l.startswith("submit " + eye)]
            self.assertEqual(len(colours), 8, log)
            # The red wall ahead and 30 degrees left, the mirror's clear colour behind.
            self.assertEqual(colours[:5], ["255 0 0 255"] * 5, log)
            self.assertEqual(colours[6:], ["51 51 102 255"] * 2, log)

    def test_first_trigger_presses_and_releases_what_is_under_the_pointer(self):
        r = run(TRIGGER, 10)
        self.assertEqual(r.rc, 0, r.stdout + r.stderr)
        pushes = re.findall(r"^PUSH\t(\d+)", r.stdout, re.M)
        releases = re.findall(r"^RELEASE\t(\d+)", r.stdout, re.M)
        self.assertEqual(len(pushes), 1, r.stdout)
        self.assertEqual(len(releases), 1, r.stdout)
        self.assertLess(int(pushes[0]), int(releases[0]))
        self.assertEqual(int(releases[0]) - int(pushes[0]), 3)

    def test_a_lost_head_pose_keeps_the_view_where_it_was(self):
        r = run(LOST_HEAD, 16)
        self.assertEqual(r.rc, 0, r.stdout + r.stderr)
        yaws = [float(v) for v in re.findall(r"^pass \d+ yaw (-?[\d.]+)", r.stdout, re.M)]
        self.assertEqual(yaws, [0.0] * 16)

    def test_bad_lines_are_reported_and_the_rest_is_used(self):
        r = run("log submits.log\nspin 0 1\npose 0 0 0 0 0 0 0 0\n", 2)
        self.assertEqual(r.rc, 0, r.stdout + r.stderr)
        path = os.path.join(r.folder, "headset.txt")
        self.assertIn("Warning: headset simulation %s line 2: unknown statement spin (ignored)" % path, r.lines)
        self.assertIn("Warning: headset simulation %s line 3: pose needs a non-zero quaternion (ignored)" % path,
                      r.lines)
        self.assertIn("HMD driver name: simulated", r.lines)
        # The refused pose leaves the headset untracked: the view stays on the wall.
        self.assertIn("submit left 2 255 0 0 255", r.file("submits.log").decode().splitlines())

    def test_refused_lines_change_nothing_and_odd_files_read_whole(self):
        # (file, warnings by line, interpupillary distance, the yaw once posed)
        cases = [
            ("eye left 0 0\neye right 1\npose 0 0 0 0\nframe\n",
             {1: "needs 3 numbers", 2: "needs 3 numbers"}, 64, 0.0),
            ("\ufeffdriver Test Rig\npose 0 0 0 0\nframe\n", {}, 64, 0.0),
            ("pose 0 0 0 0\npose 0 1e39 0 0\nframe\n", {2: "needs 3 numbers"}, 64, 0.0),
            ("pose 0 0 0 0 0 3e38 0 3e38\nframe\n", {}, 64, -90.0),
            ("pose 0 0 0 0\nframe extra\nframe\n", {2: "unexpected extra"}, 64, 0.0),
        ]
        for text, warnings, ipd, yaw in cases:
            with self.subTest(text=text):
                r = run(text.encode("utf-8"), 3)
                self.assertEqual(r.rc, 0, r.stdout + r.stderr)
                path = os.path.join(r.folder, "headset.txt")
                found = [l for l in r.lines if l.startswith("Warning: headset simulation")]
                self.assertEqual(found, ["Warning: headset simulation %s line %d: %s (ignored)" % (path, n, w)
                                         for n, w in sorted(warnings.items())])
                self.assertIn("Interpupillary Distance (IPD): %d mm" % ipd, r.stderr)
                if text.startswith("\ufeff"):
                    self.assertIn("HMD driver name: Test Rig", r.lines)
                yaws = [float(v) for v in re.findall(r"^pass \d+ yaw (-?[\d.]+)", r.stdout, re.M)]
                self.assertAlmostEqual(yaws[-1], yaw, places=1)

    def test_cr_lf_and_crlf_all_end_a_line(self):
        statements = ["driver Test Rig", "serial SN-42", "spin 0 1", "pose 0 0 0 0 0 0.258819 0 0.965926", "frame"]
        cases = [("CR", "\r".join(statements) + "\r"), ("LF", "\n".join(statements) + "\n"),
                 ("CRLF", "\r\n".join(statements) + "\r\n"), ("no end after the last", "\r".join(statements)),
                 # LF then CR: an empty line between two statements.
                 ("mixed", "driver Test Rig\rserial SN-42\nspin 0 1\r\npose 0 0 0 0 0 0.258819 0 0.965926\n\rframe")]
        for name, text in cases:
            with self.subTest(name):
                r = run(text.encode(), 3)
                self.assertEqual(r.rc, 0, r.stdout + r.stderr)
                path = os.path.join(r.folder, "headset.txt")
                self.assertEqual([l for l in r.lines if l.startswith("Warning: headset simulation")],
                                 ["Warning: headset simulation %s line 3: unknown statement spin (ignored)" % path])
                self.assertIsNone(harness.missing_from(r.lines, [
                    "Simulated headset from %s: 2 frame(s)" % path, "HMD driver name: Test Rig",
                    "HMD device serial number: SN-42"]), r.stdout[-2000:])
                yaws = [float(v) for v in re.findall(r"^pass \d+ yaw (-?[\d.]+)", r.stdout, re.M)]
                self.assertAlmostEqual(yaws[-1], -30.0, places=1)

    def test_the_readmes_example_file_is_read_as_it_stands(self):
        with open(os.path.join(harness.SOURCE, "README.md")) as f:
            readme = f.read()
        section = readme[readme.index("**The simulated headset.**"):]
        example = "\n".join(l[4:] for l in re.search(r"\n\n((?:    .*\n)+)", section).group(1).splitlines())
        self.assertIn("driver Test Rig ", example)
        r = run(example + "\n", 3)
        self.assertEqual(r.rc, 0, r.stdout + r.stderr)
        self.assertNotIn("Warning: headset simulation", r.stdout)
        self.assertIsNone(harness.missing_from(r.lines, [
            "Simulated headset from", "HMD driver name: Test Rig", "HMD device serial number: SN-42"]))
        self.assertIn("Simulated headset from %s: 2 frame(s)" % os.path.join(r.folder, "headset.txt"), r.lines)
        log = r.file("submits.log").decode().splitlines()
        self.assertEqual(log[0], "init")
        self.assertEqual(len([l for l in log if l.startswith("submit left")]), 3, log)

    def test_missing_simulation_file_means_no_headset(self):
        folder, home = harness.make_folder(SCRIPT.replace("PASSES", "2"), CONFIG, {"wall.osg": WALL})
        missing = os.path.join(folder, "nowhere.txt")
        r = harness.run_player(folder=folder, home=home, env={"DRAVIK_VR_SIMULATION": missing}, timeout=90)
        self.assertEqual(r.rc, 0, r.stdout + r.stderr)
        self.assertIsNone(harness.missing_from(r.lines, [
            "Warning: headset simulation file %s cannot be read; no headset" % missing,
            "Error: No valid HMD present!", "Exit if we fail to initialize the HMD device"]))
        self.assertIn("Reason: Hmd Not Found Presence Failed (110)", r.stderr)


if __name__ == "__main__":
    unittest.main()
