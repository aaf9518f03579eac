// Shared argument readers, result pushers and the one guard every script binding runs in.
// Bindings never raise Lua errors: arguments are read by position, absent or odd ones read as
// 0, false or "", and a fatal error prints its report and ends the process right here.
#pragma once

#include <climits>
#include <cmath>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "base/Fatal.h"

namespace LuaBind {

inline bool ArgPresent(lua_State* L, int i) { return lua_gettop(L) >= i; }

inline double ArgDouble(lua_State* L, int i) { return lua_tonumberx(L, i, nullptr); }

inline float ArgNumber(lua_State* L, int i) { return static_cast<float>(ArgDouble(L, i)); }

// Truncated toward zero and saturated, so no input is undefined behaviour.
inline int TruncateToInt(double d) {
  if (std::isnan(d)) return 0;
  if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(d);
}

inline int ArgInt(lua_State* L, int i) { return TruncateToInt(ArgDouble(L, i)); }

inline bool ArgBool(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }

// The string itself, without a copy: valid while the argument stays on the stack, that is for
// the rest of the binding. Lua keeps a short string once, so the same name comes back at the
// same address (the name cache's memo relies on that, and checks it). Numbers read as their
// text; every other type has none (lua_tolstring answers null, so one call does both).
inline std::string_view ArgView(lua_State* L, int i) {
  size_t len = 0;
  const char* s = lua_tolstring(L, i, &len);
  return s ? std::string_view(s, len) : std::string_view();
}

inline std::string ArgString(lua_State* L, int i) { return std::string(ArgView(L, i)); }

constexpr double kDone = 333.0;

inline int Push333(lua_State* L) {
  lua_pushnumber(L, kDone);
  return 1;
}

inline void PushNumber(lua_State* L, double v) { lua_pushnumber(L, v); }

inline void PushString(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

inline void PushBool(lua_State* L, bool b) { lua_pushboolean(L, b ? 1 : 0); }

// Any failure that escapes a binding ends the process here, before it can unwind through
// the Lua library's C frames.
[[noreturn]] void EndWithFatal(const char* what);

template <lua_CFunction F>
int Guarded(lua_State* L) {
  return EndOnError([L] { return F(L); }, EndWithFatal);
}

}  // namespace LuaBind

// A registration row: the global's name and its guarded binding.
#define DRAVIK_FN(name, fn) \
  { name, LuaBind::Guarded<fn> }
