// Script functions: sounds.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_AddSoundObject(lua_State* L) { return Push333(L); }

int l_LoadSound(lua_State* L) { return Push333(L); }

int l_PlaySound(lua_State* L) { return Push333(L); }

int l_PauseSound(lua_State* L) { return Push333(L); }

int l_LoopSound(lua_State* L) { return Push333(L); }

int l_PositionSound(lua_State* L) { return Push333(L); }

int l_GetSoundState(lua_State* L) {
  PushString(L, "");
  return 1;
}

int l_ShowSoundDebug(lua_State* L) { return Push333(L); }

int l_SetSoundGain(lua_State* L) { return Push333(L); }

int l_SetSoundMaxDistance(lua_State* L) { return Push333(L); }

int l_SetSoundReferenceDistance(lua_State* L) { return Push333(L); }

int l_SetSoundMinMaxGain(lua_State* L) { return Push333(L); }

int l_SetSoundOFFSET(lua_State* L) { return Push333(L); }

int l_SetSoundRolloffFactor(lua_State* L) { return Push333(L); }

int l_SetSoundPriority(lua_State* L) { return Push333(L); }

int l_SetSoundPitch(lua_State* L) { return Push333(L); }

int l_AddReverbSound(lua_State* L) { return Push333(L); }

}  // namespace

const luaL_Reg kSoundFunctions[] = {
    DRAVIK_FN("AddSoundObject", l_AddSoundObject),
    DRAVIK_FN("LoadSound", l_LoadSound),
    DRAVIK_FN("PlaySound", l_PlaySound),
    DRAVIK_FN("PauseSound", l_PauseSound),
    DRAVIK_FN("LoopSound", l_LoopSound),
    DRAVIK_FN("PositionSound", l_PositionSound),
    DRAVIK_FN("GetSoundState", l_GetSoundState),
    DRAVIK_FN("ShowSoundDebug", l_ShowSoundDebug),
    DRAVIK_FN("SetSoundGain", l_SetSoundGain),
    DRAVIK_FN("SetSoundMaxDistance", l_SetSoundMaxDistance),
    DRAVIK_FN("SetSoundReferenceDistance", l_SetSoundReferenceDistance),
    DRAVIK_FN("SetSoundMinMaxGain", l_SetSoundMinMaxGain),
    DRAVIK_FN("SetSoundOFFSET", l_SetSoundOFFSET),
    DRAVIK_FN("SetSoundRolloffFactor", l_SetSoundRolloffFactor),
    DRAVIK_FN("SetSoundPriority", l_SetSoundPriority),
    DRAVIK_FN("SetSoundPitch", l_SetSoundPitch),
    DRAVIK_FN("AddReverbSound", l_AddReverbSound),
    {nullptr, nullptr},
};
