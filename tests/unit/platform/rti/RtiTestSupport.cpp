/*
 * Helpers behind the RTI tests. Federate owns an RTIambassador and a Recorder, joins an execution,
 * and on each Tick runs one rti tick and returns the lines the Recorder logged during it. Recorder
 * turns every callback into one line of text: handles, federation time, the tag, and attribute or
 * parameter values as hex bytes. Handles, Publish and Subscribe build the attribute sets that the
 * declaration services take.
 */
#include "RtiTestSupport.h"

#include "Files.h"

namespace rtitest {

// Two lower-case digits per byte, separated by spaces: bytes 0x01 and 0xff give "01 ff", and n of
// zero gives "". The cast to unsigned char keeps bytes above 0x7f from shifting in as negative
// values.
std::string Hex(const char* p, RTI::ULong n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (RTI::ULong i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (!s.empty()) s += ' ';
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

std::string FixturePath(const std::string& name) { return testsupport::Fixture("rti/" + name); }

namespace {
// Writes each pair as " handle=[hex]"; used for attribute and parameter sets alike.
template <class S>
std::string Values(const S& s) {
  std::string out;
  for (RTI::ULong i = 0; i < s.size(); ++i) {
    RTI::ULong len = 0;
    const char* p = s.getValuePointer(i, len);
    out += " " + std::to_string(s.getHandle(i)) + "=[" + Hex(p, len) + "]";
  }
  return out;
}
}  // namespace

// The line is logged before any nested attempt. Each flag is cleared before its call, so a
// callback that the nested tick delivers does not try again. nestedResult records whether the RTI
// allowed the call.
void Recorder::Add(const std::string& s) {
  log.push_back(s);
  if (tickInCallback && rti) {
    tickInCallback = false;
    try {
      rti->tick();
      nestedResult = "ticked";
    } catch (const RTI::ConcurrentAccessAttempted&) {
      nestedResult = "ConcurrentAccessAttempted";
    }
  }
  if (callInCallback && rti) {
    callInCallback = false;
    try {
      // getObjectClassName returns an array, which is freed with delete[].
      delete[] rti->getObjectClassName(2);
      nestedResult = "answered";
    } catch (const RTI::ConcurrentAccessAttempted&) {
      nestedResult = "ConcurrentAccessAttempted";
    }
  }
}

// %g prints 1 as "1" and 2.5 as "2.5", which keeps the expected log lines short.
std::string Recorder::Time(const RTI::FedTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", RTIfedTime(t).getTime());
  return buf;
}

std::string Recorder::Set(const RTI::AttributeHandleSet& s) {
  std::string out;
  for (RTI::ULong i = 0; i < s.size(); ++i) out += " " + std::to_string(s.getHandle(i));
  return out;
}

void Recorder::discoverObjectInstance(RTI::ObjectHandle o, RTI::ObjectClassHandle c, const char* n) {
  Add("discover " + std::to_string(o) + " class " + std::to_string(c) + " " + n);
}
void Recorder::reflectAttributeValues(RTI::ObjectHandle o, const RTI::AttributeHandleValuePairSet& s, const char* t) {
  Add("reflect " + std::to_string(o) + " tag " + t + Values(s));
}
void Recorder::reflectAttributeValues(RTI::ObjectHandle o, const RTI::AttributeHandleValuePairSet& s,
                                      const RTI::FedTime& time, const char* t, RTI::EventRetractionHandle) {
  Add("reflect " + std::to_string(o) + " at " + Time(time) + " tag " + t + Values(s));
}
void Recorder::receiveInteraction(RTI::InteractionClassHandle c, const RTI::ParameterHandleValuePairSet& s,
                                  const char* t) {
  Add("interaction " + std::to_string(c) + " tag " + t + Values(s));
}
void Recorder::receiveInteraction(RTI::InteractionClassHandle c, const RTI::ParameterHandleValuePairSet& s,
                                  const RTI::FedTime& time, const char* t, RTI::EventRetractionHandle) {
  Add("interaction " + std::to_string(c) + " at " + Time(time) + " tag " + t + Values(s));
}
void Recorder::removeObjectInstance(RTI::ObjectHandle o, const char* t) {
  Add("remove " + std::to_string(o) + " tag " + t);
}

// The swap leaves log empty for the next batch.
std::vector<std::string> Recorder::Take() {
  std::vector<std::string> out;
  out.swap(log);
  return out;
}

// rti is created in the initializer list, because fa.rti must point to it before join, so that
// nested calls from callbacks can reach the ambassador.
Federate::Federate(const std::string& name, const std::string& exec, const std::string& fed)
    : rti(new RTI::RTIambassador()) {
  fa.rti = rti.get();
  // With no FED name, the federate joins an execution that another federate has already created.
  if (!fed.empty()) rti->createFederationExecution(exec.c_str(), FixturePath(fed).c_str());
  handle = rti->joinFederationExecution(name.c_str(), exec.c_str(), &fa);
}

std::vector<std::string> Federate::Tick() {
  rti->tick();
  return fa.Take();
}

// The returned set belongs to the caller; Publish and Subscribe free theirs through unique_ptr.
RTI::AttributeHandleSet* Handles(std::initializer_list<RTI::ULong> hs) {
  RTI::AttributeHandleSet* s = RTI::AttributeHandleSetFactory::create(static_cast<RTI::ULong>(hs.size()));
  for (RTI::ULong h : hs) s->add(h);
  return s;
}

void Publish(Federate& f, RTI::ULong cls, std::initializer_list<RTI::ULong> attrs) {
  std::unique_ptr<RTI::AttributeHandleSet> s(Handles(attrs));
  f.rti->publishObjectClass(cls, *s);
}

void Subscribe(Federate& f, RTI::ULong cls, std::initializer_list<RTI::ULong> attrs) {
  std::unique_ptr<RTI::AttributeHandleSet> s(Handles(attrs));
  f.rti->subscribeObjectClassAttributes(cls, *s);
}

}  // namespace rtitest
