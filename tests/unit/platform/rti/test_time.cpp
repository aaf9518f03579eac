// Time management through the client library, federates on one in-process gateway: what a
// grant promises, the four ways to ask for one besides the plain advance, and the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "RtiTestSupport.h"

using namespace rtitest;
using Log = std::vector<std::string>;

namespace {

// vehicles.fed: Truck 3 with Speed 2 (timestamp).
constexpr RTI::ULong kTruck = 3, kSpeed = 2;

class TimeTest : public ::testing::Test {
 protected:
  RTIgate::ScopedInProcessGateway gw;

  // A regulating (lookahead 1) and constrained member that publishes and subscribes Truck.Speed
  // and owns one truck; the first creates the execution.
  struct Member {
    Member(const std::string& name, bool creates) : f(name, "T", creates ? "vehicles.fed" : "") {
      Publish(f, kTruck, {kSpeed});
      Subscribe(f, kTruck, {kSpeed});
      f.rti->enableTimeRegulation(RTIfedTime(0.0), RTIfedTime(1.0));
      f.rti->enableTimeConstrained();
    }
    void Update(double at, const std::string& value) {
      std::unique_ptr<RTI::AttributeHandleValuePairSet> s(RTI::AttributeSetFactory::create(1));
      s->add(kSpeed, value.data(), static_cast<RTI::ULong>(value.size()));
      f.rti->updateAttributeValues(truck, *s, RTIfedTime(at), "");
    }
    Federate f;
    RTI::ObjectHandle truck = 0;
  };

  void SetUp() override {
    a.reset(new Member("a", true));
    b.reset(new Member("b", false));
    a->truck = a->f.rti->registerObjectInstance(kTruck, "ta");
    b->truck = b->f.rti->registerObjectInstance(kTruck, "tb");
    a->f.Tick();
    b->f.Tick();
  }
  std::unique_ptr<Member> a, b;
};

// The stamp of a logged reflection ("reflect 1 at 3 tag  2=[..]"), or -1.
double StampOf(const std::string& line) {
  const size_t at = line.find(" at ");
  return line.rfind("reflect", 0) == 0 && at != std::string::npos ? std::stod(line.substr(at + 4)) : -1.0;
}

TEST_F(TimeTest, AGrantComesAfterEveryMessageStampedAtOrBeforeItsTime) {
  // Each member sends at its time plus lookahead, then asks for that time; neither may be
  // granted before the other's message for it has arrived, and none is lost.
  std::map<std::string, Log> seen;
  std::map<std::string, double> granted;
  int late = 0;
  auto take = [&](Member& m, const std::string& name) {
    for (const std::string& line : m.f.Tick()) {
      if (line.rfind("grant ", 0) == 0) granted[name] = std::stod(line.substr(6));
      const double stamp = StampOf(line);
      if (stamp < 0) continue;
      seen[name].push_back(line);
      if (stamp <= granted[name]) ++late;
    }
  };
  constexpr int kRounds = 20;
  for (int t = 0; t < kRounds; ++t) {
    // a runs ahead by one call each round: the order that let a grant overtake b's message.
    a->Update(t + 1, "a");
    a->f.rti->timeAdvanceRequest(RTIfedTime(t + 1.0));
    take(*a, "a");
    b->Update(t + 1, "b");
    b->f.rti->timeAdvanceRequest(RTIfedTime(t + 1.0));
    for (int i = 0; i < 3; ++i) {
      take(*b, "b");
      take(*a, "a");
    }
    ASSERT_EQ(granted["a"], t + 1) << "round " << t;
    ASSERT_EQ(granted["b"], t + 1) << "round " << t;
  }
  EXPECT_EQ(late, 0);
  EXPECT_EQ(seen["a"].size(), size_t(kRounds));
  EXPECT_EQ(seen["b"].size(), size_t(kRounds));
}

TEST_F(TimeTest, TheAvailableFormIsGrantedAtTheBoundItself) {
  // b stays at 0 (lookahead 1): a may be given 1 only by the Available form.
  a->f.rti->timeAdvanceRequest(RTIfedTime(1.0));
  EXPECT_EQ(a->f.Tick(), Log{});
  b->f.rti->timeAdvanceRequestAvailable(RTIfedTime(0.5));
  EXPECT_EQ(b->f.Tick(), Log{"grant 0.5"});
  EXPECT_EQ(a->f.Tick(), Log{"grant 1"});  // b's bound is now 1.5
  a->f.rti->timeAdvanceRequestAvailable(RTIfedTime(1.5));
  EXPECT_EQ(a->f.Tick(), Log{"grant 1.5"});
}

TEST_F(TimeTest, NextEventGoesToTheFirstMessageOrToTheTimeAsked) {
  b->Update(3.0, "x");
  b->Update(3.0, "y");
  b->Update(4.0, "z");
  a->f.rti->nextEventRequest(RTIfedTime(10.0));
  EXPECT_EQ(a->f.Tick(), Log{});  // b at 0 may still send at 1
  b->f.rti->nextEventRequest(RTIfedTime(10.0));
  // b asks past 3: whatever it gets next, it promises nothing below a's first message (3).
  EXPECT_EQ(a->f.Tick(), (Log{"reflect 2 at 3 tag  2=[78]", "reflect 2 at 3 tag  2=[79]", "grant 3"}));
  EXPECT_EQ(b->f.Tick(), Log{});
  a->f.rti->nextEventRequest(RTIfedTime(10.0));
  EXPECT_EQ(a->f.Tick(), (Log{"reflect 2 at 4 tag  2=[7a]", "grant 4"}));
  // Nothing comes before 4.5: b, asking for 10, promises nothing below a's 4.5 plus lookahead.
  a->f.rti->nextEventRequest(RTIfedTime(4.5));
  EXPECT_EQ(a->f.Tick(), Log{"grant 4.5"});
  EXPECT_EQ(b->f.Tick(), Log{});
}

TEST_F(TimeTest, AFlushDeliversEverythingQueuedAndGrantsAtOnce) {
  b->Update(5.0, "x");
  b->Update(2.0, "y");
  a->f.rti->flushQueueRequest(RTIfedTime(8.0));
  // b at 0 may still send at 1: the grant goes no further.
  EXPECT_EQ(a->f.Tick(), (Log{"reflect 2 at 2 tag  2=[79]", "reflect 2 at 5 tag  2=[78]", "grant 1"}));
}

TEST_F(TimeTest, ARegulatingMemberSendsNothingBelowItsRequestPlusLookahead) {
  b->f.rti->timeAdvanceRequest(RTIfedTime(5.0));
  EXPECT_THROW(b->Update(2.0, "early"), RTI::InvalidFederationTime);
  EXPECT_NO_THROW(b->Update(6.0, "ok"));
}

TEST_F(TimeTest, StandardRefusalsWhileSomethingIsPending) {
  Federate c("c", "T");
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"advance twice", [&] { c.rti->timeAdvanceRequest(RTIfedTime(5.0)); }},
      {"next event during an advance", [&] { c.rti->nextEventRequest(RTIfedTime(6.0)); }},
      {"flush during an advance", [&] { c.rti->flushQueueRequest(RTIfedTime(6.0)); }},
      {"regulation during an advance", [&] { c.rti->enableTimeRegulation(RTIfedTime(0.0), RTIfedTime(1.0)); }},
  };
  // Unconstrained, c is granted at once by the gateway; until the grant's callback it waits.
  c.rti->timeAdvanceRequest(RTIfedTime(5.0));
  for (const auto& k : cases) EXPECT_THROW(k.second(), RTI::TimeAdvanceAlreadyInProgress) << k.first;
  EXPECT_EQ(c.Tick(), Log{"grant 5"});
  c.rti->timeAdvanceRequest(RTIfedTime(6.0));
  EXPECT_EQ(c.Tick(), Log{"grant 6"});

  c.rti->enableTimeRegulation(RTIfedTime(6.0), RTIfedTime(1.0));
  EXPECT_THROW(c.rti->enableTimeRegulation(RTIfedTime(6.0), RTIfedTime(1.0)), RTI::EnableTimeRegulationPending);
  EXPECT_THROW(c.rti->timeAdvanceRequest(RTIfedTime(7.0)), RTI::EnableTimeRegulationPending);
  c.rti->enableTimeConstrained();
  EXPECT_THROW(c.rti->enableTimeConstrained(), RTI::EnableTimeConstrainedPending);
  EXPECT_EQ(c.Tick(), (Log{"regulation 6", "constrained 6"}));
  EXPECT_THROW(c.rti->enableTimeRegulation(RTIfedTime(6.0), RTIfedTime(1.0)), RTI::TimeRegulationAlreadyEnabled);
  EXPECT_THROW(c.rti->enableTimeConstrained(), RTI::TimeConstrainedAlreadyEnabled);
}

}  // namespace
