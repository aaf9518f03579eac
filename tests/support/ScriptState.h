// A Lua state with the player's script functions registered: run a snippet and read back what
// it printed, left in globals or returned. Header only: the functions come from the player
// library the test links.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "Capture.h"
#include "lua/ScriptApi.h"

namespace testsupport {

class ScriptState {
 public:
  ScriptState() : L(luaL_newstate()) {
    luaL_openlibs(L);
    RegisterLuaFunctions(L);
  }
  ~ScriptState() { lua_close(L); }
  ScriptState(const ScriptState&) = delete;
  ScriptState& operator=(const ScriptState&) = delete;

  lua_State* get() const { return L; }

  // Runs code, which must succeed; returns what it printed.
  std::string Run(const std::string& code) {
    return CaptureStdout([&] { ASSERT_EQ(luaL_dostring(L, code.c_str()), LUA_OK) << lua_tostring(L, -1); });
  }
  // A global as text ("nil" when it has no string form).
  std::string Global(const char* name) {
    lua_getglobal(L, name);
    const char* s = lua_tostring(L, -1);
    std::string text = s ? s : "nil";
    lua_pop(L, 1);
    return text;
  }
  // tostring() of one expression, or the error text.
  std::string Eval(const std::string& expr) { return Results("return tostring(" + expr + ")"); }
  // Every value the expressions give, in Lua's own text forms, joined by spaces; or the error text.
  std::string EvalAll(const std::string& exprs) { return Results("return " + exprs); }

 private:
  std::string Results(const std::string& chunk) {
    std::string text;
    if (luaL_dostring(L, chunk.c_str()) != LUA_OK) {
      text = lua_tostring(L, -1);
    } else {
      const int n = lua_gettop(L);
      for (int i = 1; i <= n; ++i) text += std::string(i > 1 ? " " : "") + luaL_tolstring(L, i, nullptr);
    }
    lua_settop(L, 0);
    return text;
  }

  lua_State* L;
};

}  // namespace testsupport
