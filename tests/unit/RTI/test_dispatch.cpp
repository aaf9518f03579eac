// The script functions and the per-pass pump, in a real Lua state, with the player's own
// static federate on an in-process gateway and callbacks injected as the gateway would send them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "Capture.h"
#include "Files.h"
#include "RTI/cFederate.h"
#include "RTI/cRTIProxy.h"
#include "RtiTestSupport.h"
#include "TempFolder.h"
#include "host/Interpritator.h"
#include "lua/RtiDispatch.h"
#include "lua/ScriptApi.h"
#include "lua/Statics.h"
#include "rti/Wire.h"

using RTIwire::Writer;
using Lines = std::vector<std::string>;

namespace {

// These are the handles the gateway gives car.fed's Car and Horn and their attributes and
// parameters. Injected callbacks carry them raw, so they must match that fixture.
constexpr RTI::ULong kCar = 3, kSpeed = 2, kData = 3, kColor = 4, kHorn = 3, kVolume = 1, kTone = 2;

using testsupport::CaptureStdout;

// The lines the script printed.
Lines ScriptLines(const std::string& out) {
  // Keeps only lines that start with "> ", with the prefix removed, so the federate's own reports
  // are left out of the comparisons.
  Lines lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("> ", 0) == 0) lines.push_back(l.substr(2));
  return lines;
}

// Each callback prints one "> " line. on_discover and on_change are optional globals a test sets
// to act from inside a callback. read returns "none" for a missing file, and RTI_ProxyObtained
// reads got.bin under HOME, which shows the file is written before the callback runs. dump comes
// from dump.lua, which is loaded ahead of this chunk.
const char* const kScript = R"(
function read(path)
  local f = io.open(path, "rb")
  if not f then return "none" end
  local s = f:read("a") f:close() return s
end
function RTI_Removed(n) print("> removed " .. n) end
function RTI_Discover(n, c) print("> discover " .. n .. " " .. c) if on_discover then on_discover(n) end end
function RTI_Change(n, t, tag)
  print("> change " .. n .. " " .. dump(t) .. " " .. tag)
  if on_change then on_change(n, t) end
end
function RTI_ProxyObtained(p) print("> proxy " .. p .. " " .. read(HOME .. "/got.bin")) end
function RTI_Interaction(n, t, tag) print("> interaction " .. n .. " " .. dump(t) .. " " .. tag) end
)";

// The gateway is declared first, so it is in place before SetUp runs and is still there after
// TearDown. home is built in SetUp, giving each test a fresh folder.
class DispatchTest : public ::testing::Test {
 protected:
  RTIgate::ScopedInProcessGateway gw;
  std::optional<testsupport::TempFolder> home;
  std::string homeDir;

  void SetUp() override {
    home.emplace("dispatch");
    homeDir = home->str();
    // An empty homedrive and a homepath of the test folder make proxy files land in homeDir, where
    // the script's read looks for them.
    setenv("homedrive", "", 1);
    setenv("homepath", homeDir.c_str(), 1);
    // Creating the state and registering the bindings prints output, which is captured and
    // dropped.
    CaptureStdout([] {
      Interpritator::CreateLuaState();
      RegisterLuaFunctions(Interpritator::State());
    });
    // HOME and FED are defined in the same chunk that loads dump.lua and kScript, so the callbacks
    // can use them.
    Lua("HOME = '" + homeDir + "'\nFED = '" + rtitest::FixturePath("car.fed") + "'\n" +
        testsupport::ReadFile(rtitest::FixturePath("dump.lua")) + kScript);
  }
  // The federate, the proxies and the Lua state are process-wide, so each test clears all three
  // and the next test starts clean.
  void TearDown() override {
    CaptureStdout([] {
      Statics::federate.destroy();
      RemoveAllProxies();
      Interpritator::CloseLuaState();
    });
  }
  // Runs one chunk and returns what it printed. A Lua error becomes a test failure carrying its
  // message, and is popped so the stack stays balanced.
  std::string Lua(const std::string& chunk) {
    return CaptureStdout([&] {
      lua_State* L = Interpritator::State();
      if (luaL_dostring(L, chunk.c_str()) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
      }
    });
  }
  // A running federate "p" with Car {Speed, Data, Color} and Horn {Volume, Tone}, which has
  // discovered the remote object "x" (handle 10).
  void Start() {
    // Ends with the federate running and the remote object x already discovered. The pass below
    // hands x to the script, and its "discover x Car" line is dropped.
    Lua(R"(
      RTI_CreateFederate("p", FED, "E")
      RTI_Subscribe("Car", "Speed") RTI_Subscribe("Car", "Data") RTI_Subscribe("Car", "Color")
      RTI_SubscribeInteraction("Horn")
      RTI_AddParameter("Horn", "Volume") RTI_AddParameter("Horn", "Tone")
      RTI_RegisterSynchronizationPoint()
      RTI_RunFederate()
    )");
    Inject(Discover(10, "x"));
    Pass();
  }
  // Delivers the message to federate "p" of federation "E" as if the gateway had sent the
  // callback. A failed ASSERT here ends only this helper, not the test.
  void Inject(const Writer& w) { ASSERT_TRUE(gw.gateway.Inject("E", "p", w.Message())); }
  static Writer Discover(RTI::ULong h, const std::string& name) {
    return std::move(Writer(RTIwire::kCbDiscover, 0).U32(h).U32(kCar).Str(name));
  }
  static Writer Reflect(RTI::ULong h, const RTIwire::Pairs& values, double time = 0.0, const std::string& tag = "t") {
    // The has-time byte is derived from time, so the default 0.0 makes the record a receive-order
    // one and any other value a time-stamped one.
    return std::move(
        Writer(RTIwire::kCbReflect, 0).U32(h).Values(values).Str(tag).U8(time != 0.0).F64(time).U32(0).U32(0));
  }
  static Writer Remove(RTI::ULong h) {
    return std::move(Writer(RTIwire::kCbRemove, 0).U32(h).Str("").U8(0).F64(0).U32(0).U32(0));
  }
  static Writer Interaction(const RTIwire::Pairs& values) {
    return std::move(Writer(RTIwire::kCbReceive, 0).U32(kHorn).Values(values).Str("hi").U8(0).F64(0).U32(0).U32(0));
  }
  // Runs one dispatch pass and returns only the lines the script printed.
  Lines Pass() {
    return ScriptLines(CaptureStdout([] { DispatchRTIEvents(); }));
  }
  // Appends the NUL terminator that strings carry on the wire. The script then sees, for example,
  // Speed=1.
  static std::string Z(const std::string& s) { return s + std::string(1, '\0'); }
};

// Whatever the injection order, one pass hands over removals, then discoveries, then changes, then
// interactions. x's change still arrives after its removal. The second pass is empty because the
// first one drained everything.
TEST_F(DispatchTest, OnePassHandsOverRemovalsThenDiscoveriesThenChangesThenInteractions) {
  Start();
  Inject(Reflect(10, {{kSpeed, Z("1")}}));
  Inject(Interaction({{kVolume, Z("2")}}));
  Inject(Remove(10));
  Inject(Discover(12, "y"));
  Inject(Reflect(12, {{kColor, Z("c")}}, 0.0, "u"));
  EXPECT_EQ(Pass(), (Lines{"removed x", "discover y Car", "change x Speed=1 t", "change y Color=c u",
                           "interaction Horn Volume=2 hi"}));
  EXPECT_TRUE(Pass().empty());
}

// brief is discovered and removed within one tick, so the script never hears of it, and its
// receive-order and time-stamped changes vanish with it. x and stays are unaffected.
TEST_F(DispatchTest, AnObjectGoneWithinOneTickTakesItsChangesAlong) {
  Start();
  Inject(Discover(12, "brief"));
  Inject(Reflect(10, {{kSpeed, Z("1")}}));
  Inject(Reflect(12, {{kSpeed, Z("2")}}));
  Inject(Discover(13, "stays"));
  Inject(Reflect(12, {{kColor, Z("c")}}, 5.0));
  Inject(Reflect(13, {{kSpeed, Z("3")}}));
  Inject(Remove(12));
  EXPECT_EQ(Pass(), (Lines{"discover stays Car", "change x Speed=1 t", "change stays Speed=3 t"}));
  // An object the script knows keeps its changes up to its removal.
  Inject(Reflect(13, {{kSpeed, Z("4")}}));
  Inject(Remove(13));
  EXPECT_EQ(Pass(), (Lines{"removed stays", "change stays Speed=4 t"}));
}

TEST_F(DispatchTest, ProxiedValuesOfTimeStampedRecordsGoToTheirProxy) {
  Start();
  // The proxy pf catches x's Data values and writes them to got.bin under the home folder. Each
  // payload starts with the "Uuencode" title.
  Lua(R"(print(RTI_AddProxy("pf", "x", "Data", "file", "got.bin")))");
  // All proxied, time-stamped: no RTI_Change, the file exists before RTI_ProxyObtained.
  Inject(Reflect(10, {{kData, "UuencodeYWJj"}}, 5.0));
  // The script printed got.bin's content, "abc", which shows the file was written before
  // RTI_ProxyObtained ran.
  EXPECT_EQ(Pass(), Lines{"proxy pf abc"});
  // The same in receive order goes nowhere.
  Inject(Reflect(10, {{kData, "UuencodeYQ=="}}, 0.0));
  EXPECT_TRUE(Pass().empty());
  // Mixed: RTI_Change gets only the attributes without a proxy.
  Inject(Reflect(10, {{kSpeed, Z("7")}, {kData, "UuencodeYQ=="}}, 5.0));
  EXPECT_EQ(Pass(), (Lines{"change x Speed=7 t", "proxy pf a"}));
  // A proxy removed inside RTI_Change drops its value silently.
  Lua(R"(on_change = function() RTI_RemoveProxy("pf") end)");
  Inject(Reflect(10, {{kSpeed, Z("8")}, {kData, "UuencodeYWI="}}, 5.0));
  EXPECT_EQ(Pass(), Lines{"change x Speed=8 t"});
  std::ifstream in(homeDir + "/got.bin");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a");
}

TEST_F(DispatchTest, InteractionTables) {
  Start();
  // The second Volume replaces the first in the script's table. An interaction with no values
  // still arrives, with an empty table between the name and the tag.
  Inject(Interaction({{kVolume, Z("1")}, {kTone, Z("t")}, {kVolume, Z("2")}}));
  Inject(Interaction({}));
  EXPECT_EQ(Pass(), (Lines{"interaction Horn Tone=t,Volume=2 hi", "interaction Horn  hi"}));
}

TEST_F(DispatchTest, MissingOrFailingCallbacksAreSilent) {
  Start();
  // With no RTI_Change the changes are skipped, and the error raised by RTI_Discover is swallowed.
  // Only the interaction line remains.
  Lua(R"(RTI_Change = nil
         RTI_Discover = function() error("boom") end)");
  Inject(Discover(11, "z"));
  Inject(Reflect(10, {{kSpeed, Z("1")}}));
  Inject(Interaction({}));
  EXPECT_EQ(Pass(), Lines{"interaction Horn  hi"});
}

TEST_F(DispatchTest, CallbacksMayLeaveTheFederationOrRunAgain) {
  Start();
  // The first change destroys the federate from inside the callback.
  Lua(R"(on_change = function() RTI_DestroyFederate() end)");
  Inject(Reflect(10, {{kSpeed, Z("1")}}));
  Inject(Reflect(10, {{kSpeed, Z("2")}}));
  Inject(Interaction({}));
  // The walk goes on over what this pass took; the federate no longer runs afterwards.
  EXPECT_EQ(Pass(), (Lines{"change x Speed=1 t", "change x Speed=2 t", "interaction Horn  hi"}));
  EXPECT_FALSE(Statics::federate.is_running());
  EXPECT_TRUE(Pass().empty());
}

// RunFederate called inside a discovery callback does not deliver its own synchronisation
// callbacks in the same pass. They appear only on the next pass.
TEST_F(DispatchTest, RunningAgainInsideACallbackDeliversItsCallbacksNextPass) {
  Start();
  Lua(R"(on_discover = function() RTI_RunFederate() end)");
  Inject(Discover(11, "z"));
  Inject(Reflect(10, {{kSpeed, Z("1")}}));
  std::string out = CaptureStdout([] { DispatchRTIEvents(); });
  EXPECT_EQ(ScriptLines(out), (Lines{"discover z Car", "change x Speed=1 t"}));
  EXPECT_EQ(out.find("Federation Synchronized"), std::string::npos);
  out = CaptureStdout([] { DispatchRTIEvents(); });
  EXPECT_NE(out.find("Federation Synchronized: ReadyToRun"), std::string::npos) << out;
}

TEST_F(DispatchTest, BindingsDefaultsAndIdleFederate) {
  // Before any create, a binding prints "RTI: federate not created" and returns false.
  EXPECT_EQ(Lua(R"(print(RTI_Publish("Car", "Speed")))"), "RTI: federate not created\nfalse\n");
  // With no federation name given, the federate joins "ExampleFederation"; an explicit nil below
  // gives the empty name instead.
  Lua(R"(RTI_CreateFederate("p", FED))");
  EXPECT_NE(gw.gateway.core().FindFederate("ExampleFederation", "p"), 0u);
  Lua(R"(RTI_CreateFederate("q", FED, nil))");
  EXPECT_NE(gw.gateway.core().FindFederate("", "q"), 0u);
  EXPECT_EQ(gw.gateway.core().FindFederate("ExampleFederation", "p"), 0u);  // left before the second create
  // The federate has been created but not run, so both setting a value and sending an interaction
  // return false.
  EXPECT_EQ(Lua(R"(RTI_Publish("Car", "Speed") RTI_AddParameter("Horn", "Volume") RTI_PublishInteraction("Horn")
                   print(RTI_SetValue("car", "Speed", "1"), RTI_SendInteraction("Horn", 1)))"),
            "false\tfalse\n");
}

TEST_F(DispatchTest, TooFewInteractionValuesEndThePlayer) {
  Start();
  Lua(R"(RTI_PublishInteraction("Horn"))");
  // The death test runs in a child process. Its report goes to standard output, so it is
  // redirected to standard error, where the pattern is matched. One value for Horn's two
  // parameters ends the player with code 1.
  EXPECT_EXIT(
      {
        testsupport::StdoutToStderr();
        luaL_dostring(Interpritator::State(), R"(RTI_SendInteraction("Horn", "only one"))");
      },
      ::testing::ExitedWithCode(1), "number of values and parameters of interaction are not the same");
}

TEST_F(DispatchTest, AnRtiExceptionFromAWaitIsAFatalReport) {
  Start();
  // A second time policy: the RTI refuses it and the binding reports it.
  Lua(R"(RTI_RunFederate(true))");
  EXPECT_EXIT(
      {
        testsupport::StdoutToStderr();
        luaL_dostring(Interpritator::State(), R"(RTI_RunFederate(true))");
      },
      ::testing::ExitedWithCode(1),
      "description: TimeRegulationAlreadyEnabled: \nfunction: cFederate::run\nfile: src\\\\RTI\\\\federate");
}

}  // namespace
