// Script functions: scene structure and transforms.
#include <cmath>
#include <iostream>

#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/SceneClass.h"
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"
#include "user/UserClass.h"

using namespace LuaBind;

namespace {

// Gives null when no scene exists. Every function below checks it, so without a scene a call does
// nothing but still returns its usual result count.
GraphicSceneClass* Graphic() { return ManagerClass::scene ? ManagerClass::scene->Graphic() : nullptr; }

// A number read as a 32-bit mask: truncated, then taken modulo 2^32, so -1 is all bits.
uint32_t ArgMask(lua_State* L, int i) {
  // Example: 5.7 truncates to 5; -1 gives fmod -1, and adding 2^32 yields 4294967295; 2^32 + 3
  // wraps to 3.
  const double d = std::trunc(ArgDouble(L, i));
  // NaN and infinities have no mask value, so they become 0 (no bits).
  if (!std::isfinite(d)) return 0;
  const double m = std::fmod(d, 4294967296.0);
  return static_cast<uint32_t>(static_cast<int64_t>(m < 0 ? m + 4294967296.0 : m));
}

// Pushes the floats in the given order, then Push333's values. The count returned covers both
// parts.
int PushValues(lua_State* L, std::initializer_list<float> values) {
  for (float v : values) PushNumber(L, v);
  return static_cast<int>(values.size()) + Push333(L);
}

int l_Add3DObject(lua_State* L) {
  const std::string file = ArgString(L, 1);
  // The log line is printed even when no graphic scene exists.
  std::cout << "Player: load 3d object ... " << file << std::endl;
  if (GraphicSceneClass* g = Graphic()) g->Add3DObject(file);
  // Checks only the user, so the recompile is requested even if no object was added.
  if (ManagerClass::user) ManagerClass::user->CompileOnNextDraw();
  return Push333(L);
}

int l_UnloadObject(lua_State* L) {
  if (ManagerClass::scene) ManagerClass::scene->UnloadObject(ArgString(L, 1));
  return Push333(L);
}

int l_RReset(lua_State* L) {
  if (ManagerClass::scene) ManagerClass::scene->Reset();
  return Push333(L);
}

int l_Clone(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->Clone(ArgString(L, 1), ArgString(L, 2), ArgString(L, 3));
  return Push333(L);
}

int l_RConnectObjectTo(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->RConnectObjectTo(ArgString(L, 1), ArgString(L, 2));
  return Push333(L);
}

int l_GetParent(lua_State* L) {
  GraphicSceneClass* g = Graphic();
  // Answers one string, empty when there is no graphic scene, with no Push333 values.
  PushString(L, g ? g->GetParent(ArgString(L, 1)) : std::string());
  return 1;
}

int l_RSetPosition(lua_State* L) {
  if (GraphicSceneClass* g = Graphic())
    g->RSetPosition(ArgView(L, 1), ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  return Push333(L);
}

int l_RSetRotate(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->RSetRotate(ArgView(L, 1), ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  return Push333(L);
}

int l_RSetRotate2(lua_State* L) {
  float n[12];
  // All twelve numbers are read from arguments 2 to 13 before the scene check, so they are read
  // even when nothing uses them.
  for (int i = 0; i < 12; ++i) n[i] = ArgNumber(L, i + 2);
  if (GraphicSceneClass* g = Graphic())
    g->RSetRotate2(ArgString(L, 1), n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11]);
  return Push333(L);
}

int l_RSetScale(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->RSetScale(ArgView(L, 1), ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  return Push333(L);
}

int l_RSetAt(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->RSetAt(ArgString(L, 1), ArgString(L, 2));
  return Push333(L);
}

int l_ASetAt(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->ASetAt(ArgString(L, 1), ArgString(L, 2));
  return Push333(L);
}

int l_RResetObject(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->RResetObject(ArgString(L, 1), ArgBool(L, 2), ArgBool(L, 3), ArgBool(L, 4));
  return Push333(L);
}

int l_RSetVisible(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->RSetVisible(ArgString(L, 1), ArgBool(L, 2));
  return Push333(L);
}

int l_RGetPosition(lua_State* L) {
  // The outputs start at zero, so without a scene the script receives 0, 0, 0 plus Push333's
  // values.
  float x = 0, y = 0, z = 0;
  if (GraphicSceneClass* g = Graphic()) g->RGetPosition(ArgView(L, 1), x, y, z);
  return PushValues(L, {x, y, z});
}

int l_AGetPosition(lua_State* L) {
  float x = 0, y = 0, z = 0;
  if (GraphicSceneClass* g = Graphic()) g->AGetPosition(ArgString(L, 1), x, y, z);
  return PushValues(L, {x, y, z});
}

int l_RGetRotate(lua_State* L) {
  float x = 0, y = 0, z = 0, w = 0;
  // Rotation answers four numbers, in x, y, z, w order.
  if (GraphicSceneClass* g = Graphic()) g->RGetRotate(ArgString(L, 1), x, y, z, w);
  return PushValues(L, {x, y, z, w});
}

int l_RGetScale(lua_State* L) {
  float x = 0, y = 0, z = 0;
  if (GraphicSceneClass* g = Graphic()) g->RGetScale(ArgString(L, 1), x, y, z);
  return PushValues(L, {x, y, z});
}

int l_AddShadowedGroup(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->AddShadowedGroup(ArgString(L, 1));
  return Push333(L);
}

int l_SetShadowMask(lua_State* L) {
  // The mask goes through ArgMask, so -1 sets every bit.
  if (GraphicSceneClass* g = Graphic()) g->SetShadowMask(ArgString(L, 1), ArgMask(L, 2));
  return Push333(L);
}

}  // namespace

// The last four names reuse existing functions. SetTextRotate and SetTextRotate2 both run
// l_RSetRotate2, so each expects a name and twelve numbers.
const luaL_Reg kSceneFunctions[] = {
    DRAVIK_FN("Add3DObject", l_Add3DObject),
    DRAVIK_FN("UnloadObject", l_UnloadObject),
    DRAVIK_FN("RReset", l_RReset),
    DRAVIK_FN("Clone", l_Clone),
    DRAVIK_FN("RConnectObjectTo", l_RConnectObjectTo),
    DRAVIK_FN("GetParent", l_GetParent),
    DRAVIK_FN("RSetPosition", l_RSetPosition),
    DRAVIK_FN("RSetRotate", l_RSetRotate),
    DRAVIK_FN("RSetRotate2", l_RSetRotate2),
    DRAVIK_FN("RSetScale", l_RSetScale),
    DRAVIK_FN("RSetAt", l_RSetAt),
    DRAVIK_FN("ASetAt", l_ASetAt),
    DRAVIK_FN("RResetObject", l_RResetObject),
    DRAVIK_FN("RSetVisible", l_RSetVisible),
    DRAVIK_FN("RGetPosition", l_RGetPosition),
    DRAVIK_FN("AGetPosition", l_AGetPosition),
    DRAVIK_FN("RGetRotate", l_RGetRotate),
    DRAVIK_FN("RGetScale", l_RGetScale),
    DRAVIK_FN("AddShadowedGroup", l_AddShadowedGroup),
    DRAVIK_FN("SetShadowMask", l_SetShadowMask),
    DRAVIK_FN("SetTextPosition", l_RSetPosition),
    DRAVIK_FN("SetTextVisible", l_RSetVisible),
    DRAVIK_FN("SetTextRotate", l_RSetRotate2),
    DRAVIK_FN("SetTextRotate2", l_RSetRotate2),
    {nullptr, nullptr},
};
