// The per-pass HLA pump: send the pending values, tick once, then hand the queued callbacks to
// the script: all removals, then discoveries, then attribute changes (with their proxies),
// then interactions.
#include "lua/RtiDispatch.h"

#include <lua.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Net/NetClient.h"
#include "RTI/cFederate.h"
#include "RTI/cRTIProxy.h"
#include "host/Interpritator.h"
#include "lua/ManagerClass.h"
#include "lua/Statics.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One script callback: fn(first[, second]) or, with pairs, fn(first, {pairs}, tag).
struct ScriptCall {
  const char* fn;
  const std::string* first;
  const std::string* second;
  const Pairs* pairs;
  const std::string* tag;
};

void PushText(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

// Runs inside lua_pcall, so a failing read of the global, a missing callback or an error in
// it all come back as a status. Nothing here owns memory that a Lua error could skip.
int CallThunk(lua_State* L) {
  const ScriptCall* c = static_cast<const ScriptCall*>(lua_touserdata(L, 1));
  lua_getglobal(L, c->fn);
  PushText(L, *c->first);
  int nargs = 1;
  if (c->pairs) {
    lua_createtable(L, 0, static_cast<int>(c->pairs->size()));
    for (const auto& p : *c->pairs) {  // a later pair of the same name overwrites an earlier one
      PushText(L, p.first);
      PushText(L, p.second);
      lua_rawset(L, -3);
    }
    PushText(L, *c->tag);
    nargs = 3;
  } else if (c->second) {
    PushText(L, *c->second);
    nargs = 2;
  }
  lua_call(L, nargs, 0);
  return 0;
}

// Failures of script callbacks, an undefined callback included, are ignored.
void CallScript(const ScriptCall& call) {
  lua_State* L = Interpritator::State();
  if (!L) return;
  const int top = lua_gettop(L);
  lua_pushcfunction(L, CallThunk);
  lua_pushlightuserdata(L, const_cast<ScriptCall*>(&call));
  lua_pcall(L, 1, 0, 0);
  lua_settop(L, top);
}

}  // namespace

void CallRTIRemoved(const std::string& name) { CallScript({"RTI_Removed", &name, nullptr, nullptr, nullptr}); }

void CallRTIDiscover(const std::string& name, const std::string& class_name) {
  CallScript({"RTI_Discover", &name, &class_name, nullptr, nullptr});
}

void CallRTIInteraction(const cReflectRecord& record) {
  CallScript({"RTI_Interaction", &record.name, nullptr, &record.values, &record.tag});
}

void CallRTIChange(const cReflectRecord& record) {
  cRTIProxyManager& proxies = Statics::proxyManager;
  const bool proxied = proxies.has_proxy(record.name);
  // Names and values, never proxy pointers: RTI_Change may remove a proxy.
  struct Noted {
    std::string proxy, attribute, value;
  };
  std::vector<Noted> noted;
  Pairs plain;
  for (const auto& pair : record.values) {
    const cRTIProxy* proxy = proxied ? proxies.get_proxy(record.name, pair.first) : nullptr;
    if (!proxy)
      plain.push_back(pair);
    else if (record.time != 0.0)
      noted.push_back({proxy->name, pair.first, pair.second});
    // A proxied value in a receive-order reflection goes nowhere.
  }
  if (!plain.empty()) CallScript({"RTI_Change", &record.name, nullptr, &plain, &record.tag});
  for (const Noted& n : noted) {
    cRTIProxy* proxy = proxies.get_proxy(record.name, n.attribute);
    if (!proxy || proxy->name != n.proxy) continue;  // removed meanwhile: the value is dropped
    proxies.process_obtained_proxy(ManagerClass::scene, proxy, n.value);
    CallScript({"RTI_ProxyObtained", &n.proxy, nullptr, nullptr, nullptr});
  }
}

namespace {

void PumpFirstLayer() {
  cFederate& federate = Statics::federate;
  if (!federate.is_running()) return;
  federate.update();
  // The callbacks may tick (RTI_RunFederate, RTI_RegisterSynchronizationPoint) or leave the
  // federation, which frees the queues' owner: walk copies; new items wait for the next pass.
  std::vector<std::string> removed;
  std::vector<DiscoveredItem> discovered;
  std::vector<cReflectRecord> changes, interactions;
  removed.swap(federate.get_removed_objects());
  discovered.swap(federate.get_discovered_objects());
  changes.swap(federate.get_reflected_values());
  interactions.swap(federate.get_received_interactions());
  for (const auto& name : removed) CallRTIRemoved(name);
  for (const auto& d : discovered) CallRTIDiscover(d.name, d.class_name);
  for (const auto& r : changes) CallRTIChange(r);
  for (const auto& r : interactions) CallRTIInteraction(r);
}

}  // namespace

void DispatchRTIEvents() {
  PumpFirstLayer();
  // The second federate layer steps whether or not the first layer runs.
  NetClient::StepCurrent();
}

void RemoveAllProxies() { Statics::proxyManager.clear(); }
