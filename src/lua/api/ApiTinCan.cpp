// Script functions: xAPI statements.
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"
#include "lua/TinCanClass.h"

using namespace LuaBind;

namespace {

// Lua-callable wrappers that hand xAPI calls to ManagerClass::tinCan, plus their registration
// table. TinCanAddRecord passes two strings to AddRecord, and the post functions pass one string
// to PostToFile or three to PostToLRS. Each returns through Push333.
int l_TinCanAddRecord(lua_State* L) {
  ManagerClass::tinCan->AddRecord(ArgString(L, 1), ArgString(L, 2));
  return Push333(L);
}

int l_TinCanPostToFile(lua_State* L) {
  ManagerClass::tinCan->PostToFile(ArgString(L, 1));
  return Push333(L);
}

int l_TinCanPostToLRS(lua_State* L) {
  ManagerClass::tinCan->PostToLRS(ArgString(L, 1), ArgString(L, 2), ArgString(L, 3));
  return Push333(L);
}

}  // namespace

const luaL_Reg kTinCanFunctions[] = {
    DRAVIK_FN("TinCanAddRecord", l_TinCanAddRecord),
    DRAVIK_FN("TinCanPostToFile", l_TinCanPostToFile),
    DRAVIK_FN("TinCanPostToLRS", l_TinCanPostToLRS),
    {nullptr, nullptr},
};
