// Script functions: particles, lights, skin animation and older objects.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_AddParticle(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetLifeTime(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetSizeRange(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetAlphaRange(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetColorRange(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetRadius(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetMass(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetAngle(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetDefaultAttributes(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetRateRange(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetEmitterAngle(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetEmitterRadius(lua_State* L) {
  (void)L;
  return 0;
}

int l_ParticleSetSpeed(lua_State* L) {
  (void)L;
  return 0;
}

int l_SetLightColor(lua_State* L) { return Push333(L); }

int l_SetLightEnable(lua_State* L) { return Push333(L); }

int l_SetLightingEnable(lua_State* L) { return Push333(L); }

int l_LoadSkinAnimation(lua_State* L) {
  PushNumber(L, 0);
  return 1;
}

int l_PlaySkinAnimation(lua_State* L) { return Push333(L); }

int l_StopSkinAnimation(lua_State* L) { return Push333(L); }

int l_GotoTimeSkinAnimation(lua_State* L) { return Push333(L); }

int l_RotateSkinBone(lua_State* L) { return Push333(L); }

int l_NewOld3DObject(lua_State* L) { return Push333(L); }

int l_SetPosition(lua_State* L) { return Push333(L); }

int l_SetRotate(lua_State* L) { return Push333(L); }

int l_SetRotate2(lua_State* L) { return Push333(L); }

int l_SetVisible(lua_State* L) { return Push333(L); }

int l_SetScale(lua_State* L) { return Push333(L); }

int l_SetCenterPosition(lua_State* L) { return Push333(L); }

}  // namespace

const luaL_Reg kEffectsFunctions[] = {
    DRAVIK_FN("AddParticle", l_AddParticle),
    DRAVIK_FN("ParticleSetLifeTime", l_ParticleSetLifeTime),
    DRAVIK_FN("ParticleSetSizeRange", l_ParticleSetSizeRange),
    DRAVIK_FN("ParticleSetAlphaRange", l_ParticleSetAlphaRange),
    DRAVIK_FN("ParticleSetColorRange", l_ParticleSetColorRange),
    DRAVIK_FN("ParticleSetRadius", l_ParticleSetRadius),
    DRAVIK_FN("ParticleSetMass", l_ParticleSetMass),
    DRAVIK_FN("ParticleSetAngle", l_ParticleSetAngle),
    DRAVIK_FN("ParticleSetDefaultAttributes", l_ParticleSetDefaultAttributes),
    DRAVIK_FN("ParticleSetRateRange", l_ParticleSetRateRange),
    DRAVIK_FN("ParticleSetEmitterAngle", l_ParticleSetEmitterAngle),
    DRAVIK_FN("ParticleSetEmitterRadius", l_ParticleSetEmitterRadius),
    DRAVIK_FN("ParticleSetSpeed", l_ParticleSetSpeed),
    DRAVIK_FN("SetLightColor", l_SetLightColor),
    DRAVIK_FN("SetLightEnable", l_SetLightEnable),
    DRAVIK_FN("SetLightingEnable", l_SetLightingEnable),
    DRAVIK_FN("LoadSkinAnimation", l_LoadSkinAnimation),
    DRAVIK_FN("PlaySkinAnimation", l_PlaySkinAnimation),
    DRAVIK_FN("StopSkinAnimation", l_StopSkinAnimation),
    DRAVIK_FN("GotoTimeSkinAnimation", l_GotoTimeSkinAnimation),
    DRAVIK_FN("RotateSkinBone", l_RotateSkinBone),
    DRAVIK_FN("NewOld3DObject", l_NewOld3DObject),
    DRAVIK_FN("SetPosition", l_SetPosition),
    DRAVIK_FN("SetRotate", l_SetRotate),
    DRAVIK_FN("SetRotate2", l_SetRotate2),
    DRAVIK_FN("SetVisible", l_SetVisible),
    DRAVIK_FN("SetScale", l_SetScale),
    DRAVIK_FN("SetCenterPosition", l_SetCenterPosition),
    {nullptr, nullptr},
};
