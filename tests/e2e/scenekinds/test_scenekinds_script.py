"""Particles, lights, skinned characters and the older object API on the real player: what the
script functions answer, what they change in the scene and what ends up on screen."""
import os
import subprocess
import tempfile
import unittest

import harness

read_ppm = harness.read_ppm

BACKGROUND = (51, 51, 102)


def character():
    """The small skinned character, written by the scene library's own file writer."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "character.osgt")
        subprocess.run([harness.built("make_skin_fixture"), path], check=True, timeout=60)
        with open(path, "rb") as f:
            return f.read()


# Stages run one after another in the frame loop; each waits a little (simulation time) before it
# takes its shot or reads its values, so what it changed has been drawn or animated.
SCRIPT = r"""
UserData = {}
local function check(name, ok) print((ok and "OK " or "FAIL ") .. name) end
local function near(a, b, eps) return math.abs(a - b) < (eps or 1e-3) end

function LocalInits()
  -- The trainee stands on a floor and looks along +x at eye height 37.
  Add3DObject("floor.osg")
  SetUserPositionAndRotation(0, 0, 37, 90, 0, 0)
  Add3DObject("box.osg")
  RSetPosition("Box", 40, 0, 37)
  Add3DObject("lamp.osg")

  check("particle functions return nothing",
    select('#', AddParticle("Sparks")) == 0 and select('#', ParticleSetLifeTime("Sparks", 3)) == 0
    and select('#', ParticleSetSpeed("Sparks", 10, 10)) == 0 and select('#', ParticleSetMass("Sparks", 0.5)) == 0
    and select('#', ParticleSetColorRange("Sparks", 1, 1, 0, 1, 1, 1, 0, 1)) == 0
    and select('#', ParticleSetAlphaRange("Sparks", 1, 1)) == 0
    and select('#', ParticleSetEmitterAngle("Sparks", 0, 6.28, 0, 0.2)) == 0
    and select('#', ParticleSetDefaultAttributes("Sparks", "", true, false)) == 0)
  -- Parked behind the trainee until its stage.
  RSetPosition("Sparks", -200, 15, 25)
  check("the emitter transform is an object too", select(4, RGetPosition("Sparks_emitter")) == 333)

  local r = SetLightColor("Lamp", 0.5, 0.5, 0.5)
  check("light functions answer 333.0", r == 333 and math.type(r) == "float"
    and SetLightColor("Box", 1, 1, 1) == 333 and SetLightingEnable("Nowhere", true) == 333)

  local loaded, missing = LoadSkinAnimation("c", "character.osgt"), LoadSkinAnimation("d", "none.osgt")
  check("skin load answers 1.0 and 0.0", loaded == 1 and missing == 0 and math.type(loaded) == "float"
    and math.type(missing) == "float")
  RSetPosition("c", -500, 0, 0)
  local x, y, z = AGetPosition("c_Arm")
  check("the arm rests one unit up", near(x, -500) and near(z, 1))
  check("skin functions answer 333.0", GotoTimeSkinAnimation("c", "lift", 0.5) == 333
    and RotateSkinBone("c", "Arm", "bend", 1, 0, 0, 0.1) == 333 and StopSkinAnimation("c", "dance") == 333
    and PlaySkinAnimation("nobody", "lift") == 333)

  local o = NewOld3DObject("Crate", "crate.osg")
  check("older objects answer 333.0", o == 333 and SetPosition("Crate", 0, -300, 30) == 333
    and SetScale("Crate", 1, 1, 1) == 333 and SetRotate("Crate", 0, 0, 0, 1) == 333
    and SetCenterPosition("Crate", 0, 0, 0) == 333 and SetVisible("Crate", true) == 333
    and SetRotate2("Crate", 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1) == 333 and SetPosition("Ghost", 1, 2, 3) == 333)
end

-- Each step changes the scene, lets 0.3 s pass and takes its shot; the next step waits a few
-- passes more, because a shot shows the pass after the call.
local steps = {
  {"lit.ppm", function() end},
  {"unlit.ppm", function() SetLightingEnable("Box", false) end},
  {"crate.ppm", function()
    UnloadObject("Box")
    SetPosition("Crate", 40, 0, 37)
  end},
  {"hidden.ppm", function() SetVisible("Crate", false) end},
  {"sparks.ppm", function()
    RSetPosition("Sparks", 240, 0, 0)
    PlaySkinAnimation("c", "lift", "first", 0.5)
  end, 1.5},
  {"lampoff.ppm", function()
    local x, y, z = AGetPosition("c_Arm")
    check("playing lifts the hip and the arm with it", z > 2.5 and z < 3.01)
    RSetPosition("Sparks", -240, 0, 0)
    SetLightEnable("Lamp", false)
  end},
  {"lampon.ppm", function() SetLightEnable("Lamp", true) end},
}
local step, phase, since, frames = 0, "apply", 0, 0

function MainTimer()
  local now = os.clock()
  frames = frames + 1
  if step == 0 then
    local x, y, z = AGetPosition("c_Arm")
    check("goto shows the pose at half a second", near(z, 2, 1e-2))
    step = 1
  elseif step > #steps then
    if frames > 3 then
      RReset()
      Exit(true)
    end
  elseif phase == "apply" then
    steps[step][2]()
    phase, since = "wait", now
  elseif phase == "wait" and now - since > (steps[step][3] or 0.3) then
    ScreenShot(steps[step][1])
    print("SHOT " .. steps[step][1])
    phase, frames = "settle", 0
  elseif phase == "settle" and frames > 3 then
    step, phase = step + 1, "apply"
  end
end
"""


class EffectsOnThePlayer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        files = {name: harness.fixture("scenekinds", name) for name in ("box.osg", "lamp.osg", "crate.osg", "floor.osg")}
        files["character.osgt"] = character()
        cls.r = harness.run_player(script=SCRIPT, files=files, timeout=120)
        cls.shots = {}
        for line in cls.r.lines:
            if line.startswith("SHOT "):
                name = line.split()[1]
                w, h, pixel = read_ppm(cls.r.file(name))
                cls.shots[name] = (w, h, pixel)

    def test_run_ends_normally_and_every_check_passes(self):
        self.assertEqual(self.r.rc, 0, self.r.stdout[-3000:])
        fails = [line for line in self.r.lines if line.startswith("FAIL")]
        self.assertEqual(fails, [])
        self.assertEqual(len([line for line in self.r.lines if line.startswith("OK ")]), SCRIPT.count('check("'))

    def test_messages(self):
        lines = self.r.lines
        self.assertTrue(harness.subsequence(lines, [
            "Lights NOT found",  # SetLightColor on the box
            "Find objects in Root - FALSE! Nowhere",
            "Couldn't read skin animation: none.osgt",
            "couldn't find animation: dance",
            "Find objects in Root - FALSE! nobody",
            "Player: create OLD 3d object",
            "Load file .. crate.osg done.",
        ]), self.r.stdout[-4000:])
        self.assertIn(" delete .. Crate", lines)
        self.assertLess(lines.index(" delete .. Crate"), lines.index("--- RESET SceneClass ---"))

    def centre(self, name):
        w, h, pixel = self.shots[name]
        self.assertEqual((w, h), (640, 480))
        return pixel(320, 240)

    def test_lighting_override_draws_the_box_unlit(self):
        # The model's own light shines from above, so the lit front face is dark.
        lit, unlit = self.centre("lit.ppm"), self.centre("unlit.ppm")
        self.assertEqual(unlit, (255, 0, 0))
        self.assertEqual((lit[1], lit[2]), (0, 0))
        self.assertLess(lit[0], 200)

    def test_older_object_shows_and_hides(self):
        crate = self.centre("crate.ppm")
        self.assertEqual((crate[0], crate[1]), (0, 0))
        self.assertGreater(crate[2], 0)
        self.assertEqual(self.centre("hidden.ppm"), BACKGROUND)

    def test_particles_are_emitted_where_the_effect_is(self):
        w, h, pixel = self.shots["sparks.ppm"]
        _, _, before = self.shots["hidden.ppm"]
        sky = [(x, y) for y in range(0, h // 2, 2) for x in range(0, w, 2)]
        self.assertTrue(all(before(x, y) == BACKGROUND for x, y in sky))
        changed = [(x, y) for x, y in sky if pixel(x, y) != BACKGROUND]
        self.assertGreater(len(changed), 50)
        # Off to the side of the view centre (the effect stands 15 units to the side).
        self.assertTrue(all(abs(x - 320) > 20 for x, y in changed))

    def test_switching_the_models_light_off_and_on(self):
        floor = {name: self.shots[name][2](320, 420) for name in ("hidden.ppm", "lampoff.ppm", "lampon.ppm")}
        self.assertGreater(floor["hidden.ppm"][0], 40)
        self.assertLess(floor["lampoff.ppm"][0], floor["hidden.ppm"][0] // 2)
        self.assertGreater(floor["lampon.ppm"][0], 40)


def fatal(script_body, files):
    script = "UserData = {}\nfunction LocalInits()\n" + script_body + "\nend\n"
    return harness.run_player(script=script, files=files)


class FatalParticleCases(unittest.TestCase):
    def test_fatal_cases_end_with_code_3_and_their_report(self):
        files = {"box.osg": harness.fixture("scenekinds", "box.osg")}
        cases = [
            ('Add3DObject("box.osg") AddParticle("Box")', "Add new Particle: Name already use: Box",
             "InterfaceForParticle::AddParticle", "45"),
            ('Add3DObject("box.osg") ParticleSetSpeed("Box", 1, 2)', "Object - NOT particle! Box",
             "InterfaceForParticle::FindParticleObject", "156"),
            ('ParticleSetLifeTime("Smoke", 1)', "Find objects in Root - FALSE!  Smoke",
             "InterfaceForParticle::FindParticleObject", "160"),
        ]
        for body, description, function, line in cases:
            with self.subTest(body=body):
                r = fatal(body, files)
                self.assertEqual(r.rc, 3, r.stdout[-2000:])
                self.assertTrue(harness.subsequence(r.lines, [
                    "----------------error detected------------------------",
                    "description: " + description,
                    "function: " + function,
                    "file: src\\Scene\\Particle\\InterfaceForParticle",
                    "line: " + line,
                    "return code: 3",
                ]), r.stdout[-2000:])
                self.assertNotIn("bye.", r.lines)


if __name__ == "__main__":
    unittest.main()
