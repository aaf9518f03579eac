// Script functions: the HLA federate.
// Functions whose subsystem has not landed yet answer with their final result shape.
#include "lua/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_RTI_CreateFederate(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_DestroyFederate(lua_State* L) {
  (void)L;
  return 0;
}

int l_RTI_RegisterSynchronizationPoint(lua_State* L) {
  (void)L;
  return 0;
}

int l_RTI_RunFederate(lua_State* L) {
  (void)L;
  return 0;
}

int l_RTI_Publish(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_Subscribe(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_PublishInteraction(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_SubscribeInteraction(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_AddObject(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_RemoveObject(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_SetValue(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_AddParameter(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_SendInteraction(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_AddProxy(lua_State* L) {
  PushBool(L, false);
  return 1;
}

int l_RTI_RemoveProxy(lua_State* L) {
  (void)L;
  return 0;
}

}  // namespace

const luaL_Reg kRtiFunctions[] = {
    DRAVIK_FN("RTI_CreateFederate", l_RTI_CreateFederate),
    DRAVIK_FN("RTI_DestroyFederate", l_RTI_DestroyFederate),
    DRAVIK_FN("RTI_RegisterSynchronizationPoint", l_RTI_RegisterSynchronizationPoint),
    DRAVIK_FN("RTI_RunFederate", l_RTI_RunFederate),
    DRAVIK_FN("RTI_Publish", l_RTI_Publish),
    DRAVIK_FN("RTI_Subscribe", l_RTI_Subscribe),
    DRAVIK_FN("RTI_PublishInteraction", l_RTI_PublishInteraction),
    DRAVIK_FN("RTI_SubscribeInteraction", l_RTI_SubscribeInteraction),
    DRAVIK_FN("RTI_AddObject", l_RTI_AddObject),
    DRAVIK_FN("RTI_RemoveObject", l_RTI_RemoveObject),
    DRAVIK_FN("RTI_SetValue", l_RTI_SetValue),
    DRAVIK_FN("RTI_AddParameter", l_RTI_AddParameter),
    DRAVIK_FN("RTI_SendInteraction", l_RTI_SendInteraction),
    DRAVIK_FN("RTI_AddProxy", l_RTI_AddProxy),
    DRAVIK_FN("RTI_RemoveProxy", l_RTI_RemoveProxy),
    {nullptr, nullptr},
};
