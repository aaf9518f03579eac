// An HLA 1.3 program written to the standard API only, built against an installed RTI
// (-I<prefix>/include -L<prefix>/lib -lRTI-NG -lFedTime) and run through its server:
//   support_services <car.fed>
// Two members in one process call the support, query and time services and send values over
// the frame bound. Prints "ok NAME" or "FAIL NAME: why" per check; exits 1 on any failure.
#include <NullFederateAmbassador.hh>
#include <RTI.hh>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fedtime.hh>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ProgramChecks.h"

namespace {

std::string Owned(char* s) {
  std::unique_ptr<char[]> p(s);
  return p.get();
}

class Member : public NullFederateAmbassador {
 public:
  bool regulating = false;
  long reflections = 0;
  RTI::ObjectClassHandle discoveredAs = 0;
  void timeRegulationEnabled(const RTI::FedTime&) override { regulating = true; }
  void discoverObjectInstance(RTI::ObjectHandle, RTI::ObjectClassHandle c, const char*) override { discoveredAs = c; }
  void reflectAttributeValues(RTI::ObjectHandle, const RTI::AttributeHandleValuePairSet&, const char*) override {
    ++reflections;
  }
};

double Time(const RTI::FedTime& t) { return RTIfedTime(t).getTime(); }

// After a Horn "start", counts numbered values ("0", "1", ...) and the Horns between them,
// whose Volume says how many values were sent before each: one out of its place is a fault.
// Before it, only notes that values come.
class Sequence : public NullFederateAmbassador {
 public:
  bool started = false, reached = false;
  long values = 0, horns = 0, faults = 0;
  void reflectAttributeValues(RTI::ObjectHandle, const RTI::AttributeHandleValuePairSet& s, const char*) override {
    reached = true;
    if (!started) return;
    if (Text(s, 0) != std::to_string(values)) ++faults;
    ++values;
  }
  void receiveInteraction(RTI::InteractionClassHandle, const RTI::ParameterHandleValuePairSet& p,
                          const char*) override {
    if (!started) {
      started = Text(p, 0) == "start";
      return;
    }
    if (Text(p, 0) != std::to_string(values)) ++faults;
    ++horns;
  }

 private:
  template <class Set>
  static std::string Text(const Set& s, RTI::ULong i) {
    RTI::ULong len = 0;
    const char* v = s.size() > i ? s.getValuePointer(i, len) : "";
    return std::string(v, len);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  try {
    RTI::RTIambassador a, b;
    Member ma, mb;
    a.createFederationExecution("Support", argv[1]);
    a.joinFederationExecution("a", "Support", &ma);
    b.joinFederationExecution("b", "Support", &mb);

    const RTI::ObjectClassHandle car = a.getObjectClassHandle("Car");
    Check("qualified_object_class", a.getObjectClassHandle("ObjectRoot.Car") == car);
    const RTI::InteractionClassHandle horn = a.getInteractionClassHandle("Horn");
    Check("qualified_interaction_class", a.getInteractionClassHandle("InteractionRoot.Horn") == horn);
    Raises<RTI::NameNotFound>("names_are_case_sensitive", [&] { a.getObjectClassHandle("objectroot.Car"); });

    const RTI::AttributeHandle speed = a.getAttributeHandle("Speed", car);
    const RTI::ParameterHandle volume = a.getParameterHandle("Volume", horn);
    Check("attribute_name", Owned(a.getAttributeName(speed, car)) == "Speed");
    Check("interaction_class_name", Owned(a.getInteractionClassName(horn)) == "Horn");
    Check("parameter_name", Owned(a.getParameterName(volume, horn)) == "Volume");

    std::unique_ptr<RTI::AttributeHandleSet> attrs(RTI::AttributeHandleSetFactory::create(1));
    attrs->add(speed);
    a.publishObjectClass(car, *attrs);
    b.subscribeObjectClassAttributes(car, *attrs);
    a.publishInteractionClass(horn);
    b.subscribeInteractionClass(horn);
    const RTI::ObjectHandle obj = a.registerObjectInstance(car, "car1");
    for (int i = 0; i < 500 && !mb.discoveredAs; ++i) b.tick(0.01, 0.01);
    Check("object_instance_handle", b.getObjectInstanceHandle("car1") == obj);
    Check("object_class", b.getObjectClass(obj) == car && a.getObjectClass(obj) == car);
    Raises<RTI::ObjectNotKnown>("local_delete_of_an_unknown_object", [&] { b.localDeleteObjectInstance(obj + 1000); });

    a.enableTimeRegulation(RTIfedTime(2.0), RTIfedTime(1.0));
    for (int i = 0; i < 500 && !ma.regulating; ++i) a.tick(0.01, 0.01);
    RTIfedTime t;
    a.queryFederateTime(t);
    Check("query_federate_time", Time(t) == 2.0);
    a.queryLookahead(t);
    Check("query_lookahead", Time(t) == 1.0);
    b.queryLBTS(t);
    Check("query_lbts", Time(t) == 3.0);
    Raises<RTI::TimeRegulationWasNotEnabled>("disable_regulation_when_not_enabled", [&] { b.disableTimeRegulation(); });
    a.disableTimeRegulation();
    a.enableAsynchronousDelivery();
    a.disableAsynchronousDelivery();
    Check("asynchronous_delivery", true);

    std::unique_ptr<RTI::FedTime> zero(RTI::FedTimeFactory::makeZero());
    const RTIfedTime two5(2.5);
    char buf[16];
    two5.encode(buf);
    std::unique_ptr<RTI::FedTime> back(RTI::FedTimeFactory::decode(buf));
    Check("fedtime_factory", zero->isZero() && *back == two5);
    RTIfedTime next(2.0), eps;
    eps.setEpsilon();
    next += eps;
    Check("epsilon_moves_time", next > RTIfedTime(2.0));

    const std::string why = Raises<RTI::RTIinternalError>("save_not_available", [&] { a.requestFederationSave("s"); });
    Check("save_not_available_says_so", why.find("not available") != std::string::npos, why);

    // Over the frame bound: refused in the call, the connection kept.
    const std::string huge(64u << 20, 'v');
    std::unique_ptr<RTI::AttributeHandleValuePairSet> big(RTI::AttributeSetFactory::create(1));
    big->add(speed, huge.data(), static_cast<RTI::ULong>(huge.size()));
    const std::string u =
        Raises<RTI::RTIinternalError>("oversized_update_refused", [&] { a.updateAttributeValues(obj, *big, ""); });
    // The size (the value and the message around it) and the bound.
    const size_t at = u.find("too large: ");
    const long size = at == std::string::npos ? 0 : std::atol(u.c_str() + at + 11);
    Check("oversized_update_names_size_and_bound",
          size > static_cast<long>(huge.size()) && u.find("at most 67108864") != std::string::npos, u);
    std::unique_ptr<RTI::ParameterHandleValuePairSet> bigp(RTI::ParameterSetFactory::create(1));
    bigp->add(volume, huge.data(), static_cast<RTI::ULong>(huge.size()));
    Raises<RTI::RTIinternalError>("oversized_interaction_refused", [&] { a.sendInteraction(horn, *bigp, ""); });
    std::unique_ptr<RTI::AttributeHandleValuePairSet> small(RTI::AttributeSetFactory::create(1));
    small->add(speed, "7", 1);
    a.updateAttributeValues(obj, *small, "");
    for (int i = 0; i < 500 && mb.reflections == 0; ++i) b.tick(0.01, 0.01);
    Check("connection_kept_after_refusal", mb.reflections == 1 && Owned(a.getObjectInstanceName(obj)) == "car1");

    // Updates in bursts, a Horn after each, now and then a pause: every value arrives, in order,
    // and each Horn after the values sent before it, however the updates went out together.
    {
      RTI::RTIambassador c;
      Sequence mc;
      c.joinFederationExecution("c", "Support", &mc);
      c.subscribeObjectClassAttributes(car, *attrs);
      c.subscribeInteractionClass(horn);
      for (int i = 0; i < 500 && !mc.reached; ++i) {
        a.updateAttributeValues(obj, *small, "");  // until c knows the car
        c.tick(0.01, 0.01);
      }
      // Horn with a Volume that says how many values came before it.
      const auto hornAfter = [&](const std::string& said) {
        std::unique_ptr<RTI::ParameterHandleValuePairSet> p(RTI::ParameterSetFactory::create(1));
        p->add(volume, said.data(), static_cast<RTI::ULong>(said.size()));
        a.sendInteraction(horn, *p, "");
      };
      hornAfter("start");
      constexpr long kBursts = 20, kBurst = 1000;
      for (long n = 0; n < kBursts * kBurst;) {
        for (long i = 0; i < kBurst; ++i, ++n) {
          const std::string v = std::to_string(n);
          std::unique_ptr<RTI::AttributeHandleValuePairSet> one(RTI::AttributeSetFactory::create(1));
          one->add(speed, v.data(), static_cast<RTI::ULong>(v.size()));
          a.updateAttributeValues(obj, *one, "");
          // Every third burst pauses halfway: what the link kept goes out on its own.
          if (i == kBurst / 2 && (n / kBurst) % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        hornAfter(std::to_string(n));
      }
      for (int i = 0; i < 3000 && mc.horns < kBursts; ++i) c.tick(0.01, 0.01);
      Check("updates_whole_and_in_order_with_interactions",
            mc.values == kBursts * kBurst && mc.horns == kBursts && mc.faults == 0,
            std::to_string(mc.values) + " values, " + std::to_string(mc.horns) + " horns, " +
                std::to_string(mc.faults) + " out of place");
      c.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
    }

    b.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
    a.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
    a.destroyFederationExecution("Support");
  } catch (const RTI::Exception& e) {
    std::printf("FAIL unexpected: %s: %s\n", e._name, e._reason);
    return 1;
  }
  return failures ? 1 : 0;
}
