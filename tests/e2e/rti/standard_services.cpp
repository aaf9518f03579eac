// An HLA 1.3 program written to the standard API only, built against an installed RTI
// (-I<prefix>/include -L<prefix>/lib -lRTI-NG -lFedTime) and run through its server:
//   standard_services <car.fed> <federation name>
// What the standard leaves no doubt about: the time class's operators, attributes and
// parameters named by their class path, the registrant's delete privilege, the refusals while
// an enable or an advance is pending, what a grant promises (no message stamped at or before
// its time still to come, none lost), next-event requests, and a tick that keeps to its
// maximum under a stream of data (sent by this program again, started with --stream).
// Prints "ok NAME" or "FAIL NAME: why" per check; exits 1 on any failure.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <NullFederateAmbassador.hh>
#include <RTI.hh>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fedtime.hh>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "ProgramChecks.h"

namespace {

const char* const kStreamFlag = "--stream";
const double kStreamSeconds = 3.0;
const size_t kStreamBytes = 10000;
const double kTickMin = 0.001, kTickMax = 0.01;
// A tick under the stream may overrun its maximum by what a loaded machine adds; one that
// reads until the stream stops lasts seconds.
const double kLongestTickAllowed = 0.5;
const int kRounds = 20;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class Member : public NullFederateAmbassador {
 public:
  bool regulating = false, constrained = false, granted = false;
  double grant = 0;
  long discovered = 0, reflections = 0, late = 0;
  double lastStamp = -1;
  bool stampedBeforeGrant = false;  // the last stamped reflection came before the last grant
  void timeRegulationEnabled(const RTI::FedTime&) override { regulating = true; }
  void timeConstrainedEnabled(const RTI::FedTime&) override { constrained = true; }
  void timeAdvanceGrant(const RTI::FedTime& t) override {
    granted = true;
    grant = RTIfedTime(t).getTime();
    stampedBeforeGrant = false;
  }
  bool horn = false;  // a Horn has come
  void discoverObjectInstance(RTI::ObjectHandle, RTI::ObjectClassHandle, const char*) override { ++discovered; }
  void receiveInteraction(RTI::InteractionClassHandle, const RTI::ParameterHandleValuePairSet&, const char*) override {
    horn = true;
  }
  void reflectAttributeValues(RTI::ObjectHandle, const RTI::AttributeHandleValuePairSet&, const char*) override {
    ++reflections;
  }
  void reflectAttributeValues(RTI::ObjectHandle, const RTI::AttributeHandleValuePairSet&, const RTI::FedTime& t,
                              const char*, RTI::EventRetractionHandle) override {
    ++reflections;
    lastStamp = RTIfedTime(t).getTime();
    if (lastStamp <= grant) ++late;
    stampedBeforeGrant = true;
  }
};

struct Handles {
  RTI::ObjectClassHandle car = 0;
  RTI::AttributeHandle speed = 0, data = 0;
  RTI::InteractionClassHandle horn = 0;
};

struct Federate {
  Member m;
  RTI::RTIambassador rti;
  Handles h;
  RTI::ObjectHandle own = 0;
  Federate(const char* name, const char* federation) {
    rti.joinFederationExecution(name, federation, &m);
    h.car = rti.getObjectClassHandle("Car");
    h.speed = rti.getAttributeHandle("Speed", h.car);
    h.data = rti.getAttributeHandle("Data", h.car);
    h.horn = rti.getInteractionClassHandle("Horn");
  }
  // Publishes and subscribes Car's Speed and Data, and registers one car.
  void Declare(const char* carName) {
    std::unique_ptr<RTI::AttributeHandleSet> attrs(RTI::AttributeHandleSetFactory::create(2));
    attrs->add(h.speed);
    attrs->add(h.data);
    rti.publishObjectClass(h.car, *attrs);
    rti.subscribeObjectClassAttributes(h.car, *attrs);
    own = rti.registerObjectInstance(h.car, carName);
  }
  void Update(RTI::AttributeHandle a, const std::string& value, const RTI::FedTime* at) {
    std::unique_ptr<RTI::AttributeHandleValuePairSet> v(RTI::AttributeSetFactory::create(1));
    v->add(a, value.data(), static_cast<RTI::ULong>(value.size()));
    if (at)
      rti.updateAttributeValues(own, *v, *at, "");
    else
      rti.updateAttributeValues(own, *v, "");
  }
};

// Ticks every member until done() holds; false after the timeout.
bool TickUntil(std::initializer_list<Federate*> members, const std::function<bool()>& done, double timeout = 20) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (Seconds(start) > timeout) return false;
    for (Federate* f : members) f->rti.tick(kTickMin, kTickMax);
  }
  return true;
}

void TimeClass() {
  const RTIfedTime now(4.0), step(0.5);
  RTIfedTime t;
  t = 2.0;
  t += step;
  t += 1.0;
  t -= 0.5;
  std::ostringstream out;
  out << now;
  const bool values = (now + 1.0).getTime() == 5.0 && (now - step).getTime() == 3.5 && (now * 2.0).getTime() == 8.0 &&
                      (now / step).getTime() == 8.0 && t.getTime() == 3.0;
  const bool tests = now < 5.0 && now <= 4.0 && !(now > 4.0) && now >= 4.0 && now == 4.0 && now != step;
  Check("fedtime_operators", values && tests && out.str() == "4", "printed '" + out.str() + "'");
}

void Names(Federate& a) {
  const RTI::ParameterHandle volume = a.rti.getParameterHandle("Volume", a.h.horn);
  try {
    Check("qualified_attribute_name", a.rti.getAttributeHandle("ObjectRoot.Car.Speed", a.h.car) == a.h.speed);
  } catch (const RTI::Exception& e) {
    Check("qualified_attribute_name", false, std::string(e._name) + ": " + e._reason);
  }
  try {
    Check("qualified_parameter_name", a.rti.getParameterHandle("InteractionRoot.Horn.Volume", a.h.horn) == volume);
  } catch (const RTI::Exception& e) {
    Check("qualified_parameter_name", false, std::string(e._name) + ": " + e._reason);
  }
}

void DeletePrivilege(Federate& a) {
  try {
    const RTI::AttributeHandle privilege = a.rti.getAttributeHandle("privilegeToDelete", a.h.car);
    Check("privilege_to_delete_owned_by_registrant",
          a.rti.isAttributeOwnedByFederate(a.own, privilege) == RTI::RTI_TRUE);
  } catch (const RTI::Exception& e) {
    Check("privilege_to_delete_owned_by_registrant", false, std::string(e._name) + ": " + e._reason);
  }
}

// A member of its own: the refusals while an enable or an advance waits for its callback. The
// others tick meanwhile (an RTI may ask every member before it enables regulation).
void Refusals(const char* federation, Federate& a, Federate& b) {
  Federate c("refusals", federation);
  c.rti.enableTimeRegulation(RTIfedTime(0.0), RTIfedTime(1.0));
  Raises<RTI::EnableTimeRegulationPending>("regulation_pending_refused",
                                           [&] { c.rti.enableTimeRegulation(RTIfedTime(0.0), RTIfedTime(1.0)); });
  c.rti.enableTimeConstrained();
  Raises<RTI::EnableTimeConstrainedPending>("constrained_pending_refused", [&] { c.rti.enableTimeConstrained(); });
  TickUntil({&c, &a, &b}, [&] { return c.m.regulating && c.m.constrained; });
  c.rti.disableTimeConstrained();
  c.rti.timeAdvanceRequest(RTIfedTime(5.0));
  Raises<RTI::TimeAdvanceAlreadyInProgress>("second_advance_refused",
                                            [&] { c.rti.timeAdvanceRequest(RTIfedTime(6.0)); });
  Check("one_grant_for_one_request", TickUntil({&c, &a, &b}, [&] { return c.m.granted; }) && c.m.grant == 5.0,
        "granted " + std::to_string(c.m.grant));
  c.rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
}

// Each member sends at its time plus lookahead, then asks for that time.
void Grants(Federate& a, Federate& b) {
  for (Federate* f : {&a, &b}) {
    f->rti.enableTimeRegulation(RTIfedTime(0.0), RTIfedTime(1.0));
    f->rti.enableTimeConstrained();
  }
  TickUntil({&a, &b}, [&] { return a.m.regulating && a.m.constrained && b.m.regulating && b.m.constrained; });
  bool advanced = true;
  for (int t = 0; t < kRounds && advanced; ++t) {
    const RTIfedTime at(t + 1.0);
    for (Federate* f : {&a, &b}) {
      f->Update(f->h.speed, "s", &at);
      f->m.granted = false;
      f->rti.timeAdvanceRequest(at);
      f->rti.tick(0.0, 0.0);
    }
    advanced = TickUntil({&a, &b}, [&] { return a.m.granted && b.m.granted; });
  }
  Check("every_round_granted", advanced);
  Check("no_message_after_the_grant_to_its_stamp", a.m.late + b.m.late == 0,
        std::to_string(a.m.late + b.m.late) + " late");
  Check("no_stamped_message_lost", a.m.reflections == kRounds && b.m.reflections == kRounds,
        std::to_string(a.m.reflections) + " and " + std::to_string(b.m.reflections) + " of " + std::to_string(kRounds));
}

// After the rounds both are at kRounds: b's message 2 later is a's next event.
void NextEvent(Federate& a, Federate& b) {
  const RTIfedTime next(kRounds + 2.0), far(kRounds + 10.0);
  b.Update(b.h.speed, "next", &next);
  a.m.granted = b.m.granted = false;
  a.rti.nextEventRequest(far);
  b.rti.nextEventRequest(far);
  const bool ok = TickUntil({&a, &b}, [&] { return a.m.granted; });
  Check("next_event_granted_at_the_first_message", ok && a.m.grant == next.getTime() && a.m.lastStamp == next.getTime(),
        "granted " + std::to_string(a.m.grant) + ", last message at " + std::to_string(a.m.lastStamp));
  a.m.granted = false;
  a.rti.nextEventRequest(far);
  const bool both = TickUntil({&a, &b}, [&] { return a.m.granted && b.m.granted; });
  Check("next_event_granted_at_the_time_asked", both && a.m.grant == far.getTime() && b.m.grant == far.getTime(),
        "granted " + std::to_string(a.m.grant) + " and " + std::to_string(b.m.grant));
}

// Both ends of the stream publish and subscribe Horn, to say when they are done.
void DeclareHorn(Federate& f) {
  f.rti.publishInteractionClass(f.h.horn);
  f.rti.subscribeInteractionClass(f.h.horn);
}

void SendHorn(Federate& f) {
  std::unique_ptr<RTI::ParameterHandleValuePairSet> none(RTI::ParameterSetFactory::create(0));
  f.rti.sendInteraction(f.h.horn, *none, "");
}

// The stream's sender: meets the receiver, sends 10 kB values for kStreamSeconds, then a Horn
// to say it is done, and leaves when the receiver has answered it (an RTI may drop what is
// still on its way from a member that leaves).
int Stream(const char* federation) {
  Federate s("streamer", federation);
  DeclareHorn(s);
  s.Declare("stream-car");
  if (!TickUntil({&s}, [&] { return s.m.discovered >= 1; })) return 1;  // the receiver's car
  const std::string value(kStreamBytes, 'x');
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; Seconds(start) < kStreamSeconds; ++i) {
    s.Update(s.h.data, value, nullptr);
    if (i % 16 == 15) s.rti.tick(0.0, 0.0);
  }
  SendHorn(s);
  if (!TickUntil(
          {&s}, [&] { return s.m.horn; }, 60))
    return 1;
  s.rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
  return 0;
}

void BoundedTick(Federate& r, char** argv, const std::string& fed, const std::string& federation) {
  std::string flag = kStreamFlag, f = fed, name = federation;
  char* args[] = {argv[0], &flag[0], &f[0], &name[0], nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) {
    Check("tick_keeps_to_its_maximum_under_a_stream", false, "cannot start the sender");
    return;
  }
  const long before = r.m.reflections;
  double longest = 0;
  const auto start = std::chrono::steady_clock::now();
  // Until the sender's Horn says the stream is over, or a minute at most.
  while (Seconds(start) < 60 && !r.m.horn) {
    const auto t0 = std::chrono::steady_clock::now();
    r.rti.tick(kTickMin, kTickMax);
    longest = std::max(longest, Seconds(t0));
  }
  SendHorn(r);
  int status = 0;
  waitpid(pid, &status, 0);
  Check("tick_keeps_to_its_maximum_under_a_stream",
        r.m.horn && r.m.reflections - before > 100 && longest < kLongestTickAllowed && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0,
        std::to_string(r.m.reflections - before) + " values, longest tick " + std::to_string(longest) + " s");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kStreamFlag) == 0) {
    try {
      return Stream(argv[3]);
    } catch (const RTI::Exception& e) {
      std::fprintf(stderr, "sender: %s: %s\n", e._name, e._reason);
      return 1;
    }
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: standard_services <car.fed> <federation name>\n");
    return 2;
  }
  const char* federation = argv[2];
  try {
    TimeClass();
    RTI::RTIambassador creator;
    creator.createFederationExecution(federation, argv[1]);
    {
      Federate a("a", federation);
      Federate b("b", federation);
      a.Declare("car-a");
      b.Declare("car-b");
      TickUntil({&a, &b}, [&] { return a.m.discovered >= 1 && b.m.discovered >= 1; });
      Names(a);
      DeletePrivilege(a);
      Refusals(federation, a, b);
      Grants(a, b);
      NextEvent(a, b);
      for (Federate* f : {&a, &b}) f->rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
    }
    {
      // The stream goes to a member of its own, outside time management.
      Federate r("reader", federation);
      DeclareHorn(r);
      r.Declare("car-r");
      BoundedTick(r, argv, argv[1], federation);
      r.rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
    }
    creator.destroyFederationExecution(federation);
  } catch (const RTI::Exception& e) {
    std::printf("FAIL program: %s: %s\n", e._name, e._reason);
    return 1;
  }
  return failures ? 1 : 0;
}
