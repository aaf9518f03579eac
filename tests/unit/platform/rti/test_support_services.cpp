// The standard's support and query services, the time class and the services this RTI does
// not provide, through the client library and an in-process gateway.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "RtiTestSupport.h"

using namespace rtitest;
using Log = std::vector<std::string>;

namespace {

// vehicles.fed: ObjectRoot 1 > Vehicle 2 > Truck 3; privilegeToDelete 1, Speed 2, Name 3,
// Load 4; InteractionRoot 1 > Signal 2 (Level 1) > Alarm 3 (Zone 2).
constexpr RTI::ULong kVehicle = 2, kTruck = 3, kPrivilegeToDelete = 1, kSpeed = 2, kLoad = 4;
constexpr RTI::ULong kSignal = 2, kAlarm = 3, kLevel = 1, kZone = 2;

// Each test gets a fresh in-process gateway and two federates. Members are built in declaration
// order and destroyed in reverse, so the gateway exists before a and b join and outlives both. a
// names the FED file and b names only the execution; the handles listed above come from that file.
class SupportTest : public ::testing::Test {
 protected:
  RTIgate::ScopedInProcessGateway gw;
  Federate a{"a", "V", "vehicles.fed"};
  Federate b{"b", "V"};

  // Builds a one-pair attribute set holding Speed. The length is passed explicitly, so no
  // terminator is sent: "1" is logged as the single byte [31]. The caller owns the set through the
  // returned unique_ptr.
  static std::unique_ptr<RTI::AttributeHandleValuePairSet> Speed(const std::string& v) {
    std::unique_ptr<RTI::AttributeHandleValuePairSet> s(RTI::AttributeSetFactory::create(1));
    s->add(kSpeed, v.data(), static_cast<RTI::ULong>(v.size()));
    return s;
  }
  // Takes ownership of a name returned by one of the name queries, copies it into a std::string
  // and frees it with delete[]. It expects a non-null string allocated with new[].
  static std::string Name(char* owned) {
    std::unique_ptr<char[]> p(owned);
    return p.get();
  }
  // Calls, through a pointer to member, any ambassador query that fills a FedTime. One helper
  // therefore serves queryFederateTime, queryLookahead, queryLBTS and queryMinNextEventTime, and
  // returns the value as a double.
  static double Query(void (RTI::RTIambassador::*q)(RTI::FedTime&), Federate& f) {
    RTIfedTime t;
    ((*f.rti).*q)(t);
    return t.getTime();
  }
};

// A qualified name must start at ObjectRoot and list every class on the path, with exact case and
// no empty segments. A bare name is accepted only when it is a single class name. Handle 0 marks
// the cases expected to throw.
TEST_F(SupportTest, ClassesAreFoundByBareAndByQualifiedNameCaseSensitively) {
  const struct {
    const char* name;
    RTI::ULong handle;  // 0: NameNotFound
  } objects[] = {
      {"Truck", kTruck},
      {"ObjectRoot.Vehicle.Truck", kTruck},
      {"ObjectRoot.Vehicle", kVehicle},
      {"ObjectRoot", 1},
      {"objectroot.Vehicle.Truck", 0},
      {"ObjectRoot.Vehicle.truck", 0},
      {"Vehicle.Truck", 0},  // not from the root
      {"ObjectRoot.Truck", 0},
      {"ObjectRoot..Truck", 0},
      {".Truck", 0},
      {"ObjectRoot.Vehicle.Truck.", 0},
      {"X.ObjectRoot", 0},
  };
  // SCOPED_TRACE adds the name to any failure inside this iteration, so one failing row is
  // identified without stopping the others.
  for (const auto& c : objects) {
    SCOPED_TRACE(c.name);
    if (c.handle)
      EXPECT_EQ(a.rti->getObjectClassHandle(c.name), c.handle);
    else
      EXPECT_THROW(a.rti->getObjectClassHandle(c.name), RTI::NameNotFound);
  }
  // Interaction classes follow the same rules as object classes: full path from InteractionRoot or
  // bare name, case-sensitive.
  EXPECT_EQ(a.rti->getInteractionClassHandle("InteractionRoot.Signal.Alarm"), kAlarm);
  EXPECT_EQ(a.rti->getInteractionClassHandle("InteractionRoot.Signal"), kSignal);
  EXPECT_EQ(a.rti->getInteractionClassHandle("Alarm"), kAlarm);
  EXPECT_THROW(a.rti->getInteractionClassHandle("InteractionRoot.Alarm"), RTI::NameNotFound);
  EXPECT_THROW(a.rti->getInteractionClassHandle("InteractionRoot.signal"), RTI::NameNotFound);
}

// An attribute is looked up in class cls under the path of the class that declares it. An
// inherited attribute such as Speed is reachable from Truck by Vehicle's path, but not by a path
// naming Truck's own attribute through Vehicle. Unlike class names, "Vehicle.Speed" without the
// root is accepted here.
TEST_F(SupportTest, AttributesAndParametersAreFoundByTheirClassPathToo) {
  const struct {
    const char* name;
    RTI::ULong cls, handle;  // handle 0: NameNotFound
  } attributes[] = {
      {"Speed", kTruck, kSpeed},
      {"ObjectRoot.Vehicle.Speed", kVehicle, kSpeed},
      {"ObjectRoot.Vehicle.Speed", kTruck, kSpeed},  // inherited, named where it is declared
      {"ObjectRoot.Vehicle.Truck.Speed", kTruck, kSpeed},
      {"Vehicle.Speed", kVehicle, kSpeed},  // the class by its own name
      {"ObjectRoot.privilegeToDelete", kTruck, 1},
      {"ObjectRoot.Vehicle.Truck.Load", kTruck, kLoad},
      {"ObjectRoot.Vehicle.Truck.Load", kVehicle, 0},  // not an attribute of Vehicle
      {"ObjectRoot.Vehicle.Load", kTruck, 0},          // not declared there
      {"ObjectRoot.Vehicle.speed", kVehicle, 0},
      {"ObjectRoot.Vehicle.", kVehicle, 0},
      {".Speed", kVehicle, 0},
  };
  for (const auto& c : attributes) {
    SCOPED_TRACE(c.name);
    if (c.handle)
      EXPECT_EQ(a.rti->getAttributeHandle(c.name, c.cls), c.handle);
    else
      EXPECT_THROW(a.rti->getAttributeHandle(c.name, c.cls), RTI::NameNotFound);
  }
  // Level, declared in Signal, is found from the subclass Alarm. Zone, declared in Alarm, is not
  // visible from Signal.
  EXPECT_EQ(a.rti->getParameterHandle("InteractionRoot.Signal.Level", kAlarm), kLevel);
  EXPECT_EQ(a.rti->getParameterHandle("InteractionRoot.Signal.Alarm.Zone", kAlarm), kZone);
  EXPECT_THROW(a.rti->getParameterHandle("InteractionRoot.Signal.Alarm.Zone", kSignal), RTI::NameNotFound);
}

// Name queries answer in the class given. An attribute declared in a subclass is unknown to its
// parent. An unknown class handle (99) is reported as a class error before the attribute or
// parameter is considered.
TEST_F(SupportTest, NamesOfHandles) {
  EXPECT_EQ(Name(a.rti->getAttributeName(kLoad, kTruck)), "Load");
  EXPECT_EQ(Name(a.rti->getAttributeName(kSpeed, kTruck)), "Speed");  // inherited
  EXPECT_THROW(a.rti->getAttributeName(kLoad, kVehicle), RTI::AttributeNotDefined);
  EXPECT_THROW(a.rti->getAttributeName(1, 99), RTI::ObjectClassNotDefined);
  EXPECT_EQ(Name(a.rti->getInteractionClassName(kAlarm)), "Alarm");
  EXPECT_THROW(a.rti->getInteractionClassName(99), RTI::InteractionClassNotDefined);
  EXPECT_EQ(Name(a.rti->getParameterName(kLevel, kAlarm)), "Level");
  EXPECT_THROW(a.rti->getParameterName(kZone, kSignal), RTI::InteractionParameterNotDefined);
  EXPECT_THROW(a.rti->getParameterName(1, 99), RTI::InteractionClassNotDefined);
}

// b subscribes at Vehicle, so the Truck instance is discovered as a Vehicle. getObjectClass
// therefore answers per federate: Truck for the registrant, Vehicle for b. b must tick first so
// that it knows the name "t1".
TEST_F(SupportTest, ObjectsByNameAndTheirClassAsEachFederateKnowsIt) {
  Publish(a, kTruck, {kSpeed});
  Subscribe(b, kVehicle, {kSpeed});
  const RTI::ObjectHandle t = a.rti->registerObjectInstance(kTruck, "t1");
  b.Tick();
  EXPECT_EQ(b.rti->getObjectInstanceHandle("t1"), t);
  EXPECT_THROW(b.rti->getObjectInstanceHandle("t2"), RTI::ObjectNotKnown);
  EXPECT_EQ(a.rti->getObjectClass(t), kTruck);
  EXPECT_EQ(b.rti->getObjectClass(t), kVehicle);  // discovered as
  EXPECT_THROW(a.rti->getObjectClass(99), RTI::ObjectNotKnown);
}

// The owner of attributes may not delete locally. b's local delete makes the handle unknown to b
// until a's next update, when b rediscovers the object before the reflection. The log after that
// update shows a fresh discover line followed by the reflect with the empty tag.
TEST_F(SupportTest, LocalDeleteForgetsTheObjectUntilItsNextUpdate) {
  Publish(a, kVehicle, {kSpeed});
  Subscribe(b, kVehicle, {kSpeed});
  const RTI::ObjectHandle v = a.rti->registerObjectInstance(kVehicle, "v");
  EXPECT_EQ(b.Tick(), Log{"discover 1 class 2 v"});
  EXPECT_THROW(b.rti->localDeleteObjectInstance(99), RTI::ObjectNotKnown);
  EXPECT_THROW(a.rti->localDeleteObjectInstance(v), RTI::FederateOwnsAttributes);
  b.rti->localDeleteObjectInstance(v);
  EXPECT_THROW(b.rti->localDeleteObjectInstance(v), RTI::ObjectNotKnown);
  a.rti->updateAttributeValues(v, *Speed("1"), "");
  EXPECT_EQ(b.Tick(), (Log{"discover 1 class 2 v", "reflect 1 tag  2=[31]"}));
}

// privilegeToDelete belongs to the registrant even though a never published it, while Load, also
// unpublished, is reported not owned. Query answers arrive as callbacks in b's tick, in call
// order: owner of Speed is a, and Load is unowned.
TEST_F(SupportTest, OwnershipQueriesAndClassWideUpdateRequests) {
  Publish(a, kTruck, {kSpeed});
  Subscribe(b, kVehicle, {kSpeed});
  const RTI::ObjectHandle t = a.rti->registerObjectInstance(kTruck, "t");
  b.Tick();
  EXPECT_EQ(a.rti->isAttributeOwnedByFederate(t, kSpeed), RTI::RTI_TRUE);
  EXPECT_EQ(b.rti->isAttributeOwnedByFederate(t, kSpeed), RTI::RTI_FALSE);
  // Never published, and still the registrant's.
  EXPECT_EQ(a.rti->isAttributeOwnedByFederate(t, kPrivilegeToDelete), RTI::RTI_TRUE);
  EXPECT_EQ(b.rti->isAttributeOwnedByFederate(t, kPrivilegeToDelete), RTI::RTI_FALSE);
  EXPECT_THROW(b.rti->isAttributeOwnedByFederate(t, 99), RTI::AttributeNotDefined);
  b.rti->queryAttributeOwnership(t, kSpeed);
  b.rti->queryAttributeOwnership(t, kLoad);
  EXPECT_EQ(b.Tick(), (Log{"owner 1 2 " + std::to_string(a.handle), "not_owned 1 4"}));
  std::unique_ptr<RTI::AttributeHandleSet> speed(Handles({kSpeed}));
  // Each class-wide request yields exactly one provide callback for the single Truck instance.
  // That holds whether the request names Vehicle or Truck itself.
  b.rti->requestClassAttributeValueUpdate(kVehicle, *speed);  // the subclass's objects too
  EXPECT_EQ(a.Tick(), Log{"provide 1 2"});
  b.rti->requestClassAttributeValueUpdate(kTruck, *speed);
  EXPECT_EQ(a.Tick(), Log{"provide 1 2"});
  EXPECT_THROW(b.rti->requestClassAttributeValueUpdate(99, *speed), RTI::ObjectClassNotDefined);
}

// Both ticks deliver the enable callbacks before anything is queried. b's LBTS is a's time plus
// lookahead: 1 + 2 = 3. After modifyLookahead(5) it becomes 1 + 5 = 6. a, the only regulating
// federate, sees no other bound, so its LBTS is infinite. The refused negative lookahead leaves 5
// in place.
TEST_F(SupportTest, TimeQueriesLookaheadAndDisabling) {
  a.rti->enableTimeRegulation(RTIfedTime(1.0), RTIfedTime(2.0));
  b.rti->enableTimeConstrained();
  a.Tick();
  b.Tick();
  EXPECT_EQ(Query(&RTI::RTIambassador::queryFederateTime, a), 1.0);
  EXPECT_EQ(Query(&RTI::RTIambassador::queryLookahead, a), 2.0);
  EXPECT_EQ(Query(&RTI::RTIambassador::queryLBTS, b), 3.0);
  EXPECT_EQ(Query(&RTI::RTIambassador::queryLBTS, a), std::numeric_limits<double>::infinity());
  a.rti->modifyLookahead(RTIfedTime(5.0));
  EXPECT_THROW(a.rti->modifyLookahead(RTIfedTime(-1.0)), RTI::InvalidLookahead);
  EXPECT_EQ(Query(&RTI::RTIambassador::queryLookahead, a), 5.0);
  EXPECT_EQ(Query(&RTI::RTIambassador::queryLBTS, b), 6.0);
  // A time-stamped value waits for b's grant, and sets its least next event time.
  Publish(a, kTruck, {kLoad});
  Subscribe(b, kTruck, {kLoad});
  const RTI::ObjectHandle t = a.rti->registerObjectInstance(kTruck, "t");
  b.Tick();
  std::unique_ptr<RTI::AttributeHandleValuePairSet> load(RTI::AttributeSetFactory::create(1));
  load->add(kLoad, "l", 1);
  a.rti->updateAttributeValues(t, *load, RTIfedTime(6.5), "");
  EXPECT_TRUE(b.Tick().empty());
  EXPECT_EQ(Query(&RTI::RTIambassador::queryMinNextEventTime, b), 6.0);
  // Without constraint nothing holds it any longer.
  EXPECT_THROW(a.rti->disableTimeConstrained(), RTI::TimeConstrainedWasNotEnabled);
  // Once b is no longer constrained, its next tick delivers the held reflection with its stamp
  // 6.5. Disabling a mode a federate never enabled is refused for that federate only.
  b.rti->disableTimeConstrained();
  EXPECT_EQ(b.Tick(), Log{"reflect 1 at 6.5 tag  4=[6c]"});
  EXPECT_THROW(b.rti->disableTimeRegulation(), RTI::TimeRegulationWasNotEnabled);
  a.rti->disableTimeRegulation();
  EXPECT_THROW(a.rti->disableTimeRegulation(), RTI::TimeRegulationWasNotEnabled);
  // Regulation can be enabled again after being disabled. b, now unconstrained, is granted its
  // Available request at once in the next tick.
  a.rti->enableTimeRegulation(RTIfedTime(1.0), RTIfedTime(2.0));  // may be enabled again
  b.rti->timeAdvanceRequestAvailable(RTIfedTime(2.0));
  EXPECT_EQ(b.Tick(), Log{"grant 2"});
}

// Asynchronous delivery starts disabled. Each switch is refused when it would not change the
// state.
TEST_F(SupportTest, AsynchronousDeliverySwitch) {
  EXPECT_THROW(a.rti->disableAsynchronousDelivery(), RTI::AsynchronousDeliveryAlreadyDisabled);
  a.rti->enableAsynchronousDelivery();
  EXPECT_THROW(a.rti->enableAsynchronousDelivery(), RTI::AsynchronousDeliveryAlreadyEnabled);
  a.rti->disableAsynchronousDelivery();
}

// Each lambda captures by reference; a, t and none outlive the loop that runs them. The arguments
// do not matter, since every call is refused before they are used. The timed save overload reports
// the same service name as the untimed one.
TEST_F(SupportTest, ServicesNotProvidedSayWhichInTheStandardWay) {
  std::unique_ptr<RTI::AttributeHandleSet> none(Handles({}));
  RTIfedTime t(1.0);
  const struct {
    const char* service;
    std::function<void()> call;
  } cases[] = {
      {"requestFederationSave", [&] { a.rti->requestFederationSave("s"); }},
      {"requestFederationSave", [&] { a.rti->requestFederationSave("s", t); }},
      {"requestFederationRestore", [&] { a.rti->requestFederationRestore("s"); }},
      {"changeAttributeTransportationType", [&] { a.rti->changeAttributeTransportationType(1, *none, 1); }},
      {"changeInteractionTransportationType", [&] { a.rti->changeInteractionTransportationType(1, 1); }},
      {"unconditionalAttributeOwnershipDivestiture",
       [&] { a.rti->unconditionalAttributeOwnershipDivestiture(1, *none); }},
      {"attributeOwnershipAcquisitionIfAvailable", [&] { a.rti->attributeOwnershipAcquisitionIfAvailable(1, *none); }},
      {"cancelNegotiatedAttributeOwnershipDivestiture",
       [&] { a.rti->cancelNegotiatedAttributeOwnershipDivestiture(1, *none); }},
      {"cancelAttributeOwnershipAcquisition", [&] { a.rti->cancelAttributeOwnershipAcquisition(1, *none); }},
      {"retract",
       [&] {
         a.rti->retract(RTI::EventRetractionHandle{1, 1});
       }},
      {"changeAttributeOrderType", [&] { a.rti->changeAttributeOrderType(1, *none, 1); }},
      {"changeInteractionOrderType", [&] { a.rti->changeInteractionOrderType(1, 1); }},
      {"enableClassRelevanceAdvisorySwitch", [&] { a.rti->enableClassRelevanceAdvisorySwitch(); }},
      {"disableClassRelevanceAdvisorySwitch", [&] { a.rti->disableClassRelevanceAdvisorySwitch(); }},
      {"enableAttributeRelevanceAdvisorySwitch", [&] { a.rti->enableAttributeRelevanceAdvisorySwitch(); }},
      {"disableAttributeRelevanceAdvisorySwitch", [&] { a.rti->disableAttributeRelevanceAdvisorySwitch(); }},
      {"enableAttributeScopeAdvisorySwitch", [&] { a.rti->enableAttributeScopeAdvisorySwitch(); }},
      {"disableAttributeScopeAdvisorySwitch", [&] { a.rti->disableAttributeScopeAdvisorySwitch(); }},
      {"enableInteractionRelevanceAdvisorySwitch", [&] { a.rti->enableInteractionRelevanceAdvisorySwitch(); }},
      {"disableInteractionRelevanceAdvisorySwitch", [&] { a.rti->disableInteractionRelevanceAdvisorySwitch(); }},
  };
  // A call that returns is a failure. An exception of another type escapes the try and gtest
  // reports it as a test failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const RTI::RTIinternalError& e) {
      EXPECT_EQ(std::string(e._reason), std::string(c.service) + " is not available in this RTI");
    }
  }
  // With no save or restore ever in progress, their answers are refused as the standard says.
  EXPECT_THROW(a.rti->federateSaveBegun(), RTI::SaveNotInitiated);
  EXPECT_THROW(a.rti->federateSaveComplete(), RTI::SaveNotInitiated);
  EXPECT_THROW(a.rti->federateSaveNotComplete(), RTI::SaveNotInitiated);
  EXPECT_THROW(a.rti->federateRestoreComplete(), RTI::RestoreNotRequested);
  EXPECT_THROW(a.rti->federateRestoreNotComplete(), RTI::RestoreNotRequested);
}

TEST(FedTimeTest, EpsilonIsTheNextRepresentableTime) {
  for (double start : {0.0, 1.0, 2.0, 3.5, 1e6, 1e300, -4.0}) {
    SCOPED_TRACE(start);
    RTIfedTime eps;
    eps.setEpsilon();
    EXPECT_FALSE(eps.isZero());
    RTIfedTime t(start);
    t += eps;
    EXPECT_GT(t.getTime(), start);
    EXPECT_EQ(t.getTime(), std::nextafter(start, INFINITY));
    t -= eps;
    EXPECT_EQ(t.getTime(), start);
    t -= eps;
    EXPECT_EQ(t.getTime(), std::nextafter(start, -INFINITY));
    RTIfedTime next(start);
    next += eps;
    EXPECT_TRUE(RTIfedTime(start) < next);
  }
  // Adding an ordinary time is plain arithmetic: 2.0 + 0.5 = 2.5.
  RTIfedTime t(2.0);
  t += RTIfedTime(0.5);  // other steps are added as they are
  EXPECT_EQ(t.getTime(), 2.5);
}

// The operators accept a double on either side as well as another time. Subtraction keeps its
// order, so 1.0 - now is -3.
TEST(FedTimeTest, TheStandardOperatorsWithNumbersAndTimes) {
  const RTIfedTime now(4.0), step(0.5);
  const struct {
    const char* form;
    double got, want;
  } values[] = {
      {"now + 1.0", (now + 1.0).getTime(), 5.0}, {"now + step", (now + step).getTime(), 4.5},
      {"now - 1.0", (now - 1.0).getTime(), 3.0}, {"now - step", (now - step).getTime(), 3.5},
      {"now * 2.0", (now * 2.0).getTime(), 8.0}, {"now * step", (now * step).getTime(), 2.0},
      {"now / 2.0", (now / 2.0).getTime(), 2.0}, {"now / step", (now / step).getTime(), 8.0},
      {"1.0 + now", (1.0 + now).getTime(), 5.0}, {"1.0 - now", (1.0 - now).getTime(), -3.0},
      {"2.0 * now", (2.0 * now).getTime(), 8.0}, {"8.0 / now", (8.0 / now).getTime(), 2.0},
  };
  for (const auto& v : values) EXPECT_EQ(v.got, v.want) << v.form;
  // Comparisons with doubles, an int (4, converted) and other times all compare the time values.
  const struct {
    const char* form;
    bool got, want;
  } tests[] = {
      {"now < 5.0", now < 5.0, true},     {"now <= 4.0", now <= 4.0, true},    {"now > 4.0", now > 4.0, false},
      {"now >= 4", now >= 4, true},       {"now == 4.0", now == 4.0, true},    {"now != 4.0", now != 4.0, false},
      {"now != step", now != step, true}, {"now == step", now == step, false},
  };
  for (const auto& c : tests) EXPECT_EQ(c.got, c.want) << c.form;
  // Trace of the compound assignments: 2 → 2.5 → 3.5 → 3.0 → 6.0 → 12.0 (divided by 0.5) → 6.0
  // (times 0.5) → 3.0.
  RTIfedTime t;
  t = 2.0;
  t += step;
  t += 1.0;
  t -= 0.5;
  t *= 2.0;
  t /= step;
  t *= step;
  t /= 2.0;
  EXPECT_EQ(t.getTime(), 3.0);
  // Streaming prints the value with default formatting, so 4.0 appears as "4". It works both on
  // RTIfedTime and through a base FedTime reference.
  std::ostringstream out;
  out << now << " " << static_cast<const RTI::FedTime&>(step);
  EXPECT_EQ(out.str(), "4 0.5");
}

// makeZero and decode each return a new FedTime that the caller owns. encode writes into a buffer
// of exactly encodedLength bytes.
TEST(FedTimeTest, FactoryMakesZeroAndDecodesWhatWasEncoded) {
  std::unique_ptr<RTI::FedTime> zero(RTI::FedTimeFactory::makeZero());
  EXPECT_TRUE(zero->isZero());
  const RTIfedTime t(12.625);
  std::unique_ptr<char[]> buf(new char[t.encodedLength()]);
  t.encode(buf.get());
  std::unique_ptr<RTI::FedTime> back(RTI::FedTimeFactory::decode(buf.get()));
  // 12.625 is exactly representable in binary, so the round trip can be checked with exact
  // equality.
  EXPECT_TRUE(*back == t);
  EXPECT_EQ(RTIfedTime(*back).getTime(), 12.625);
}

}  // namespace
