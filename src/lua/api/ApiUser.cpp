// Script functions: the trainee and input devices.
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"
#include "os/Os.h"
#include "user/UserClass.h"

using namespace LuaBind;

namespace {

// Lua-callable wrappers that pass script requests about exit, scene compiling, screenshots, the
// trainee and the cursor text to ManagerClass::user, plus their registration table. Each wrapper
// reads all its arguments first and then calls the user object only when ManagerClass::user is
// set; otherwise it does nothing. Exit and ScreenShot return no values to Lua, and the rest return
// through Push333.
int l_Exit(lua_State* L) {
  const bool quit = ArgBool(L, 1);
  const bool lock = ArgBool(L, 2);
  if (UserClass* user = ManagerClass::user) {
    // The lock is set on every call, before the optional SetDone, so Exit(false, x) changes only
    // the lock.
    user->SetExitLock(lock);
    if (quit) user->SetDone();
  }
  return 0;
}

int l_FullCompileScene(lua_State* L) {
  const bool flag = ArgBool(L, 1);
  if (UserClass* user = ManagerClass::user) user->FullCompileScene(flag);
  return Push333(L);
}

int l_ScreenShot(lua_State* L) {
  // A name from the script may be written with Windows separators, as other content paths are.
  const std::string file = Platform::ResolveOutputPath(ArgString(L, 1));
  if (UserClass* user = ManagerClass::user) user->ScreenShot(file);
  return 0;
}

int l_SetUserPositionAndRotation(lua_State* L) {
  float v[6];
  // Script arguments 1 to 6 fill v[0] to v[5] in order and reach the setter in that same order.
  // All six are read before the user check.
  for (int i = 0; i < 6; ++i) v[i] = ArgNumber(L, i + 1);
  if (UserClass* user = ManagerClass::user) user->SetUserPositionAndRotation(v[0], v[1], v[2], v[3], v[4], v[5]);
  return Push333(L);
}

int l_SetUserHold(lua_State* L) {
  const bool a = ArgBool(L, 1), b = ArgBool(L, 2), c = ArgBool(L, 3);
  if (UserClass* user = ManagerClass::user) user->SetUserHold(a, b, c);
  return Push333(L);
}

int l_SetUserFocus(lua_State* L) {
  const float focus = ArgNumber(L, 1);
  if (UserClass* user = ManagerClass::user) user->SetUserFocus(focus);
  return Push333(L);
}

int l_SetUserCursorText(lua_State* L) {
  const std::string text = ArgString(L, 1);
  if (UserClass* user = ManagerClass::user) user->SetUserCursorText(text);
  return Push333(L);
}

int l_SetUserCursorTextSize(lua_State* L) {
  // The size is read as an integer because the size setter takes an int, unlike SetUserFocus,
  // which takes a float.
  const int size = ArgInt(L, 1);
  if (UserClass* user = ManagerClass::user) user->SetUserCursorTextSize(size);
  return Push333(L);
}

int l_SetUserCursorTextFont(lua_State* L) {
  const std::string font = ArgString(L, 1);
  if (UserClass* user = ManagerClass::user) user->SetUserCursorTextFont(font);
  return Push333(L);
}

int l_SetUserCursorTextColor(lua_State* L) {
  float c[4];
  // Arguments 1 to 4 fill c[0] to c[3] and are passed to SetUserCursorTextColor in that order.
  for (int i = 0; i < 4; ++i) c[i] = ArgNumber(L, i + 1);
  if (UserClass* user = ManagerClass::user) user->SetUserCursorTextColor(c[0], c[1], c[2], c[3]);
  return Push333(L);
}

}  // namespace

const luaL_Reg kUserFunctions[] = {
    DRAVIK_FN("Exit", l_Exit),
    DRAVIK_FN("FullCompileScene", l_FullCompileScene),
    DRAVIK_FN("ScreenShot", l_ScreenShot),
    DRAVIK_FN("SetUserPositionAndRotation", l_SetUserPositionAndRotation),
    DRAVIK_FN("SetUserHold", l_SetUserHold),
    DRAVIK_FN("SetUserFocus", l_SetUserFocus),
    DRAVIK_FN("SetUserCursorText", l_SetUserCursorText),
    DRAVIK_FN("SetUserCursorTextSize", l_SetUserCursorTextSize),
    DRAVIK_FN("SetUserCursorTextFont", l_SetUserCursorTextFont),
    DRAVIK_FN("SetUserCursorTextColor", l_SetUserCursorTextColor),
    {nullptr, nullptr},
};
