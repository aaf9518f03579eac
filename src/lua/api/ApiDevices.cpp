// Script functions: the serial port and plug-in libraries.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_ExternCall(lua_State* L) {
  PushString(L, "");
  return 1;
}

int l_SerialPortInit(lua_State* L) {
  PushString(L, "");
  return 1;
}

}  // namespace

const luaL_Reg kDeviceFunctions[] = {
    DRAVIK_FN("ExternCall", l_ExternCall),
    DRAVIK_FN("SerialPortInit", l_SerialPortInit),
    {nullptr, nullptr},
};
