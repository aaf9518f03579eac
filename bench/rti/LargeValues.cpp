// A plain HLA 1.3 program, written to the standard API only, so that it builds against any
// installed RTI (-I<prefix>/include -L<prefix>/lib -lRTI-NG -lFedTime):
//   large_values <FED file> <federation name> [values] [megabytes]
// Sends 4 values of 16 MB (a data proxy's Base64 text of a file) to a second member, which
// it starts by exec, and prints the time until the second member has said it has them all.
// The second member answers with a small value of its own after each one, outside callbacks.
#include <sys/wait.h>
#include <unistd.h>

#include <NullFederateAmbassador.hh>
#include <RTI.hh>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fedtime.hh>
#include <memory>
#include <string>

namespace {

class Member : public NullFederateAmbassador {
 public:
  long bytes = 0;      // the size of the last large value seen
  long values = 0;     // large values seen
  std::string answer;  // the last small value seen
  bool discovered = false;
  void discoverObjectInstance(RTI::ObjectHandle, RTI::ObjectClassHandle, const char*) override { discovered = true; }
  void reflectAttributeValues(RTI::ObjectHandle, const RTI::AttributeHandleValuePairSet& s, const char*) override {
    RTI::ULong len = 0;
    const char* p = s.size() ? s.getValuePointer(0, len) : "";
    if (len > 64) {
      bytes = static_cast<long>(len);
      ++values;
    } else {
      answer.assign(p, len);
    }
  }
};

struct Side {
  RTI::ObjectClassHandle car = 0;
  RTI::AttributeHandle mine = 0;
  RTI::ObjectHandle object = 0;
};

// Publishes one attribute of Car, subscribes the other, and registers an object of its own.
Side Declare(RTI::RTIambassador& rti, const char* publish, const char* subscribe, const char* name) {
  Side s;
  s.car = rti.getObjectClassHandle("Car");
  s.mine = rti.getAttributeHandle(publish, s.car);
  std::unique_ptr<RTI::AttributeHandleSet> pub(RTI::AttributeHandleSetFactory::create(1));
  pub->add(s.mine);
  rti.publishObjectClass(s.car, *pub);
  std::unique_ptr<RTI::AttributeHandleSet> sub(RTI::AttributeHandleSetFactory::create(1));
  sub->add(rti.getAttributeHandle(subscribe, s.car));
  rti.subscribeObjectClassAttributes(s.car, *sub);
  s.object = rti.registerObjectInstance(s.car, name);
  return s;
}

void Update(RTI::RTIambassador& rti, const Side& s, const std::string& value) {
  std::unique_ptr<RTI::AttributeHandleValuePairSet> set(RTI::AttributeSetFactory::create(1));
  set->add(s.mine, value.data(), static_cast<RTI::ULong>(value.size()));
  rti.updateAttributeValues(s.object, *set, "");
}

// The second member: answers "0" once it knows the sender's object, then the count of large
// values after each one.
int Receive(const char* federation, long values) {
  Member m;
  RTI::RTIambassador rti;
  rti.joinFederationExecution("receiver", federation, &m);
  const Side s = Declare(rti, "Speed", "Data", "answer");
  while (!m.discovered) rti.tick(0.01, 0.01);
  Update(rti, s, "0");
  for (long seen = 0; seen < values;) {
    rti.tick(0.01, 0.01);
    if (m.values == seen) continue;
    seen = m.values;
    Update(rti, s, std::to_string(seen));
  }
  for (int i = 0; i < 50; ++i) rti.tick(0.01, 0.01);  // the last answer leaves before the resign
  rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
  return m.bytes > 0 ? 0 : 1;
}

// What a data proxy carries: the Base64 text of a file, here of random bytes, so that an RTI that
// compresses its traffic gains no more than it would from a real file.
std::string Base64Text(size_t n) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text(n, 'A');
  uint64_t x = 88172645463325252ull;
  for (char& c : text) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = kDigits[x & 63];
  }
  return text;
}

void AwaitAnswer(RTI::RTIambassador& rti, Member& m, const std::string& want) {
  while (m.answer != want) rti.tick(0.01, 0.01);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: large_values <FED file> <federation name> [values] [megabytes]\n");
    return 2;
  }
  const long values = argc > 3 ? std::atol(argv[3]) : 4;
  const long megabytes = argc > 4 ? std::atol(argv[4]) : 16;
  try {
    if (argc > 5 && std::strcmp(argv[5], "receive") == 0) return Receive(argv[2], values);
    Member m;
    RTI::RTIambassador rti;
    try {
      rti.createFederationExecution(argv[2], argv[1]);
    } catch (const RTI::FederationExecutionAlreadyExists&) {
    }
    rti.joinFederationExecution("sender", argv[2], &m);
    const Side s = Declare(rti, "Data", "Speed", "large");
    // The second member by exec: an RTI's threads do not survive a fork.
    const pid_t receiver = fork();
    if (receiver == 0) {
      execl("/proc/self/exe", argv[0], argv[1], argv[2], std::to_string(values).c_str(),
            std::to_string(megabytes).c_str(), "receive", static_cast<char*>(nullptr));
      _exit(127);
    }
    AwaitAnswer(rti, m, "0");
    const std::string value = Base64Text(static_cast<size_t>(megabytes) << 20);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < values; ++i) Update(rti, s, value);
    AwaitAnswer(rti, m, std::to_string(values));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int status = 0;
    waitpid(receiver, &status, 0);
    rti.resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
    try {
      rti.destroyFederationExecution(argv[2]);
    } catch (const RTI::Exception&) {
    }
    std::printf("large_values: %ld x %ld MB values: %.3f s\n", values, megabytes, seconds);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  } catch (const RTI::Exception& e) {
    std::fprintf(stderr, "large_values: %s: %s\n", e._name, e._reason);
    return 1;
  }
}
