// Script functions: SCORM values.
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScormClass.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_ScormGetValue(lua_State* L) {
  // The value comes back as a single string result, with no Push333 values.
  PushString(L, ManagerClass::scorm->GetValue(ArgString(L, 1)));
  return 1;
}

int l_ScormSetValue(lua_State* L) {
  ManagerClass::scorm->SetValue(ArgString(L, 1), ArgString(L, 2));
  return Push333(L);
}

int l_ScormSetScore(lua_State* L) {
  ScormClass* scorm = ManagerClass::scorm;
  // Arguments 1, 2 and 3 go to min, max and raw in that order. Each is turned into text by
  // FloatToString before being stored.
  scorm->SetValue("cmi.score.min", FloatToString(ArgNumber(L, 1)));
  scorm->SetValue("cmi.score.max", FloatToString(ArgNumber(L, 2)));
  scorm->SetValue("cmi.score.raw", FloatToString(ArgNumber(L, 3)));
  return Push333(L);
}

int l_ScormSetProgress(lua_State* L) {
  // Argument 1 is stored as text under the progress key.
  ManagerClass::scorm->SetValue("cmi.progress_measure", FloatToString(ArgNumber(L, 1)));
  return Push333(L);
}

}  // namespace

const luaL_Reg kScormFunctions[] = {
    DRAVIK_FN("ScormGetValue", l_ScormGetValue),
    DRAVIK_FN("ScormSetValue", l_ScormSetValue),
    DRAVIK_FN("ScormSetScore", l_ScormSetScore),
    DRAVIK_FN("ScormSetProgress", l_ScormSetProgress),
    {nullptr, nullptr},
};
