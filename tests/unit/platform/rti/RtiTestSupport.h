// Federates on one in-process gateway, ticked in turn, each logging its callbacks as text.
#pragma once

#include <NullFederateAmbassador.hh>
#include <RTI.hh>
#include <fedtime.hh>
#include <memory>
#include <string>
#include <vector>

#include "rti/InProcess.h"

namespace rtitest {

// Hex renders n bytes as spaced lower-case hex pairs; FixturePath locates a file under the rti
// fixtures.
std::string Hex(const char* p, RTI::ULong n);
std::string FixturePath(const std::string& name);

// Logs each callback that it overrides as one line of text; the other callbacks fall to
// NullFederateAmbassador and leave no trace.
class Recorder : public NullFederateAmbassador {
 public:
  // Lines in delivery order; Take empties it.
  std::vector<std::string> log;
  // The ambassador for the nested attempts; while it is null, the two flags below do nothing.
  RTI::RTIambassador* rti = nullptr;
  bool tickInCallback = false;  // tries a nested tick from the next callback
  bool callInCallback = false;  // tries a service (getObjectClassName) from the next callback
  // "ticked", "answered" or "ConcurrentAccessAttempted" after a nested attempt; it keeps its value
  // until the next attempt overwrites it.
  std::string nestedResult;

  // The label comes first, so the tests can match synchronization lines by their label.
  void synchronizationPointRegistrationSucceeded(const char* l) override { Add("sync_ok " + std::string(l)); }
  void synchronizationPointRegistrationFailed(const char* l) override { Add("sync_failed " + std::string(l)); }
  void announceSynchronizationPoint(const char* l, const char* t) override {
    Add("announce " + std::string(l) + " " + t);
  }
  void federationSynchronized(const char* l) override { Add("synchronized " + std::string(l)); }
  void discoverObjectInstance(RTI::ObjectHandle o, RTI::ObjectClassHandle c, const char* n) override;
  void reflectAttributeValues(RTI::ObjectHandle o, const RTI::AttributeHandleValuePairSet& s, const char* t) override;
  void reflectAttributeValues(RTI::ObjectHandle o, const RTI::AttributeHandleValuePairSet& s, const RTI::FedTime& time,
                              const char* t, RTI::EventRetractionHandle) override;
  void receiveInteraction(RTI::InteractionClassHandle c, const RTI::ParameterHandleValuePairSet& s,
                          const char* t) override;
  void receiveInteraction(RTI::InteractionClassHandle c, const RTI::ParameterHandleValuePairSet& s,
                          const RTI::FedTime& time, const char* t, RTI::EventRetractionHandle) override;
  void removeObjectInstance(RTI::ObjectHandle o, const char* t) override;
  // Times print in %g form, so a grant at 1 logs "grant 1".
  void timeRegulationEnabled(const RTI::FedTime& t) override { Add("regulation " + Time(t)); }
  void timeConstrainedEnabled(const RTI::FedTime& t) override { Add("constrained " + Time(t)); }
  void timeAdvanceGrant(const RTI::FedTime& t) override { Add("grant " + Time(t)); }
  // Ownership callbacks log the object and then each attribute handle of the set, in the set's
  // order.
  void provideAttributeValueUpdate(RTI::ObjectHandle o, const RTI::AttributeHandleSet& s) override {
    Add("provide " + std::to_string(o) + Set(s));
  }
  void requestAttributeOwnershipRelease(RTI::ObjectHandle o, const RTI::AttributeHandleSet& s, const char*) override {
    Add("release_request " + std::to_string(o) + Set(s));
  }
  void attributeOwnershipAcquisitionNotification(RTI::ObjectHandle o, const RTI::AttributeHandleSet& s) override {
    Add("acquired " + std::to_string(o) + Set(s));
  }
  void attributeOwnershipDivestitureNotification(RTI::ObjectHandle o, const RTI::AttributeHandleSet& s) override {
    Add("divested " + std::to_string(o) + Set(s));
  }
  void requestAttributeOwnershipAssumption(RTI::ObjectHandle o, const RTI::AttributeHandleSet& s,
                                           const char*) override {
    Add("assumption " + std::to_string(o) + Set(s));
  }

  // The owner line gives the object, the attribute and the owning federate handle.
  void informAttributeOwnership(RTI::ObjectHandle o, RTI::AttributeHandle a, RTI::FederateHandle f) override {
    Add("owner " + std::to_string(o) + " " + std::to_string(a) + " " + std::to_string(f));
  }
  void attributeIsNotOwned(RTI::ObjectHandle o, RTI::AttributeHandle a) override {
    Add("not_owned " + std::to_string(o) + " " + std::to_string(a));
  }

  // Everything logged since the last call.
  std::vector<std::string> Take();

 private:
  // Every logging override goes through Add, which is also where the nested attempts happen.
  void Add(const std::string& s);
  static std::string Time(const RTI::FedTime& t);
  static std::string Set(const RTI::AttributeHandleSet& s);
};

// rti is declared before fa, so it already exists when the constructor body gives fa its pointer.
struct Federate {
  // Joins exec; with a FED fixture name it creates the execution first.
  explicit Federate(const std::string& name, const std::string& exec = "Exec", const std::string& fed = "");
  std::unique_ptr<RTI::RTIambassador> rti;
  Recorder fa;
  // The handle from the join; it stays 0 only if construction fails.
  RTI::FederateHandle handle = 0;
  std::vector<std::string> Tick();  // one tick, then what it delivered
};

// Publish and Subscribe build sets through Handles and apply them to the federate's own
// ambassador.
RTI::AttributeHandleSet* Handles(std::initializer_list<RTI::ULong> hs);
void Publish(Federate& f, RTI::ULong cls, std::initializer_list<RTI::ULong> attrs);
void Subscribe(Federate& f, RTI::ULong cls, std::initializer_list<RTI::ULong> attrs);

}  // namespace rtitest
