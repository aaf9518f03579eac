// Script functions: textures, animation, bounds and shaders.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/SceneClass.h"
#include "lua/LuaBind.h"
#include "lua/ManagerClass.h"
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

GraphicSceneClass* Graphic() { return ManagerClass::scene ? ManagerClass::scene->Graphic() : nullptr; }

// An optional texture unit argument: 0 when absent.
int ArgUnit(lua_State* L, int i) { return ArgPresent(L, i) ? ArgInt(L, i) : 0; }

int l_RChangeTexture(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->RChangeTexture(ArgString(L, 1), ArgString(L, 2), ArgUnit(L, 3));
  return Push333(L);
}

int l_RTextureDraw(lua_State* L) {
  if (GraphicSceneClass* g = Graphic())
    g->RTextureDraw(ArgString(L, 1), ArgInt(L, 2), ArgInt(L, 3), ArgNumber(L, 4), ArgNumber(L, 5), ArgNumber(L, 6),
                    ArgNumber(L, 7), ArgBool(L, 8), ArgUnit(L, 9));
  return Push333(L);
}

int l_RSetColor(lua_State* L) {
  if (GraphicSceneClass* g = Graphic())
    g->RSetColor(ArgString(L, 1), ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4), ArgNumber(L, 5));
  return Push333(L);
}

int l_RSetTexturePosition(lua_State* L) {
  if (GraphicSceneClass* g = Graphic())
    g->RSetTexturePosition(ArgString(L, 1), ArgNumber(L, 2), ArgNumber(L, 3), ArgUnit(L, 4));
  return 0;
}

int l_RSetTexturePointPosition(lua_State* L) {
  if (GraphicSceneClass* g = Graphic())
    g->RSetTexturePointPosition(ArgString(L, 1), ArgInt(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  return 0;
}

int l_RSetVertexPosition(lua_State* L) {
  if (GraphicSceneClass* g = Graphic())
    g->RSetVertexPosition(ArgString(L, 1), ArgInt(L, 2), ArgNumber(L, 3), ArgNumber(L, 4), ArgNumber(L, 5));
  return 0;
}

int l_SetVolumeTexture(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->SetVolumeTexture(ArgString(L, 1));
  return 0;
}

int l_ChangeShaderUniform(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->ChangeShaderUniform(ArgString(L, 1), ArgString(L, 2), ArgNumber(L, 3));
  return Push333(L);
}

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
