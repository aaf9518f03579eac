// Script functions: positional sounds, addressed by name. The audio scene's operations look the
// name up and report a missing sound themselves; only AddSoundObject reports here.
#include <iostream>

#include "Scene/Audio/AudioSceneClass.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/SceneClass.h"
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

// Gives null when no scene exists. Each function below then skips the audio call but still answers
// its usual results.
AudioSceneClass* Audio() { return ManagerClass::scene ? ManagerClass::scene->Audio() : nullptr; }

// The common shape: the sound's name, then what the operation reads from the arguments after it.
template <typename Op>
int WithAudio(lua_State* L, Op op) {
  // The name is read only when an audio scene exists. Push333's count is returned either way.
  if (AudioSceneClass* a = Audio()) op(*a, ArgString(L, 1));
  return Push333(L);
}

int l_AddSoundObject(lua_State* L) {
  // Argument 2 is read as a boolean and passed to NewObject along with the name.
  return WithAudio(L, [&](AudioSceneClass& a, const std::string& name) { a.NewObject(name, ArgBool(L, 2)); });
}

int l_LoadSound(lua_State* L) {
  return WithAudio(L, [&](AudioSceneClass& a, const std::string& name) { a.LoadSound(name, ArgString(L, 2)); });
}

int l_PlaySound(lua_State* L) {
  return WithAudio(L, [](AudioSceneClass& a, const std::string& name) { a.PlaySound(name); });
}

int l_PauseSound(lua_State* L) {
  return WithAudio(L, [](AudioSceneClass& a, const std::string& name) { a.PauseSound(name); });
}

int l_LoopSound(lua_State* L) {
  return WithAudio(L, [&](AudioSceneClass& a, const std::string& name) { a.LoopSound(name, ArgBool(L, 2)); });
}

int l_PositionSound(lua_State* L) {
  // This line prints on every call, before the scene check, so it appears even when nothing is
  // moved.
  std::cout << "PositionSound = RSetPosition. use RSetPosition." << std::endl;
  // Moving a sound goes through the graphic scene's RSetPosition with the sound's name and three
  // numbers. It needs both the scene and its graphic part.
  if (ManagerClass::scene && ManagerClass::scene->Graphic())
    ManagerClass::scene->Graphic()->RSetPosition(ArgString(L, 1), ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  return Push333(L);
}

int l_GetSoundState(lua_State* L) {
  AudioSceneClass* a = Audio();
  // Answers one string, empty when there is no audio scene, with no Push333 values.
  PushString(L, a ? a->GetSoundState(ArgString(L, 1)) : std::string());
  return 1;
}

int l_ShowSoundDebug(lua_State* L) {
  return WithAudio(L, [](AudioSceneClass& a, const std::string& name) { a.ShowSoundDebug(name); });
}

int l_SetSoundGain(lua_State* L) {
  return WithAudio(L, [&](AudioSceneClass& a, const std::string& name) { a.SetSoundGain(name, ArgNumber(L, 2)); });
}

int l_SetSoundMaxDistance(lua_State* L) {
  return WithAudio(L,
                   [&](AudioSceneClass& a, const std::string& name) { a.SetSoundMaxDistance(name, ArgNumber(L, 2)); });
}

int l_SetSoundReferenceDistance(lua_State* L) {
  return WithAudio(
      L, [&](AudioSceneClass& a, const std::string& name) { a.SetSoundReferenceDistance(name, ArgNumber(L, 2)); });
}

int l_SetSoundMinMaxGain(lua_State* L) {
  return WithAudio(L, [&](AudioSceneClass& a, const std::string& name) {
    // Arguments 2 and 3 are passed in order after the name.
    a.SetSoundMinMaxGain(name, ArgNumber(L, 2), ArgNumber(L, 3));
  });
}

int l_SetSoundOFFSET(lua_State* L) {
  return WithAudio(L, [&](AudioSceneClass& a, const std::string& name) { a.SetSoundOFFSET(name, ArgNumber(L, 2)); });
}

int l_SetSoundRolloffFactor(lua_State* L) {
  return WithAudio(
      L, [&](AudioSceneClass& a, const std::string& name) { a.SetSoundRolloffFactor(name, ArgNumber(L, 2)); });
}

int l_SetSoundPriority(lua_State* L) {
  return WithAudio(L, [&](AudioSceneClass& a, const std::string& name) { a.SetSoundPriority(name, ArgNumber(L, 2)); });
}

int l_SetSoundPitch(lua_State* L) {
  return WithAudio(L, [&](AudioSceneClass& a, const std::string& name) { a.SetSoundPitch(name, ArgNumber(L, 2)); });
}

int l_AddReverbSound(lua_State* L) {
  return WithAudio(L, [](AudioSceneClass& a, const std::string& name) { a.AddReverbSound(name); });
}

}  // namespace

// This table binds the same script names as the media table. Registration walks it up to the
// {nullptr, nullptr} sentinel.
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
