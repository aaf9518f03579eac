"""The animation, morph, bounds, intersection, selection and shader functions on the real player,
and a sky shader drawing on screen through Mesa."""
import os
import unittest

import harness


ROOM = {"models/room.osg": harness.fixture("graphics", "room.osg")}

CASES = r"""
UserData = {}
local function check(name, ok) print((ok and "OK " or "FAIL ") .. name) end
local function fmt(...)
  local t = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    t[#t + 1] = type(v) == "number" and string.format("%.3f", v) or tostring(v)
  end
  return table.concat(t, " ")
end

function LocalInits()
  Add3DObject("models/room.osg")
  check("nine numbers", select('#', GetBoundingBox("Crate", false)) == 9)
  print("BOX " .. fmt(GetBoundingBox("Crate", false)))
  RSetPosition("Room", 0, 0, 5)
  print("WORLD " .. fmt(GetBoundingBox("Crate", true)))
  print("MISSING " .. fmt(GetBoundingBox("Nobody", true)))

  print("TOUCH " .. fmt(RTestIntersects("Crate", "Crate2", 0)))
  print("APART " .. fmt(RTestIntersects("Crate", "Base", 0)))
  print("TWO " .. fmt(RTestIntersects2("Crate", "Crate2", 0)))

  check("eight values on a hit", select('#', RTestLineIntersects(10, -20, 5, 10, 20, 5, "")) == 8)
  print("LINE " .. fmt(RTestLineIntersects(10, -20, 5, 10, 20, 5, "")))
  print("EXCLUDED " .. fmt(RTestLineIntersects(10, -20, 5, 10, 20, 5, "Crate")))
  check("eight values on a miss", select('#', RTestLineIntersects(10, -20, 500, 10, 20, 500, "")) == 8)

  check("select answers nothing", select('#', SelectObject("Crate", "BoundingBox")) == 0)
  check("marker hangs under the object", GetParent("Crate_cursor") == "Crate")

  check("goto", GotoAnimation("Anim", 1, false) == 333)
  print("ANIM " .. fmt(RGetPosition("Anim")))
  check("pause", SetPauseAnimation("Anim", true, true) == 333)
  check("pivot", SetPivotPointAnimation("Anim", 1, 2, 3) == 333)
  GotoAnimation("Crate", 0, false)
  print("NEXT")

  check("morph answers nothing", select('#', CreateMorph("Face", "Base", "Target")) == 0)
  check("shapes hidden under the morph", GetParent("Base") == "Face" and GetParent("Target") == "Face")
  check("morph state answers nothing", select('#', GotoMorphState("Face", 0.5)) == 0)
  GotoMorphState("Nobody", 1, 2)

  check("lower-case kind does nothing", SetShader("Crate", "bump", "missing.ppm") == 333)
  print("MARK kinds")
  check("missing texture", SetShader("Crate", "BUMP", "missing.ppm") == 333)
  SetShader("Crate", "SKY", "missing.ppm")
end

-- A few drawn frames with the morph, the marker and the animation in the scene.
local frames = 0
function MainTimer()
  frames = frames + 1
  if frames == 5 then
    GotoMorphState("Face", 1)
    print("FRAMES DRAWN")
    Exit(true)
  end
end
"""


class GraphicsScript(unittest.TestCase):
    def test_cases(self):
        r = harness.run_cases(self, CASES, ROOM)
        expected = [
            "OK nine numbers",
            "BOX 9.000 -1.000 -1.000 11.000 1.000 1.000 10.000 0.000 0.000",
            "WORLD 9.000 -1.000 4.000 11.000 1.000 6.000 10.000 0.000 5.000",
            "Find objects in Root - FALSE! Nobody",
            "MISSING 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000",
            "TOUCH true 333.000", "APART false 333.000", "TWO false 333.000",
            "OK eight values on a hit",
            "LINE true Crate 10.000 -1.000 5.000 0.000 -1.000 0.000",
            "EXCLUDED false  0.000 0.000 0.000 0.000 0.000 0.000",
            "OK eight values on a miss",
            "OK select answers nothing", "OK marker hangs under the object",
            "OK goto", "ANIM 5.000 0.000 0.000 333.000", "OK pause", "OK pivot",
            "animation NOT foundNEXT",
            "OK morph answers nothing", "OK shapes hidden under the morph", "OK morph state answers nothing",
            "Find objects in Root - FALSE! Nobody", "Error to find morph object: Nobody",
            "OK lower-case kind does nothing", "MARK kinds",
            "couldn't find texture for Bumping", "OK missing texture",
            " couldn't find texture, quiting.", "FRAMES DRAWN",
        ]
        self.assertIsNone(harness.missing_from(r.lines, expected), r.stdout[-3000:])
        lines = r.lines
        self.assertEqual(lines[lines.index("OK lower-case kind does nothing") + 1], "MARK kinds")


# A simulation's own sky shader: it shows the script's texture (unit 1) instead of the model's
# own (unit 0).
SKY_VERT = """varying vec2 uv;
void main() { uv = gl_MultiTexCoord0.xy; gl_Position = ftransform(); }
"""
SKY_FRAG = """uniform sampler2D baseMap;
uniform sampler2D TextureMap;
varying vec2 uv;
void main() { gl_FragColor = texture2D(TextureMap, uv) + 0.0 * texture2D(baseMap, uv); }
"""

RENDER = r"""
UserData = {}
local frames, stage = 0, 1
""" + harness.LUA_EXISTS + r"""
function LocalInits()
  Add3DObject("models/panel.osg")
""" + harness.lua_fill_hud("Panel") + r"""end

function MainTimer()
  frames = frames + 1
  if stage == 1 and frames >= 5 then
    print("READY 1")
    stage = 2
  elseif stage == 2 and exists("go2") then
    SetShader("Panel", "SKY", "blue.ppm")
    stage, frames = 3, 0
  elseif stage == 3 and frames >= 5 then
    print("READY 2")
    stage = 4
  elseif stage == 4 and exists("go3") then
    Exit(true)
  end
end
"""


def pixel(live, x, y):
    """The RGB colour of one screen pixel of the player's display."""
    r = live.x_run("import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-")
    assert r.returncode == 0, r.stderr
    # "0,0: (255,0,0)  #FF0000  red"
    text = r.stdout.decode().splitlines()[-1]
    values = text.split("(")[1].split(")")[0].split(",")
    return tuple(int(float(v)) for v in values[:3])


class SkyShaderOnScreen(unittest.TestCase):

    def test_sky_shader_draws_the_scripts_texture(self):
        files = {
            "models/panel.osg": harness.fixture("scene", "panel.osg"),
            "models/textures/red.ppm": harness.fixture("scene", "textures/red.ppm"),
            "blue.ppm": harness.fixture("scene", "blue.ppm"),
            "shaders/sky.vert": SKY_VERT,
            "shaders/sky.frag": SKY_FRAG,
        }
        with harness.LivePlayer(RENDER, files=files) as live:
            self.assertTrue(live.wait_for("READY 1"), live.stdout()[-2000:])
            self.assertEqual(pixel(live, 320, 240), (255, 0, 0))
            open(os.path.join(live.folder, "go2"), "w").close()
            self.assertTrue(live.wait_for("READY 2"), live.stdout()[-2000:])
            self.assertEqual(pixel(live, 320, 240), (0, 0, 255))
            self.assertNotIn("not found.", live.stdout())
            open(os.path.join(live.folder, "go3"), "w").close()
            self.assertEqual(live.wait(), 0)


# The simulation's relief shader: green in proportion to the bump depth it receives (0.15 for
# the model's depth of 30).
RELIEF_VERT = """attribute vec4 tangent;
varying float side;
void main() { side = tangent.w; gl_Position = ftransform(); }
"""
RELIEF_FRAG = """uniform float bump_depth;
varying float side;
void main() { gl_FragColor = vec4(0.0, bump_depth / 0.15, 0.0 * side, 1.0); }
"""

BUMP = r"""
UserData = {}
local frames = 0
""" + harness.LUA_EXISTS + r"""
function LocalInits()
  Add3DObject("models/stone.osg")
""" + harness.lua_fill_hud("Stone") + r"""end

function MainTimer()
  frames = frames + 1
  if frames == 5 then print("READY") end
  if exists("go") then Exit(true) end
end
"""


def quad_osg(name, inner=b""):
    """A named matrix transform holding one quad (with its own state set), and inner below it."""
    return (b'MatrixTransform { name "%s" Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } num_children %d\n'
            b'Geode { num_drawables 1 Geometry { StateSet { GL_LIGHTING OFF } useDisplayList FALSE\n'
            b'PrimitiveSets 1 { DrawArrays QUADS 0 4 }\n'
            b'VertexArray Vec3Array 4 { -1 0 -1 1 0 -1 1 0 1 -1 0 1 } } }\n%s}\n'
            % (name, 2 if inner else 1, inner))


EDITS = r"""
UserData = {}
local function check(name, ok) print((ok and "OK " or "FAIL ") .. name) end
local function box(name) return {GetBoundingBox(name, false)} end

function LocalInits()
  Add3DObject("nest.osg")
  Add3DObject("a.osg")
  Add3DObject("b.osg")
  Add3DObject("c.osg")
  CreateMorph("Cyc", "Inner", "Outer")
  check("a refused morph leaves the nest in place", GetParent("Inner") == "Outer" and box("Outer")[4] == 1)
  CreateMorph("Morph", "A", "B")
  check("a good morph is made", GetParent("A") == "Morph")
  GotoMorphState("Morph", 0 / 0)
  Clone("C", "Copy", "_c")
  box("C")  -- the bound as the frames before the edit left it
  RSetVertexPosition("Copy", 2, 0, 5, 0)
  check("the clone's vertex edit moves its source", box("C")[5] == 5 and box("Copy")[5] == 5)
end

local frames = 0
function MainTimer()
  frames = frames + 1
  if frames == 3 then
    local m = box("Morph")
    check("a NaN weight keeps the morph's bound", m[4] == 1 and m[1] == -1)
    Exit(true)
  end
end
"""


class SceneEdits(unittest.TestCase):
    def test_refused_and_shared_edits_on_the_real_player(self):
        files = {"nest.osg": quad_osg(b"Outer", quad_osg(b"Inner")), "a.osg": quad_osg(b"A"),
                 "b.osg": quad_osg(b"B"), "c.osg": quad_osg(b"C")}
        r = harness.run_cases(self, EDITS, files)
        self.assertEqual(r.stdout.count("OK "), 4, r.stdout[-3000:])
        self.assertIn("CreateMorph refused: target holds the base: Outer\n", r.stdout)
        self.assertIn("GotoMorphState: weight is not a number\n", r.stdout)


class BumpMaterialOnScreen(unittest.TestCase):
    def run_stone(self, config, unit=0):
        stone = harness.fixture("graphics", "stone.osg").replace(b"Map\tBump\t0\t30", b"Map\tBump\t%d\t30" % unit)
        files = {
            "models/stone.osg": stone,
            "models/red.ppm": harness.fixture("scene", "textures/red.ppm"),
            "shaders/bump/relief.vert": RELIEF_VERT,
            "shaders/bump/relief.frag": RELIEF_FRAG,
        }
        with harness.LivePlayer(BUMP, config=config, files=files) as live:
            self.assertTrue(live.wait_for("READY"), live.stdout()[-2000:])
            colour = pixel(live, 320, 240)
            open(os.path.join(live.folder, "go"), "w").close()
            self.assertEqual(live.wait(), 0)
            return colour, live.stdout()

    def test_loaded_model_is_drawn_by_the_relief_program_only_when_switched_on(self):
        colour, out = self.run_stone(harness.WINDOWED + "#Shaders ON\n")
        self.assertIn('Shader "shaders/bump/relief.vert" loaded.', out)
        self.assertIn('Shader "shaders/bump/relief.frag" loaded.', out)
        self.assertEqual(colour[0], 0)
        self.assertGreaterEqual(colour[1], 250)
        colour, out = self.run_stone(harness.WINDOWED + "#Shaders on\n")
        self.assertNotIn("relief", out)
        self.assertEqual(colour, (255, 0, 0))

    def test_bump_unit_without_texture_coordinates_leaves_the_model_as_it_is(self):
        # The stone has coordinates on unit 0 only.
        colour, out = self.run_stone(harness.WINDOWED + "#Shaders ON\n", unit=1)
        self.assertIn("Bump: no texture coordinates on unit 1\n", out)
        self.assertEqual(colour, (255, 0, 0))


def bump_model(name, vertices, coords, primitive=None, normals=0):
    """A model whose one geometry has the bump material on unit 1: `vertices` points, `coords`
    texture coordinates on units 0 and 1 and `normals` normals, drawn by `primitive` (all
    points as triangles unless given)."""
    def array(kind, n, size):
        return b"%s %d { %s }" % (kind, n, b" ".join([b"0.5"] * (n * size)))
    draw = primitive or b"DrawArrays TRIANGLES 0 %d" % vertices
    geometry = [b"PrimitiveSets 1 { %s }" % draw, b"VertexArray " + array(b"Vec3Array", vertices, 3)]
    if normals:
        geometry.append(b"NormalBinding PER_VERTEX NormalArray " + array(b"Vec3Array", normals, 3))
    for unit in (0, 1):
        geometry.append(b"TexCoordArray %d " % unit + array(b"Vec2Array", coords, 2))
    return (b'MatrixTransform {\n  name "%s"\n  description "# osgmaxexp material data\nName\tmatP\n'
            b'Map\tBump\t1\t30"\n  Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }\n  num_children 1\n'
            b'  Geode { num_drawables 1 Geometry { StateSet { name "matP" }\n  %s\n  } }\n}\n'
            % (name, b"\n  ".join(geometry)))


# Geometries whose arrays do not fit their vertices at all are left out as the model loads,
# before the bump material sees them.
LEFT_OUT = "1 geometry left out, their primitives or arrays do not fit their vertices (the first "

BUMP_CASES = [
    # (model, what the load prints)
    (bump_model(b"Long", 30000, 3), LEFT_OUT + "has 3 texture coordinates for 30000)"),
    (bump_model(b"Short", 4, 2), LEFT_OUT + "has 2 texture coordinates for 4)"),
    (bump_model(b"Far", 4, 4, b"DrawElementsUInt TRIANGLES 3 { 0 1 9 }"),
     LEFT_OUT + "primitive set 0 uses vertex 9 of 4)"),
    (bump_model(b"Open", 4, 4, b"DrawArrays TRIANGLES 0 4"),
     "Bump: texture coordinates on unit 1 do not match the vertices"),
    (bump_model(b"Flat", 4, 4, b"DrawArrays QUADS 0 4", normals=1), LEFT_OUT + "has 1 normals for 4)"),
    (bump_model(b"Fine", 4, 4, b"DrawArrays QUADS 0 4", normals=4), None),
]

BUMP_LOADS = r"""
UserData = {}
function LocalInits()
  for i = 1, %d do
    print("LOADING " .. i)
    Add3DObject("models/m" .. i .. ".osg")
    print("LOADED " .. i)
  end
end
local frames = 0
function MainTimer()
  frames = frames + 1
  if frames == 3 then Exit(true) end
end
"""


class BumpMaterialInput(unittest.TestCase):
    def test_geometry_the_tangent_generator_would_read_past_is_left_plain(self):
        files = {"models/m%d.osg" % (i + 1): model for i, (model, _) in enumerate(BUMP_CASES)}
        r = harness.run_player(script=BUMP_LOADS % len(BUMP_CASES), config=harness.WINDOWED + "#Shaders ON\n",
                               files=files)
        self.assertEqual(r.rc, 0, r.stdout[-3000:])
        for i, (_, line) in enumerate(BUMP_CASES):
            with self.subTest(model=i + 1):
                start = r.stdout.index("LOADING %d\n" % (i + 1))
                said = r.stdout[start:r.stdout.index("LOADED %d\n" % (i + 1))]
                if line:
                    self.assertIn(line + "\n", said)
                else:
                    self.assertNotIn("Bump:", said)


if __name__ == "__main__":
    unittest.main()
