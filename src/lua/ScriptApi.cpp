#include "lua/ScriptApi.h"

#include <cstdlib>
#include <iostream>

#include "lua/LuaBind.h"

const std::vector<const luaL_Reg*>& ScriptApiGroups() {
  static const std::vector<const luaL_Reg*> groups = {
      kApplicationFunctions, kUserFunctions,   kJoystickFunctions, kSceneFunctions,   kGraphicsFunctions,
      kTextFunctions,        kSoundFunctions,  kVideoFunctions,    kEffectsFunctions, kRtiFunctions,
      kScormFunctions,       kTinCanFunctions, kDeviceFunctions,   kNetFunctions,
  };
  return groups;
}

void RegisterLuaFunctions(lua_State* L) {
  lua_pushglobaltable(L);
  for (const luaL_Reg* group : ScriptApiGroups()) luaL_setfuncs(L, group, 0);
  lua_pop(L, 1);
}

namespace LuaBind {
void EndWithFatal(const char* what) {
  EndWithReport({"src/lua/Interpritator", 0, "script function"}, what ? what : "unknown error", 3);
}
}  // namespace LuaBind
