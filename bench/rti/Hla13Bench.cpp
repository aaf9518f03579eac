// A plain HLA 1.3 program, written to the standard API and nothing else, so it builds against
// any installed RTI with -I<prefix>/include -L<prefix>/lib -lRTI-NG -lFedTime:
//   hla13_bench <FED file> [updates] [round trips] [federation name]
// It starts a second member (this program again, by exec: an RTI's threads do not survive a
// fork), waits until each member has discovered the other's object, so each knows the other's
// subscriptions, then (a) sends 100-byte updates of one attribute, which the second member
// counts, (b) bounces an interaction between the two, and (c) streams 10 kB updates for two
// seconds while the second member ticks with tick(0.001, 0.01), timing each tick. Prints
// updates/s, the mean round trip and the longest of those ticks (an RTI whose tick returns
// within its maximum keeps it near 10 ms however much data comes). The RTI's server must be running (for ours: rtig;
// for one that names its server in the federation name, give that name, e.g. rti://127.0.0.1:PORT/Hla13Bench).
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
#include <memory>
#include <string>

namespace {

const char* const kEchoFlag = "--echo";
const size_t kValueBytes = 100;
const size_t kStreamBytes = 10000;
const double kStreamSeconds = 2.0;
const double kTickMin = 0.001, kTickMax = 0.01;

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
  long discovered = 0;
  void discoverObjectInstance(RTI::ObjectHandle, RTI::ObjectClassHandle, const char*) override { ++discovered; }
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

// Both members publish and subscribe the same: Car's Speed and Horn. Each registers an object
// after declaring, so discovering the other's object tells a member that the other's
// subscriptions are in place (an RTI may drop what it sends before it knows of a subscriber).
Handles Declare(RTI::RTIambassador& rti) {
  Handles h;
  h.car = rti.getObjectClassHandle("Car");
  h.speed = rti.getAttributeHandle("Speed", h.car);
  h.horn = rti.getInteractionClassHandle("Horn");
  h.volume = rti.getParameterHandle("Volume", h.horn);
  std::unique_ptr<RTI::AttributeHandleSet> attrs(RTI::AttributeHandleSetFactory::create(1));
  attrs->add(h.speed);
  rti.publishObjectClass(h.car, *attrs);
  rti.subscribeObjectClassAttributes(h.car, *attrs);
  rti.publishInteractionClass(h.horn);
  rti.subscribeInteractionClass(h.horn);
  return h;
}

// Registers this member's object and ticks until the other member's object is discovered.
RTI::ObjectHandle Meet(RTI::RTIambassador& rti, const Handles& h, Member& m, const char* name) {
  const RTI::ObjectHandle own = rti.registerObjectInstance(h.car, name);
  while (m.discovered < 1) rti.tick(0.001, 0.01);
  return own;
}

void Horn(RTI::RTIambassador& rti, const Handles& h, const char* word) {
  std::unique_ptr<RTI::ParameterHandleValuePairSet> p(RTI::ParameterSetFactory::create(1));
  p->add(h.volume, word, static_cast<RTI::ULong>(std::strlen(word)));
  rti.sendInteraction(h.horn, *p, "");
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Ticks until the member has heard `count` horns in all.
void AwaitHorns(RTI::RTIambassador& rti, Member& m, long count) {
  while (m.horns < count) rti.tick(0.001, 0.01);
}

// The second member: counts updates, says "done" after `updates`, then answers every horn.
int Echo(const char* federation, long updates, long trips) {
  Member m;
  RTI::RTIambassador rti;
  rti.joinFederationExecution("echo", federation, &m);
  const Handles h = Declare(rti);
  Meet(rti, h, m, "echo-car");
  while (m.reflections < updates) rti.tick(kTickMin, kTickMax);
  Horn(rti, h, "done");
  for (long i = 0; i < trips; ++i) {
    AwaitHorns(rti, m, i + 1);
    Horn(rti, h, "pong");
  }
  AwaitHorns(rti, m, trips + 1);  // the stream begins
  double longest = 0;
  while (m.lastWord != "end") {
    const auto start = std::chrono::steady_clock::now();
    rti.tick(kTickMin, kTickMax);
    longest = std::max(longest, Seconds(start));
  }
  Horn(rti, h, std::to_string(longest * 1e3).c_str());
  AwaitHorns(rti, m, trips + 3);  // the last word before leaving
  rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
  return 0;
}

// The echo member: this program with the echo flag and the same arguments.
pid_t StartEcho(char** argv, const std::string& fed, const std::string& updates, const std::string& trips,
                const char* federation) {
  std::string flag = kEchoFlag, f = fed, u = updates, t = trips, name = federation;
  char* args[] = {argv[0], &flag[0], &f[0], &u[0], &t[0], &name[0], nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) return -1;
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kEchoFlag) == 0) {
    if (argc < 6) return 2;
    try {
      return Echo(argv[5], std::atol(argv[3]), std::atol(argv[4]));
    } catch (const RTI::Exception& e) {
      std::fprintf(stderr, "echo: %s: %s\n", e._name, e._reason);
      return 1;
    }
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: hla13_bench <FED file> [updates] [round trips] [federation name]\n");
    return 2;
  }
  const long updates = argc > 2 ? std::atol(argv[2]) : 100000;
  const long trips = argc > 3 ? std::atol(argv[3]) : 10000;
  const char* federation = argc > 4 ? argv[4] : "Hla13Bench";
  try {
    Member m;
    RTI::RTIambassador rti;
    try {
      rti.createFederationExecution(federation, argv[1]);
    } catch (const RTI::FederationExecutionAlreadyExists&) {
    }
    rti.joinFederationExecution("send", federation, &m);
    const Handles h = Declare(rti);
    const pid_t echo = StartEcho(argv, argv[1], std::to_string(updates), std::to_string(trips), federation);
    if (echo < 0) {
      std::fprintf(stderr, "hla13_bench: cannot start the echo member\n");
      return 1;
    }
    const RTI::ObjectHandle car = Meet(rti, h, m, "send-car");
    std::unique_ptr<RTI::AttributeHandleValuePairSet> values(RTI::AttributeSetFactory::create(1));
    const std::string value(kValueBytes, 'v');
    values->add(h.speed, value.data(), static_cast<RTI::ULong>(value.size()));

    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < updates; ++i) {
      rti.updateAttributeValues(car, *values, "");
      if (i % 1000 == 999) rti.tick(0.0, 0.0);
    }
    AwaitHorns(rti, m, 1);  // done: all arrived
    const double sendSeconds = Seconds(start);

    start = std::chrono::steady_clock::now();
    for (long i = 0; i < trips; ++i) {
      Horn(rti, h, "ping");
      AwaitHorns(rti, m, 2 + i);
    }
    const double tripSeconds = Seconds(start);

    Horn(rti, h, "stream");
    const std::string big(kStreamBytes, 's');
    values->empty();
    values->add(h.speed, big.data(), static_cast<RTI::ULong>(big.size()));
    start = std::chrono::steady_clock::now();
    for (long i = 0; Seconds(start) < kStreamSeconds; ++i) {
      rti.updateAttributeValues(car, *values, "");
      if (i % 16 == 15) rti.tick(0.0, 0.0);
    }
    Horn(rti, h, "end");
    AwaitHorns(rti, m, trips + 2);
    const std::string longestTick = m.lastWord;
    Horn(rti, h, "bye");
    int status = 0;
    waitpid(echo, &status, 0);
    rti.deleteObjectInstance(car, "");
    rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
    try {
      rti.destroyFederationExecution(federation);
    } catch (const RTI::Exception&) {
    }
    std::printf("hla13_bench: %ld updates of %zu bytes: %.0f updates/s\n", updates, kValueBytes, updates / sendSeconds);
    std::printf("hla13_bench: %ld interaction round trips: %.1f us each\n", trips, tripSeconds / trips * 1e6);
    std::printf("hla13_bench: longest tick(%g, %g) under a stream of %zu-byte updates: %.1f ms\n", kTickMin, kTickMax,
                kStreamBytes, std::atof(longestTick.c_str()));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  } catch (const RTI::Exception& e) {
    std::fprintf(stderr, "hla13_bench: %s: %s\n", e._name, e._reason);
    return 1;
  }
}
