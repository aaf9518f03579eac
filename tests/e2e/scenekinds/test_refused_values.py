"""Values no particle, character or older object can live by, given by a script on the real
player: each is refused with its line, the run goes on and ends normally, and the scene keeps
finite values (no NaN reaches a bound, a bone or a sound)."""
import io
import math
import struct
import unittest
import wave

import harness
from test_scenekinds_script import character


def hum():
    """Half a second of a quiet tone, 8 kHz mono."""
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(i / 3.0))) for i in range(4000)))
    return out.getvalue()


# Each case: what LocalInits does, what the 30th pass checks, and the lines it must print in order.
SCRIPT = r"""
UserData = {}
local function check(name, ok) print((ok and "OK " or "FAIL ") .. name) end
local nan, inf = 0 / 0, math.huge

-- The resident memory of the player, in MB.
local function rss()
  local f = io.open("/proc/self/status")
  local text = f:read("a")
  f:close()
  return tonumber(text:match("VmRSS:%%s*(%%d+)")) / 1024
end

local function finite(...)
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    if v ~= v or v == inf or v == -inf then return false end
  end
  return true
end

local before
function LocalInits()
  -- The trainee stands still and looks at the origin, where effects start: an effect out of
  -- sight is frozen and makes no particles.
  SetUserHold(false, false, false)
  SetUserPositionAndRotation(-80, 0, 0, 90, 0, 0)
%s
  print("MARK")
  before = rss()
end

local frames = 0
function MainTimer()
  frames = frames + 1
  if frames == 2 then
%s
  end
  if frames == 30 then
%s
    Exit(true)
  end
end
"""

LIFE = "ParticleSetLifeTime: negative or not finite life time refused: fx"
RATE = "ParticleSetRateRange: negative or not finite rate refused: fx"
MASS = "ParticleSetMass: mass without a finite inverse refused: fx"
SKIN = "GotoTimeSkinAnimation: c: time must be a finite number"
BOUND = "Particle: fx holds 100000 living particles, no more are made"

CASES = {
    "life time": (
        'AddParticle("fx")\n  for _, t in ipairs({nan, inf, -inf, -0.5, -2, -3, -1}) do ParticleSetLifeTime("fx", t) end',
        "", 'check("frames went on", true)', [LIFE] * 7 + ["MARK", "OK frames went on"]),
    "refused rate and mass": (
        'AddParticle("fx")\n  for _, r in ipairs({{-1, 5}, {5, -1}, {nan, 5}, {5, inf}}) do\n'
        '    ParticleSetRateRange("fx", r[1], r[2])\n  end\n'
        '  for _, m in ipairs({1e-45, nan}) do ParticleSetMass("fx", m) end',
        "", 'check("frames went on", true)', [RATE] * 4 + [MASS] * 2 + ["MARK", "OK frames went on"]),
    "high rate": (
        'AddParticle("fx")', 'ParticleSetRateRange("fx", 1e6, 1e6)',
        'local grown = rss() - before\n    print(string.format("GROWN %.0f MB", grown))\n'
        '    check("a million particles a second stay within the bound", grown < 300)',
        ["MARK", BOUND, "OK a million"]),
    "skin time": (
        'LoadSkinAnimation("c", "character.osgt")\n'
        '  for _, t in ipairs({nan, inf, -inf}) do GotoTimeSkinAnimation("c", "lift", t) end\n'
        '  AddSoundObject("Hum", false)\n  LoadSound("Hum", "hum.wav")\n  LoopSound("Hum", true)\n'
        '  RConnectObjectTo("Hum", "c_Arm")\n  PlaySound("Hum")',
        "", 'check("the arm keeps a place", finite(AGetPosition("c_Arm")))',
        [SKIN] * 3 + ["MARK", "OK the arm keeps a place"]),
    "older object": (
        'NewOld3DObject("Crate", "crate.osg")\n  SetPosition("Crate", 0, 0, nan)\n'
        '  SetRotate("Crate", inf, 0, 0, 1)\n  SetScale("Crate", 1, nan, 1)\n'
        '  SetRotate2("Crate", 0, 0, 0, 1, 0, 0, 0, 1, 0, -inf, 0, 1)\n  SetCenterPosition("Crate", nan, 0, 0)\n'
        '  SetPosition("Crate", 1, 2, 3)',
        "", 'check("the crate is drawn", true)',
        [op + ": Crate: values must be finite numbers"
         for op in ("SetPosition", "SetRotate", "SetScale", "SetRotate2", "SetCenterPosition")]
        + ["MARK", "OK the crate is drawn"]),
}


class RefusedValues(unittest.TestCase):
    def test_each_value_is_refused_with_its_line_and_the_run_goes_on(self):
        files = {"crate.osg": harness.fixture("scenekinds", "crate.osg"), "character.osgt": character(), "hum.wav": hum()}
        for name, (inits, second, last, expected) in CASES.items():
            with self.subTest(case=name):
                r = harness.run_player(script=SCRIPT % (inits, second, last), files=files, timeout=120)
                self.assertEqual(r.rc, 0, r.stdout[-3000:])
                self.assertNotIn("FAIL ", r.stdout)
                self.assertIsNone(harness.missing_from(r.lines, expected), r.stdout[-3000:])
                self.assertIn("bye.", r.lines)
                # No value that is not a number reaches the scene, a bound or a sound.
                said = r.stdout + r.stderr
                self.assertNotIn("NaN", said)
                self.assertNotIn(" nan", said)
                self.assertLessEqual(r.lines.count(BOUND), 1)


if __name__ == "__main__":
    unittest.main()
