// The script binding: two clients with their own Lua states on one in-process gateway. One
// script writes objects through net_ functions, the other hears of them through net_add,
// net_change and net_remove; errors of the script's callbacks are printed and skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <lua.hpp>
#include <memory>

#include "Net/NetClient.h"
#include "NetTestSupport.h"
#include "host/Interpritator.h"
#include "rti/InProcess.h"

namespace {

// The script side of a listener: every callback appends one line to the global "log".
const char* const kListener = R"(
log = {}
local function text(v) return type(v) == "string" and ("'" .. v .. "'") or tostring(v) end
function net_add(name, class) log[#log + 1] = "add " .. name .. " " .. class end
function net_remove(name) log[#log + 1] = "remove " .. name end
function net_change(name, t)
  local line = "change " .. name .. " " .. #t
  for i = 1, #t, 2 do line = line .. " " .. t[i] .. "=" .. text(t[i + 1]) end
  log[#log + 1] = line
end
)";

// Runs one chunk on L. On success it returns the top result only if that result is a Lua string,
// and an empty text otherwise. On an error it records a non-fatal failure and returns the message.
// Both paths leave the stack empty.
std::string RunLua(lua_State* L, const std::string& code) {
  if (luaL_dostring(L, code.c_str()) == LUA_OK) {
    std::string out;
    if (lua_gettop(L) > 0 && lua_type(L, -1) == LUA_TSTRING) out = lua_tostring(L, -1);
    // Emptying the stack here means the next call's lua_gettop counts only its own results, not
    // values left over from earlier chunks.
    lua_settop(L, 0);
    return out;
  }
  // After a failed luaL_dostring the message sits on top of the stack. It is copied into a
  // std::string before lua_settop pops it, because the char pointer is valid only while the value
  // stays on the stack.
  std::string error = lua_tostring(L, -1);
  lua_settop(L, 0);
  ADD_FAILURE() << error;
  return error;
}

// The log lines joined by "|", then emptied.
std::string TakeLog(lua_State* L) { return RunLua(L, "local s = table.concat(log, '|') log = {} return s"); }

// Two separate Lua states, each bound to its own client, A or B, on the in-process gateway. Only
// B's state starts with the listener script; a test that wants A to log runs kListener on la
// itself.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The client reads its FED file relative to the working directory, so every test starts in the
    // fixture folder.
    ASSERT_EQ(chdir(nettest::FixturePath("").c_str()), 0);
    la = luaL_newstate();
    lb = luaL_newstate();
    luaL_openlibs(la);
    luaL_openlibs(lb);
    a.reset(new NetClient(la, "A", nettest::FixturePath("training.xml")));
    b.reset(new NetClient(lb, "B", nettest::FixturePath("training.xml")));
    // The listener's net_add, net_change and net_remove replace nothing the client set up. The
    // client calls them by these global names when objects arrive.
    RunLua(lb, kListener);
  }
  // The clients are released while their Lua states are still open. Closing a state first would
  // leave a client holding a closed state during its destruction.
  void TearDown() override {
    a.reset();
    b.reset();
    lua_close(la);
    lua_close(lb);
  }
  // Each round steps A and then B. Anything the callbacks print, such as "lua: ..." error lines,
  // comes back in the returned text instead of the test log.
  std::string Steps(int rounds) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < rounds; ++i) {
      a->step();
      b->step();
    }
    return testing::internal::GetCapturedStdout();
  }

  // Declared before the clients, so the gateway exists before SetUp builds them.
  RTIgate::ScopedInProcessGateway gateway;
  lua_State* la = nullptr;
  lua_State* lb = nullptr;
  std::unique_ptr<NetClient> a, b;
};

}  // namespace

// net_set converts to the attribute's model type. "3.5" becomes the float 3.5, 42 becomes the text
// "42", and 0 becomes true, because Lua treats 0 as true. Note has no known type, so net_get gives
// nil for it.
TEST_F(ClientTest, ScriptsShareObjectsThroughTheFederation) {
  RunLua(la, R"(
    net_create_object("car1", "Car")
    net_set("car1", "Speed", "3.5")
    net_set("car1", 'Name', 42)
    net_set("car1", "Lights", 0)    -- any value but false and nil is true
    net_set("car1", "Note", "x")    -- unknown type: nothing is set
  )");
  EXPECT_EQ(RunLua(la, R"(
    local s, n, l, o = net_get("car1", "Speed"), net_get("car1", "Name"), net_get("car1", "Lights"), net_get("car1", "Note")
    return math.type(s) .. " " .. s .. " " .. type(n) .. " " .. n .. " " .. tostring(l) .. " " .. tostring(o)
  )"),
            "float 3.5 string 42 true nil");
  // Three rounds give B time to join, discover car1 and receive its values. The change count of 6
  // is three name/value pairs, because Note is never sent.
  Steps(3);
  EXPECT_EQ(TakeLog(lb), "add car1 Car|change car1 6 Name='42' Speed=3.5 Lights=true");
  EXPECT_EQ(RunLua(lb, "return net_get('car1', 'Name') .. ' ' .. tostring(net_get('car1', 'Lights'))"), "42 true");

  // An empty text travels as one zero byte; the script sees the text up to it.
  RunLua(la, "net_set('car1', 'Name', '') net_set('car1', 'Speed', 7)");
  Steps(1);
  // Speed is a float, so the integer 7 arrives as 7.0. The count of 4 means only the two changed
  // attributes were sent.
  EXPECT_EQ(TakeLog(lb), "change car1 4 Name='' Speed=7.0");
  EXPECT_EQ(RunLua(lb, "return '[' .. net_get('car1', 'Name') .. ']'"), "[]");

  RunLua(la, "net_destroy_object('car1')");
  Steps(1);
  EXPECT_EQ(TakeLog(lb), "remove car1");
}

TEST_F(ClientTest, AScriptsCallbacksMayCallTheRti) {
  // B answers A's car with a car of its own from inside net_change: the RTI is called from the
  // script's callback, which an RTI refusing calls from its own callbacks allows only after
  // the tick.
  RunLua(lb, R"(
    function net_change(name)
      if answered then return end
      answered = true
      net_create_object("reply", "Car")
      net_set("reply", "Speed", 2)
      net_destroy_object("reply")
      net_create_object("reply2", "Car")
    end
  )");
  // A now logs what B creates. Only reply2 is checked, so the temporary "reply" object may or may
  // not show up in the log.
  RunLua(la, kListener);
  RunLua(la, "net_create_object('car1', 'Car') net_set('car1', 'Speed', 1)");
  Steps(4);
  const std::string log = TakeLog(la);
  EXPECT_NE(log.find("add reply2 Car"), std::string::npos) << log;
}

TEST_F(ClientTest, FailingCallbacksArePrintedAndTheStepGoesOn) {
  // net_add becomes nil and net_change raises an error, so both callbacks fail for car1.
  RunLua(lb, "net_add = nil function net_change(name) error('bad ' .. name) end");
  RunLua(la, "net_create_object('car1', 'Car') net_set('car1', 'Speed', 1)");
  const std::string out = Steps(3);
  EXPECT_NE(out.find("lua: net_add car1: attempt to call a nil value\n"), std::string::npos) << out;
  EXPECT_NE(
      out.find("lua: net_change car1: [string \"net_add = nil function net_change(name) error...\"]:1: bad car1\n"),
      std::string::npos)
      << out;
  // The object reaches B even though both of its callbacks failed.
  EXPECT_EQ(RunLua(lb, "return tostring(net_get('car1', 'Speed'))"), "1.0");  // the object exists all the same
  // The binding registers net_create_object, not a shorter net_create.
  EXPECT_EQ(RunLua(lb, "return net_create and 'registered' or 'not registered'"), "not registered");
}

TEST_F(ClientTest, IncludeRunsAScriptFileAndReportsItsFailure) {
  const std::string good = nettest::WriteTemp("part.lua", "included = (included or 0) + 1 return 5");
  const std::string bad = nettest::WriteTemp("bad.lua", "error('inside')");
  testing::internal::CaptureStdout();
  // include returns no values to Lua, even though the file returns 5, so r is 0. Running the file
  // twice raises "included" to 2.
  EXPECT_EQ(
      RunLua(la, "local r = select('#', include('" + good + "')) include('" + good + "') return included .. ' ' .. r"),
      "2 0");
  // None of these three calls raises a Lua error, or RunLua would fail the test. A missing file
  // and a failing script are only printed, and include() with no argument passes quietly.
  RunLua(la, "include('no-such-part.lua') include('" + bad + "') include()");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("lua: cannot open no-such-part.lua: No such file or directory\n"), std::string::npos) << out;
  EXPECT_NE(out.find("lua: " + bad + ":1: inside\n"), std::string::npos) << out;
}

TEST(ClientLevelSwitchTest, TheBindingMovesToTheNewState) {
  ASSERT_EQ(chdir(nettest::FixturePath("").c_str()), 0);
  RTIgate::ScopedInProcessGateway gateway;
  testing::internal::CaptureStdout();
  Interpritator::CreateLuaState();
  NetClient client(Interpritator::State(), "A", nettest::FixturePath("training.xml"));
  // The client was built on the first state. After the swap, the net_ functions and include must
  // exist in the new state too.
  Interpritator::ReplaceLuaState();
  lua_State* L = Interpritator::State();
  RunLua(L, kListener);
  EXPECT_EQ(RunLua(L,
                   "return type(net_set) .. type(net_get) .. type(net_create_object) .. type(net_destroy_object) .. "
                   "type(include)"),
            "functionfunctionfunctionfunctionfunction");

  lua_State* other = luaL_newstate();
  luaL_openlibs(other);
  {
    // The peer lives only in this block. Its destruction at the block's end removes its truck, and
    // the client.step after the block delivers that removal.
    NetClient peer(other, "B", nettest::FixturePath("training.xml"));
    RunLua(other, "net_create_object('truck', 'Car')");
    for (int i = 0; i < 3; ++i) {
      peer.step();
      client.step();
    }
    RunLua(L, "net_create_object('car9', 'Car') net_set('car9', 'Speed', 2)");
    client.step();
    EXPECT_EQ(RunLua(L, "return tostring(net_get('car9', 'Speed'))"), "2.0");
  }
  client.step();
  testing::internal::GetCapturedStdout();
  // The truck never had values set, so it arrives with its default values: an empty Name, Speed
  // 0.0 and Lights false.
  EXPECT_EQ(TakeLog(L), "add truck Car|change truck 6 Name='' Speed=0.0 Lights=false|remove truck");
  // Closed only after the peer that used it has been destroyed.
  lua_close(other);
  Interpritator::CloseLuaState();
}
