// Script functions: the serial port and plug-in libraries.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/ConfigureClass.h"
#include "base/ErrorClass.h"
#include "host/LuaBind.h"
#include "lua/ExternCall.h"
#include "lua/ManagerClass.h"
#include "lua/ScriptApi.h"
#include "lua/SerialPortClass.h"

using namespace LuaBind;

namespace {
constexpr int kDefaultBaud = 115200;
constexpr uint32_t kSerialErrorLine = 1294;

// ExternCall(library, function, ...): the plug-in's text, or nil.
int l_ExternCall(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) {
    std::cout << "ExternCall: needs a library and a function name" << std::endl;
    lua_pushnil(L);
    return 1;
  }
  std::vector<std::string> arguments;
  for (int i = 3; i <= n; ++i) arguments.push_back(ArgString(L, i));
  const std::optional<std::string> result = ExternCall(ArgString(L, 1), ArgString(L, 2), arguments);
  if (result)
    PushString(L, *result);
  else
    lua_pushnil(L);
  return 1;
}

// SerialPortInit(port, baud): the port's name when it opens; a port that does not open ends
// the player wherever the script called this.
int l_SerialPortInit(lua_State* L) {
  std::string port = ArgString(L, 1);
  if (port.empty()) port = ManagerClass::configure->GetString("#ArduinoPort");
  const int baud = ArgPresent(L, 2) ? ArgInt(L, 2) : kDefaultBaud;
  {
    SerialPortClass serial(port.c_str(), baud);
    if (serial.IsConnected()) {
      PushString(L, port);
      return 1;
    }
  }
  PushString(L, "");
  throw ErrorClass("src/lua/Interpritator", kSerialErrorLine, "SerialPortInit", "Error opening COM port " + port, 3);
}

}  // namespace

const luaL_Reg kDevicesFunctions[] = {
    DRAVIK_FN("ExternCall", l_ExternCall),
    DRAVIK_FN("SerialPortInit", l_SerialPortInit),
    {nullptr, nullptr},
};
