// Script functions: the application group (clock, power, folders, levels, characters).
#include <cmath>

#include "Scene/SceneClass.h"
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"
#include "os/Os.h"

using namespace LuaBind;

namespace {

int l_os_clock(lua_State* L) {
  const uint32_t elapsed = Platform::TickCountMs() - ManagerClass::StartTick();
  PushNumber(L, static_cast<float>(elapsed) / 1000.0f);
  return 1;
}

int l_mathpow(lua_State* L) {
  PushNumber(L, powf(ArgNumber(L, 1), ArgNumber(L, 2)));
  return 1;
}

int l_GetUserHomeDir(lua_State* L) {
  PushString(L, ManagerClass::GetHomeDir());
  return 1;
}

int l_GetUserTempDir(lua_State* L) {
  PushString(L, Platform::GetEnv("TEMP").value_or(""));
  return 1;
}

int l_NextLevel(lua_State* L) {
  ManagerClass::RequestNextLevel(ArgString(L, 1));
  return 0;
}

int l_createCustomGeometry(lua_State* L) {
  if (ManagerClass::scene) ManagerClass::scene->CreateCustomGeometry();
  return Push333(L);
}

// The character functions read their arguments and do nothing else.
int l_LoadCharacter(lua_State* L) {
  ArgString(L, 1);
  ArgString(L, 2);
  return Push333(L);
}

int l_SetCharacterAction(lua_State* L) {
  ArgString(L, 1);
  ArgNumber(L, 2);
  return Push333(L);
}

int l_SetCharacterPosition(lua_State* L) {
  ArgString(L, 1);
  for (int i = 2; i <= 4; ++i) ArgNumber(L, i);
  return Push333(L);
}

int l_ConnectObjectToBone(lua_State* L) {
  ArgString(L, 1);
  ArgString(L, 2);
  ArgNumber(L, 3);
  return Push333(L);
}

}  // namespace

const luaL_Reg kApplicationFunctions[] = {
    DRAVIK_FN("os_clock", l_os_clock),
    DRAVIK_FN("mathpow", l_mathpow),
    DRAVIK_FN("GetUserHomeDir", l_GetUserHomeDir),
    DRAVIK_FN("GetUserTempDir", l_GetUserTempDir),
    DRAVIK_FN("NextLevel", l_NextLevel),
    DRAVIK_FN("createCustomGeometry", l_createCustomGeometry),
    DRAVIK_FN("LoadCharacter", l_LoadCharacter),
    DRAVIK_FN("SetCharacterAction", l_SetCharacterAction),
    DRAVIK_FN("SetCharacterPosition", l_SetCharacterPosition),
    DRAVIK_FN("SetCharacterGoTo", l_SetCharacterPosition),
    DRAVIK_FN("ConnectObjectToBone", l_ConnectObjectToBone),
    {nullptr, nullptr},
};
