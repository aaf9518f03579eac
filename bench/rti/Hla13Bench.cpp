// A plain HLA 1.3 program, written to the standard API and nothing else, so it builds against
// any installed RTI with -I<prefix>/include -L<prefix>/lib -lRTI-NG -lFedTime:
//   hla13_bench <FED file> [updates] [round trips]
// It forks a second member, then (a) sends 100-byte updates of one attribute, which the second
// member counts, and (b) bounces an interaction between the two. Prints updates/s and the mean
// round trip. The RTI's server must be running (for ours: rtig).
#include <sys/wait.h>
#include <unistd.h>

#include <NullFederateAmbassador.hh>
#include <RTI.hh>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fedtime.hh>
#include <memory>
#include <string>

namespace {

const char* const kFederation = "Hla13Bench";
const size_t kValueBytes = 100;

struct Handles {
  RTI::ObjectClassHandle car = 0;
  RTI::AttributeHandle speed = 0;
  RTI::InteractionClassHandle horn = 0;
  RTI::ParameterHandle volume = 0;
};

class Member : public NullFederateAmbassador {
 public:
  long reflections = 0;
  std::string lastWord;  // the Volume of the last Horn
  long horns = 0;
  void reflectAttributeValues(RTI::ObjectHandle, const RTI::AttributeHandleValuePairSet&, const char*) override {
    ++reflections;
  }
  void receiveInteraction(RTI::InteractionClassHandle, const RTI::ParameterHandleValuePairSet& p,
                          const char*) override {
    RTI::ULong len = 0;
    const char* v = p.size() ? p.getValuePointer(0, len) : "";
    lastWord.assign(v, len);
    ++horns;
  }
};

Handles Declare(RTI::RTIambassador& rti, bool publishCar) {
  Handles h;
  h.car = rti.getObjectClassHandle("Car");
  h.speed = rti.getAttributeHandle("Speed", h.car);
  h.horn = rti.getInteractionClassHandle("Horn");
  h.volume = rti.getParameterHandle("Volume", h.horn);
  std::unique_ptr<RTI::AttributeHandleSet> attrs(RTI::AttributeHandleSetFactory::create(1));
  attrs->add(h.speed);
  if (publishCar)
    rti.publishObjectClass(h.car, *attrs);
  else
    rti.subscribeObjectClassAttributes(h.car, *attrs);
  rti.publishInteractionClass(h.horn);
  rti.subscribeInteractionClass(h.horn);
  return h;
}

void Horn(RTI::RTIambassador& rti, const Handles& h, const char* word) {
  std::unique_ptr<RTI::ParameterHandleValuePairSet> p(RTI::ParameterSetFactory::create(1));
  p->add(h.volume, word, static_cast<RTI::ULong>(std::strlen(word)));
  rti.sendInteraction(h.horn, *p, "");
}

// Ticks until the member has heard `count` horns in all.
void AwaitHorns(RTI::RTIambassador& rti, Member& m, long count) {
  while (m.horns < count) rti.tick(0.001, 0.01);
}

// The second member: counts updates, says "done" after `updates`, then answers every horn.
int Echo(long updates, long trips) {
  Member m;
  RTI::RTIambassador rti;
  rti.joinFederationExecution("echo", kFederation, &m);
  const Handles h = Declare(rti, false);
  Horn(rti, h, "ready");
  while (m.reflections < updates) rti.tick(0.001, 0.01);
  Horn(rti, h, "done");
  for (long i = 0; i < trips; ++i) {
    AwaitHorns(rti, m, i + 1);
    Horn(rti, h, "pong");
  }
  AwaitHorns(rti, m, trips + 1);  // the last word before leaving
  rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
  return 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hla13_bench <FED file> [updates] [round trips]\n");
    return 2;
  }
  const long updates = argc > 2 ? std::atol(argv[2]) : 100000;
  const long trips = argc > 3 ? std::atol(argv[3]) : 10000;
  try {
    Member m;
    RTI::RTIambassador rti;
    try {
      rti.createFederationExecution(kFederation, argv[1]);
    } catch (const RTI::FederationExecutionAlreadyExists&) {
    }
    rti.joinFederationExecution("send", kFederation, &m);
    const Handles h = Declare(rti, true);
    const pid_t echo = fork();
    if (echo == 0) {
      try {
        _exit(Echo(updates, trips));
      } catch (const RTI::Exception& e) {
        std::fprintf(stderr, "echo: %s: %s\n", e._name, e._reason);
        _exit(1);
      }
    }
    AwaitHorns(rti, m, 1);  // ready: subscribed
    const RTI::ObjectHandle car = rti.registerObjectInstance(h.car, "car");
    std::unique_ptr<RTI::AttributeHandleValuePairSet> values(RTI::AttributeSetFactory::create(1));
    const std::string value(kValueBytes, 'v');
    values->add(h.speed, value.data(), static_cast<RTI::ULong>(value.size()));

    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < updates; ++i) {
      rti.updateAttributeValues(car, *values, "");
      if (i % 1000 == 999) rti.tick(0.0, 0.0);
    }
    AwaitHorns(rti, m, 2);  // done: all arrived
    const double sendSeconds = Seconds(start);

    start = std::chrono::steady_clock::now();
    for (long i = 0; i < trips; ++i) {
      Horn(rti, h, "ping");
      AwaitHorns(rti, m, 3 + i);
    }
    const double tripSeconds = Seconds(start);
    Horn(rti, h, "bye");
    int status = 0;
    waitpid(echo, &status, 0);
    rti.deleteObjectInstance(car, "");
    rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
    try {
      rti.destroyFederationExecution(kFederation);
    } catch (const RTI::Exception&) {
    }
    std::printf("hla13_bench: %ld updates of %zu bytes: %.0f updates/s\n", updates, kValueBytes, updates / sendSeconds);
    std::printf("hla13_bench: %ld interaction round trips: %.1f us each\n", trips, tripSeconds / trips * 1e6);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  } catch (const RTI::Exception& e) {
    std::fprintf(stderr, "hla13_bench: %s: %s\n", e._name, e._reason);
    return 1;
  }
}
