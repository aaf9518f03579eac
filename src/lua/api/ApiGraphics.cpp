// Script functions: textures, animation, bounds and shaders.
#include <string>
#include <vector>

#include "Scene/Effects/InterfaceForShaders.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/SceneClass.h"
#include "host/LuaBind.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

GraphicSceneClass* Graphic() { return ManagerClass::scene ? ManagerClass::scene->Graphic() : nullptr; }

int l_GetBoundingBox(lua_State* L) {
  std::array<float, 9> box{};
  if (GraphicSceneClass* g = Graphic()) box = g->GetBoundingBox(ArgString(L, 1), ArgBool(L, 2));
  for (float v : box) PushNumber(L, v);
  return 9;
}

int l_RTestIntersects(lua_State* L) {
  GraphicSceneClass* g = Graphic();
  PushBool(L, g && g->RTestIntersects(ArgString(L, 1), ArgString(L, 2), ArgNumber(L, 3)));
  return 1 + Push333(L);
}

int l_RTestIntersects2(lua_State* L) {
  GraphicSceneClass* g = Graphic();
  PushBool(L, g && g->RTestIntersects2(ArgString(L, 1), ArgString(L, 2), ArgNumber(L, 3)));
  return 1 + Push333(L);
}

int l_RTestLineIntersects(lua_State* L) {
  std::string hit;
  float values[6] = {0, 0, 0, 0, 0, 0};
  GraphicSceneClass* g = Graphic();
  const bool found = g && g->RTestLineIntersects(ArgNumber(L, 1), ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4),
                                                 ArgNumber(L, 5), ArgNumber(L, 6), ArgString(L, 7), hit, values);
  PushBool(L, found);
  PushString(L, hit);
  for (float v : values) PushNumber(L, v);
  return 8;
}

int l_SelectObject(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->SelectObject(ArgString(L, 1), ArgString(L, 2));
  return 0;
}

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

int l_SetShader(lua_State* L) {
  InterfaceForShaders* shaders = ManagerClass::scene ? ManagerClass::scene->Shaders() : nullptr;
  const std::string object = ArgString(L, 1);
  const std::string kind = ArgString(L, 2);
  if (shaders) {
    if (kind == "BUMP")
      shaders->SetBumpShader(object, ArgString(L, 3));
    else if (kind == "SKY")
      shaders->SetSkyShader(object, ArgString(L, 3));
    else if (kind == "CERAMIC")
      shaders->SetCeramicShader(object, ArgString(L, 3));
  }
  return Push333(L);
}

int l_GotoAnimation(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->GotoAnimation(ArgString(L, 1), ArgNumber(L, 2), ArgBool(L, 3));
  return Push333(L);
}

int l_SetPauseAnimation(lua_State* L) {
  if (GraphicSceneClass* g = Graphic()) g->SetPauseAnimation(ArgString(L, 1), ArgBool(L, 2), ArgBool(L, 3));
  return Push333(L);
}

int l_SetPivotPointAnimation(lua_State* L) {
  if (GraphicSceneClass* g = Graphic())
    g->SetPivotPointAnimation(ArgString(L, 1), ArgNumber(L, 2), ArgNumber(L, 3), ArgNumber(L, 4));
  return Push333(L);
}

int l_CreateMorph(lua_State* L) {
  std::vector<std::string> targets;
  for (int i = 3; i <= lua_gettop(L); ++i) targets.push_back(ArgString(L, i));
  if (GraphicSceneClass* g = Graphic()) g->CreateMorph(ArgString(L, 1), ArgString(L, 2), targets);
  return 0;
}

int l_GotoMorphState(lua_State* L) {
  std::vector<float> weights;
  for (int i = 2; i <= lua_gettop(L); ++i) weights.push_back(ArgNumber(L, i));
  if (GraphicSceneClass* g = Graphic()) g->GotoMorphState(ArgString(L, 1), weights);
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
