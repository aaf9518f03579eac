import unittest

import harness

ALIASES = [("SetTextPosition", "RSetPosition"), ("SetTextVisible", "RSetVisible"),
           ("SetTextRotate", "RSetRotate2"), ("SetTextRotate2", "RSetRotate2"),
           ("ChangeTexture", "RChangeTexture"), ("SetCharacterGoTo", "SetCharacterPosition")]

NAMES = """os_clock mathpow GetUserHomeDir GetUserTempDir NextLevel createCustomGeometry LoadCharacter
SetCharacterAction SetCharacterPosition SetCharacterGoTo ConnectObjectToBone Exit FullCompileScene ScreenShot
SetUserPositionAndRotation SetUserHold SetUserFocus SetUserCursorText SetUserCursorTextSize SetUserCursorTextFont
SetUserCursorTextColor JoyGetNum JoyGetAxisState JoyGetButtonsState JoyGetHatsState ScormGetValue ScormSetValue
ScormSetScore ScormSetProgress TinCanAddRecord TinCanPostToFile TinCanPostToLRS ExternCall SerialPortInit
net_create Add3DObject UnloadObject RReset Clone RConnectObjectTo GetParent RSetPosition RSetRotate RSetRotate2
RSetScale RSetAt ASetAt RResetObject RSetVisible RGetPosition AGetPosition RGetRotate RGetScale AddShadowedGroup
SetShadowMask GetBoundingBox RTestIntersects RTestIntersects2 RTestLineIntersects SelectObject RChangeTexture
ChangeTexture RTextureDraw RSetColor RSetTexturePosition RSetTexturePointPosition RSetVertexPosition
SetVolumeTexture ChangeShaderUniform SetShader GotoAnimation SetPauseAnimation SetPivotPointAnimation CreateMorph
GotoMorphState AddTextObject SetText SetTextColor SetTextSize SetTextFont SetTextAlignment SetTextLayout
SetTextAxisAlignment SetTextPosition SetTextVisible SetTextRotate SetTextRotate2 AddSoundObject LoadSound
PlaySound PauseSound LoopSound PositionSound GetSoundState ShowSoundDebug SetSoundGain SetSoundMaxDistance
SetSoundReferenceDistance SetSoundMinMaxGain SetSoundOFFSET SetSoundRolloffFactor SetSoundPriority SetSoundPitch
AddReverbSound CreateVideoPlane PlayVideo PauseVideo GetLengthVideo SetTimeVideo GetTimeVideo SetVolumeVideo
GetVolumeVideo SetLoopingVideo AddParticle ParticleSetLifeTime ParticleSetSizeRange ParticleSetAlphaRange
ParticleSetColorRange ParticleSetRadius ParticleSetMass ParticleSetAngle ParticleSetDefaultAttributes
ParticleSetRateRange ParticleSetEmitterAngle ParticleSetEmitterRadius ParticleSetSpeed SetLightColor
SetLightEnable SetLightingEnable LoadSkinAnimation PlaySkinAnimation StopSkinAnimation GotoTimeSkinAnimation
RotateSkinBone NewOld3DObject SetPosition SetRotate SetRotate2 SetVisible SetScale SetCenterPosition
RTI_CreateFederate RTI_DestroyFederate RTI_RegisterSynchronizationPoint RTI_RunFederate RTI_Publish
RTI_Subscribe RTI_PublishInteraction RTI_SubscribeInteraction RTI_AddObject RTI_RemoveObject RTI_SetValue
RTI_AddParameter RTI_SendInteraction RTI_AddProxy RTI_RemoveProxy""".split()


class ScriptApiTest(unittest.TestCase):
    def test_surface(self):
        self.assertEqual(len(NAMES), 156)
        self.assertEqual(len(set(NAMES)), 156)
        names = "{" + ",".join('"%s"' % n for n in NAMES) + "}"
        aliases = "{" + ",".join('{"%s","%s"}' % a for a in ALIASES) + "}"
        r = harness.run_player(script="""
UserData = {}
local names = %s
local aliases = %s
function LocalInits()
  local missing, distinct = {}, {}
  for _, n in ipairs(names) do
    if type(_G[n]) ~= "function" then missing[#missing + 1] = n end
    distinct[_G[n]] = true
  end
  local count = 0
  for _ in pairs(distinct) do count = count + 1 end
  print("MISSING", table.concat(missing, ","))
  print("DISTINCT", count)
  for _, a in ipairs(aliases) do print("ALIAS", a[1], a[2], _G[a[1]] == _G[a[2]]) end
  print("UNEQUAL", RSetPosition == RSetRotate)
  for _, n in ipairs({"net_set", "net_get", "net_create_object", "net_destroy_object", "include"}) do
    print("LATE", n, type(_G[n]))
  end
  Exit(true)
end
""" % (names, aliases))
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIn("MISSING\t", r.lines)
        self.assertIn("DISTINCT\t150", r.lines)
        for a, b in ALIASES:
            self.assertIn("ALIAS\t%s\t%s\ttrue" % (a, b), r.lines)
        self.assertIn("UNEQUAL\tfalse", r.lines)
        for n in ["net_set", "net_get", "net_create_object", "net_destroy_object", "include"]:
            self.assertIn("LATE\t%s\tnil" % n, r.lines)

    def test_application_group(self):
        r = harness.run_player(script="""
UserData = {}
function LocalInits()
  print("POW", mathpow("2", "3"), mathpow(), mathpow({}, 2), mathpow(2, 0.5) == math.pow(2, 0.5))
  print("LEVEL", select('#', NextLevel()))
  print("CHAR", select('#', LoadCharacter()), LoadCharacter("a", "b"), SetCharacterAction("a", 1),
        SetCharacterPosition("a", 1, 2, 3), SetCharacterGoTo(), ConnectObjectToBone("a", "b", 1))
  print("HOME", GetUserHomeDir() == os.getenv("HOME"), GetUserTempDir() == os.getenv("TEMP"))
  Exit(true)
end
""")
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIn("POW\t8.0\t1.0\t0.0\ttrue", r.lines)
        self.assertIn("CHAR\t1\t333.0\t333.0\t333.0\t333.0\t333.0", r.lines)
        self.assertIn("HOME\ttrue\ttrue", r.lines)

    def test_home_and_temp_unset(self):
        r = harness.run_player(script="""
UserData = {}
function LocalInits() print("DIRS[" .. GetUserHomeDir() .. "][" .. GetUserTempDir() .. "]") Exit(true) end
""", env={"homedrive": None, "homepath": None, "TEMP": None, "TMPDIR": "/var/tmp"})
        self.assertEqual(r.rc, 0, r.stdout)
        home = [l for l in r.lines if l.startswith("DIRS[")][0]
        self.assertEqual(home, "DIRS[%s][/var/tmp]" % r.home)


if __name__ == "__main__":
    unittest.main()
