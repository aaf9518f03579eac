// The Lua host: the one current Lua state, the start script with its start calls, the event
// calls, and the protected reads and writes of script globals the player makes. It knows no
// subsystem: the script API, the window size and the event lists are handed in from above.
#pragma once

#include <functional>
#include <lua.hpp>
#include <string>
#include <utility>

#include "host/UserLuaEvent.h"

namespace Interpritator {

lua_State* State();

// "Init  ... Lua 5.3.3", the library banner, and a fresh state with every standard library.
void CreateLuaState();
void CloseLuaState();

// What registers the script API's functions in a new state (nothing is registered without it).
using FunctionRegistrar = void (*)(lua_State* L);
void SetFunctionRegistrar(FunctionRegistrar registrar);

// Registers the API, replaces os.clock and math.pow, runs the script at path and its start
// calls. Every failure ends the process with its report.
void LUAinit2(const std::string& path);

// Calls the named script functions of the events in order.
void Interpretation(UserLuaEventList events);

// The text of the error object at idx, by the standalone interpreter's rule.
std::string LuaErrorText(lua_State* L, int idx);

// A failed script call's two lines: the description, then the error object on top of the
// stack, which it pops.
void PrintScriptFailure(lua_State* L, const std::string& description);

// Pushes the global name, read in protected mode (a script may guard _G with a metatable).
// Returns LUA_OK with the value pushed, or an error status with the message pushed.
int GetGlobalProtected(lua_State* L, const char* name);

// Reads the global name and, when it is not nil, calls it with nargs numbers from args.
// Returns LUA_OK (also when skipped), or an error status with the message pushed.
int CallOptionalGlobal(lua_State* L, const char* name, const double* args = nullptr, int nargs = 0,
                       bool* called = nullptr);

// Where the window size comes from (the viewer's first window by default).
using WindowSizeSource = std::function<std::pair<int, int>()>;
void SetWindowSizeSource(WindowSizeSource source);

// Per-pass fields of UserData, written in protected mode. Returns false with the message
// pushed when the script's UserData refuses them.
struct PassData {
  std::string currentObjectName;
  float world[3] = {0, 0, 0};
  float local[3] = {0, 0, 0};
  float headYaw = 0, headPitch = 0, headRoll = 0;
  float x = 0, y = 0, z = 0;
};
int WriteUserDataPass(lua_State* L, const PassData& data);

// Told when the current state is closed and replaced (a level switch); the second federate
// layer re-registers its functions in the new state.
using StateListener = std::function<void(lua_State* oldState, lua_State* newState)>;
void AddStateReplacedListener(StateListener listener);
void NotifyStateReplaced(lua_State* oldState, lua_State* newState);

// Reload support: close the state and open a new one, telling the listeners.
void ReplaceLuaState();

}  // namespace Interpritator
