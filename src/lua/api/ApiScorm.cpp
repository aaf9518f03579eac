// Script functions: SCORM values.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_ScormGetValue(lua_State* L) {
  PushString(L, "");
  return 1;
}

int l_ScormSetValue(lua_State* L) { return Push333(L); }

int l_ScormSetScore(lua_State* L) { return Push333(L); }

int l_ScormSetProgress(lua_State* L) { return Push333(L); }

}  // namespace

const luaL_Reg kScormFunctions[] = {
    DRAVIK_FN("ScormGetValue", l_ScormGetValue),
    DRAVIK_FN("ScormSetValue", l_ScormSetValue),
    DRAVIK_FN("ScormSetScore", l_ScormSetScore),
    DRAVIK_FN("ScormSetProgress", l_ScormSetProgress),
    {nullptr, nullptr},
};
