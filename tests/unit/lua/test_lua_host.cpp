#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "Child.h"
#include "TempFolder.h"
#include "host/Interpritator.h"
#include "host/LuaBind.h"
#include "lua/ScriptApi.h"

namespace fs = std::filesystem;

namespace {
// Evaluates expr in a fresh state and returns LuaErrorText of the value.
std::string ErrorTextOf(const char* expr) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::string chunk = std::string("return ") + expr;
  EXPECT_EQ(luaL_dostring(L, chunk.c_str()), LUA_OK) << expr;
  std::string text = Interpritator::LuaErrorText(L, -1);
  EXPECT_EQ(lua_gettop(L), 1);
  lua_close(L);
  return text;
}
}  // namespace

TEST(LuaHost, ErrorText) {
  const struct {
    const char *expr, *expect;
  } rows[] = {
      {"'boom'", "boom"},
      {"42", "42"},
      {"1.5", "1.5"},
      {"{}", "(error object is a table value)"},
      {"nil", "(error object is a nil value)"},
      {"true", "(error object is a boolean value)"},
      {"setmetatable({}, {__tostring = function() return 'custom' end})", "custom"},
      {"setmetatable({}, {__tostring = function() return 7 end})", "(error object is a table value)"},
      {"setmetatable({}, {__tostring = function() error('inner') end})", "(error object is a table value)"},
  };
  for (const auto& r : rows) EXPECT_EQ(ErrorTextOf(r.expr), r.expect) << r.expr;
}

TEST(LuaBind, ArgumentReaders) {
  lua_State* L = luaL_newstate();
  const struct {
    const char* label;
    void (*push)(lua_State*);
    int expectInt;
    float expectNumber;
    const char* expectString;
    bool expectBool;
  } rows[] = {
      {"1.9", [](lua_State* s) { lua_pushnumber(s, 1.9); }, 1, 1.9f, "1.9", true},
      {"-1.9", [](lua_State* s) { lua_pushnumber(s, -1.9); }, -1, -1.9f, "-1.9", true},
      {"1e300", [](lua_State* s) { lua_pushnumber(s, 1e300); }, INT_MAX, INFINITY, "1e+300", true},
      {"-1e300", [](lua_State* s) { lua_pushnumber(s, -1e300); }, INT_MIN, -INFINITY, "-1e+300", true},
      {"nan", [](lua_State* s) { lua_pushnumber(s, std::numeric_limits<double>::quiet_NaN()); }, 0, NAN, nullptr, true},
      {"'12'", [](lua_State* s) { lua_pushstring(s, "12"); }, 12, 12.0f, "12", true},
      {"'abc'", [](lua_State* s) { lua_pushstring(s, "abc"); }, 0, 0.0f, "abc", true},
      {"table", [](lua_State* s) { lua_newtable(s); }, 0, 0.0f, "", true},
      {"nil", [](lua_State* s) { lua_pushnil(s); }, 0, 0.0f, "", false},
      {"false", [](lua_State* s) { lua_pushboolean(s, 0); }, 0, 0.0f, "", false},
      {"0", [](lua_State* s) { lua_pushnumber(s, 0); }, 0, 0.0f, "0.0", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    lua_settop(L, 0);
    r.push(L);
    EXPECT_EQ(LuaBind::ArgInt(L, 1), r.expectInt);
    const float n = LuaBind::ArgNumber(L, 1);
    if (std::isnan(r.expectNumber))
      EXPECT_TRUE(std::isnan(n));
    else
      EXPECT_EQ(n, r.expectNumber);
    if (r.expectString) EXPECT_EQ(LuaBind::ArgString(L, 1), r.expectString);
    EXPECT_EQ(LuaBind::ArgBool(L, 1), r.expectBool);
  }
  // Absent arguments.
  lua_settop(L, 0);
  EXPECT_FALSE(LuaBind::ArgPresent(L, 1));
  EXPECT_EQ(LuaBind::ArgInt(L, 3), 0);
  EXPECT_EQ(LuaBind::ArgString(L, 3), "");
  EXPECT_FALSE(LuaBind::ArgBool(L, 3));
  lua_close(L);
}

namespace {
struct StartRun {
  std::string out;
  int status;
};

// Runs LUAinit2 on script in a child process inside a fresh folder, with a 800 x 600 window.
StartRun RunStart(const std::string& script, const std::function<void()>& after = {},
                  const std::function<void()>& before = {}) {
  const testsupport::TempFolder dir("lua");
  dir.Write("start.lua", script);
  const testsupport::ChildResult r = testsupport::RunInChild([&] {
    if (chdir(dir.path().c_str()) != 0) _exit(99);
    Interpritator::SetFunctionRegistrar(RegisterLuaFunctions);
    Interpritator::SetWindowSizeSource([] { return std::make_pair(800, 600); });
    Interpritator::CreateLuaState();
    if (before) before();
    Interpritator::LUAinit2("./start.lua");
    std::cout << "STARTED" << std::endl;
    if (after) after();
  });
  return {r.output, r.status};
}
}  // namespace

TEST(LuaHost, StartScripts) {
  const struct {
    const char* label;
    const char* script;
    int status;
    std::vector<std::string> fragments;  // in order
  } rows[] = {
      {"normal",
       "UserData = {} function LocalInits() print('W', UserData.WINDOW_WIDTH, UserData.WINDOW_HEIGHT) end",
       0,
       {"W\t800.0\t600.0", "STARTED"}},
      {"syntax error",
       "UserData = {} function LocalInits() end x = = 1",
       3,
       {"Error run start script\n", "start.lua:1:", "description: Error run start script\n", "function: LUAinit2\n",
        "file: src/lua/Interpritator\n", "line: 530\n", "return code: 3\n"}},
      {"runtime error", "UserData = {} error('bad start')", 3, {"Error run start script\n", "bad start", "line: 530"}},
      {"error object not a string",
       "UserData = {} error({})",
       3,
       {"Error run start script\n(error object is a table value)\n", "line: 530", "-error end report-"}},
      {"no UserData",
       "function LocalInits() end",
       3,
       {"Error run start script\n", "UserData is not a table", "line: 530", "return code: 3"}},
      {"UserData not a table", "UserData = 5 function LocalInits() end", 3, {"UserData is not a table"}},
      {"no LocalInits",
       "UserData = {}",
       3,
       {"Error run start LocalInits script\n", "nil value", "line: 584", "return code: 3"}},
      {"INIT is a number",
       "UserData = {} INIT = 5 function LocalInits() end",
       3,
       {"Error run start INIT script\n", "line: 571"}},
      {"STDLIB_INIT fails",
       "UserData = {} function STDLIB_INIT() error('s') end function LocalInits() end",
       3,
       {"Error run start STDLIB_INIT script\n", "line: 559"}},
      {"start call order",
       "UserData = {} function STDLIB_INIT() print('A') end function INIT() print('B') end "
       "function LocalInits() print('C') end",
       0,
       {"A\nB\nC\n", "STARTED"}},
      {"strict globals",
       "UserData = {} function LocalInits() end "
       "setmetatable(_G, {__index = function(t, k) error('undefined global ' .. k, 2) end})",
       3,
       {"Error run start STDLIB_INIT script\n", "undefined global STDLIB_INIT", "line: 559"}},
      {"replaced clock and pow",
       "UserData = {} function LocalInits() print(os.clock == os_clock, math.pow == mathpow, math.pow(2, 10)) end",
       0,
       {"true\ttrue\t1024.0"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    StartRun run = RunStart(r.script);
    EXPECT_EQ(run.status, r.status) << run.out;
    size_t pos = 0;
    for (const std::string& f : r.fragments) {
      const size_t at = run.out.find(f, pos);
      EXPECT_NE(at, std::string::npos) << "missing '" << f << "' in:\n" << run.out;
      if (at != std::string::npos) pos = at + f.size();
    }
    if (r.status != 0) EXPECT_EQ(run.out.find("STARTED"), std::string::npos);
  }
}

int RaiseFatal(lua_State*) { throw ErrorClass("src/test", 7, "RaiseFatal", "raised by a binding", 7); }

TEST(LuaHost, BindingErrorInsideSortIsReported) {
  // A fatal error raised by a binding deep inside a Lua library call is reported with its code.
  StartRun run = RunStart(
      "UserData = {} function LocalInits() "
      "table.sort({3, 1, 2}, function(a, b) RaiseFatal() return a < b end) end",
      {}, [] { lua_register(Interpritator::State(), "RaiseFatal", LuaBind::Guarded<RaiseFatal>); });
  EXPECT_EQ(run.status, 7) << run.out;
  EXPECT_NE(run.out.find("description: raised by a binding\nfunction: RaiseFatal\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("STARTED"), std::string::npos);
}

TEST(LuaHost, Interpretation) {
  StartRun run = RunStart(
      "UserData = {} function LocalInits() end "
      "function KEY_PUSH(...) print('push', ...) end "
      "function Box_PUSH() error('box failed') end",
      [] {
        UserLuaEventList events;
        events.push_back({"Missing_PUSH", {1}, {}, 0});
        events.push_back({"KEY_PUSH", {65, 0, 1, 0, 97}, {}, 0});
        events.push_back({"Box_PUSH", {}, {}, 0});
        events.push_back({"KEY_PUSH", {66}, {}, 0});
        Interpritator::Interpretation(events);
      });
  EXPECT_EQ(run.status, 3) << run.out;
  const size_t push = run.out.find("push\t65.0\t0.0\t1.0\t0.0\t97.0\n");
  const size_t fail = run.out.find("Error run 'Box_PUSH' script\n");
  EXPECT_NE(push, std::string::npos) << run.out;
  EXPECT_NE(fail, std::string::npos) << run.out;
  EXPECT_LT(push, fail);
  EXPECT_NE(run.out.find("box failed"), std::string::npos);
  EXPECT_NE(run.out.find("function: Interpretation()\n"), std::string::npos);
  EXPECT_NE(run.out.find("line: 1246\n"), std::string::npos);
  EXPECT_EQ(run.out.find("push\t66.0"), std::string::npos);
}
