"""The scene script functions on the real player: loading, transforms, structure, textures,
the name cache as scripts see it, the fatal refusals and what ends up on screen."""
import os
import unittest

import harness



# The panel model and its texture as a Windows author would ship them: the script and the model
# name them with backslashes and another letter case than the files on disk.
MODEL_FILES = {
    "models/panel.osg": harness.fixture("scene", "panel.osg"),
    "models/textures/red.ppm": harness.fixture("scene", "textures/red.ppm"),
    "blue.ppm": harness.fixture("scene", "blue.ppm"),
}

CASES = r"""
UserData = {}
local function check(name, ok) print((ok and "OK " or "FAIL ") .. name) end
local function near(a, b) return math.abs(a - b) < 1e-4 end

function LocalInits()
  local r = Add3DObject("missing.osg")
  check("missing model still answers 333.0", r == 333 and math.type(r) == "float")
  Add3DObject("Models\\PANEL.OSG")
  check("model found through a Windows path", select(4, RGetPosition("Panel")) == 333)

  RSetPosition("Panel", 2, 0, 4)
  RSetScale("Panel", 2, 2, 2)
  check("scale read back", select(1, RGetScale("Panel")) == 2.0)
  RSetRotate("Panel", 0, 0, math.pi / 2)
  RSetPosition("Panel", 1, 0, 0)
  print(string.format("POS %.3f %.3f %.3f", RGetPosition("Panel")))
  local x, y, z, w = RGetRotate("Panel")
  check("rotation is a unit quaternion", near(z, math.sqrt(0.5)) and near(w, math.sqrt(0.5)))

  check("result counts", select('#', RSetPosition("Panel", 0, 0, 0)) == 1
    and select('#', RGetPosition("Panel")) == 4 and select('#', RGetRotate("Panel")) == 5
    and select('#', RSetTexturePosition("Panel", 0, 0)) == 0 and select('#', GetParent("Panel")) == 1)
  RResetObject("Panel", true, true, true)
  RSetPosition("Panel", "1", nil, {})
  print(string.format("POS %.3f %.3f %.3f", RGetPosition("Panel")))

  Clone("Panel", "Panel2", "_c")
  check("clone beside its source", GetParent("Panel2") == "")
  RConnectObjectTo("Panel2", "HUD3D")
  check("parent after connecting", GetParent("Panel2") == "HUD3D")

  Add3DObject("models\\panel.osg")
  print("MARK cached")
  RSetPosition("Panel", 0, 0, 0)
  UnloadObject("Panel2")
  print("MARK unloaded")
  RSetPosition("Panel", 0, 0, 0)

  check("texture draw", RTextureDraw("Panel", 0, 0, 0, 1, 0, 1, true) == 333)
  check("texture change", RChangeTexture("Panel", "BLUE.ppm") == 333 and ChangeTexture("Panel", "blue.ppm", 0) == 333)
  check("colour", RSetColor("Panel", 1, 1, 1, 0.5) == 333)
  RSetVisible("Panel", false)
  check("hidden object still found", select(4, AGetPosition("Panel")) == 333)

  RReset()
  local a, b, c, d = RGetPosition("Panel")
  check("reset removes models", a == 0 and b == 0 and c == 0 and d == 333)
  Exit(true)
end
"""


class SceneScript(unittest.TestCase):
    def test_cases(self):
        r = harness.run_cases(self, CASES, MODEL_FILES)
        self.assertNotIn("panel.osg", r.stderr.lower())
        self.assertNotIn("red.ppm", r.stderr.lower())
        self.assertNotIn("NOT find image file for texture", r.stdout)
        self.assertNotIn("texture NOT find", r.stdout)
        expected = [
            "Player: load 3d object ... missing.osg", "missing.osg: No data loaded.",
            "OK missing model still answers 333.0",
            "Player: load 3d object ... Models\\PANEL.OSG",
            "OK model found through a Windows path",
            "OK scale read back", "POS 3.000 0.000 4.000", "OK rotation is a unit quaternion",
            "OK result counts", "POS 1.000 0.000 0.000",
            "OK clone beside its source", "OK parent after connecting",
            "MARK cached", "Unload Object: Panel2", "MARK unloaded", "Warning: Duplicate names - Panel",
            "OK texture draw", "OK texture change", "OK colour", "OK hidden object still found",
            "--- RESET SceneClass ---", "--- RESET SceneClass Completed ---",
            "Find objects in Root - FALSE! Panel", "OK reset removes models",
        ]
        self.assertIsNone(harness.missing_from(r.lines, expected), r.stdout[-3000:])
        # A second model of a cached name stays unseen until the unload empties the cache.
        lines = r.lines
        between = lines[lines.index("MARK cached"):lines.index("MARK unloaded")]
        self.assertFalse([l for l in between if l.startswith("Warning: Duplicate")])

    def test_fatal_refusals(self):
        cases = [
            ('UnloadObject("Missing")', "Find objects in Root - FALSE! Missing",
             "GraphicSceneClass::UnloadObject", "1302"),
            ('UnloadObject("HUD")', "False unload Object: HUD is system object!",
             "GraphicSceneClass::UnloadObject", "1293"),
            ('RConnectObjectTo("Panel", "__CURSOR__")', "RConnectObjectTo: __CURSOR__ is system object!",
             "GraphicSceneClass::RConnectObjectTo", "731"),
        ]
        for call, description, function, line in cases:
            with self.subTest(call=call):
                script = ("UserData = {}\nfunction LocalInits()\n  Add3DObject('models/panel.osg')\n  " + call +
                          "\n  print('still running')\n  Exit(true)\nend\n")
                r = harness.run_player(script=script, files=MODEL_FILES)
                self.assertEqual(r.rc, 3, r.stdout[-2000:])
                self.assertNotIn("still running", r.stdout)
                self.assertIsNone(harness.missing_from(r.lines, [
                    "----------------error detected------------------------",
                    "description: " + description, "function: " + function,
                    "file: src\\Scene\\Graphic\\GraphicSceneClass", "line: " + line, "return code: 3",
                    "----------------error end report----------------------"]), r.stdout[-2000:])


RENDER = r"""
UserData = {}
local frames, stage, changed = 0, 1, 0
""" + harness.LUA_EXISTS + r"""
function LocalInits()
  Add3DObject("models\\panel.osg")
""" + harness.lua_fill_hud("Panel") + r"""end

function MainTimer()
  -- Odd stages let a change settle for five frames and then report; even ones wait for the test.
  frames = frames + 1
  if stage % 2 == 1 then
    if frames - changed >= 5 then
      print("READY " .. (stage + 1) // 2)
      stage = stage + 1
    end
  elseif stage == 2 and exists("go2") then
    RTextureDraw("Panel", 0, 0, 0, 1, 0, 1, true)
    stage, changed = 3, frames
  elseif stage == 4 and exists("go3") then
    RChangeTexture("Panel", "blue.ppm")
    stage, changed = 5, frames
  elseif stage == 6 and exists("go4") then
    Exit(true)
  end
end
"""


read_ppm = harness.read_ppm


class SceneRendering(unittest.TestCase):
    def shot(self, live, name):
        path = os.path.join(live.folder, name)
        r = live.x_run("import", "-window", "root", "-crop", "640x480+0+0", "-depth", "8", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(path, "rb") as f:
            return read_ppm(f.read())

    def test_texture_edits_show_on_screen(self):
        red, green, blue = (255, 0, 0), (0, 255, 0), (0, 0, 255)
        with harness.LivePlayer(RENDER, files=MODEL_FILES) as live:
            steps = [
                ("READY 1", None, {(480, 120): red, (160, 360): red, (320, 240): red}),
                # Texel (0, 0) is the lower left quarter of the 2 x 2 texture.
                ("READY 2", "go2", {(160, 360): green, (480, 120): red, (480, 360): red, (160, 120): red}),
                ("READY 3", "go3", {(160, 360): blue, (480, 120): blue, (10, 10): blue, (630, 470): blue}),
            ]
            for marker, signal, expected in steps:
                if signal:
                    harness.write(live.folder, signal, "")
                self.assertTrue(live.wait_for(marker, timeout=40), live.stdout()[-2000:])
                w, h, pixel = self.shot(live, marker.replace(" ", "") + ".ppm")
                self.assertEqual((w, h), (640, 480))
                for (x, y), colour in expected.items():
                    self.assertEqual(pixel(x, y), colour, "%s at %d,%d" % (marker, x, y))
            harness.write(live.folder, "go4", "")
            self.assertEqual(live.wait(30), 0)


if __name__ == "__main__":
    unittest.main()
