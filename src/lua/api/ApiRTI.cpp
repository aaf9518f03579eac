// Script functions: the HLA federate and its data proxies.
#include <sstream>
#include <string>
#include <vector>

#include "RTI/cFederate.h"
#include "RTI/cRTIProxy.h"
#include "base/Fatal.h"
#include "host/LuaBind.h"
#include "lua/ScriptApi.h"
#include "lua/Statics.h"

using namespace LuaBind;

namespace {

// No C++ exception may unwind through Lua: an RTI exception that escapes the federate (a dead
// gateway inside a wait, a second time policy) ends the player with its report here.
template <class F>
auto Federate(const char* operation, F call) -> decltype(call()) {
  // EndOnError gets two lambdas. The first runs the call and turns an RTI::Exception into a
  // report; the second handles a failure message. The wrapper's return type is whatever the call
  // returns.
  return EndOnError(
      [&] {
        try {
          return call();
        } catch (const RTI::Exception& e) {
          // The exception is formatted through its stream operator, so the report carries the same
          // text the RTI library prints.
          std::ostringstream text;
          text << e;
          EndWithReport({kFederateFile, 0, operation}, text.str(), kFederateCode);
        }
      },
      [&](const char* what) {
        // A null message means the failure has no text to attach here, so the bare throw rethrows
        // the exception currently being handled.
        if (!what) throw;  // not ours to name: the binding's guard reports it
        // A failure that does have a message is reported under the operation's name with code 3,
        // rather than kFederateCode.
        EndWithReport({kFederateFile, 0, operation}, what, 3);
      });
}

// Every function in this file acts on this one shared federate in Statics. Create, run and destroy
// all reach the same object.
cFederate& Fed() { return Statics::federate; }

// Collects every argument from index from up to the stack top. For example, with four arguments
// and from = 2 it yields arguments 2, 3 and 4; when from is past the top it yields an empty
// vector.
std::vector<std::string> ArgStrings(lua_State* L, int from) {
  std::vector<std::string> out;
  for (int i = from; i <= lua_gettop(L); ++i) out.push_back(ArgString(L, i));
  return out;
}

// Turns a success flag into one boolean result for the script.
int PushResult(lua_State* L, bool ok) {
  PushBool(L, ok);
  return 1;
}

int l_RTI_CreateFederate(lua_State* L) {
  // When argument 3 is absent, the federation name falls back to "ExampleFederation".
  const std::string federation = ArgPresent(L, 3) ? ArgString(L, 3) : std::string("ExampleFederation");
  return PushResult(
      L, Federate("cFederate::create", [&] { return Fed().create(ArgString(L, 1), ArgString(L, 2), federation); }));
}

// Returns no results, so a script reading a value from it gets nil.
int l_RTI_DestroyFederate(lua_State*) {
  Federate("cFederate::destroy", [] { Fed().destroy(); });
  return 0;
}

int l_RTI_RegisterSynchronizationPoint(lua_State*) {
  Federate("cFederate::register_synchronization_point", [] { Fed().register_synchronization_point(); });
  return 0;
}

int l_RTI_RunFederate(lua_State* L) {
  // The three arguments are read as booleans, in order, inside the wrapper. The function answers
  // nothing.
  Federate("cFederate::run", [&] { Fed().run(ArgBool(L, 1), ArgBool(L, 2), ArgBool(L, 3)); });
  return 0;
}

int l_RTI_Publish(lua_State* L) {
  return PushResult(L, Federate("cFederate::publish", [&] { return Fed().publish(ArgString(L, 1), ArgString(L, 2)); }));
}

int l_RTI_Subscribe(lua_State* L) {
  return PushResult(
      L, Federate("cFederate::subscribe", [&] { return Fed().subscribe(ArgString(L, 1), ArgString(L, 2)); }));
}

int l_RTI_PublishInteraction(lua_State* L) {
  return PushResult(
      L, Federate("cFederate::publish_interaction", [&] { return Fed().publish_interaction(ArgString(L, 1)); }));
}

int l_RTI_SubscribeInteraction(lua_State* L) {
  return PushResult(
      L, Federate("cFederate::subscribe_interaction", [&] { return Fed().subscribe_interaction(ArgString(L, 1)); }));
}

int l_RTI_AddObject(lua_State* L) {
  return PushResult(L, Federate("cFederate::add_instance_object",
                                [&] { return Fed().add_instance_object(ArgString(L, 1), ArgString(L, 2)); }));
}

int l_RTI_RemoveObject(lua_State* L) {
  return PushResult(
      L, Federate("cFederate::remove_instance_object", [&] { return Fed().remove_instance_object(ArgString(L, 1)); }));
}

int l_RTI_SetValue(lua_State* L) {
  return PushResult(L, Federate("cFederate::set_attribute_value_by_object_instance", [&] {
                      return Fed().set_attribute_value_by_object_instance(ArgString(L, 1), ArgString(L, 2),
                                                                          ArgString(L, 3));
                    }));
}

int l_RTI_AddParameter(lua_State* L) {
  return PushResult(
      L, Federate("cFederate::add_parameter", [&] { return Fed().add_parameter(ArgString(L, 1), ArgString(L, 2)); }));
}

int l_RTI_SendInteraction(lua_State* L) {
  // Argument 1 names the interaction, and all remaining arguments become its values through
  // ArgStrings.
  return PushResult(L, Federate("cFederate::send_interaction",
                                [&] { return Fed().send_interaction(ArgString(L, 1), ArgStrings(L, 2)); }));
}

int l_RTI_AddProxy(lua_State* L) {
  // The proxy's kind comes from the text of argument 4. Unlike the federate calls, add_proxy is
  // not wrapped by Federate, and arguments 5 onward are passed as a list.
  const int kind = cRTIProxy::get_type_by_str(ArgString(L, 4));
  return PushResult(
      L, Statics::proxyManager.add_proxy(ArgString(L, 1), ArgString(L, 2), ArgString(L, 3), kind, ArgStrings(L, 5)));
}

int l_RTI_RemoveProxy(lua_State* L) {
  // Pushes no result regardless of what remove_proxy does.
  Statics::proxyManager.remove_proxy(ArgString(L, 1));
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
