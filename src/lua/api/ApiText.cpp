// Script functions: text objects.
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/SceneClass.h"
#include "Scene/Text/InterfaceForText.h"
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

// Lua-callable wrappers that hand each script call about text objects to the current scene's text
// interface, plus the table that registers them under their script names. Each wrapper first asks
// Texts() for the interface, which is null while ManagerClass::scene is unset. In that case the
// call is skipped and the wrapper still returns through Push333, so a script calling these before
// a scene exists gets no effect.
InterfaceForText* Texts() { return ManagerClass::scene ? ManagerClass::scene->Texts() : nullptr; }

int l_AddTextObject(lua_State* L) {
  const std::string name = ArgString(L, 1);
  if (InterfaceForText* t = Texts()) {
    t->AddTextObject(name, ArgString(L, 2));
    // This branch runs only when Texts() was non-null, so ManagerClass::scene is set here. A true
    // third argument also connects the new object to "HUD" through the scene's graphics.
    if (ArgBool(L, 3)) ManagerClass::scene->Graphic()->RConnectObjectTo(name, "HUD");
  }
  return Push333(L);
}

int l_SetText(lua_State* L) {
  // A missing third argument means false, so a plain SetText(name, text) passes utf8 = false.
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

}  // namespace

const luaL_Reg kTextFunctions[] = {
    DRAVIK_FN("AddTextObject", l_AddTextObject),
    DRAVIK_FN("SetText", l_SetText),
    DRAVIK_FN("SetTextColor", l_SetTextColor),
    DRAVIK_FN("SetTextSize", l_SetTextSize),
    DRAVIK_FN("SetTextFont", l_SetTextFont),
    DRAVIK_FN("SetTextAlignment", l_SetTextAlignment),
    DRAVIK_FN("SetTextLayout", l_SetTextLayout),
    DRAVIK_FN("SetTextAxisAlignment", l_SetTextAxisAlignment),
    {nullptr, nullptr},
};
