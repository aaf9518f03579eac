// Script functions: the second federate layer. net_create makes its one client, which
// registers the layer's other functions into the calling state.
#include "Net/Guard.h"
#include "Net/NetClient.h"
#include "host/LuaBind.h"
#include "lua/ScriptApi.h"

using namespace LuaBind;

namespace {

int l_net_create(lua_State* L) {
  std::unique_ptr<NetClient>& client = NetClient::Slot();
  if (client) {
    PushBool(L, false);
    return 1;
  }
  const std::string federate_name = ArgString(L, 1);
  const std::string model_path = ArgString(L, 2);
  Net::EndOnError([&] { client.reset(new NetClient(L, federate_name, model_path)); });
  PushBool(L, true);
  return 1;
}

}  // namespace

const luaL_Reg kNetFunctions[] = {
    DRAVIK_FN("net_create", l_net_create),
    {nullptr, nullptr},
};
