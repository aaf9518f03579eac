// Script functions: text objects.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_AddTextObject(lua_State* L) { return Push333(L); }

int l_SetText(lua_State* L) { return Push333(L); }

int l_SetTextColor(lua_State* L) { return Push333(L); }

int l_SetTextSize(lua_State* L) { return Push333(L); }

int l_SetTextFont(lua_State* L) { return Push333(L); }

int l_SetTextAlignment(lua_State* L) { return Push333(L); }

int l_SetTextLayout(lua_State* L) { return Push333(L); }

int l_SetTextAxisAlignment(lua_State* L) { return Push333(L); }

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
