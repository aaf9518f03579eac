"""FBX 6.0 and 6.1 files in the real player: a scene saved as FBX 6.1 (ASCII and binary) and as
FBX 7.x comes in the same (names, node numbers, bounds, poses of the same take at the same
time); a 6.1 skin deforms on screen as its 7.4 twin does; 6.x textures (a file beside the model,
a picture inside it, the FBX 6.0 link through the model) show on screen; files older than 6.0 and
hostile 6.x files are refused with a line and the run goes on."""
import os
import shutil
import tempfile
import unittest

import fbx6fixtures
import harness

FIXTURES = os.path.join(harness.SOURCE, "..", "shared", "fixtures", "fbx")  # the worktree's ../shared
if not os.path.isdir(FIXTURES):
    FIXTURES = "/work/shared/fixtures/fbx"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def fixture(name):
    return read(os.path.join(FIXTURES, name))


WALL = read(os.path.join(harness.FIXTURES, "headset", "wall.osg"))


def values(lines, tag):
    """{key: [numbers]} of the lines "tag key n1 n2 ..." (tab separated)."""
    out = {}
    for line in lines:
        parts = line.split("\t")
        if parts[0] == tag:
            out[parts[1]] = [float(v) for v in parts[2].split()]
    return out


FORMAT = """
local function f(...)
  local t = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    t[#t + 1] = type(v) == "number" and string.format("%.6f", v) or tostring(v)
  end
  return table.concat(t, " ")
end
"""

CUBES = ["maya_cube_6100_ascii.fbx", "maya_cube_6100_binary.fbx", "maya_cube_7500_ascii.fbx",
         "maya_cube_7500_binary.fbx"]

CUBE_SCRIPT = "UserData = {}\n" + FORMAT + """
local files = {FILES}
function LocalInits()
  for _, file in ipairs(files) do
    Add3DObject(file)
    print("PARENT\\t" .. file .. "\\t0", GetParent("pCube1") == file and 1 or 0)
    print("NODE\\t" .. file .. "\\t" .. f(RGetPosition("pCube1")) .. " " .. f(RGetRotate("pCube1")) .. " " ..
          f(RGetScale("pCube1")))
    print("BOX\\t" .. file .. "\\t" .. f(GetBoundingBox("pCube1", true)))
    UnloadObject("pCube1")
  end
  Exit(true)
end
""".replace("FILES", ", ".join('"%s"' % c for c in CUBES))


class TwinsTest(unittest.TestCase):
    def assertClose(self, a, b, tolerance, what):
        self.assertEqual(len(a), len(b), what)
        for x, y in zip(a, b):
            self.assertLess(abs(x - y), tolerance, (what, a, b))

    def test_maya_cube_as_fbx61_ascii_binary_and_fbx75_comes_in_the_same(self):
        r = harness.run_player(CUBE_SCRIPT, files={c: fixture(c) for c in CUBES}, timeout=90)
        self.assertEqual(r.rc, 0, r.stdout[-3000:] + r.stderr[-2000:])
        nodes, boxes = values(r.lines, "NODE"), values(r.lines, "BOX")
        self.assertEqual(sorted(nodes), sorted(CUBES), r.stdout[-3000:])
        for line in r.lines:
            if line.startswith("PARENT\t"):
                self.assertTrue(line.endswith("\t1"), line)
        # The unit cube at the origin: its box is the model's size.
        self.assertClose(boxes["maya_cube_7500_binary.fbx"][:6], [-0.5, -0.5, -0.5, 0.5, 0.5, 0.5], 1e-4, "box")
        for cube in CUBES:
            self.assertClose(nodes[cube], nodes["maya_cube_7500_binary.fbx"], 1e-4, cube)
            self.assertClose(boxes[cube], boxes["maya_cube_7500_binary.fbx"], 1e-4, cube)


BONES = ["Bottom", "Middle", "Top"]
# The two exports of the rig lay their bones along different local axes, so the bones' own
# numbers differ; where they stand in the world (and the skeleton's own numbers) is the scene.
SAUSAGE_SCRIPT = "UserData = {}\n" + FORMAT + """
local takes = {a = "TAKE", b = "Skeleton|TAKE"}
local times = {TIMES}
local n = 0
function LocalInits()
  LoadSkinAnimation("a", "a.fbx")
  LoadSkinAnimation("b", "b.fbx")
  for _, m in ipairs({"a", "b"}) do
    print("SKELETON\\t" .. m .. "\\t" .. f(RGetPosition(m .. "_Skeleton")) .. " " .. f(RGetRotate(m .. "_Skeleton")))
    for _, bone in ipairs({"Skin", "Skeleton", "Bottom", "Middle", "Top"}) do
      print("PARENT", m, bone, GetParent(m .. "_" .. bone))
    end
  end
end
function MainTimer()
  n = n + 1
  local step = math.floor((n - 1) / 2) + 1
  if step > #times then Exit(true) return end
  if n % 2 == 1 then
    for m, take in pairs(takes) do GotoTimeSkinAnimation(m, take, times[step]) end
  else
    for _, m in ipairs({"a", "b"}) do
      for _, bone in ipairs({"Bottom", "Middle", "Top"}) do
        print("AT\\t" .. m .. " " .. bone .. " " .. times[step] .. "\\t" .. f(AGetPosition(m .. "_" .. bone)))
      end
    end
  end
end
"""

SAUSAGES = {"a.fbx": "blender_279_sausage_6100_ascii.fbx", "b.fbx": "blender_279_sausage_7400_binary.fbx"}
# The rig is about 4 units tall.
SAUSAGE_TOLERANCE = 4e-4


class SausageTest(unittest.TestCase):
    def test_fbx61_skin_poses_as_its_fbx74_twin_at_the_same_times_of_the_same_takes(self):
        files = {k: fixture(v) for k, v in SAUSAGES.items()}
        for take, times in (("Wiggle", (0.25, 1.0)), ("Spin", (0.5, 1.0))):
            with self.subTest(take):
                script = SAUSAGE_SCRIPT.replace("TAKE", take).replace("TIMES", ", ".join(map(str, times)))
                r = harness.run_player(script, files=files, timeout=90)
                self.assertEqual(r.rc, 0, r.stdout[-3000:] + r.stderr[-2000:])
                self.assertNotIn("couldn't find animation", r.stdout)
                skeleton = values(r.lines, "SKELETON")
                TwinsTest.assertClose(self, skeleton["a"], skeleton["b"], 1e-4, "skeleton")
                # Each bone's parent, without the model's prefix ("a_", "b_"); the top is the model's file.
                parents = {m: [] for m in "ab"}
                for line in r.lines:
                    if line.startswith("PARENT\t"):
                        _, m, bone, parent = line.split("\t")
                        parents[m].append((bone, parent[2:].replace(m + ".fbx", "top")))
                self.assertEqual(len(parents["a"]), 5)
                self.assertEqual(parents["a"], parents["b"])
                at = values(r.lines, "AT")
                self.assertEqual(len(at), 2 * 3 * len(times), r.stdout[-3000:])
                moved = 0
                for t in times:
                    for bone in BONES:
                        a, b = at["a %s %s" % (bone, t)], at["b %s %s" % (bone, t)]
                        TwinsTest.assertClose(self, a, b, SAUSAGE_TOLERANCE, (bone, t))
                        moved += abs(a[0]) > 0.1
                if take == "Wiggle":
                    self.assertGreater(moved, 0, "the take moves the bones sideways")

    def shot(self, model, take, seconds):
        """The pixels of the screen (every fourth) where the rig, posed at that time of the take,
        stands before the wall; the rig 12 times its size, stood up."""
        script = """UserData = {}
n = 0
function LocalInits()
  Add3DObject("wall.osg")
  if LoadSkinAnimation("s", "s.fbx") == 1 then
    RSetScale("s", 12, 12, 12)
    RSetRotate("s", math.pi / 2, 0, 0)
    RSetPosition("s", 30, 100, 5)
    POSE
  end
  SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
end
function MainTimer()
  n = n + 1
  if n == 15 then ScreenShot("shot.ppm") end
  if n == 18 then Exit(true) end
end
""".replace("POSE", 'GotoTimeSkinAnimation("s", "%s", %g)' % (take, seconds) if take else "")
        r = harness.run_player(script, files={"s.fbx": fixture(model) if model else b"", "wall.osg": WALL},
                               timeout=90)
        self.assertEqual(r.rc, 0, r.stdout[-3000:] + r.stderr[-2000:])
        w, h, at = harness.read_ppm(r.file("shot.ppm"))
        if model is None:
            return at
        empty = self.empty
        return {(x, y) for x in range(0, w, 4) for y in range(0, h, 4)
                if sum(abs(p - q) for p, q in zip(at(x, y), empty(x, y))) > 30}

    def test_fbx61_skin_bends_on_screen_as_its_fbx74_twin(self):
        self.empty = self.shot(None, None, 0)
        six = self.shot(SAUSAGES["a.fbx"], "Wiggle", 0.5)
        seven = self.shot(SAUSAGES["b.fbx"], "Skeleton|Wiggle", 0.5)
        rest = self.shot(SAUSAGES["a.fbx"], None, 0)
        self.assertGreater(len(six), 200)

        def overlap(p, q):
            return len(p & q) / len(p | q)

        self.assertGreater(overlap(six, seven), 0.98)
        # Posed, the skin has left where it stands at rest.
        self.assertLess(overlap(six, rest), 0.5)


QUAD_SCRIPT = "UserData = {}\n" + FORMAT + """
n = 0
function LocalInits()
  Add3DObject("wall.osg")
  LoadSkinAnimation("q", "quad.fbx")
  print("REST\\tInner\\t" .. f(RGetPosition("Inner")))
  print("BOX\\tInner\\t" .. f(GetBoundingBox("Inner", false)))
  print("PARENT\\tInner\\t0", GetParent("Inner"))
  -- The quad (2 x 2 in the file's x-y plane) made 100 units wide, standing before the eye.
  RSetScale("q", 50, 50, 50)
  RSetRotate("q", math.pi / 2, 0, 0)
  RSetPosition("q", -550, 1630, -988)
  SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
end
function MainTimer()
  n = n + 1
  if n == 2 then GotoTimeSkinAnimation("q", "Wave", 0.5) end
  if n == 3 then print("AT\\t0.5\\t" .. f(RGetPosition("Inner"))) GotoTimeSkinAnimation("q", "Wave", 1.5) end
  if n == 4 then print("AT\\t1.5\\t" .. f(RGetPosition("Inner"))) GotoTimeSkinAnimation("q", "Wave", 0) end
  if n == 20 then ScreenShot("shot.ppm") end
  if n == 23 then Exit(true) end
end
"""


class TexturedQuadTest(unittest.TestCase):
    def test_textures_from_a_file_from_inside_and_through_the_model_show_and_the_take_moves(self):
        cases = [("quad61.fbx", {}), ("quad61-binary.fbx", {"binary": True}),
                 ("quad61-embedded.fbx", {"binary": True, "embed": True}),
                 ("quad60.fbx", {"link": "model", "version": 6000})]
        for name, options in cases:
            with self.subTest(name):
                folder = tempfile.mkdtemp(prefix="dravik-fbx6-")
                fbx6fixtures.make_quad(folder, name, **options)
                files = {"quad.fbx": read(os.path.join(folder, name)), "wall.osg": WALL}
                if not options.get("embed"):
                    files["tex.png"] = read(os.path.join(folder, "tex.png"))
                shutil.rmtree(folder)
                r = harness.run_player(QUAD_SCRIPT, files=files, timeout=90)
                self.assertEqual(r.rc, 0, r.stdout[-3000:] + r.stderr[-2000:])
                self.assertNotIn("not found", r.stderr)
                self.assertEqual(values(r.lines, "REST")["Inner"][:3], [10.0, 20.0, 30.0])
                self.assertEqual(values(r.lines, "BOX")["Inner"][:6], [10.0, 20.0, 30.0, 12.0, 22.0, 30.0])
                at = values(r.lines, "AT")
                # x runs from 10 to 30 in 2 s; y holds 20, then 40 from 1 s (constant keys); z, which
                # the take leaves out, stays (the quad is 2 units wide).
                TwinsTest.assertClose(self, at["0.5"][:3], [15.0, 20.0, 30.0], 2e-4, "at 0.5 s")
                TwinsTest.assertClose(self, at["1.5"][:3], [25.0, 40.0, 30.0], 2e-4, "at 1.5 s")
                self.assertQuadrants(r)

    def assertQuadrants(self, r):
        """Red top left, green top right, blue bottom left, yellow bottom right, where the quad
        stands: from x -50 to 50 and z 12 to 112 before the eye at (0, 37) (the view spans 230
        units across there)."""
        w, h, at = harness.read_ppm(r.file("shot.ppm"))
        scale = w / 230.0
        for (x, z), lit in {(-25, 87): "r", (25, 87): "g", (-25, 37): "b", (25, 37): "rg"}.items():
            colour = at(int(w / 2 + x * scale), int(h / 2 - (z - 37) * scale))
            self.assertGreater(max(colour), 4, (x, z, colour))
            self.assertEqual("".join(c for c, v in zip("rgb", colour) if v > max(colour) / 2), lit, (x, z, colour))


if __name__ == "__main__":
    unittest.main()
