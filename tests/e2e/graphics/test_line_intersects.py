"""RTestLineIntersects on the real player with lines that reach far beyond the scene: infinite or
NaN ends are refused with a line, and a huge but finite line answers as a short one does, as
fast, over a model of many triangles."""
import unittest

import harness


def grid_model(n):
    """A named transform holding an n x n grid of unit quads (two triangles each) at z = 0."""
    corners = [(0, 0), (1, 0), (1, 1), (0, 0), (1, 1), (0, 1)]
    verts = [f"   {i + a} {j + b} 0" for i in range(n) for j in range(n) for a, b in corners]
    return "\n".join([
        'MatrixTransform {', ' name "Grid"', ' Matrix {', '  1 0 0 0', '  0 1 0 0', '  0 0 1 0', '  0 0 0 1', ' }',
        ' Geode {', '  Geometry {', '   PrimitiveSets 1 {', f'    DrawArrays TRIANGLES 0 {len(verts)}', '   }',
        f'   VertexArray Vec3Array {len(verts)} {{', *verts, '   }', '  }', ' }', '}', ''])


# Each row: a label, the line's end (the start is above the grid's middle) and whether it hits.
SCRIPT = r"""
UserData = {}
local rows = {
  {"short", "75.5, 75.5, -1"},
  {"huge", "75.5, 75.5, -1e30"},
  {"huge slanted", "75.5 + 1e30, 75.5, -2e30"},
  {"huge miss", "1e30, -1e30, 10"},
  {"infinite", "75.5, 75.5, -1/0"},
  {"NaN", "75.5, 0/0, -1"},
  {"beyond float", "75.5, 75.5, -1e300"},
}
function LocalInits()
  Add3DObject("grid.osg")
  for _, row in ipairs(rows) do
    local x, y, z = load("return " .. row[2])()
    local t = os_clock()
    local hit, name, wx, wy, wz = RTestLineIntersects(75.5, 75.5, 10, x, y, z, "")
    t = os_clock() - t
    print(string.format("ROW %s|%s|%s|%.3f %.3f %.3f|%.6f", row[1], tostring(hit), name, wx, wy, wz, t))
  end
  local t = os_clock()
  local hit = RTestLineIntersects(1/0, 0, 0, 1, 1, 1, "")
  print(string.format("ROW infinite start|%s||0.000 0.000 0.000|%.6f", tostring(hit), os_clock() - t))
  Exit(true)
end
"""

REFUSED = "RTestLineIntersects: the line's points must be finite numbers"


class LineIntersectsFarEnds(unittest.TestCase):
    def test_far_ends_answer_fast_and_right(self):
        r = harness.run_player(script=SCRIPT, files={"grid.osg": grid_model(150)}, timeout=120)
        self.assertEqual(r.rc, 0, r.stdout[-2000:])
        rows = {}
        for line in r.lines:
            if line.startswith("ROW "):
                label, hit, name, point, seconds = line[4:].split("|")
                rows[label] = (hit, name, [float(v) for v in point.split()], float(seconds))
        short = rows["short"][3]
        expected = {
            "short": ("true", "Grid", [75.5, 75.5, 0]),
            "huge": ("true", "Grid", [75.5, 75.5, 0]),
            "huge slanted": ("true", "Grid", [80.5, 75.5, 0]),
            "huge miss": ("false", "", [0, 0, 0]),
            "infinite": ("false", "", [0, 0, 0]),
            "NaN": ("false", "", [0, 0, 0]),
            "beyond float": ("false", "", [0, 0, 0]),
            "infinite start": ("false", "", [0, 0, 0]),
        }
        for label, want in expected.items():
            with self.subTest(label):
                hit, name, point, seconds = rows[label]
                self.assertEqual((hit, name), want[:2])
                for got, exp in zip(point, want[2]):
                    self.assertAlmostEqual(got, exp, places=2)
                # As fast as the short line (which tests every triangle of the grid).
                self.assertLess(seconds, 10 * short + 0.1, rows)
        self.assertEqual(r.lines.count(REFUSED), 4)
        self.assertNotIn("TriangleIntersect", r.stderr)


if __name__ == "__main__":
    unittest.main()
