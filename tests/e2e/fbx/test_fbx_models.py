"""FBX models in the real player: a model's inner node and bounds, the textured quad on screen,
the older object API, skinned characters that play and pose, the headset hands from
HandCursor.fbx, and broken files on the usual "not load" path. The models are made fresh by
fbxfixtures (Assimp's own exporter over hand-written Collada)."""
import os
import re
import tempfile
import unittest

import fbxfixtures
import harness

WALL = open(os.path.join(harness.FIXTURES, "headset", "wall.osg"), "rb").read()


def model_files(*makers):
    """The files the makers write into a fresh folder, by name."""
    folder = tempfile.mkdtemp(prefix="dravik-fbxsim-")
    for make in makers:
        make(folder)
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def numbers(line):
    return [float(v) for v in line.split()[1:]]


# A Lua helper: an object's world position as text.
POS = """
local function pos(name)
  local x, y, z = AGetPosition(name)
  return string.format("%.3f %.3f %.3f", x, y, z)
end
"""

SCENE = """
UserData = {}
n = 0
local function fmt(...)
  local t = {}
  for i = 1, select('#', ...) do t[#t + 1] = string.format("%.3f", select(i, ...)) end
  return table.concat(t, " ")
end
function LocalInits()
  Add3DObject("wall.osg")
  Add3DObject("quad.fbx")
  Add3DObject("big.fbx")
  print("INNER " .. fmt(AGetPosition("Inner")))
  print("PARENT " .. GetParent("Model"))
  print("BOX " .. fmt(GetBoundingBox("Inner", true)))
  NewOld3DObject("Old", "models/quad.fbx")
  Add3DObject("broken.fbx")
  -- The quads lie in the file's x-y plane (the file is y up): turned to stand before the wall,
  -- side by side, 100 units wide, from x = -100 and 0, y = 150, z = -13; the first is scaled to
  -- that size.
  RSetScale("Inner", 50, 50, 50)
  RSetRotate("Inner", math.pi / 2, 0, 0)
  RSetPosition("Inner", -110, 130, -43)
  RSetRotate("Big", math.pi / 2, 0, 0)
  RSetPosition("Big", -10, 130, -43)
  SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
end
function MainTimer()
  n = n + 1
  if n == 20 then ScreenShot("shot.ppm") end
  if n == 25 then Exit(true) end
end
"""


class FbxModelsTest(unittest.TestCase):
    def test_inner_node_bounds_textured_quad_on_screen_and_broken_files(self):
        files = model_files(lambda d: fbxfixtures.make_quad(d, binary=True, colours=False),
                            lambda d: fbxfixtures.make_quad(d, "big.fbx", binary=True, colours=False, size=100,
                                                            names=("BigModel", "Big")),
                            lambda d: fbxfixtures.make_quad(os.path.join(d, "models"), binary=True))
        files.update({"wall.osg": WALL, "broken.fbx": files["quad.fbx"][:300], "HandCursor.fbx": b"Kaydara"})
        r = harness.run_player(SCENE, files=files, timeout=90)
        self.assertEqual(r.rc, 0, r.stdout[-3000:] + r.stderr[-2000:])
        inner = [l for l in r.lines if l.startswith("INNER ")]
        # The file's own numbers: the inner node at (10, 20, 30), the 2 x 2 quad in its x-y plane.
        self.assertEqual(inner, ["INNER 10.000 20.000 30.000 333.000"])
        # The model's top is named after the file name as given.
        self.assertIn("PARENT quad.fbx", r.lines)
        box = numbers([l for l in r.lines if l.startswith("BOX ")][0])
        self.assertEqual(box[:6], [10.0, 20.0, 30.0, 12.0, 22.0, 30.0])
        self.assertIn("Player: create OLD 3d object", r.lines)
        self.assertNotIn("models/quad.fbx: No data loaded.", r.stdout)
        self.assertIn("broken.fbx: No data loaded.", r.lines)
        self.assertIn("HandCursor.fbx not load.", r.lines)
        self.assertIn("Error reading file broken.fbx", r.stderr)
        w, h, at = harness.read_ppm(r.file("shot.ppm"))

        def screen(x, z):
            """Where a point of the quads' plane shows: the view spans 230 units across there,
            centred on the eye (0, 37)."""
            scale = w / 230.0
            return int(w / 2 + x * scale), int(h / 2 - (z - 37) * scale)

        # The picture's quarters where they belong: red top left, green top right, blue bottom
        # left, yellow bottom right (lit by the scene, so only which channels carry the light is
        # compared).
        shift = screen(100, 37)[0] - screen(0, 37)[0]
        for (x, z), lit in {(-75, 62): "r", (-25, 62): "g", (-75, 12): "b", (-25, 12): "rg"}.items():
            x, y = screen(x, z)
            colour = at(x, y)
            self.assertGreater(max(colour), 4, (x, y, colour))
            self.assertEqual("".join(c for c, v in zip("rgb", colour) if v > max(colour) / 2), lit, (x, y, colour))
            # The scaled quad is lit as the one of that size: its normals are renormalised.
            for scaled, plain in zip(colour, at(x + shift, y)):
                self.assertLess(abs(scaled - plain), 12, (x, y, colour, at(x + shift, y)))


SKIN = POS + """
UserData = {}
n = 0
function LocalInits()
  print("LOADED " .. LoadSkinAnimation("c", "skinned.fbx"))
  LoadSkinAnimation("d", "skinned-long.fbx")
  LoadSkinAnimation("f", "skinned-late.fbx")
  LoadSkinAnimation("e", "skinned.fbx")
  print("REST " .. pos("c_Bone2"))
  GotoTimeSkinAnimation("c", "Wave", 1.0)
  GotoTimeSkinAnimation("d", "Wave", 1.0)
  GotoTimeSkinAnimation("f", "Wave", 1.0)
  -- "e" stands before the eye, 20 units wide and 200 high.
  RSetScale("e", 100, 100, 100)
  RSetRotate("e", math.pi / 2, 0, 0)
  RSetPosition("e", -10, 100, -63)
  SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
end
function MainTimer()
  n = n + 1
  if n == 3 then
    print("HALF " .. pos("c_Bone2"))
    print("LONG " .. pos("d_Bone2"))
    print("LATE " .. pos("f_Bone2"))
    PlaySkinAnimation("c", "Wave")
    print("PLAY0 " .. pos("c_Bone2"))
  elseif n == 20 then
    ScreenShot("shot.ppm")
  elseif n == 40 then
    print("PLAY1 " .. pos("c_Bone2"))
    Exit(true)
  end
end
"""


class FbxSkinTest(unittest.TestCase):
    def test_load_goto_and_play_move_the_renamed_bone(self):
        files = model_files(fbxfixtures.make_skinned,
                            lambda d: fbxfixtures.make_skinned(d, name="skinned-long.fbx", take_seconds=4.0),
                            lambda d: fbxfixtures.make_skinned(d, name="skinned-late.fbx", take_seconds=4.0,
                                                               take_start=1.0))
        r = harness.run_player(SKIN, files=files, timeout=90)
        self.assertEqual(r.rc, 0, r.stdout[-3000:] + r.stderr[-2000:])
        self.assertIn("LOADED 1.0", r.lines)
        line = {l.split()[0]: numbers(l) for l in r.lines if re.match(r"^(REST|HALF|LONG|LATE|PLAY0|PLAY1) ", l)}
        self.assertEqual(line["REST"], [0.0, 1.0, 0.0])
        # A second in, the first bone has turned by 45 degrees about the file's z (keys at 0 and 2 s),
        # also in the take whose timeline runs on to 4 s and in the one whose timeline starts at 1 s.
        self.assertEqual(line["HALF"], [-0.707, 0.707, 0.0])
        self.assertEqual(line["LONG"], [-0.707, 0.707, 0.0])
        self.assertEqual(line["LATE"], [-0.707, 0.707, 0.0])
        self.assertNotEqual(line["PLAY1"], line["PLAY0"])
        self.assertAlmostEqual(line["PLAY1"][0] ** 2 + line["PLAY1"][1] ** 2, 1.0, places=2)
        # The skinned strip keeps its red material on screen (lit, so with some white in it).
        w, h, at = harness.read_ppm(r.file("shot.ppm"))
        for y in (2 * h // 5, h // 2):
            colour = at(w // 2, y)
            self.assertGreater(colour[0], 150, colour)
            self.assertLess(max(colour[1:]), colour[0] * 0.6, colour)


PUBLIC_FBX = os.path.join(harness.SOURCE, "..", "shared", "fixtures", "fbx")
KENNEY = os.path.join(PUBLIC_FBX, "maya_kenney_character_7700_binary.fbx")

# Spine's stored rotation is (11.141, 0, 0) degrees, in an animated Euler rotation.
BONE = POS + """
UserData = {}
n = 0
function LocalInits()
  print("LOADED " .. LoadSkinAnimation("k", "kenney.fbx"))
end
function MainTimer()
  n = n + 1
  if n == 3 then
    print("REST " .. pos("k_Head"))
    RotateSkinBone("k", "Spine", "rotateX", 1, 0, 0, 0)
  elseif n == 6 then
    print("ZERO " .. pos("k_Head"))
    RotateSkinBone("k", "Spine", "rotateX", 1, 0, 0, math.rad(11.141))
  elseif n == 9 then
    print("BACK " .. pos("k_Head"))
    Exit(true)
  end
end
"""


@unittest.skipUnless(os.path.exists(KENNEY), "needs the public FBX files of ../shared/fixtures/fbx")
class FbxBoneAxisTest(unittest.TestCase):
    def test_rotate_skin_bone_sets_one_euler_angle_of_a_maya_bone(self):
        with open(KENNEY, "rb") as f:
            files = {"kenney.fbx": f.read()}
        r = harness.run_player(BONE, files=files, timeout=90)
        self.assertEqual(r.rc, 0, r.stdout[-3000:] + r.stderr[-2000:])
        self.assertIn("LOADED 1.0", r.lines)
        line = {l.split()[0]: numbers(l) for l in r.lines if re.match(r"^(REST|ZERO|BACK) ", l)}
        # Spine's x angle set to 0 moves the head; set back to the file's angle, the head is where
        # it was (an appended rotation would have turned it further instead).
        moved = sum((a - b) ** 2 for a, b in zip(line["ZERO"], line["REST"])) ** 0.5
        self.assertGreater(moved, 1.0, line)
        for a, b in zip(line["BACK"], line["REST"]):
            self.assertAlmostEqual(a, b, delta=0.01)


HANDS_CONFIG = harness.WINDOWED + "#HTC_VIVE_ON ON\n"
HANDS = POS + """
UserData = {}
n = 0
function LocalInits()
  Add3DObject("wall.osg")
  SetUserPositionAndRotation(0, 0, 37, 0, 0, 0)
end
function Wall_PUSH() print("WALL PUSH", n) end
function _RELEASE() print("RELEASE", n) end
function MainTimer()
  n = n + 1
  if n == 4 then print("HAND1 " .. pos("__Hand1__AIR_")) print("HAND2 " .. pos("__Hand2__AIR_")) end
  if n == 5 then
    local x, y, z = RGetPosition("PALEZ_AIR")
    print(string.format("TIP %.3f %.3f %.3f", x, y, z))
    print("CURSOR BOX " .. table.concat({GetBoundingBox("__HAND__CURSOR__AIR", true)}, " "))
  end
  if n == 12 then Exit(true) end
end
"""
# The controllers held level with the eye (0.6 m up makes up for the hands' 15 units down), the
# second 0.4 m to the right of the first; the first one's trigger pressed for three passes.
HEADSET = """log submits.log
device 1 controller
device 2 controller
pose 0 0 0 0
pose 1 0 0.6 -1
pose 2 0.4 0.6 -1
frame
frame
frame
frame
frame
buttons 1 trigger
frame
frame
frame
buttons 1 none
frame
"""


class FbxHandsTest(unittest.TestCase):
    def test_hand_cursor_hands_follow_the_controllers_and_the_trigger_presses_the_wall(self):
        files = model_files(fbxfixtures.make_hands)
        files.update({"wall.osg": WALL, "headset.txt": HEADSET})
        folder, home = harness.make_folder(HANDS, HANDS_CONFIG, files)
        r = harness.run_player(folder=folder, home=home, timeout=90,
                               env={"DRAVIK_VR_SIMULATION": os.path.join(folder, "headset.txt")})
        self.assertEqual(r.rc, 0, r.stdout[-3000:] + r.stderr[-2000:])
        self.assertNotIn("HandCursor.fbx not load.", r.stdout)
        self.assertNotIn("not find in HandCursor.fbx", r.stdout)
        hand1 = numbers([l for l in r.lines if l.startswith("HAND1 ")][0])
        hand2 = numbers([l for l in r.lines if l.startswith("HAND2 ")][0])
        # 25 world units per metre, the runtime's x to the world's x.
        self.assertEqual([round(b - a, 3) for a, b in zip(hand1, hand2)], [10.0, 0.0, 0.0])
        # The fingertip keeps its stored offset from the hand; the cursor model is found by its name.
        self.assertIn("TIP 0.000 3.000 0.000", r.lines)
        self.assertNotIn("Find objects in Root - FALSE! __HAND__CURSOR__AIR", r.stdout)
        box = [float(v) for v in [l for l in r.lines if l.startswith("CURSOR BOX ")][0].split()[2:]]
        self.assertEqual(len(box), 9)
        self.assertTrue(any(box[:6]), box)
        pushes = re.findall(r"^WALL PUSH\t(\d+)", r.stdout, re.M)
        releases = re.findall(r"^RELEASE\t(\d+)", r.stdout, re.M)
        self.assertEqual(len(pushes), 1, r.stdout[-3000:])
        self.assertEqual(len(releases), 1, r.stdout[-3000:])
        self.assertEqual(int(releases[0]) - int(pushes[0]), 3)


if __name__ == "__main__":
    unittest.main()
