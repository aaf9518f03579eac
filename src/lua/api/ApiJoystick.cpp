// Script functions: joysticks.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_JoyGetNum(lua_State* L) {
  PushNumber(L, 0);
  return 1;
}

int l_JoyGetAxisState(lua_State* L) {
  PushNumber(L, 0);
  return 1 + Push333(L);
}

int l_JoyGetButtonsState(lua_State* L) {
  PushBool(L, false);
  return 1 + Push333(L);
}

int l_JoyGetHatsState(lua_State* L) {
  PushString(L, "");
  return 1 + Push333(L);
}

}  // namespace

const luaL_Reg kJoystickFunctions[] = {
    DRAVIK_FN("JoyGetNum", l_JoyGetNum),
    DRAVIK_FN("JoyGetAxisState", l_JoyGetAxisState),
    DRAVIK_FN("JoyGetButtonsState", l_JoyGetButtonsState),
    DRAVIK_FN("JoyGetHatsState", l_JoyGetHatsState),
    {nullptr, nullptr},
};
