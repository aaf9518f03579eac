// The player's federate and its ambassador against the in-process gateway, with a raw
// observer federate that logs names and bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "Capture.h"
#include "RTI/cFederate.h"
#include "RtiTestSupport.h"
#include "TempFolder.h"
#include "rti/Wire.h"

using namespace rtitest;
using Log = std::vector<std::string>;
using RTIwire::Writer;

namespace {

// car.fed: Car 3 with privilegeToDelete 1, Speed 2, Data 3, Color 4; Horn 3 (Volume 1, Tone 2).
constexpr RTI::ULong kCar = 3, kSpeed = 2, kData = 3, kColor = 4, kHorn = 3;

using testsupport::CaptureStdout;

// Death tests match standard error: the report goes to standard output, so send it there.
using testsupport::StdoutToStderr;

// Start leaves "p" publishing and subscribing Car's three attributes and the Horn interaction with
// both parameters. Passing run = false lets a test act before the federate runs.
class FederateTest : public ::testing::Test {
 public:
  RTIgate::ScopedInProcessGateway gw;
  std::string fed = FixturePath("car.fed");

  // A running player federate "p" that publishes and subscribes Car {Speed, Color, Data}.
  void Start(cFederate& f, bool run = true) {
    CaptureStdout([&] {
      f.create("p", fed, "E");
      for (const char* a : {"Speed", "Color", "Data"}) {
        f.publish("Car", a);
        f.subscribe("Car", a);
      }
      f.publish_interaction("Horn");
      f.subscribe_interaction("Horn");
      f.add_parameter("Horn", "Volume");
      f.add_parameter("Horn", "Tone");
      f.register_synchronization_point();
      if (run) {
        f.run(false, false, false);
        f.tick();  // the synchronisation's own callbacks
      }
    });
  }
  // The raw observer subscribes through its own ambassador. The handle set it builds is freed by
  // the unique_ptr.
  static void Sub(Federate& o, std::initializer_list<RTI::ULong> attrs) {
    std::unique_ptr<RTI::AttributeHandleSet> s(Handles(attrs));
    o.rti->subscribeObjectClassAttributes(kCar, *s);
  }
  static void Pub(Federate& o, std::initializer_list<RTI::ULong> attrs) {
    std::unique_ptr<RTI::AttributeHandleSet> s(Handles(attrs));
    o.rti->publishObjectClass(kCar, *s);
  }
  // Returns the gateway's result instead of asserting, so it can also be called inside death-test
  // lambdas.
  bool Inject(const Writer& w) { return gw.gateway.Inject("E", "p", w.Message()); }
};

TEST_F(FederateTest, ValuesOfOneFrameGoOutCoalescedPerObjectInNameOrder) {
  cFederate f;
  Start(f, false);
  Federate obs("obs", "E");
  // The observer's first tick sees only the announcement of the player's synchronisation point.
  EXPECT_EQ(obs.Tick(), Log{"announce ReadyToRun "});
  Sub(obs, {kSpeed, kColor});
  CaptureStdout([&] {
    f.run(false, false, false);
    f.add_instance_object("Car", "b");
    f.add_instance_object("Car", "a");
  });
  // Objects get handles in the order they were added: b gets 1 and a gets 2.
  EXPECT_EQ(obs.Tick(), (Log{"discover 1 class 3 b", "discover 2 class 3 a"}));
  EXPECT_TRUE(f.set_attribute_value_by_object_instance("b", "Speed", "1"));
  f.set_attribute_value_by_object_instance("b", "Speed", "22");
  f.set_attribute_value_by_object_instance("b", "Color", "");
  f.set_attribute_value_by_object_instance("a", "Speed", "3");
  CaptureStdout([&] { f.update(); });
  // Each object goes out once per update, with a (handle 2) before b in name order. b carries only
  // its last Speed and an empty Color sent as a lone NUL. Only Speed and Color appear because the
  // observer subscribed only those.
  EXPECT_EQ(obs.Tick(),
            (Log{"reflect 2 tag no_time_shtamp 2=[33 00]", "reflect 1 tag no_time_shtamp 4=[00] 2=[32 32 00]"}));
  // Set and remove in one frame: the removal and no reflection.
  f.set_attribute_value_by_object_instance("a", "Speed", "9");
  // Because the object is removed in the same frame it was set, the update sends only the removal.
  EXPECT_EQ(CaptureStdout([&] { f.remove_instance_object("a"); }), "Remove instance object: a\n");
  CaptureStdout([&] { f.update(); });
  EXPECT_EQ(obs.Tick(), Log{"remove 2 tag delete object instance"});
}

TEST_F(FederateTest, BeforeRunNothingIsSentAndNothingTicks) {
  cFederate f;
  Start(f, false);
  Federate obs("obs", "E");
  Pub(obs, {kSpeed});
  obs.rti->registerObjectInstance(kCar, "remote");
  // Before run, setting a value and sending an interaction both return false. update neither sends
  // nor ticks, so the remote object stays undiscovered until run and a later update.
  EXPECT_FALSE(f.set_attribute_value_by_object_instance("x", "Speed", "1"));
  EXPECT_FALSE(f.send_interaction("Horn", {"1", "2"}));
  f.update();
  EXPECT_TRUE(f.get_discovered_objects().empty());
  CaptureStdout([&] {
    f.run(false, false, false);
    f.update();
  });
  ASSERT_EQ(f.get_discovered_objects().size(), 1u);
  EXPECT_EQ(f.get_discovered_objects()[0].name, "remote");
  EXPECT_EQ(f.get_discovered_objects()[0].class_name, "Car");
}

TEST_F(FederateTest, AJoinerWaitsOnlyForTheAnnouncementAndTheLastToLeaveDestroys) {
  cFederate creator;
  Start(creator, false);
  auto joiner = std::make_unique<cFederate>();
  const std::string out = CaptureStdout([&] {
    // The fed file is not needed because the federation already exists, and the joiner waits only
    // for the announcement of the synchronisation point.
    joiner->create("q", "no-file-needed.fed", "E");
    joiner->register_synchronization_point();
  });
  EXPECT_NE(out.find("Didn't create federation, it already existed\nJoined federation as q\n"
                     "Synchronization point announced: ReadyToRun\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(joiner->is_creator());
  EXPECT_TRUE(creator.is_creator());
  // The joiner resigns, but the creator is still joined, so the federation stays.
  EXPECT_EQ(CaptureStdout([&] { joiner->destroy(); }),
            "Resigned from Federation\nDidn't destroy federation, federates still joined\n");
  // A federate that was already destroyed prints nothing when it is dropped.
  EXPECT_EQ(CaptureStdout([&] { joiner.reset(); }), "");  // after destroy: silent, no RTI call
  const std::string last = CaptureStdout([&] { creator.destroy(); });
  EXPECT_NE(last.find("Resigned from Federation\nDestroyed Federation\n"), std::string::npos) << last;
  // After destroy, the creator behaves as if it had never been created.
  EXPECT_EQ(CaptureStdout([&] { creator.publish("Car", "Speed"); }), "RTI: federate not created\n");
}

TEST_F(FederateTest, ValuesAndTimesFromARawSender) {
  cFederate f;
  Start(f);
  Federate peer("peer", "E");
  Pub(peer, {kSpeed, kData});
  const RTI::ObjectHandle o = peer.rti->registerObjectInstance(kCar, "car");
  // The peer sends every case twice, once in receive order tagged "ro" and once at time 5.0 tagged
  // "ts". The records alternate in that order.
  peer.rti->enableTimeRegulation(RTIfedTime(0.0), RTIfedTime(1.0));
  const std::pair<std::string, std::string> cases[] = {
      {"ab", "ab"}, {std::string("42\0", 3), "42"}, {std::string("a\0b", 3), "a"}, {"", ""}};
  for (const auto& c : cases) {
    std::unique_ptr<RTI::AttributeHandleValuePairSet> s(RTI::AttributeSetFactory::create(1));
    s->add(kSpeed, c.first.data(), static_cast<RTI::ULong>(c.first.size()));
    peer.rti->updateAttributeValues(o, *s, "ro");
    peer.rti->updateAttributeValues(o, *s, RTIfedTime(5.0), "ts");
  }
  CaptureStdout([&] { f.update(); });
  auto& records = f.get_reflected_values();
  ASSERT_EQ(records.size(), 8u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(records[2 * i].values, (std::vector<std::pair<std::string, std::string>>{{"Speed", cases[i].second}}));
    EXPECT_EQ(records[2 * i].time, 0.0);
    EXPECT_EQ(records[2 * i].tag, "ro");
    EXPECT_EQ(records[2 * i + 1].time, 5.0);
    EXPECT_EQ(records[2 * i + 1].name, "car");
  }
  // Another label is printed and sets nothing.
  ASSERT_TRUE(Inject(Writer(RTIwire::kCbAnnounce, 0).Str("Other").Str("")));
  EXPECT_EQ(CaptureStdout([&] { f.tick(); }), "Synchronization point announced: Other\n");
}

TEST_F(FederateTest, ADiscoveryRemovedInTheSameTickIsNeverHandedOver) {
  cFederate f;
  Start(f);
  // brief is removed in the same tick it was discovered, and handle 99 was never discovered. Both
  // removals are printed, but neither appears in the discovered or removed lists.
  Inject(Writer(RTIwire::kCbDiscover, 0).U32(40).U32(kCar).Str("brief"));
  Inject(Writer(RTIwire::kCbDiscover, 0).U32(41).U32(kCar).Str("stays"));
  Inject(Writer(RTIwire::kCbRemove, 0).U32(40).Str("").U8(0).F64(0).U32(0).U32(0));
  Inject(Writer(RTIwire::kCbRemove, 0).U32(99).Str("").U8(0).F64(0).U32(0).U32(0));
  EXPECT_EQ(CaptureStdout([&] { f.tick(); }), "Reflect Object Removed: handle=40\nReflect Object Removed: handle=99\n");
  ASSERT_EQ(f.get_discovered_objects().size(), 1u);
  EXPECT_EQ(f.get_discovered_objects()[0].name, "stays");
  EXPECT_TRUE(f.get_removed_objects().empty());
}

// Each row: what the player does (after Start, or on its own), and the report it ends with.
struct FatalRow {
  // Names the row in the trace of a failing run.
  const char* name;
  // When true, Start runs in the parent before the fork, so the setup output is not part of the
  // matched report.
  bool start;
  std::function<void(FederateTest&, cFederate&)> act;
  // A regular expression matched against standard error. The doubled backslashes match the literal
  // backslashes of the report's file path.
  const char* report;
};

class FederateFatalTest : public FederateTest, public ::testing::WithParamInterface<int> {};

// The rows are built once, on first use, and indexed by the test parameter.
const std::vector<FatalRow>& FatalRows() {
  static const std::vector<FatalRow> rows = {
      {"no gateway", false,
       [](FederateTest&, cFederate& f) {
         // Removing the in-process gateway affects only the death test's child process. With the
         // port variable set to 1, create finds no RTI and ends.
         RTIgate::InProcessGateway::Install(nullptr);
         setenv("DRAVIK_RTI_PORT", "1", 1);
         f.create("p", "car.fed", "E");
       },
       "description: Run RTIG.exe!!!\nfunction: cFederate::create\nfile: src\\\\RTI\\\\federate\nline: 130\n"
       "return code: 1"},
      {"missing fed", false, [](FederateTest&, cFederate& f) { f.create("p", "nope.fed", "E"); },
       "description: Could not open fed file: nope.fed\nfunction: cFederate::create"},
      {"bad fed", false, [](FederateTest&, cFederate& f) { f.create("p", FixturePath("broken.fed"), "E"); },
       "ErrorReadingFED: line 3: unknown order 'sometimes'\n.*description: Error reading fed file: .*broken.fed"},
      {"fed over the message bound", false,
       [](FederateTest&, cFederate& f) {
         // A valid file, padded with a comment past 64 MiB; the gateway is there all along.
         const std::string path = testsupport::TempFolder::ForProgram("rti").File("huge.fed");
         std::ofstream out(path, std::ios::binary);
         // The comment line carries 65 << 20 = 68,157,440 padding bytes, more than the 67,108,864
         // bytes of 64 MiB, and is followed by the full car.fed.
         out << ";" << std::string(65u << 20, 'x') << "\n" << std::ifstream(FixturePath("car.fed")).rdbuf();
         out.close();
         f.create("p", path, "E");
       },
       "description: Fed file is too large: .*huge.fed\nfunction: cFederate::create\n.*line: 159\nreturn code: 1"},
      {"duplicate name", true,
       [](FederateTest& t, cFederate&) {
         // A second federate tries to join as "p" while the started one still holds that name.
         cFederate other;
         other.create("p", t.fed, "E");
       },
       "description: Failed to join federation as 'p', because duplicate name\n.*line: 176"},
      {"class not in fed", true, [](FederateTest&, cFederate& f) { f.publish("Boat", "Speed"); },
       "description: class not found\nfunction: cFederate::publish\n.*return code: 1"},
      {"attribute not in fed", true, [](FederateTest&, cFederate& f) { f.subscribe("Car", "Wings"); },
       "description: error to find attribute\nfunction: cFederate::subscribe\n.*line: 558\nreturn code: 1"},
      {"send count", true, [](FederateTest&, cFederate& f) { f.send_interaction("Horn", {"1"}); },
       "description: number of values and parameters of interaction are not the same\n.*line: 980"},
      {"unknown interaction", true, [](FederateTest&, cFederate& f) { f.publish_interaction("Boat"); },
       "description: getInteractionClassHandle\nfunction: cFederate::subscribe_interaction\n.*line: 889"},
      {"unknown object value", true,
       [](FederateTest&, cFederate& f) { f.set_attribute_value_by_object_instance("ghost", "Speed", "1"); },
       "description: Object handle not found: ghost\n.*line: 762\nreturn code: 1"},
      {"discovered class not subscribed", true,
       [](FederateTest& t, cFederate& f) {
         // The discovery names a class handle the player never subscribed.
         t.Inject(Writer(RTIwire::kCbDiscover, 0).U32(7).U32(1).Str("root"));
         f.tick();
       },
       "description: error find subscribe attribute class\nfunction: discoverObjectInstance\\(\\)\n"
       "file: src\\\\RTI\\\\federate_ambassador\nline: 136\nreturn code: 1"},
      {"reflection of an unknown object", true,
       [](FederateTest& t, cFederate& f) {
         // Handle 7 was never discovered, so the reflection has no object name to use.
         t.Inject(Writer(RTIwire::kCbReflect, 0).U32(7).Values({}).Str("").U8(0).F64(0).U32(0).U32(0));
         f.tick();
       },
       "description: error find object instance name\n.*line: 329\nreturn code: 1"},
      {"reflection of an unknown attribute", true,
       [](FederateTest& t, cFederate& f) {
         t.Inject(Writer(RTIwire::kCbDiscover, 0).U32(7).U32(kCar).Str("x"));
         // Attribute handle 1 is privilegeToDelete in car.fed, which the player neither publishes
         // nor subscribes.
         t.Inject(Writer(RTIwire::kCbReflect, 0).U32(7).Values({{1, "v"}}).Str("").U8(0).F64(0).U32(0).U32(0));
         f.tick();
       },
       "description: \nfunction: find_by_attribute_handle\nfile: src\\\\rti\\\\../RTI/federate\nline: 105"},
      {"interaction without parameters", true,
       [](FederateTest& t, cFederate& f) {
         // Interaction class handle 2 is not Horn, so no interaction name is found.
         t.Inject(Writer(RTIwire::kCbReceive, 0).U32(2).Values({}).Str("").U8(0).F64(0).U32(0).U32(0));
         f.tick();
       },
       "description: find interaction name\nfunction: cFederateAmbassador::reflect_parameter_values\n.*line: 483"},
      {"unknown parameter", true,
       [](FederateTest& t, cFederate& f) {
         // Horn has no parameter with handle 9.
         t.Inject(Writer(RTIwire::kCbReceive, 0).U32(kHorn).Values({{9, "v"}}).Str("").U8(0).F64(0).U32(0).U32(0));
         f.tick();
       },
       "description: getAttributeName\n.*line: 509\nreturn code: 1"},
  };
  return rows;
}

TEST_P(FederateFatalTest, EndsWithItsReport) {
  // The int parameter from Range is the row's index.
  const FatalRow& row = FatalRows()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(row.name);
  cFederate f;
  if (row.start) Start(f);
  EXPECT_EXIT(
      {
        StdoutToStderr();
        row.act(*this, f);
      },
      ::testing::ExitedWithCode(1), row.report);
}

INSTANTIATE_TEST_SUITE_P(Rows, FederateFatalTest, ::testing::Range(0, 14));

TEST_F(FederateTest, AddingAnObjectBeforeRunIsFatal) {
  cFederate f;
  Start(f, false);
  // Registering an object before run is refused by the RTI, and the player ends.
  EXPECT_EXIT(
      {
        StdoutToStderr();
        f.add_instance_object("Car", "early");
      },
      ::testing::ExitedWithCode(1), "description: registerObjectInstance\n.*line: 608");
}

}  // namespace
