/*
 * Hosts one process-wide Lua state and the calls the player makes into it. Global reads and
 * UserData writes run inside lua_pcall through small C thunks that take their input as light
 * userdata, so errors raised by script metatables stay in protected mode. LUAinit2 must follow
 * CreateLuaState, and Interpretation runs the event calls after that. Failures are thrown as
 * ErrorClass with code 3, and ReportOnError prints them and exits.
 */
#include "host/Interpritator.h"

#include <cassert>
#include <iostream>
#include <vector>

#include "base/Fatal.h"
#include "os/Os.h"

namespace Interpritator {
namespace {

const char* const kFile = "src/lua/Interpritator";
const char* const kLuaVersionText = "Lua 5.3.3";

lua_State* gState = nullptr;
// The window size is read from the source once per process, so later level reloads write the first
// size again; with no source set it stays 0 by 0.
bool gWindowSizeCached = false;
int gWindowWidth = 0;
int gWindowHeight = 0;
WindowSizeSource gWindowSizeSource;
FunctionRegistrar gRegistrar = nullptr;
std::vector<StateListener>& Listeners() {
  static std::vector<StateListener> listeners;
  return listeners;
}

// Stack: [name as light userdata] -> [value]
int GetGlobalThunk(lua_State* L) {
  // This runs through lua_pcall, so an __index on _G that raises an error is caught and its
  // message becomes the pcall result.
  const char* name = static_cast<const char*>(lua_touserdata(L, 1));
  lua_getglobal(L, name);
  return 1;
}

struct StartSize {
  int width;
  int height;
};

// Stack: [StartSize*] -> nothing. Runs inside lua_pcall: no C++ objects with destructors here.
int WriteStartSizeThunk(lua_State* L) {
  // The pointer addresses a local of LUAinit2 that outlives this protected call; a UserData that
  // is not a table raises a Lua error that the call catches.
  const StartSize* size = static_cast<const StartSize*>(lua_touserdata(L, 1));
  lua_getglobal(L, "UserData");
  if (!lua_istable(L, -1)) return luaL_error(L, "UserData is not a table");
  lua_pushnumber(L, size->width);
  lua_setfield(L, -2, "WINDOW_WIDTH");
  lua_pushnumber(L, size->height);
  lua_setfield(L, -2, "WINDOW_HEIGHT");
  lua_pop(L, 1);
  return 0;
}

// Stack: [PassData*] -> nothing.
int WritePassThunk(lua_State* L) {
  const PassData* d = static_cast<const PassData*>(lua_touserdata(L, 1));
  lua_getglobal(L, "UserData");
  if (!lua_istable(L, -1)) return luaL_error(L, "UserData is not a table");
  lua_pushlstring(L, d->currentObjectName.data(), d->currentObjectName.size());
  lua_setfield(L, -2, "CurrentObjectName");
  const struct {
    const char* key;
    float value;
  } fields[] = {
      {"CurrentObjectIntersectsCoordWORLD_X", d->world[0]},
      {"CurrentObjectIntersectsCoordWORLD_Y", d->world[1]},
      {"CurrentObjectIntersectsCoordWORLD_Z", d->world[2]},
      {"CurrentObjectIntersectsCoordLOCAL_X", d->local[0]},
      {"CurrentObjectIntersectsCoordLOCAL_Y", d->local[1]},
      {"CurrentObjectIntersectsCoordLOCAL_Z", d->local[2]},
      {"HeadYaw", d->headYaw},
      {"HeadPitch", d->headPitch},
      {"HeadRoll", d->headRoll},
      {"X", d->x},
      {"Y", d->y},
      {"Z", d->z},
  };
  // The UserData table stays at index -2 below each pushed number, taking the twelve numeric
  // fields after the object name.
  for (const auto& f : fields) {
    lua_pushnumber(L, f.value);
    lua_setfield(L, -2, f.key);
  }
  lua_pop(L, 1);
  return 0;
}

// Prints the two failure lines of a script call, pops the message and returns the error value.
ErrorClass ScriptFailure(lua_State* L, uint32_t line, const char* function, const std::string& description) {
  PrintScriptFailure(L, description);
  return ErrorClass(kFile, line, function, description, 3);
}

ErrorClass StartFailure(lua_State* L, uint32_t line, const std::string& description) {
  return ScriptFailure(L, line, "LUAinit2", description);
}

void RunChunkIgnoringOutcome(lua_State* L, const char* chunk) {
  // Resets the stack to its former height whatever happened, so a load error message or a failed
  // call leaves nothing behind.
  const int top = lua_gettop(L);
  if (luaL_loadstring(L, chunk) == LUA_OK) lua_pcall(L, 0, 0, 0);
  lua_settop(L, top);
}

void StartCall(lua_State* L, const char* name, bool optional, uint32_t line, const std::string& description) {
  int status = GetGlobalProtected(L, name);
  if (status == LUA_OK) {
    // An optional start function that is absent is skipped; a required one that is nil fails in
    // lua_pcall with a call error and is reported.
    if (optional && lua_isnil(L, -1)) {
      lua_pop(L, 1);
      return;
    }
    status = lua_pcall(L, 0, 0, 0);
  }
  if (status != LUA_OK) throw StartFailure(L, line, description);
}

}  // namespace

lua_State* State() { return gState; }

void CreateLuaState() {
  std::cout << "Init  ... " << kLuaVersionText << std::endl;
  std::cout << "\t" << LUA_COPYRIGHT << std::endl;
  gState = luaL_newstate();
  luaL_openlibs(gState);
}

void CloseLuaState() {
  if (gState) lua_close(gState);
  gState = nullptr;
}

void ReplaceLuaState() {
  lua_State* old = gState;
  // The old state is already closed when listeners receive it, so it can only identify the
  // previous state.
  CloseLuaState();
  CreateLuaState();
  NotifyStateReplaced(old, gState);
}

void AddStateReplacedListener(StateListener listener) { Listeners().push_back(std::move(listener)); }

void NotifyStateReplaced(lua_State* oldState, lua_State* newState) {
  for (auto& l : Listeners()) l(oldState, newState);
}

void SetWindowSizeSource(WindowSizeSource source) { gWindowSizeSource = std::move(source); }

void SetFunctionRegistrar(FunctionRegistrar registrar) { gRegistrar = registrar; }

std::string LuaErrorText(lua_State* L, int idx) {
  idx = lua_absindex(L, idx);
  const int t = lua_type(L, idx);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) {
    lua_pushvalue(L, idx);  // lua_tolstring converts numbers in place: work on a copy
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string out(s, len);
    lua_pop(L, 1);
    return out;
  }
  // luaL_getmetafield pushes __tostring only when it exists; a failed call or a non-string result
  // is popped before the fallback, so a plain table yields "(error object is a table value)".
  if (luaL_getmetafield(L, idx, "__tostring") != LUA_TNIL) {
    lua_pushvalue(L, idx);
    if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING) {
      size_t len = 0;
      const char* s = lua_tolstring(L, -1, &len);
      std::string out(s, len);
      lua_pop(L, 1);
      return out;
    }
    lua_pop(L, 1);
  }
  return std::string("(error object is a ") + luaL_typename(L, idx) + " value)";
}

void PrintScriptFailure(lua_State* L, const std::string& description) {
  std::cout << description << std::endl;
  std::cout << LuaErrorText(L, -1) << std::endl;
  lua_pop(L, 1);
}

int GetGlobalProtected(lua_State* L, const char* name) {
  lua_pushcfunction(L, GetGlobalThunk);
  // The name is passed as a raw pointer rather than a Lua string, so it must stay valid until the
  // protected call returns.
  lua_pushlightuserdata(L, const_cast<char*>(name));
  return lua_pcall(L, 1, 1, 0);
}

int CallOptionalGlobal(lua_State* L, const char* name, const double* args, int nargs, bool* called) {
  if (called) *called = false;
  int status = GetGlobalProtected(L, name);
  if (status != LUA_OK) return status;
  // A missing function is not an error: the call returns LUA_OK with nothing left on the stack and
  // called still false.
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return LUA_OK;
  }
  // If the stack cannot grow, the function is swapped for a message, so the error status still has
  // its message pushed.
  if (!lua_checkstack(L, nargs + 1)) {
    lua_pop(L, 1);
    lua_pushstring(L, "too many arguments");
    return LUA_ERRRUN;
  }
  for (int i = 0; i < nargs; ++i) lua_pushnumber(L, args[i]);
  if (called) *called = true;
  return lua_pcall(L, nargs, 0, 0);
}

int WriteUserDataPass(lua_State* L, const PassData& data) {
  lua_pushcfunction(L, WritePassThunk);
  lua_pushlightuserdata(L, const_cast<PassData*>(&data));
  return lua_pcall(L, 1, 0, 0);
}

void LUAinit2(const std::string& path) {
  lua_State* L = gState;
  // The API is registered before the script runs, so the start script can call it at top level.
  if (gRegistrar) gRegistrar(L);
  RunChunkIgnoringOutcome(L, "os.clock = os_clock");
  RunChunkIgnoringOutcome(L, "math.pow = mathpow");
  ReportOnError([&] {
    const std::string resolved = Platform::ResolveContentPath(path);
    if (luaL_loadfile(L, resolved.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
      throw StartFailure(L, 530, "Error run start script");

    if (!gWindowSizeCached) {
      if (gWindowSizeSource) {
        const auto size = gWindowSizeSource();
        gWindowWidth = size.first;
        gWindowHeight = size.second;
      }
      gWindowSizeCached = true;
    }
    StartSize size{gWindowWidth, gWindowHeight};
    lua_pushcfunction(L, WriteStartSizeThunk);
    lua_pushlightuserdata(L, &size);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) throw StartFailure(L, 530, "Error run start script");

    // The start calls run in this order, and the first one that fails throws, after which
    // ReportOnError ends the process.
    StartCall(L, "STDLIB_INIT", true, 559, "Error run start STDLIB_INIT script");
    StartCall(L, "INIT", true, 571, "Error run start INIT script");
    StartCall(L, "LocalInits", false, 584, "Error run start LocalInits script");
  });
  // Every path above pops what it pushed, so the stack is empty here; a throw never reaches this
  // line because the report exits.
  assert(lua_gettop(L) == 0);
}

void Interpretation(UserLuaEventList events) {
  lua_State* L = gState;
  ReportOnError([&] {
    for (const UserLuaEvent& ev : events) {
      // Events run in list order, each with its numbers as arguments; its texts are not passed.
      const int status =
          CallOptionalGlobal(L, ev.function.c_str(), ev.numbers.data(), static_cast<int>(ev.numbers.size()));
      if (status != LUA_OK) throw ScriptFailure(L, 1246, "Interpretation()", "Error run '" + ev.function + "' script");
    }
  });
  events.clear();
  assert(lua_gettop(L) == 0);
}

}  // namespace Interpritator
