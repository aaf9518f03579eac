"""A player started on a set of CPUs keeps it: the scene graph's viewer would pin the main
thread to the first CPU in the single-threaded model and spread its own threads over every
CPU in the others, so players side by side shared one core and a set given with taskset was
lost."""
import os
import unittest

import harness

ROOM = harness.fixture("user", "room.osg")
# A model the database pager loads: its threads start for it.
PAGED = b"""PagedLOD {
  RangeMode DISTANCE_FROM_EYE_POINT
  RangeList 1 {
    0 1e+07
  }
  FileNameList 1 {
    "room.osg"
  }
  num_children 0
}
"""
SCRIPT = """
UserData = {}
n = 0
function LocalInits() Add3DObject("%s") SetUserPositionAndRotation(0, 0, 37, 0, 0, 0) end
function MainTimer()
  n = n + 1
  if n == 30 then print("READY") end
end
"""
WINDOW = "#windowed 1\n#window.left 0\n#window.top 0\n#window.width 320\n#window.height 240\n"


def two_cpus():
    """Two CPUs this test may use, CPU 0 left out when it can be: the viewer's own choice."""
    cpus = sorted(os.sched_getaffinity(0))
    return cpus[-2:] if len(cpus) > 2 else cpus


def cpu_list(text):
    """The CPUs of a Cpus_allowed_list value such as "0-2,5"."""
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def threads(pid):
    """(name, allowed CPUs) of every thread of the process."""
    found = []
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                fields = dict(line.split(":\t", 1) for line in f.read().splitlines() if ":\t" in line)
        except FileNotFoundError:  # a thread that just ended
            continue
        found.append((fields["Name"].strip(), cpu_list(fields["Cpus_allowed_list"].strip())))
    return found


class CpuSetTest(unittest.TestCase):
    def test_every_thread_keeps_the_cpus_the_player_was_started_on(self):
        cpus = two_cpus()
        if len(cpus) < 2:
            self.skipTest("needs two CPUs")
        wanted = set(cpus)
        cases = [("single-threaded", WINDOW, "room.osg"),
                 ("a draw thread", WINDOW + "#ThreadingModel AutomaticSelection\n", "room.osg"),
                 ("full screen, stereo, a draw thread", "#windowed 0\n#Stereo ON\n#StereoMode HORIZONTAL_SPLIT\n"
                                                        "#ThreadingModel AutomaticSelection\n", "room.osg"),
                 ("the database pager", WINDOW, "paged.osg")]
        for name, config, model in cases:
            with self.subTest(name), harness.LivePlayer(
                    SCRIPT % model, config=config, files={"room.osg": ROOM, "paged.osg": PAGED},
                    wrapper=("taskset", "-c", ",".join(map(str, cpus)))) as p:
                self.assertTrue(p.wait_for("READY\n", timeout=90), p.stdout()[-2000:])
                seen = threads(p.proc.pid)
                # No thread is narrowed below the set. The graphics driver's own helpers may
                # widen theirs (Mesa's shader cache runs on every CPU); every other thread, the
                # player's, the viewer's and the pager's, runs on the set itself.
                self.assertEqual([t for t in seen if not wanted <= t[1]], [])
                ours = [t for t in seen if t[0] == "Dravikrun"]
                self.assertEqual([t for t in ours if t[1] != wanted], [])


if __name__ == "__main__":
    unittest.main()
