"""Broken model files on the real player: a geometry whose primitives point past its vertex
array (or whose per-vertex arrays are short) is left out with one line naming the model, and a
file that crashes, hangs or floods the scene library's own text readers costs only that model;
either way the run goes on, draws and ends normally."""
import os
import unittest

import harness

BROKEN = os.path.join(harness.FIXTURES, "scene", "broken")

SCRIPT = r"""
UserData = {}
local n = 0
function LocalInits()
  Add3DObject("models/%s")
  local box = {GetBoundingBox("Good", false)}
  print("GOOD " .. table.concat(box, " "))
end
function MainTimer()
  n = n + 1
  if n == 5 then Exit(true) end
end
"""

# Each row: the fixture, whether the model loads (with the broken geometry left out) or is
# left out whole, and what the warning naming it says (None: no warning, only the usual line).
ROWS = [
    ("index_past_end.osg", True, "primitive set 0 uses vertex 400000000 of 3"),
    ("index_past_end_vbo.osg", True, "primitive set 0 uses vertex 400000000 of 3"),
    ("count_past_end.osgt", True, "primitive set 0 draws vertices 0 to 99999999 of 3"),
    ("count_past_end_vbo.osgt", True, "primitive set 0 draws vertices 0 to 99999999 of 3"),
    ("short_normals.osg", True, "has 1 normals for 3"),
    ("matrix_20_numbers.osg", False, "its reader crashed"),
    ("two_of_one_primitives.osgt", False, "its reader crashed"),
    ("fifty_million_elements.osgt", False, "its reader printed more than 1024 KiB of messages"),
    ("node_contains_itself.osgt", False, "the model has a node that contains itself; it is left out"),
    # Beyond the reader's memory: it gives up by itself, as with any file it cannot read.
    ("billion_elements.osgt", False, None),
]


class BrokenModels(unittest.TestCase):
    def test_each_model_costs_at_most_itself(self):
        for name, loads, said in ROWS:
            with self.subTest(name):
                r = harness.run_player(script=SCRIPT % name, timeout=120,
                                       files={"models/" + name: harness.fixture("scene", "broken/" + name)})
                self.assertEqual(r.rc, 0, r.stdout[-3000:] + r.stderr[-3000:])
                self.assertEqual(r.lines[-1], "bye.")
                naming = [line for line in r.lines if line.startswith("Warning: models/" + name + ":")]
                self.assertEqual(len(naming), 0 if said is None else 1, r.stdout[-3000:])
                if said is not None:
                    self.assertIn(said, naming[0])
                if loads:
                    # The good part of the model stays, measurable and drawn.
                    self.assertIn("GOOD 0.0 0.0 0.0 1.0 0.0 1.0 0.5 0.0 0.5", r.lines)
                else:
                    self.assertIn("models/%s: No data loaded." % name, r.lines)
                # What a flooding reader prints is passed on only in part.
                self.assertLess(len(r.stderr), 64 * 1024)


if __name__ == "__main__":
    unittest.main()
