// Script functions: the second federate layer.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_net_create(lua_State* L) {
  PushBool(L, false);
  return 1;
}

}  // namespace

const luaL_Reg kNetFunctions[] = {
    DRAVIK_FN("net_create", l_net_create),
    {nullptr, nullptr},
};
