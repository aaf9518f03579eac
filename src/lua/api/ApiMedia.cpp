// Script functions: text, sound and video.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

// Reads no arguments and changes nothing. The value this function returns is Push333's count, and
// Lua takes it as the number of results on the stack. Every one-line function below follows this
// same pattern.
int l_AddTextObject(lua_State* L) { return Push333(L); }

int l_SetText(lua_State* L) { return Push333(L); }

int l_SetTextColor(lua_State* L) { return Push333(L); }

int l_SetTextSize(lua_State* L) { return Push333(L); }

int l_SetTextFont(lua_State* L) { return Push333(L); }

int l_SetTextAlignment(lua_State* L) { return Push333(L); }

int l_SetTextLayout(lua_State* L) { return Push333(L); }

int l_SetTextAxisAlignment(lua_State* L) { return Push333(L); }

int l_AddSoundObject(lua_State* L) { return Push333(L); }

int l_LoadSound(lua_State* L) { return Push333(L); }

int l_PlaySound(lua_State* L) { return Push333(L); }

int l_PauseSound(lua_State* L) { return Push333(L); }

int l_LoopSound(lua_State* L) { return Push333(L); }

int l_PositionSound(lua_State* L) { return Push333(L); }

// Answers one empty string and pushes nothing from Push333. A script comparing the state against a
// value therefore sees "" on every call.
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

int l_CreateVideoPlane(lua_State* L) { return Push333(L); }

int l_PlayVideo(lua_State* L) { return Push333(L); }

int l_PauseVideo(lua_State* L) { return Push333(L); }

// Answers the number 0 as its only result, without Push333's values. GetTimeVideo and
// GetVolumeVideo below behave the same way.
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

// Each DRAVIK_FN entry binds a script name to a function above. The list must stay closed by the
// {nullptr, nullptr} sentinel, because registration walks entries until it reaches it.
const luaL_Reg kMediaFunctions[] = {
    DRAVIK_FN("AddTextObject", l_AddTextObject),
    DRAVIK_FN("SetText", l_SetText),
    DRAVIK_FN("SetTextColor", l_SetTextColor),
    DRAVIK_FN("SetTextSize", l_SetTextSize),
    DRAVIK_FN("SetTextFont", l_SetTextFont),
    DRAVIK_FN("SetTextAlignment", l_SetTextAlignment),
    DRAVIK_FN("SetTextLayout", l_SetTextLayout),
    DRAVIK_FN("SetTextAxisAlignment", l_SetTextAxisAlignment),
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
