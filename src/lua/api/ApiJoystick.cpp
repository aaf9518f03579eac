// Script functions: joysticks. Each call reads its own copy of the latest poll.
#include "host/LuaBind.h"
#include "lua/ScriptApi.h"
#include "user/InputJoystickClass.h"

using namespace LuaBind;

namespace {

int l_JoyGetNum(lua_State* L) {
  PushNumber(L, CurrentJoysticksState().count);
  return 1;
}

int l_JoyGetAxisState(lua_State* L) {
  // Arguments 1 and 2 are read as integers and passed in that order. The result count is 1 for the
  // pushed number plus whatever count Push333 returns for the values it pushes after it.
  PushNumber(L, CurrentJoysticksState().GetAxisState(ArgInt(L, 1), ArgInt(L, 2)));
  return 1 + Push333(L);
}

int l_JoyGetButtonsState(lua_State* L) {
  // Same argument shape as the axis query, but the answer is pushed as a Lua boolean.
  PushBool(L, CurrentJoysticksState().GetButtonsState(ArgInt(L, 1), ArgInt(L, 2)));
  return 1 + Push333(L);
}

int l_JoyGetHatsState(lua_State* L) {
  // Here the answer is pushed as a string, followed by Push333's values.
  PushString(L, CurrentJoysticksState().GetHatsState(ArgInt(L, 1), ArgInt(L, 2)));
  return 1 + Push333(L);
}

}  // namespace

// Registration reads entries up to the {nullptr, nullptr} sentinel, so any new entry must go above
// it.
const luaL_Reg kJoystickFunctions[] = {
    DRAVIK_FN("JoyGetNum", l_JoyGetNum),
    DRAVIK_FN("JoyGetAxisState", l_JoyGetAxisState),
    DRAVIK_FN("JoyGetButtonsState", l_JoyGetButtonsState),
    DRAVIK_FN("JoyGetHatsState", l_JoyGetHatsState),
    {nullptr, nullptr},
};
