// Script functions: particles, lights, skin animation and older objects.
#include <climits>
#include <iostream>
#include <string>

#include "Scene/Animation/InterfaceForSkinAnimation.h"
#include "Scene/Lights/InterfaceForLight.h"
#include "Scene/Old/InterfaceForOLD.h"
#include "Scene/Particle/InterfaceForParticle.h"
#include "Scene/SceneClass.h"
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

// These accessors give null when no scene exists. Callers skip their work in that case.
InterfaceForParticle* Particles() { return ManagerClass::scene ? ManagerClass::scene->Particles() : nullptr; }
InterfaceForLight* Lights() { return ManagerClass::scene ? ManagerClass::scene->Lights() : nullptr; }
InterfaceForSkinAnimation* Skin() { return ManagerClass::scene ? ManagerClass::scene->SkinAnimation() : nullptr; }

// The older object stored under the name of argument 1; a name never created prints a line.
OLDObject* Old(lua_State* L) {
  // With no scene or no older-object interface, this returns null without printing anything. Only
  // a failed lookup by name prints.
  InterfaceForOLD* old = ManagerClass::scene ? ManagerClass::scene->Old() : nullptr;
  if (!old) return nullptr;
  const std::string name = ArgString(L, 1);
  OLDObject* record = old->Find(name);
  if (!record) std::cout << "OLD object NOT found: " << name << std::endl;
  return record;
}

// An optional number: the argument when it is a number, else the fallback.
float OptNumber(lua_State* L, int i, float fallback) { return lua_isnumber(L, i) ? ArgNumber(L, i) : fallback; }

// The animation priority: an integer-valued number, else 0 (1.9 counts as 0).
int ArgPriority(lua_State* L, int i) {
  // Anything that is not a number, or a string convertible to one, gives priority 0.
  if (!lua_isnumber(L, i)) return 0;
  int exact = 0;
  // The exact flag is cleared when the value has no exact integer form. So 1.9 gives 0, while 2.0
  // gives 2.
  const lua_Integer v = lua_tointegerx(L, i, &exact);
  if (!exact) return 0;
  // Integers outside int range are clamped, so a value above INT_MAX becomes INT_MAX instead of
  // wrapping.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// The common shape of the particle setters: the effect's name, then what the setter reads from
// the arguments after it. They answer nothing.
template <typename Op>
int WithParticles(lua_State* L, Op op) {
  // The name is read only when a particle interface exists. These setters push no results, even
  // when the call goes through.
  if (InterfaceForParticle* p = Particles()) op(*p, ArgString(L, 1));
  return 0;
}

int l_AddParticle(lua_State* L) {
  // Like the setters, this answers no results, unlike the light and skin functions, which return
  // Push333's count.
  if (InterfaceForParticle* p = Particles()) p->AddParticle(ArgString(L, 1));
  return 0;
}

int l_ParticleSetLifeTime(lua_State* L) {
  return WithParticles(
      L, [&](InterfaceForParticle& p, const std::string& name) { p.ParticleSetLifeTime(name, ArgNumber(L, 2)); });
}

int l_ParticleSetSizeRange(lua_State* L) {
  return WithParticles(L, [&](InterfaceForParticle& p, const std::string& name) {
    p.ParticleSetSizeRange(name, ArgNumber(L, 2), ArgNumber(L, 3));
  });
}

int l_ParticleSetAlphaRange(lua_State* L) {
  return WithParticles(L, [&](InterfaceForParticle& p, const std::string& name) {
    p.ParticleSetAlphaRange(name, ArgNumber(L, 2), ArgNumber(L, 3));
  });
}

int l_ParticleSetColorRange(lua_State* L) {
  return WithParticles(L, [&](InterfaceForParticle& p, const std::string& name) {
    // Eight numbers follow the name, in arguments 2 to 9, passed in argument order.
    p.ParticleSetColorRange(name, ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4), ArgNumber(L, 5), ArgNumber(L, 6),
                            ArgNumber(L, 7), ArgNumber(L, 8), ArgNumber(L, 9));
  });
}

int l_ParticleSetRadius(lua_State* L) {
  return WithParticles(
      L, [&](InterfaceForParticle& p, const std::string& name) { p.ParticleSetRadius(name, ArgNumber(L, 2)); });
}

int l_ParticleSetMass(lua_State* L) {
  return WithParticles(
      L, [&](InterfaceForParticle& p, const std::string& name) { p.ParticleSetMass(name, ArgNumber(L, 2)); });
}

int l_ParticleSetAngle(lua_State* L) {
  return WithParticles(L, [&](InterfaceForParticle& p, const std::string& name) {
    p.ParticleSetAngle(name, ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  });
}

int l_ParticleSetDefaultAttributes(lua_State* L) {
  return WithParticles(L, [&](InterfaceForParticle& p, const std::string& name) {
    // Argument 2 is read as a string and arguments 3 and 4 as booleans.
    p.ParticleSetDefaultAttributes(name, ArgString(L, 2), ArgBool(L, 3), ArgBool(L, 4));
  });
}

int l_ParticleSetRateRange(lua_State* L) {
  return WithParticles(L, [&](InterfaceForParticle& p, const std::string& name) {
    p.ParticleSetRateRange(name, ArgNumber(L, 2), ArgNumber(L, 3));
  });
}

int l_ParticleSetEmitterAngle(lua_State* L) {
  return WithParticles(L, [&](InterfaceForParticle& p, const std::string& name) {
    p.ParticleSetEmitterAngle(name, ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4), ArgNumber(L, 5));
  });
}

int l_ParticleSetEmitterRadius(lua_State* L) {
  return WithParticles(L, [&](InterfaceForParticle& p, const std::string& name) {
    p.ParticleSetEmitterRadius(name, ArgNumber(L, 2), ArgNumber(L, 3));
  });
}

int l_ParticleSetSpeed(lua_State* L) {
  return WithParticles(L, [&](InterfaceForParticle& p, const std::string& name) {
    p.ParticleSetSpeed(name, ArgNumber(L, 2), ArgNumber(L, 3));
  });
}

int l_SetLightColor(lua_State* L) {
  // Light functions take the light's name first and end with Push333's values.
  if (InterfaceForLight* l = Lights())
    l->SetLightColor(ArgString(L, 1), ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  return Push333(L);
}

int l_SetLightEnable(lua_State* L) {
  if (InterfaceForLight* l = Lights()) l->SetLightEnable(ArgString(L, 1), ArgBool(L, 2));
  return Push333(L);
}

int l_SetLightingEnable(lua_State* L) {
  if (InterfaceForLight* l = Lights()) l->SetLightingEnable(ArgString(L, 1), ArgBool(L, 2));
  return Push333(L);
}

int l_LoadSkinAnimation(lua_State* L) {
  InterfaceForSkinAnimation* s = Skin();
  // The && stops before the arguments are read when there is no skin interface, so the result is
  // 0.
  const bool loaded = s && s->LoadSkinAnimation(ArgString(L, 1), ArgString(L, 2));
  // The outcome is pushed as the number 1 or 0, not as a boolean, so scripts compare it against
  // numbers.
  PushNumber(L, loaded ? 1 : 0);
  return 1;
}

int l_PlaySkinAnimation(lua_State* L) {
  // Defaults are priority 0 and a fourth value of 1. Argument 4 is read only when argument 3 is
  // present, so PlaySkinAnimation(a, b, nil, 0.5) still uses 1.
  int priority = 0;
  float weight = 1.0f;
  if (ArgPresent(L, 3)) {
    priority = ArgPriority(L, 3);
    // Example: PlaySkinAnimation(a, b, 2) gives priority 2 and 1.0; adding a fourth argument of
    // 0.3 gives 0.3.
    weight = OptNumber(L, 4, 1.0f);
  }
  if (InterfaceForSkinAnimation* s = Skin()) s->PlaySkinAnimation(ArgString(L, 1), ArgString(L, 2), priority, weight);
  return Push333(L);
}

int l_StopSkinAnimation(lua_State* L) {
  if (InterfaceForSkinAnimation* s = Skin()) s->StopSkinAnimation(ArgString(L, 1), ArgString(L, 2));
  return Push333(L);
}

int l_GotoTimeSkinAnimation(lua_State* L) {
  if (InterfaceForSkinAnimation* s = Skin())
    s->GotoTimeSkinAnimation(ArgString(L, 1), ArgString(L, 2), ArgNumber(L, 3), OptNumber(L, 4, 1.0f));
  return Push333(L);
}

int l_RotateSkinBone(lua_State* L) {
  if (InterfaceForSkinAnimation* s = Skin())
    s->RotateSkinBone(ArgString(L, 1), ArgString(L, 2), ArgString(L, 3),
                      osg::Vec3f(ArgNumber(L, 4), ArgNumber(L, 5), ArgNumber(L, 6)), ArgNumber(L, 7));
  return Push333(L);
}

int l_NewOld3DObject(lua_State* L) {
  // The line is printed before any check, even when no scene exists to create the object in.
  std::cout << "Player: create OLD 3d object" << std::endl;
  const std::string name = ArgString(L, 1);
  const std::string file = ArgString(L, 2);
  if (InterfaceForOLD* old = ManagerClass::scene ? ManagerClass::scene->Old() : nullptr)
    old->NewOld3DObject(name, file);
  return Push333(L);
}

int l_SetPosition(lua_State* L) {
  // Old(L) reads argument 1 as the name, so the values here start at argument 2. An unknown name
  // makes this a printed no-op.
  if (OLDObject* o = Old(L)) o->SetPosition(ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  return Push333(L);
}

int l_SetRotate(lua_State* L) {
  if (OLDObject* o = Old(L)) o->SetRotate(ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4), ArgNumber(L, 5));
  return Push333(L);
}

int l_SetRotate2(lua_State* L) {
  if (OLDObject* o = Old(L))
    o->SetRotate2(ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4), ArgNumber(L, 5), ArgNumber(L, 6), ArgNumber(L, 7),
                  ArgNumber(L, 8), ArgNumber(L, 9), ArgNumber(L, 10), ArgNumber(L, 11), ArgNumber(L, 12),
                  ArgNumber(L, 13));
  return Push333(L);
}

int l_SetVisible(lua_State* L) {
  if (OLDObject* o = Old(L)) o->SetVisible(ArgBool(L, 2));
  return Push333(L);
}

int l_SetScale(lua_State* L) {
  if (OLDObject* o = Old(L)) o->SetScale(ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  return Push333(L);
}

int l_SetCenterPosition(lua_State* L) {
  if (OLDObject* o = Old(L)) o->SetCenterPosition(ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  return Push333(L);
}

}  // namespace

// Entries are read up to the {nullptr, nullptr} sentinel, so new ones go above it.
const luaL_Reg kSceneKindsFunctions[] = {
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
