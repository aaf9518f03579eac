// Script functions: xAPI statements.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_TinCanAddRecord(lua_State* L) { return Push333(L); }

int l_TinCanPostToFile(lua_State* L) { return Push333(L); }

int l_TinCanPostToLRS(lua_State* L) { return Push333(L); }

}  // namespace

const luaL_Reg kTinCanFunctions[] = {
    DRAVIK_FN("TinCanAddRecord", l_TinCanAddRecord),
    DRAVIK_FN("TinCanPostToFile", l_TinCanPostToFile),
    DRAVIK_FN("TinCanPostToLRS", l_TinCanPostToLRS),
    {nullptr, nullptr},
};
