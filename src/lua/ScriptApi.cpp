/*
 * Registers every Lua API function as a global of a state, one group table after another, in the
 * order of a single list built once.
 */
#include "lua/ScriptApi.h"

const std::vector<const luaL_Reg*>& ScriptApiGroups() {
  static const std::vector<const luaL_Reg*> groups = {
      kApplicationFunctions, kUserFunctions,    kJoystickFunctions,   kSceneFunctions, kGraphicsFunctions,
      kTextVideoFunctions,   kSoundFunctions,   kSceneKindsFunctions, kRtiFunctions,   kScormFunctions,
      kTinCanFunctions,      kDevicesFunctions, kNetFunctions,
  };
  return groups;
}

void RegisterLuaFunctions(lua_State* L) {
  lua_pushglobaltable(L);
  // Each group is added to the global table with no upvalues. If two groups use the same name, the
  // later group's function replaces the earlier one.
  for (const luaL_Reg* group : ScriptApiGroups()) luaL_setfuncs(L, group, 0);
  lua_pop(L, 1);
}
