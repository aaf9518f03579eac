// Script functions: video planes.
#include "Scene/SceneClass.h"
#include "Scene/Video/InterfaceForVideo.h"
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

// Lua-callable wrappers for video planes, plus their registration table. Each takes the plane's
// name as its first argument and hands the call to the current scene's video interface. Videos()
// is null while ManagerClass::scene is unset. Then the setters do nothing and return through
// Push333, and the getters still push one number, 0.0.
InterfaceForVideo* Videos() { return ManagerClass::scene ? ManagerClass::scene->Videos() : nullptr; }

int l_CreateVideoPlane(lua_State* L) {
  if (InterfaceForVideo* v = Videos()) v->CreateVideoPlane(ArgString(L, 1), ArgString(L, 2));
  return Push333(L);
}

int l_PlayVideo(lua_State* L) {
  if (InterfaceForVideo* v = Videos()) v->PlayVideo(ArgString(L, 1));
  return Push333(L);
}

int l_PauseVideo(lua_State* L) {
  if (InterfaceForVideo* v = Videos()) v->PauseVideo(ArgString(L, 1));
  return Push333(L);
}

int l_GetLengthVideo(lua_State* L) {
  InterfaceForVideo* v = Videos();
  // Exactly one value goes back to Lua in both cases, so a script that reads the length before a
  // scene exists gets 0.0, not nil.
  PushNumber(L, v ? v->GetLengthVideo(ArgString(L, 1)) : 0.0);
  return 1;
}

int l_SetTimeVideo(lua_State* L) {
  if (InterfaceForVideo* v = Videos()) v->SetTimeVideo(ArgString(L, 1), ArgNumber(L, 2));
  return Push333(L);
}

int l_GetTimeVideo(lua_State* L) {
  InterfaceForVideo* v = Videos();
  PushNumber(L, v ? v->GetTimeVideo(ArgString(L, 1)) : 0.0);
  return 1;
}

int l_SetVolumeVideo(lua_State* L) {
  if (InterfaceForVideo* v = Videos()) v->SetVolumeVideo(ArgString(L, 1), ArgNumber(L, 2));
  return Push333(L);
}

int l_GetVolumeVideo(lua_State* L) {
  InterfaceForVideo* v = Videos();
  PushNumber(L, v ? v->GetVolumeVideo(ArgString(L, 1)) : 0.0);
  return 1;
}

int l_SetLoopingVideo(lua_State* L) {
  // The second argument is read as a boolean and passed on as the plane's looping setting.
  if (InterfaceForVideo* v = Videos()) v->SetLoopingVideo(ArgString(L, 1), ArgBool(L, 2));
  return Push333(L);
}

}  // namespace

const luaL_Reg kVideoFunctions[] = {
    DRAVIK_FN("CreateVideoPlane", l_CreateVideoPlane),
    DRAVIK_FN("PlayVideo", l_PlayVideo),
    DRAVIK_FN("PauseVideo", l_PauseVideo),
    DRAVIK_FN("GetLengthVideo", l_GetLengthVideo),
    DRAVIK_FN("SetTimeVideo", l_SetTimeVideo),
    DRAVIK_FN("GetTimeVideo", l_GetTimeVideo),
    DRAVIK_FN("SetVolumeVideo", l_SetVolumeVideo),
    DRAVIK_FN("GetVolumeVideo", l_GetVolumeVideo),
    DRAVIK_FN("SetLoopingVideo", l_SetLoopingVideo),
    {nullptr, nullptr},
};
