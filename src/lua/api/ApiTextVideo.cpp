// Script functions: text objects and video planes.
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/SceneClass.h"
#include "Scene/Text/InterfaceForText.h"
#include "Scene/Video/InterfaceForVideo.h"
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

// Lua-callable wrappers for both text objects and video planes, with one registration table that
// holds all of them under their script names. The text wrappers match those in ApiText.cpp and the
// video wrappers match those in ApiVideo.cpp. Each one gets its interface from ManagerClass::scene
// through Texts() or Videos() and does nothing when no scene is set. Setters return through
// Push333, while the three getters always push exactly one number, which is 0.0 when there is no
// scene.
InterfaceForText* Texts() { return ManagerClass::scene ? ManagerClass::scene->Texts() : nullptr; }

int l_AddTextObject(lua_State* L) {
  const std::string name = ArgString(L, 1);
  if (InterfaceForText* t = Texts()) {
    t->AddTextObject(name, ArgString(L, 2));
    // Texts() answered non-null, so ManagerClass::scene is non-null here too. A true third
    // argument connects the new object to "HUD" through the scene's graphics.
    if (ArgBool(L, 3)) ManagerClass::scene->Graphic()->RConnectObjectTo(name, "HUD");
  }
  return Push333(L);
}

int l_SetText(lua_State* L) {
  // ArgPresent guards the optional third argument, so when it is absent utf8 stays false.
  const bool utf8 = ArgPresent(L, 3) && ArgBool(L, 3);
  if (InterfaceForText* t = Texts()) t->SetText(ArgString(L, 1), ArgString(L, 2), utf8);
  return Push333(L);
}

int l_SetTextColor(lua_State* L) {
  if (InterfaceForText* t = Texts())
    t->SetTextColor(ArgString(L, 1), ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4), ArgNumber(L, 5));
  return Push333(L);
}

int l_SetTextSize(lua_State* L) {
  if (InterfaceForText* t = Texts()) t->SetTextSize(ArgString(L, 1), ArgNumber(L, 2));
  return Push333(L);
}

int l_SetTextFont(lua_State* L) {
  if (InterfaceForText* t = Texts()) t->SetTextFont(ArgString(L, 1), ArgString(L, 2));
  return Push333(L);
}

int l_SetTextAlignment(lua_State* L) {
  if (InterfaceForText* t = Texts()) t->SetTextAlignment(ArgString(L, 1), ArgInt(L, 2));
  return Push333(L);
}

int l_SetTextLayout(lua_State* L) {
  if (InterfaceForText* t = Texts()) t->SetTextLayout(ArgString(L, 1), ArgInt(L, 2));
  return Push333(L);
}

int l_SetTextAxisAlignment(lua_State* L) {
  if (InterfaceForText* t = Texts()) t->SetTextAxisAlignment(ArgString(L, 1), ArgInt(L, 2));
  return Push333(L);
}

// This uses the same null guard as Texts(): without a scene, every video call below is skipped.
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
  // Either branch leaves one value on the stack, so the count of 1 returned below holds whether or
  // not a scene exists.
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
  if (InterfaceForVideo* v = Videos()) v->SetLoopingVideo(ArgString(L, 1), ArgBool(L, 2));
  return Push333(L);
}

}  // namespace

// The names here repeat those of kTextFunctions and kVideoFunctions. The wrappers sit in this
// file's anonymous namespace, so they do not clash at link time with the same-named functions in
// the other files.
const luaL_Reg kTextVideoFunctions[] = {
    DRAVIK_FN("AddTextObject", l_AddTextObject),
    DRAVIK_FN("SetText", l_SetText),
    DRAVIK_FN("SetTextColor", l_SetTextColor),
    DRAVIK_FN("SetTextSize", l_SetTextSize),
    DRAVIK_FN("SetTextFont", l_SetTextFont),
    DRAVIK_FN("SetTextAlignment", l_SetTextAlignment),
    DRAVIK_FN("SetTextLayout", l_SetTextLayout),
    DRAVIK_FN("SetTextAxisAlignment", l_SetTextAxisAlignment),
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
