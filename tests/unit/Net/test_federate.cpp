// Two second-layer federates on one in-process gateway, stepped in turn: joining, objects
// appearing, changing and disappearing, attribute ownership, and the model's errors.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "Net/Errors.h"
#include "Net/Federate.h"
#include "Net/ObjectRegistry.h"
#include "NetTestSupport.h"
#include "rti/InProcess.h"

using Net::Federate;
using Net::Value;

namespace {

Value Number(float f) {
  Value v;
  v.type = Net::kTypeFloat;
  v.number = f;
  return v;
}
Value Text(const std::string& s) {
  Value v;
  v.type = Net::kTypeString;
  v.text = s;
  return v;
}

// Each call raises an error of the layer with exactly this message.
struct ErrorCase {
  std::function<void()> call;
  std::string message;
};

template <size_t N>
void ExpectErrors(const ErrorCase (&cases)[N]) {
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const Base::Exception& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// What the federate tells its client, one line per call.
class Recorder : public Net::FederateObserver {
 public:
  std::vector<std::string> log;
  void object_added(Net::Object& o) override { log.push_back("added " + o.name() + " " + o.object_class().name); }
  void object_removed(Net::Object& o) override { log.push_back("removed " + o.name()); }
  void object_changed(Net::Object& o, const Net::ChangedValues& changed) override {
    std::string line = "changed " + o.name();
    for (const auto& c : changed) line += " " + c.first->name + "=" + Net::PrintableValue(c.second->type, *c.second);
    log.push_back(line);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
};

class FederateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(nettest::FixturePath("").c_str()), 0);  // the FED file is read from here
  }

  std::unique_ptr<Federate> Join(const std::string& name, Recorder& recorder,
                                 const std::string& model = "training.xml") {
    std::unique_ptr<Federate> f = Federate::make(name, nettest::FixturePath(model));
    f->set_observer(&recorder);
    return f;
  }

  // Steps both federates in turn, with their console output kept out of the test log.
  std::string Steps(Federate& first, Federate& second, int rounds) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < rounds; ++i) {
      first.step(0);
      second.step(0);
    }
    return testing::internal::GetCapturedStdout();
  }

  RTIgate::ScopedInProcessGateway gateway;
  Recorder logA, logB;
};

}  // namespace

TEST_F(FederateTest, ObjectsAppearChangeAndDisappear) {
  auto a = Join("A", logA);
  auto b = Join("B", logB);  // joins the existing execution and is announced the pending point
  EXPECT_EQ(a->federation_name(), "Training");
  EXPECT_NE(a->model().find("Car")->handle, 0u);
  EXPECT_EQ(a->model().find("Car")->attributes[5].handle, 0u);  // Local: neither published nor subscribed

  a->create_object("car1", "Car");
  EXPECT_TRUE(a->set_value("car1", "Speed", Number(3.0f)));
  EXPECT_TRUE(a->set_value("car1", "Name", Text("red")));
  Steps(*a, *b, 3);
  // The discovery asks the owner for every attribute that is not eventable (one of unknown
  // type is never sent).
  EXPECT_EQ(logB.Take(), (std::vector<std::string>{"added car1 Car", "changed car1 Name=red Speed=3 Lights=0"}));
  EXPECT_FLOAT_EQ(b->get_value("car1", "Speed").number, 3.0f);
  EXPECT_EQ(b->attribute_type("car1", "Lights"), Net::kTypeBool);
  EXPECT_TRUE(logA.Take().empty());  // nobody else registers anything

  // Changes within the accuracy are not sent; an eventable one always is.
  a->set_value("car1", "Speed", Number(3.001f));
  Value horn;
  horn.type = Net::kTypeBool;
  a->set_value("car1", "Horn", horn);
  Steps(*a, *b, 1);
  EXPECT_EQ(logB.Take(), (std::vector<std::string>{"changed car1 Horn=0"}));

  // A removal and discoveries in one step: the removal first, then discoveries by handle.
  a->destroy_object("car1");
  a->create_object("car2", "Car");
  a->create_object("car3", "Car");
  Steps(*a, *b, 1);
  EXPECT_EQ(logB.Take(), (std::vector<std::string>{"removed car1", "added car2 Car", "added car3 Car"}));
  EXPECT_THROW(b->get_value("car1", "Speed"), Net::NetFederateErrorFindObject);
  EXPECT_EQ(a->federate_time(), 0.0);

  // The federate's end deletes its own objects for the others.
  a.reset();
  Steps(*b, *b, 1);
  EXPECT_EQ(logB.Take(), (std::vector<std::string>{"removed car2", "removed car3"}));
}

TEST_F(FederateTest, AnObjectGoneWithinOneTickNeverReachesTheClient) {
  auto a = Join("A", logA);
  auto b = Join("B", logB);
  a->create_object("flash", "Car");
  a->destroy_object("flash");
  a->step(0);
  testing::internal::CaptureStdout();
  b->step(0);  // the discovery and the removal arrive in the same tick
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(logB.Take().empty());
  EXPECT_EQ(b->registry().find("flash"), nullptr);
}

TEST_F(FederateTest, AnObjectRemovedBeforeItsDiscoveryIsHandledGoesQuietly) {
  auto a = Join("A", logA);
  auto b = Join("B", logB);
  a->create_object("ghost", "Car");
  const RTI::ObjectHandle ghost = a->registry().find("ghost")->handle();
  a->destroy_object("ghost");
  Steps(*a, *b, 1);
  logB.Take();
  // The discovery arrives in one tick and the removal in a later one, the object gone at the
  // RTI meanwhile: an ordinary race, with reflections sent before the removal in between.
  std::unique_ptr<RTI::AttributeHandleValuePairSet> set(RTI::AttributeSetFactory::create(0));
  testing::internal::CaptureStdout();
  b->on_discover_object(ghost, a->model().find("Car")->handle, "ghost");
  b->step(0);
  b->reflect(ghost, *set, "");
  b->remove(ghost, "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(logB.Take().empty());
  EXPECT_EQ(b->registry().find("ghost"), nullptr);
  // Once its removal has come, the handle is as unknown as any other.
  testing::internal::CaptureStdout();
  b->reflect(ghost, *set, "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error to find object by handle: " + std::to_string(ghost) + "\n");
}

TEST_F(FederateTest, WritingARemoteObjectAcquiresTheAttributeFirst) {
  auto a = Join("A", logA);
  auto b = Join("B", logB);
  a->create_object("car1", "Car");
  a->set_value("car1", "Speed", Number(3.0f));
  Steps(*a, *b, 3);
  logB.Take();

  EXPECT_TRUE(b->set_value("car1", "Speed", Number(9.0f)));
  const std::string out = Steps(*b, *a, 4);
  // Printed at every step until owned, asked for once.
  EXPECT_NE(out.find("Object not owned attribute: car1.Speed 9\n"), std::string::npos) << out;
  const Net::AttributeEntry* speed = b->registry().find("car1")->entry("Speed");
  EXPECT_TRUE(speed->owned);
  EXPECT_FALSE(speed->requested);
  EXPECT_FALSE(speed->dirty);
  EXPECT_FALSE(a->registry().find("car1")->entry("Speed")->owned);
  // The owner that gave the attribute away still subscribes to it.
  EXPECT_FLOAT_EQ(a->get_value("car1", "Speed").number, 9.0f);
  EXPECT_EQ(logA.Take(), (std::vector<std::string>{"changed car1 Speed=9"}));

  // Writing the attribute it gave away: the creator now asks for it back.
  EXPECT_TRUE(a->set_value("car1", "Speed", Number(1.0f)));
  const std::string back = Steps(*a, *b, 4);
  EXPECT_NE(back.find("Object not owned attribute: car1.Speed 1\n"), std::string::npos) << back;
  EXPECT_FLOAT_EQ(b->get_value("car1", "Speed").number, 1.0f);
}

TEST_F(FederateTest, ADestroyedRemoteObjectStillReceivesReflections) {
  auto a = Join("A", logA);
  auto b = Join("B", logB);
  a->create_object("car1", "Car");
  Steps(*a, *b, 3);
  logB.Take();
  b->destroy_object("car1");
  try {
    b->get_value("car1", "Speed");
    FAIL();
  } catch (const Net::NetFederateErrorFindObject& e) {
    EXPECT_STREQ(e.what(), "NetFederateErrorFindObject: car1");
  }
  a->set_value("car1", "Name", Text("blue"));
  Steps(*a, *b, 1);
  EXPECT_EQ(logB.Take(), (std::vector<std::string>{"changed car1 Name=blue"}));
  // When its owner deletes it, the client hears of the removal and the object is gone for good.
  a->destroy_object("car1");
  a->step(0);
  testing::internal::CaptureStdout();
  EXPECT_NO_THROW(b->step(0));
  EXPECT_NO_THROW(b->step(0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(logB.Take(), (std::vector<std::string>{"removed car1"}));
  // The name is free again: a new object of that name reaches the destroyer as usual.
  a->create_object("car1", "Car");
  Steps(*a, *b, 3);
  EXPECT_EQ(logB.Take().at(0), "added car1 Car");
}

// A client that destroys an object from inside its own removal call.
class DestroyOnRemove : public Recorder {
 public:
  Federate* federate = nullptr;
  void object_removed(Net::Object& o) override {
    Recorder::object_removed(o);
    federate->destroy_object(o.name());
  }
};

TEST_F(FederateTest, DestroyingAnObjectWhileItIsRemovedEndsItOnce) {
  auto a = Join("A", logA);
  DestroyOnRemove destroyer;
  auto b = Join("B", destroyer);
  destroyer.federate = b.get();
  a->create_object("car1", "Car");
  a->create_object("car2", "Car");
  Steps(*a, *b, 3);
  destroyer.Take();
  a->destroy_object("car1");
  a->destroy_object("car2");
  testing::internal::CaptureStdout();
  a->step(0);
  EXPECT_NO_THROW(b->step(0));
  EXPECT_NO_THROW(b->step(0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(destroyer.Take(), (std::vector<std::string>{"removed car1", "removed car2"}));
  EXPECT_EQ(b->registry().find("car1"), nullptr);
}

TEST_F(FederateTest, ObjectErrors) {
  auto a = Join("A", logA);
  a->create_object("car1", "Car");
  const ErrorCase cases[] = {
      {[&] { a->create_object("car1", "Car"); }, "NetFederateErrorObjectAlreadyCreated: car1"},
      {[&] { a->create_object("bus", "Bus"); }, "NetFederateErrorFindObjectClass: Bus"},
      {[&] { a->destroy_object("bus"); }, "NetFederateErrorFindObject: bus"},
      {[&] { a->set_value("bus", "Speed", Value()); }, "NetFederateErrorFindObject: bus"},
      {[&] { a->attribute_type("car1", "Wings"); }, "NetFederateErrorFindAttribute: car1.Wings"},
  };
  ExpectErrors(cases);
  // A reflection for an object nobody discovered is reported and dropped.
  std::unique_ptr<RTI::AttributeHandleValuePairSet> set(RTI::AttributeSetFactory::create(0));
  testing::internal::CaptureStdout();
  a->reflect(77, *set, "");
  a->provide_update(0, *std::unique_ptr<RTI::AttributeHandleSet>(RTI::AttributeHandleSetFactory::create(0)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "error to find object by handle: 77\nerror to find object by handle: 0\n");
  EXPECT_TRUE(logA.Take().empty());
}

TEST_F(FederateTest, CreationErrors) {
  auto a = Join("A", logA);
  const std::string nowhere = nettest::WriteTemp("m.xml", "<federation>Nowhere</federation>");
  const std::string broken = nettest::WriteTemp("m.xml", "<federation>Broken</federation>");
  const ErrorCase cases[] = {
      {[&] { Join("A", logB); }, "NetFederateErrorCreate: federate already execution member: A"},
      {[&] { Federate::make("B", nowhere); }, "NetFederateErrorCreate: could not open fed-file: Nowhere.fed"},
      {[&] { Federate::make("B", broken); }, "NetFederateErrorCreate: error reading fed-file: Broken.fed"},
      {[&] { Join("C", logB, "truck.xml"); }, "NetFederateErrorFindObjectClass: Truck"},
  };
  ExpectErrors(cases);
}

TEST(FederateNoGatewayTest, MissingGatewayAsksForIt) {
  // A loopback port that nothing listens on.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  setenv("DRAVIK_RTI_HOST", "127.0.0.1", 1);
  setenv("DRAVIK_RTI_PORT", std::to_string(ntohs(addr.sin_port)).c_str(), 1);
  try {
    Federate::make("A", nettest::FixturePath("training.xml"));
    FAIL();
  } catch (const Net::NetFederateErrorCreate& e) {
    EXPECT_STREQ(e.what(), "NetFederateErrorCreate: run rtig");
  }
  close(s);
}

TEST(RegistryTest, TakenNamesLeaveHolesUntilCompaction) {
  RTIgate::ScopedInProcessGateway gateway;
  RTI::RTIambassador rti;
  Net::ClassDefinition cls;
  Net::ObjectRegistry registry;
  auto insert = [&](const std::string& name) {
    std::unique_ptr<Net::Object> o(new Net::Object(rti, name, 1, cls, true));
    return registry.insert(name, o);
  };
  for (int i = 0; i < 1025; ++i) ASSERT_TRUE(insert("o" + std::to_string(i)));
  EXPECT_FALSE(insert("o7"));
  for (int i = 0; i < 1025; ++i) ASSERT_NE(registry.take("o" + std::to_string(i)), nullptr);
  EXPECT_EQ(registry.take("o3"), nullptr);
  EXPECT_EQ(registry.find("o3"), nullptr);
  EXPECT_EQ(registry.entries().size(), 1025u);  // holes
  EXPECT_TRUE(insert("new"));                   // more than 1024 taken: compacts first
  EXPECT_EQ(registry.position("new"), 0);
  EXPECT_EQ(registry.entries().size(), 1u);

  ASSERT_TRUE(insert("a"));
  ASSERT_TRUE(insert("b"));
  registry.take("new");
  EXPECT_EQ(registry.position("b"), 2);
  registry.compact();
  EXPECT_EQ(registry.position("a"), 0);
  EXPECT_EQ(registry.position("b"), 1);
  EXPECT_EQ(registry.find("b")->name(), "b");
  EXPECT_TRUE(insert("new"));  // a taken name can come back
}
