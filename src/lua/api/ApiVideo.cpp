// Script functions: video planes.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_CreateVideoPlane(lua_State* L) { return Push333(L); }

int l_PlayVideo(lua_State* L) { return Push333(L); }

int l_PauseVideo(lua_State* L) { return Push333(L); }

int l_GetLengthVideo(lua_State* L) {
  PushNumber(L, 0);
  return 1;
}

int l_SetTimeVideo(lua_State* L) { return Push333(L); }

int l_GetTimeVideo(lua_State* L) {
  PushNumber(L, 0);
  return 1;
}

int l_SetVolumeVideo(lua_State* L) { return Push333(L); }

int l_GetVolumeVideo(lua_State* L) {
  PushNumber(L, 0);
  return 1;
}

int l_SetLoopingVideo(lua_State* L) { return Push333(L); }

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
