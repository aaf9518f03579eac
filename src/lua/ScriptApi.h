// The script API: every global function of a new Lua state, one table per group.
#pragma once

#include <lua.hpp>
#include <vector>

// Registers every group's functions as globals of L.
void RegisterLuaFunctions(lua_State* L);

// The group tables, each ending with {nullptr, nullptr}: kNameFunctions is src/lua/api/ApiName.cpp,
// whose end-to-end tests are tests/e2e/<name in lower case>.
extern const luaL_Reg kApplicationFunctions[];
extern const luaL_Reg kUserFunctions[];
extern const luaL_Reg kJoystickFunctions[];
extern const luaL_Reg kSceneFunctions[];
extern const luaL_Reg kGraphicsFunctions[];
extern const luaL_Reg kTextVideoFunctions[];
extern const luaL_Reg kSoundFunctions[];
extern const luaL_Reg kSceneKindsFunctions[];
extern const luaL_Reg kRtiFunctions[];
extern const luaL_Reg kScormFunctions[];
extern const luaL_Reg kTinCanFunctions[];
extern const luaL_Reg kDevicesFunctions[];
extern const luaL_Reg kNetFunctions[];

// All group tables, in registration order.
const std::vector<const luaL_Reg*>& ScriptApiGroups();
