// Script functions: textures, animation, bounds and shaders.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_GetBoundingBox(lua_State* L) {
  for (int i = 0; i < 9; ++i) PushNumber(L, 0);
  return 9;
}

int l_RTestIntersects(lua_State* L) {
  PushBool(L, false);
  return 1 + Push333(L);
}

int l_RTestIntersects2(lua_State* L) {
  PushBool(L, false);
  return 1 + Push333(L);
}

int l_RTestLineIntersects(lua_State* L) {
  PushBool(L, false);
  PushString(L, "");
  for (int i = 0; i < 6; ++i) PushNumber(L, 0);
  return 8;
}

int l_SelectObject(lua_State* L) {
  (void)L;
  return 0;
}

int l_RChangeTexture(lua_State* L) { return Push333(L); }

int l_RTextureDraw(lua_State* L) { return Push333(L); }

int l_RSetColor(lua_State* L) { return Push333(L); }

int l_RSetTexturePosition(lua_State* L) {
  (void)L;
  return 0;
}

int l_RSetTexturePointPosition(lua_State* L) {
  (void)L;
  return 0;
}

int l_RSetVertexPosition(lua_State* L) {
  (void)L;
  return 0;
}

int l_SetVolumeTexture(lua_State* L) {
  (void)L;
  return 0;
}

int l_ChangeShaderUniform(lua_State* L) { return Push333(L); }

int l_SetShader(lua_State* L) { return Push333(L); }

int l_GotoAnimation(lua_State* L) { return Push333(L); }

int l_SetPauseAnimation(lua_State* L) { return Push333(L); }

int l_SetPivotPointAnimation(lua_State* L) { return Push333(L); }

int l_CreateMorph(lua_State* L) {
  (void)L;
  return 0;
}

int l_GotoMorphState(lua_State* L) {
  (void)L;
  return 0;
}

}  // namespace

const luaL_Reg kGraphicsFunctions[] = {
    DRAVIK_FN("GetBoundingBox", l_GetBoundingBox),
    DRAVIK_FN("RTestIntersects", l_RTestIntersects),
    DRAVIK_FN("RTestIntersects2", l_RTestIntersects2),
    DRAVIK_FN("RTestLineIntersects", l_RTestLineIntersects),
    DRAVIK_FN("SelectObject", l_SelectObject),
    DRAVIK_FN("RChangeTexture", l_RChangeTexture),
    DRAVIK_FN("ChangeTexture", l_RChangeTexture),
    DRAVIK_FN("RTextureDraw", l_RTextureDraw),
    DRAVIK_FN("RSetColor", l_RSetColor),
    DRAVIK_FN("RSetTexturePosition", l_RSetTexturePosition),
    DRAVIK_FN("RSetTexturePointPosition", l_RSetTexturePointPosition),
    DRAVIK_FN("RSetVertexPosition", l_RSetVertexPosition),
    DRAVIK_FN("SetVolumeTexture", l_SetVolumeTexture),
    DRAVIK_FN("ChangeShaderUniform", l_ChangeShaderUniform),
    DRAVIK_FN("SetShader", l_SetShader),
    DRAVIK_FN("GotoAnimation", l_GotoAnimation),
    DRAVIK_FN("SetPauseAnimation", l_SetPauseAnimation),
    DRAVIK_FN("SetPivotPointAnimation", l_SetPivotPointAnimation),
    DRAVIK_FN("CreateMorph", l_CreateMorph),
    DRAVIK_FN("GotoMorphState", l_GotoMorphState),
    {nullptr, nullptr},
};
