// The RTI's behaviour through its own client library, with federates on one in-process
// gateway ticked in turn.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "RtiTestSupport.h"
#include "rti/Fed.h"
#include "rti/Gateway.h"
#include "rti/Wire.h"

using namespace rtitest;
using Log = std::vector<std::string>;

namespace {

// vehicles.fed: ObjectRoot 1 > Vehicle 2 > Truck 3; privilegeToDelete 1, Speed 2, Name 3,
// Load 4 (timestamp, best effort); Signal 2 (Level 1) > Alarm 3 (Zone 2), both timestamp.
constexpr RTI::ULong kVehicle = 2, kTruck = 3, kSpeed = 2, kName = 3, kLoad = 4;
constexpr RTI::ULong kSignal = 2, kAlarm = 3, kLevel = 1, kZone = 2;

class GatewayTest : public ::testing::Test {
 protected:
  RTIgate::ScopedInProcessGateway gw;

  static std::unique_ptr<RTI::AttributeHandleValuePairSet> Values(
      std::initializer_list<std::pair<RTI::ULong, std::string>> vs) {
    std::unique_ptr<RTI::AttributeHandleValuePairSet> s(RTI::AttributeSetFactory::create(1));
    for (const auto& v : vs) s->add(v.first, v.second.data(), static_cast<RTI::ULong>(v.second.size()));
    return s;
  }
  static std::unique_ptr<RTI::ParameterHandleValuePairSet> Params(
      std::initializer_list<std::pair<RTI::ULong, std::string>> vs) {
    std::unique_ptr<RTI::ParameterHandleValuePairSet> s(RTI::ParameterSetFactory::create(1));
    for (const auto& v : vs) s->add(v.first, v.second.data(), static_cast<RTI::ULong>(v.second.size()));
    return s;
  }
};

TEST_F(GatewayTest, HandlesAndNamesComeFromTheCreatorsFed) {
  Federate a("a", "V", "vehicles.fed");
  EXPECT_EQ(a.rti->getObjectClassHandle("Truck"), kTruck);
  EXPECT_EQ(a.rti->getAttributeHandle("Speed", kTruck), kSpeed);  // inherited: same handle
  EXPECT_EQ(a.rti->getAttributeHandle("privilegeToDelete", kTruck), 1u);
  EXPECT_EQ(a.rti->getInteractionClassHandle("Alarm"), kAlarm);
  EXPECT_EQ(a.rti->getParameterHandle("Level", kAlarm), kLevel);
  std::unique_ptr<char[]> name(a.rti->getObjectClassName(kTruck));
  EXPECT_STREQ(name.get(), "Truck");
  // Case-sensitive (the qualified forms: test_support_services.cpp).
  EXPECT_THROW(a.rti->getObjectClassHandle("truck"), RTI::NameNotFound);
  EXPECT_THROW(a.rti->getAttributeHandle("Load", kVehicle), RTI::NameNotFound);
  EXPECT_THROW(a.rti->getObjectClassName(99), RTI::ObjectClassNotDefined);
}

TEST_F(GatewayTest, CreateAndJoinErrors) {
  RTI::RTIambassador rti;
  EXPECT_THROW(rti.createFederationExecution("E", FixturePath("nope.fed").c_str()), RTI::CouldNotOpenFED);
  EXPECT_THROW(rti.createFederationExecution("E", FixturePath("broken.fed").c_str()), RTI::ErrorReadingFED);
  Recorder fa;
  EXPECT_THROW(rti.joinFederationExecution("x", "E", &fa), RTI::FederationExecutionDoesNotExist);
  rti.createFederationExecution("E", FixturePath("car.fed").c_str());
  // An existing execution is found first: a joiner needs no FED file.
  EXPECT_THROW(rti.createFederationExecution("E", "nope.fed"), RTI::FederationExecutionAlreadyExists);
  rti.joinFederationExecution("x", "E", &fa);
  EXPECT_THROW(rti.joinFederationExecution("y", "E", &fa), RTI::FederateAlreadyExecutionMember);
  RTI::RTIambassador other;
  EXPECT_THROW(other.joinFederationExecution("x", "E", &fa), RTI::FederateAlreadyExecutionMember);
  EXPECT_THROW(other.publishInteractionClass(3), RTI::FederateNotExecutionMember);
  EXPECT_THROW(rti.destroyFederationExecution("E"), RTI::FederatesCurrentlyJoined);
  rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
  rti.destroyFederationExecution("E");
  EXPECT_THROW(rti.destroyFederationExecution("E"), RTI::FederationExecutionDoesNotExist);
}

TEST_F(GatewayTest, CallbacksArriveOnlyInTickAndNestedTicksAreRefused) {
  Federate a("a", "V", "vehicles.fed");
  a.rti->registerFederationSynchronizationPoint("P", "tag");
  EXPECT_TRUE(a.fa.log.empty());  // the service call delivered nothing
  a.fa.tickInCallback = true;
  EXPECT_EQ(a.Tick(), (Log{"sync_ok P", "announce P tag"}));
  EXPECT_EQ(a.fa.nestedResult, "ConcurrentAccessAttempted");
  EXPECT_EQ(a.rti->tick(), RTI::RTI_FALSE);
}

TEST_F(GatewayTest, ServicesInsideCallbacksAreRefusedOnlyWhenSetSo) {
  const char* const kSetting = "DRAVIK_RTI_REFUSE_CALLS_IN_CALLBACKS";
  const char* const before = std::getenv(kSetting);
  const std::string saved = before ? before : "";
  const struct {
    const char* value;  // null: unset
    const char* result;
  } cases[] = {{nullptr, "answered"}, {"0", "answered"}, {"1", "ConcurrentAccessAttempted"}};
  for (const auto& c : cases) {
    if (c.value)
      setenv(kSetting, c.value, 1);
    else
      unsetenv(kSetting);
    Federate a("a", c.value ? c.value : "unset", "vehicles.fed");  // the setting is read here
    a.rti->registerFederationSynchronizationPoint("P", "");
    a.fa.callInCallback = true;
    a.Tick();
    EXPECT_EQ(a.fa.nestedResult, c.result) << (c.value ? c.value : "unset");
    std::unique_ptr<char[]> name(a.rti->getObjectClassName(kVehicle));  // outside callbacks: always answered
    EXPECT_STREQ(name.get(), "Vehicle");
  }
  if (before)
    setenv(kSetting, saved.c_str(), 1);
  else
    unsetenv(kSetting);
}

TEST_F(GatewayTest, SynchronisationPointTakesInLaterJoinersAndCompletes) {
  Federate a("a", "V", "vehicles.fed");
  a.rti->registerFederationSynchronizationPoint("ReadyToRun", "");
  a.Tick();
  a.rti->registerFederationSynchronizationPoint("ReadyToRun", "");  // still pending
  EXPECT_EQ(a.Tick(), Log{"sync_failed ReadyToRun"});
  Federate b("b", "V");
  EXPECT_EQ(b.Tick(), Log{"announce ReadyToRun "});
  Federate c("c", "V");
  c.Tick();
  a.rti->synchronizationPointAchieved("ReadyToRun");
  b.rti->synchronizationPointAchieved("ReadyToRun");
  EXPECT_TRUE(a.Tick().empty());
  EXPECT_THROW(b.rti->synchronizationPointAchieved("Other"), RTI::SynchronizationPointLabelWasNotAnnounced);
  // A resigning member leaves the set, which completes the point.
  c.rti->resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
  EXPECT_EQ(a.Tick(), Log{"synchronized ReadyToRun"});
  EXPECT_EQ(b.Tick(), Log{"synchronized ReadyToRun"});
  // The label is free again.
  a.rti->registerFederationSynchronizationPoint("ReadyToRun", "");
  EXPECT_EQ(a.Tick(), (Log{"sync_ok ReadyToRun", "announce ReadyToRun "}));
}

TEST_F(GatewayTest, DiscoveryFollowsSubscriptionsWithTheMostSpecificClass) {
  Federate a("a", "V", "vehicles.fed");
  Federate b("b", "V");
  Federate c("c", "V");
  Federate d("d", "V");
  Publish(a, kTruck, {kSpeed, kLoad});
  Subscribe(a, kVehicle, {kSpeed});  // never discovers its own objects
  Subscribe(b, kVehicle, {kSpeed});
  Subscribe(c, kVehicle, {kSpeed});
  Subscribe(c, kTruck, {kLoad});
  EXPECT_THROW(b.rti->registerObjectInstance(kTruck, "t1"), RTI::ObjectClassNotPublished);
  const RTI::ObjectHandle t1 = a.rti->registerObjectInstance(kTruck, "t1");
  EXPECT_EQ(t1, 1u);
  EXPECT_THROW(a.rti->registerObjectInstance(kTruck, "t1"), RTI::ObjectAlreadyRegistered);
  EXPECT_TRUE(a.Tick().empty());
  EXPECT_EQ(b.Tick(), Log{"discover 1 class 2 t1"});
  EXPECT_EQ(c.Tick(), Log{"discover 1 class 3 t1"});
  EXPECT_TRUE(d.Tick().empty());
  std::unique_ptr<char[]> name(d.rti->getObjectInstanceName(t1));
  EXPECT_STREQ(name.get(), "t1");
  EXPECT_THROW(d.rti->getObjectInstanceName(99), RTI::ObjectNotKnown);
  // A late subscription discovers what exists; an empty set unsubscribes without an error.
  Subscribe(d, kVehicle, {kName});
  EXPECT_EQ(d.Tick(), Log{"discover 1 class 2 t1"});
  Subscribe(d, kVehicle, {});
  EXPECT_THROW(d.rti->unsubscribeObjectClass(kVehicle), RTI::ObjectClassNotSubscribed);
}

TEST_F(GatewayTest, ReflectionsCarryOnlyTheReceiversAttributesByteForByte) {
  Federate a("a", "V", "vehicles.fed");
  Federate b("b", "V");
  Federate c("c", "V");
  Publish(a, kVehicle, {kSpeed, kName});
  Subscribe(b, kVehicle, {kSpeed});
  Subscribe(c, kVehicle, {kName, kSpeed});
  const RTI::ObjectHandle v = a.rti->registerObjectInstance(kVehicle, "v");
  b.Tick();
  c.Tick();
  a.rti->updateAttributeValues(v, *Values({{kName, std::string("a\0b", 3)}, {kSpeed, "7"}}), "t");
  a.rti->updateAttributeValues(v, *Values({}), "empty");  // legal, reaches nobody
  EXPECT_EQ(b.Tick(), Log{"reflect 1 tag t 2=[37]"});
  EXPECT_EQ(c.Tick(), Log{"reflect 1 tag t 3=[61 00 62] 2=[37]"});
  EXPECT_TRUE(a.Tick().empty());
  EXPECT_THROW(b.rti->updateAttributeValues(v, *Values({{kSpeed, "1"}}), ""), RTI::AttributeNotOwned);
  EXPECT_THROW(a.rti->updateAttributeValues(99, *Values({{kSpeed, "1"}}), ""), RTI::ObjectNotKnown);
  EXPECT_THROW(a.rti->updateAttributeValues(v, *Values({{kLoad, "1"}}), ""), RTI::AttributeNotDefined);
}

TEST_F(GatewayTest, InteractionsArePromotedAndFiltered) {
  Federate a("a", "V", "vehicles.fed");
  Federate b("b", "V");
  Federate c("c", "V");
  a.rti->publishInteractionClass(kAlarm);
  b.rti->subscribeInteractionClass(kSignal);
  c.rti->subscribeInteractionClass(kAlarm);
  a.rti->sendInteraction(kAlarm, *Params({{kZone, "z"}, {kLevel, "1"}, {kLevel, "2"}}), "");
  EXPECT_EQ(b.Tick(), Log{"interaction 2 tag  1=[31] 1=[32]"});
  EXPECT_EQ(c.Tick(), Log{"interaction 3 tag  2=[7a] 1=[31] 1=[32]"});
  EXPECT_THROW(b.rti->sendInteraction(kSignal, *Params({}), ""), RTI::InteractionClassNotPublished);
  EXPECT_THROW(a.rti->sendInteraction(kAlarm, *Params({{7, "x"}}), ""), RTI::InteractionParameterNotDefined);
}

TEST_F(GatewayTest, DeletionAndLostConnections) {
  auto a = std::make_unique<Federate>("a", "V", "vehicles.fed");
  Federate b("b", "V");
  Publish(*a, kVehicle, {kSpeed});
  Subscribe(b, kVehicle, {kSpeed});
  const RTI::ObjectHandle v1 = a->rti->registerObjectInstance(kVehicle, "v1");
  a->rti->registerObjectInstance(kVehicle, "v2");
  b.Tick();
  EXPECT_THROW(b.rti->deleteObjectInstance(v1, ""), RTI::DeletePrivilegeNotHeld);
  a->rti->deleteObjectInstance(v1, "bye");
  EXPECT_EQ(b.Tick(), Log{"remove 1 tag bye"});
  // A connection that goes away counts as resign with action 3.
  a.reset();
  EXPECT_EQ(b.Tick(), Log{"remove 2 tag "});
  EXPECT_EQ(gw.gateway.core().ExecutionCount(), 1u);
  b.rti.reset();
  // The last member lost: the execution is gone, so the next federate creates it again.
  EXPECT_EQ(gw.gateway.core().ExecutionCount(), 0u);
  RTI::RTIambassador next;
  EXPECT_NO_THROW(next.createFederationExecution("V", FixturePath("vehicles.fed").c_str()));
}

TEST_F(GatewayTest, OwnershipMovesOnRequest) {
  Federate a("a", "V", "vehicles.fed");
  Federate b("b", "V");
  Publish(a, kVehicle, {kSpeed});
  Publish(b, kVehicle, {kSpeed, kName});
  Subscribe(a, kVehicle, {kSpeed});
  const RTI::ObjectHandle v = a.rti->registerObjectInstance(kVehicle, "v");
  std::unique_ptr<RTI::AttributeHandleSet> both(Handles({kSpeed, kName}));
  b.rti->attributeOwnershipAcquisition(v, *both, "want");
  EXPECT_EQ(b.Tick(), Log{"acquired 1 3"});  // Name was unowned
  EXPECT_EQ(a.Tick(), Log{"release_request 1 2"});
  std::unique_ptr<RTI::AttributeHandleSet> speed(Handles({kSpeed}));
  EXPECT_THROW(b.rti->attributeOwnershipReleaseResponse(v, *speed), RTI::AttributeNotOwned);
  std::unique_ptr<RTI::AttributeHandleSet> released(a.rti->attributeOwnershipReleaseResponse(v, *speed));
  EXPECT_EQ(released->size(), 1u);
  EXPECT_EQ(b.Tick(), Log{"acquired 1 2"});
  // The registrant gave Speed away and subscribes to it: it now receives its reflections.
  b.rti->updateAttributeValues(v, *Values({{kSpeed, "9"}}), "");
  EXPECT_EQ(a.Tick(), Log{"reflect 1 tag  2=[39]"});
  EXPECT_THROW(a.rti->updateAttributeValues(v, *Values({{kSpeed, "1"}}), ""), RTI::AttributeNotOwned);
  // Update requests go to the owner; a divestiture completes when someone takes it.
  a.rti->requestObjectAttributeValueUpdate(v, *speed);
  EXPECT_EQ(b.Tick(), Log{"provide 1 2"});
  b.rti->negotiatedAttributeOwnershipDivestiture(v, *speed, "");
  EXPECT_THROW(b.rti->negotiatedAttributeOwnershipDivestiture(v, *speed, ""), RTI::AttributeAlreadyBeingDivested);
  EXPECT_EQ(a.Tick(), Log{"assumption 1 2"});
  a.rti->attributeOwnershipAcquisition(v, *speed, "");
  EXPECT_EQ(a.Tick(), Log{"acquired 1 2"});
  EXPECT_EQ(b.Tick(), Log{"divested 1 2"});
}

TEST_F(GatewayTest, UpdatesThatCannotFailArriveInOrderAndTheOthersStillRaise) {
  Federate a("a", "V", "vehicles.fed");
  Federate b("b", "V");
  Publish(a, kVehicle, {kSpeed, kName});
  Publish(b, kVehicle, {kSpeed});
  Subscribe(b, kVehicle, {kSpeed});
  const RTI::ObjectHandle v = a.rti->registerObjectInstance(kVehicle, "v");
  b.Tick();
  for (int i = 0; i < 1000; ++i) a.rti->updateAttributeValues(v, *Values({{kSpeed, std::to_string(i)}}), "");
  a.Tick();
  const Log got = b.Tick();
  ASSERT_EQ(got.size(), 1000u);
  EXPECT_EQ(got.front(), "reflect 1 tag  2=[30]");
  EXPECT_EQ(got.back(), "reflect 1 tag  2=[39 39 39]");
  // Offered and taken later by another federate: the registrant's next update is refused.
  std::unique_ptr<RTI::AttributeHandleSet> speed(Handles({kSpeed}));
  a.rti->negotiatedAttributeOwnershipDivestiture(v, *speed, "");
  b.rti->attributeOwnershipAcquisition(v, *speed, "");
  EXPECT_THROW(a.rti->updateAttributeValues(v, *Values({{kSpeed, "x"}}), ""), RTI::AttributeNotOwned);
  EXPECT_NO_THROW(a.rti->updateAttributeValues(v, *Values({{kName, "n"}}), ""));
  // Deleted: the object is unknown again.
  a.rti->deleteObjectInstance(v, "");
  EXPECT_THROW(a.rti->updateAttributeValues(v, *Values({{kName, "n"}}), ""), RTI::ObjectNotKnown);
}

// An update with request id 0 waits for no answer: it gets none when served, a refusal with
// id 0 when refused; the client reports such a refusal and keeps its link.
TEST_F(GatewayTest, ARequestWithIdZeroIsAnsweredOnlyWhenRefused) {
  Federate a("a", "V", "vehicles.fed");
  Federate b("b", "V");
  Publish(a, kVehicle, {kSpeed});
  Subscribe(b, kVehicle, {kSpeed});
  const RTI::ObjectHandle v = a.rti->registerObjectInstance(kVehicle, "v");
  b.Tick();
  std::unique_ptr<RTI::Connection> raw(gw.gateway.Connect());
  const auto update = [](uint32_t id, RTI::ObjectHandle object) {
    const RTIwire::Views values{{kSpeed, "5"}};
    return RTIwire::Writer(RTIwire::kUpdate, id).U32(object).ValueViews(values).Str("").U8(0).F64(0).Take();
  };
  // What each request was answered with: the kind and the id of every reply.
  const auto answers = [&](const std::string& request) {
    EXPECT_TRUE(raw->Send(request));
    std::deque<std::string> got;
    EXPECT_TRUE(raw->Receive(got, 0, SIZE_MAX));
    Log out;
    for (const auto& m : got) {
      RTIwire::Reader r(m);
      out.push_back(std::to_string(r.Kind()) + " " + std::to_string(r.Id()));
    }
    return out;
  };
  const std::string ok = std::to_string(RTIwire::kReplyOk), refused = std::to_string(RTIwire::kReplyError);
  ASSERT_EQ(answers(RTIwire::Writer(RTIwire::kJoin, 1).Str("raw").Str("V").Take()), Log{ok + " 1"});
  ASSERT_EQ(answers(RTIwire::Writer(RTIwire::kPublishClass, 2).U32(kVehicle).Set({kSpeed}).Take()), Log{ok + " 2"});
  ASSERT_EQ(answers(RTIwire::Writer(RTIwire::kRegisterObject, 3).U32(kVehicle).U8(1).Str("w").Take()), Log{ok + " 3"});
  const RTI::ObjectHandle w = v + 1;
  EXPECT_EQ(answers(update(0, w)), Log{});
  EXPECT_EQ(answers(update(0, v)), Log{refused + " 0"});  // a's attribute
  EXPECT_EQ(answers(update(4, w)), Log{ok + " 4"});
  EXPECT_EQ(b.Tick(), (Log{"discover 2 class 2 w", "reflect 2 tag  2=[35]", "reflect 2 tag  2=[35]"}));
  // A refusal of an update sent without waiting reaches the client as id 0: said, the link kept.
  ASSERT_TRUE(gw.gateway.Inject(
      "V", "a", RTIwire::Writer(RTIwire::kReplyError, 0).Str("AttributeNotOwned").Str("attribute handle 2").Take()));
  EXPECT_NO_THROW(a.rti->tick());
  EXPECT_EQ(a.rti->getObjectClassHandle("Vehicle"), kVehicle);
}

TEST_F(GatewayTest, TimeRegulationConstraintAndTimeStampedDelivery) {
  Federate a("a", "V", "vehicles.fed");
  Federate b("b", "V");  // not constrained
  Federate c("c", "V");  // constrained
  Publish(a, kTruck, {kSpeed, kName, kLoad});
  Subscribe(b, kTruck, {kSpeed, kName, kLoad});
  Subscribe(c, kTruck, {kSpeed, kName, kLoad});
  a.rti->enableTimeRegulation(RTIfedTime(0.0), RTIfedTime(1.0));
  EXPECT_EQ(a.Tick(), Log{"regulation 0"});
  EXPECT_THROW(a.rti->enableTimeRegulation(RTIfedTime(0.0), RTIfedTime(1.0)), RTI::TimeRegulationAlreadyEnabled);
  c.rti->enableTimeConstrained();
  EXPECT_EQ(c.Tick(), Log{"constrained 0"});
  const RTI::ObjectHandle t = a.rti->registerObjectInstance(kTruck, "t");
  b.Tick();
  c.Tick();
  // Mixed sets split: Name is receive order in the FED.
  a.rti->updateAttributeValues(t, *Values({{kSpeed, "s6"}, {kName, "n"}}), RTIfedTime(6.0), "late");
  a.rti->updateAttributeValues(t, *Values({{kLoad, "l5"}}), RTIfedTime(5.0), "early");
  EXPECT_THROW(a.rti->updateAttributeValues(t, *Values({{kLoad, "x"}}), RTIfedTime(0.5), ""),
               RTI::InvalidFederationTime);
  EXPECT_EQ(b.Tick(), (Log{"reflect 1 tag late 3=[6e]", "reflect 1 at 6 tag late 2=[73 36]",
                           "reflect 1 at 5 tag early 4=[6c 35]"}));
  EXPECT_EQ(c.Tick(), Log{"reflect 1 tag late 3=[6e]"});  // the stamped ones wait for a grant
  // An unconstrained federate is granted at once, the equal time included.
  b.rti->timeAdvanceRequest(RTIfedTime(0.0));
  EXPECT_EQ(b.Tick(), Log{"grant 0"});
  EXPECT_THROW(b.rti->timeAdvanceRequest(RTIfedTime(-1.0)), RTI::FederationTimeAlreadyPassed);
  // The constrained one waits for LBTS (a's time + lookahead = 1).
  c.rti->timeAdvanceRequest(RTIfedTime(5.5));
  EXPECT_THROW(c.rti->timeAdvanceRequest(RTIfedTime(6.0)), RTI::TimeAdvanceAlreadyInProgress);
  EXPECT_TRUE(c.Tick().empty());
  // At 4.5 a could still send at 5.5 itself: c's grant must wait for a bound past it.
  a.rti->timeAdvanceRequest(RTIfedTime(4.5));
  EXPECT_EQ(a.Tick(), Log{"grant 4.5"});
  EXPECT_TRUE(c.Tick().empty());
  a.rti->timeAdvanceRequest(RTIfedTime(5.0));
  EXPECT_EQ(a.Tick(), Log{"grant 5"});
  EXPECT_EQ(c.Tick(), (Log{"reflect 1 at 5 tag early 4=[6c 35]", "grant 5.5"}));
  c.rti->timeAdvanceRequest(RTIfedTime(7.0));
  EXPECT_TRUE(c.Tick().empty());
  a.rti->resignFederationExecution(RTI::NO_ACTION);  // no regulator left
  EXPECT_EQ(c.Tick(), (Log{"reflect 1 at 6 tag late 2=[73 36]", "grant 7"}));
}

TEST_F(GatewayTest, MalformedMessagesDropOnlyTheirOwnConnection) {
  Federate a("a", "V", "vehicles.fed");
  Publish(a, kVehicle, {kSpeed});
  const std::vector<std::string> bad = {
      std::string("\x01", 1),                                                       // shorter than a header
      RTIwire::Writer(200, 1).Message(),                                            // unknown kind
      RTIwire::Writer(RTIwire::kJoin, 1).U32(1000).Message(),                       // a string longer than the message
      RTIwire::Writer(RTIwire::kClassHandle, 1).Str("Vehicle").U8(0).Message(),     // trailing bytes
      RTIwire::Writer(RTIwire::kPublishClass, 1).U32(2).U32(0xFFFFFFFF).Message(),  // a huge count
  };
  for (const auto& m : bad) {
    std::unique_ptr<RTI::Connection> raw(gw.gateway.Connect());
    // Joined first, so that the drop is a resign too: the name is free again afterwards.
    ASSERT_TRUE(raw->Send(RTIwire::Writer(RTIwire::kJoin, 1).Str("raw").Str("V").Message()));
    std::deque<std::string> got;
    ASSERT_TRUE(raw->Receive(got, 0, SIZE_MAX));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(static_cast<uint8_t>(got[0][0]), RTIwire::kReplyOk);
    got.clear();
    EXPECT_FALSE(raw->Send(m));
    EXPECT_FALSE(raw->Receive(got, 0, SIZE_MAX));
    EXPECT_TRUE(got.empty());
  }
  RTI::RTIambassador again;
  Recorder fa;
  EXPECT_NO_THROW(again.joinFederationExecution("raw", "V", &fa));
  // The gateway goes on serving the others.
  EXPECT_EQ(a.rti->registerObjectInstance(kVehicle, "still"), 1u);
  // A malformed callback ends the client's link with RTIinternalError, never a crash.
  ASSERT_TRUE(gw.gateway.Inject("V", "a", RTIwire::Writer(RTIwire::kCbDiscover, 0).U32(1).Message()));
  EXPECT_THROW(a.rti->tick(), RTI::RTIinternalError);
  EXPECT_THROW(a.rti->getObjectClassHandle("Vehicle"), RTI::RTIinternalError);
}

// A class whose FED name holds a dot is still found by that name, beside the path form.
TEST(FedTest, AClassNamedWithADotIsFoundByItsName) {
  const RTIfed::Model m = RTIfed::Parse(
      "(FED (objects (class ObjectRoot (class A.B) (class C)))"
      " (interactions (class InteractionRoot reliable receive (class R.x reliable receive))))");
  EXPECT_EQ(m.ObjectByName("A.B"), 2u);
  EXPECT_EQ(m.ObjectByName("ObjectRoot.C"), 3u);
  EXPECT_EQ(m.InteractionByName("R.x"), 2u);
  EXPECT_EQ(m.InteractionByName("InteractionRoot.R.x"), 0u);
}

TEST(FedTest, ParsesTheStandardFormAndReportsFaultsWithTheirLine) {
  const RTIfed::Model m = RTIfed::Parse(
      ";; comment\n(FED (Federation F) (FEDversion v1.3)\n (objects (class A (attribute x reliable timestamp)\n"
      " (class B (attribute y best_effort receive))))\n (interactions (class I reliable timestamp (parameter p))))");
  ASSERT_EQ(m.objects.size(), 2u);
  EXPECT_EQ(m.objects[1].parent, 1u);
  EXPECT_TRUE(m.FindAttribute(2, 1)->timestamp);
  EXPECT_FALSE(m.FindAttribute(2, 2)->timestamp);
  EXPECT_TRUE(m.Interaction(1)->timestamp);
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 1: empty file"},
      {"(FED (objects (class A)", "missing ')'"},
      {"(FED (objects (class A (attribute x reliable sometimes))))", "unknown order 'sometimes'"},
      {"(FED (objects (class A (attribute x lossy receive))))", "unknown transport 'lossy'"},
      {"(FED\n(objects (class A) (class A)))", "line 2: object class 'A' defined twice"},
      {"(FED (objects (class A (attribute x reliable receive) (class B (attribute x reliable receive)))))",
       "attribute 'x' defined twice"},
      {"(FED (interactions (class I reliable)))", "missing order"},
      {"(NOTFED)", "does not start with (FED"},
      {"(FED) extra", "text after"},
  };
  for (const auto& c : cases) {
    try {
      RTIfed::Parse(c.text);
      ADD_FAILURE() << c.text;
    } catch (const RTIfed::FedError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.text << " -> " << e.what();
    }
  }
}

TEST(SetsTest, OrderedByteExactAndBounded) {
  std::unique_ptr<RTI::AttributeHandleValuePairSet> s(RTI::AttributeSetFactory::create(0));
  s->add(5, "a\0b", 3);
  s->add(5, "", 0);
  s->add(2, "z", 1);
  ASSERT_EQ(s->size(), 3u);
  RTI::ULong len = 0;
  const char* p = s->getValuePointer(0, len);
  EXPECT_EQ(std::string(p, len), std::string("a\0b", 3));
  EXPECT_EQ(s->getValueLength(1), 0u);
  EXPECT_EQ(s->getHandle(2), 2u);
  EXPECT_THROW(s->getHandle(3), RTI::ArrayIndexOutOfBounds);
  s->remove(5);
  EXPECT_EQ(s->size(), 1u);
  std::unique_ptr<RTI::AttributeHandleSet> h(Handles({3, 3, 1}));
  EXPECT_EQ(h->size(), 3u);
  EXPECT_TRUE(h->isMember(1));
  std::ostringstream text;
  text << RTI::NameNotFound("Car");
  EXPECT_EQ(text.str(), "NameNotFound: Car");
  const RTI::Exception copy = RTI::RTIinternalError("copied");
  EXPECT_STREQ(copy._reason, "copied");
}

}  // namespace

namespace {

// A FED text with one class of `attributes` attributes and one interaction of as many parameters.
std::string WideFed(int attributes) {
  std::string t = "(FED (Federation W) (FEDversion v1.3)\n (objects (class ObjectRoot\n";
  for (int i = 0; i < attributes; ++i) t += "  (attribute attributeNumber" + std::to_string(i) + " reliable receive)\n";
  t += " ))\n (interactions (class I reliable receive\n";
  for (int i = 0; i < attributes; ++i) t += "  (parameter parameterNumber" + std::to_string(i) + ")\n";
  return t + " )))\n";
}

double ParseSeconds(const std::string& text) {
  // Processor time: the suite runs many tests at once, and the bound is about work done.
  const std::clock_t start = std::clock();
  const RTIfed::Model m = RTIfed::Parse(text);
  const double s = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  EXPECT_EQ(m.objects[0].attributes.size() * 2, m.objects[0].attributes.size() + m.interactions[0].parameters.size());
  return s;
}

}  // namespace

TEST(FedTest, ParsingIsLinearInTheFileSize) {
  // Each attribute was once compared with every earlier one of its class: a 12 MB file took
  // over a minute, during which the gateway answered nobody. The sender chooses the size.
  const std::string large = WideFed(150000);
  ASSERT_GT(large.size(), 12u << 20);
  const double seconds = ParseSeconds(large);
#if !defined(__SANITIZE_ADDRESS__)
  // About a quarter of a second alone; processor time still grows on a loaded machine (page
  // faults, shared caches), and the quadratic form needed a minute.
  EXPECT_LT(seconds, 3.0) << "a " << large.size() << "-byte FED file";
#else
  EXPECT_LT(seconds, 10.0) << "a " << large.size() << "-byte FED file, sanitized";
#endif
  // Lookups by name and by handle, at the far end of the class.
  const RTIfed::Model m = RTIfed::Parse(large);
  const RTIfed::Handle last = m.AttributeByName(1, "attributeNumber149999");
  EXPECT_EQ(last, 150000u);
  EXPECT_EQ(m.FindAttribute(1, last)->name, "attributeNumber149999");
  EXPECT_EQ(m.FindAttribute(1, last + 1), nullptr);
  EXPECT_EQ(m.ParameterByName(1, "parameterNumber149999"), 150000u);
}

TEST(FrameBufferTest, AStreamCutAnywhereGivesTheSameMessages) {
  // Small messages around large ones, each received into a buffer of its own: one that grows
  // past several steps, then a smaller and a larger one after it on the same stream.
  const std::vector<std::string> sent = {RTIwire::Writer(RTIwire::kJoin, 1).Str("a").Message(),
                                         RTIwire::Writer(RTIwire::kCreate, 2).Str(std::string(300000, 'x')).Message(),
                                         RTIwire::Writer(RTIwire::kJoin, 3).Str("b").Message(),
                                         RTIwire::Writer(RTIwire::kCreate, 4).Str(std::string(2500000, 'y')).Message(),
                                         RTIwire::Writer(RTIwire::kCreate, 5).Str(std::string(200000, 'z')).Message(),
                                         RTIwire::Writer(RTIwire::kCreate, 6).Str(std::string(3000000, 'w')).Message()};
  std::string stream;
  for (const std::string& m : sent) {
    const uint32_t n = static_cast<uint32_t>(m.size());
    stream.append(reinterpret_cast<const char*>(&n), 4).append(m);  // little-endian here
  }
  for (size_t piece : {size_t(1), size_t(3), size_t(4096), size_t(65536), sent[0].size() + 4 + sent[1].size() + 4,
                       sent[0].size() + 4 + 6, stream.size()}) {
    RTIwire::FrameBuffer in;
    std::deque<std::string> got;
    for (size_t at = 0; at < stream.size(); at += piece) {
      in.Append(stream.data() + at, std::min(piece, stream.size() - at));
      in.Extract(got);
    }
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), sent) << "pieces of " << piece;
    EXPECT_EQ(in.Pending(), 0u);
  }
}

namespace {

// The core as rtig runs it, with its worker, and an outlet that keeps each connection's answers.
class AnswerRecorder : public RTIgate::Outlet {
 public:
  std::map<RTIgate::ConnId, Log> answers;  // "ok", "ok <handle>" or the exception's name
  void Deliver(RTIgate::ConnId conn, const std::string& message) override {
    RTIwire::Reader r(message);
    if (r.Kind() == RTIwire::kReplyOk)
      answers[conn].push_back(message.size() == RTIwire::kHeader ? "ok" : "ok " + std::to_string(r.U32()));
    else if (r.Kind() == RTIwire::kReplyError)
      answers[conn].push_back(r.Str());
  }
  void Drop(RTIgate::ConnId) override {}
  void Wake() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakes_;
    woken_.notify_all();
  }
  // Waits (at most 30 s) for the worker to have finished n jobs in all.
  bool WaitForJobs(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return woken_.wait_for(lock, std::chrono::seconds(30), [&] { return wakes_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
};

std::string Fed(int attributes, const std::string& tail = "") {
  std::string fed = "(FED (objects (class ObjectRoot";
  for (int i = 0; i < attributes; ++i) fed += " (attribute a" + std::to_string(i) + " reliable receive)";
  return fed + tail + ")))";
}
std::string CreateMessage(uint32_t id, const std::string& name, const std::string& fed) {
  return RTIwire::Writer(RTIwire::kCreate, id).Str(name).U8(1).Str(fed).Message();
}
std::string JoinMessage(uint32_t id, const std::string& federate, const std::string& execution) {
  return RTIwire::Writer(RTIwire::kJoin, id).Str(federate).Str(execution).Message();
}

}  // namespace

TEST(GatewayWorkerTest, ACreateHoldsOnlyWhatNamesItsExecution) {
  AnswerRecorder out;
  RTIgate::Core core(out, true);
  for (RTIgate::ConnId c = 1; c <= 5; ++c) core.Connected(c);
  core.Received(4, CreateMessage(1, "X", Fed(1)));
  core.Received(4, JoinMessage(2, "other", "X"));
  // Until the worker's result is applied: the creator's join behind its create, another
  // member's join and another create of the name all wait; the member of X does not.
  core.Received(1, CreateMessage(1, "Big", Fed(5000)));
  core.Received(1, JoinMessage(2, "creator", "Big"));
  core.Received(2, JoinMessage(1, "joiner", "Big"));
  core.Received(3, CreateMessage(1, "Big", Fed(1)));
  core.Received(4, RTIwire::Writer(RTIwire::kPublishClass, 3).U32(1).Set({1}).Message());
  core.Received(5, CreateMessage(1, "Y", Fed(1)));  // a small FED is not queued behind it
  EXPECT_EQ(out.answers[4], (Log{"ok", "ok 1", "ok"}));
  EXPECT_EQ(out.answers[5], (Log{"ok"}));
  for (RTIgate::ConnId c = 1; c <= 3; ++c) {
    EXPECT_TRUE(core.Waiting(c)) << c;
    EXPECT_TRUE(out.answers[c].empty()) << c;
  }
  EXPECT_FALSE(core.Waiting(4));
  ASSERT_TRUE(out.WaitForJobs(1));
  core.Finish();
  EXPECT_EQ(out.answers[1], (Log{"ok", "ok 1"}));
  EXPECT_EQ(out.answers[2], (Log{"ok 2"}));
  EXPECT_EQ(out.answers[3], (Log{"FederationExecutionAlreadyExists"}));
  for (RTIgate::ConnId c = 1; c <= 3; ++c) EXPECT_FALSE(core.Waiting(c)) << c;
  EXPECT_EQ(core.ExecutionCount(), 3u);
}

TEST(GatewayWorkerTest, WhoWaitedForACreateSeesHowItEnded) {
  struct Row {
    const char* what;
    std::string fed;
    bool creatorJoins, creatorLost;
    Log creator, joiner;
    size_t executions;
  };
  const Row rows[] = {
      {"a FED with a fault",
       Fed(5000, " (attribute a0 reliable receive)"),
       false,
       false,
       {"ErrorReadingFED"},
       {"FederationExecutionDoesNotExist"},
       0},
      {"a creator lost meanwhile", Fed(5000), false, true, {"ok"}, {"ok 1"}, 1},
      // Its loss comes after what it sent before: it joins, and leaving as the only member ends
      // the execution before the other join, which came after the loss.
      {"a creator that joins and is lost",
       Fed(5000),
       true,
       true,
       {"ok", "ok 1"},
       {"FederationExecutionDoesNotExist"},
       0},
  };
  for (const Row& row : rows) {
    AnswerRecorder out;
    RTIgate::Core core(out, true);
    core.Connected(1);
    core.Connected(2);
    core.Received(1, CreateMessage(1, "Big", row.fed));
    if (row.creatorJoins) core.Received(1, JoinMessage(2, "creator", "Big"));
    if (row.creatorLost) core.Lost(1);
    core.Received(2, JoinMessage(1, "joiner", "Big"));
    ASSERT_TRUE(out.WaitForJobs(1)) << row.what;
    core.Finish();
    EXPECT_EQ(out.answers[1], row.creator) << row.what;
    EXPECT_EQ(out.answers[2], row.joiner) << row.what;
    EXPECT_EQ(core.ExecutionCount(), row.executions) << row.what;
    EXPECT_EQ(core.FindFederate("Big", "creator"), 0u) << row.what;
    EXPECT_FALSE(core.Waiting(1) || core.Waiting(2)) << row.what;
  }
}
