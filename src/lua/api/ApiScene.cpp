// Script functions: scene structure and transforms.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_Add3DObject(lua_State* L) { return Push333(L); }

int l_UnloadObject(lua_State* L) { return Push333(L); }

int l_RReset(lua_State* L) { return Push333(L); }

int l_Clone(lua_State* L) { return Push333(L); }

int l_RConnectObjectTo(lua_State* L) { return Push333(L); }

int l_GetParent(lua_State* L) {
  PushString(L, "");
  return 1;
}

int l_RSetPosition(lua_State* L) { return Push333(L); }

int l_RSetRotate(lua_State* L) { return Push333(L); }

int l_RSetRotate2(lua_State* L) { return Push333(L); }

int l_RSetScale(lua_State* L) { return Push333(L); }

int l_RSetAt(lua_State* L) { return Push333(L); }

int l_ASetAt(lua_State* L) { return Push333(L); }

int l_RResetObject(lua_State* L) { return Push333(L); }

int l_RSetVisible(lua_State* L) { return Push333(L); }

int l_RGetPosition(lua_State* L) {
  for (int i = 0; i < 3; ++i) PushNumber(L, 0);
  return 3 + Push333(L);
}

int l_AGetPosition(lua_State* L) {
  for (int i = 0; i < 3; ++i) PushNumber(L, 0);
  return 3 + Push333(L);
}

int l_RGetRotate(lua_State* L) {
  for (int i = 0; i < 3; ++i) PushNumber(L, 0);
  PushNumber(L, 1);
  return 4 + Push333(L);
}

int l_RGetScale(lua_State* L) {
  for (int i = 0; i < 3; ++i) PushNumber(L, 0);
  return 3 + Push333(L);
}

int l_AddShadowedGroup(lua_State* L) { return Push333(L); }

int l_SetShadowMask(lua_State* L) { return Push333(L); }

}  // namespace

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
