// The callbacks of the first federate layer: flags for the federate's waits, the federate
// time, and the record queues that the frame loop's HLA pump hands to the script.
#pragma once

#include <NullFederateAmbassador.hh>
#include <RTI.hh>
#include <string>
#include <utility>
#include <vector>

class cFederate;

// One queued reflection or interaction: name (object instance or interaction class), tag,
// time (0.0 for receive order) and the (attribute or parameter name, value) pairs. A
// reflection also keeps its object's handle, so the changes of an object that is dropped
// before the script heard of it are dropped with it.
struct cReflectRecord {
  std::string name;
  std::string tag;
  double time = 0.0;
  std::vector<std::pair<std::string, std::string>> values;
  RTI::ObjectHandle object = 0;  // 0 for an interaction
};

class cFederateAmbassador : public NullFederateAmbassador {
 public:
  explicit cFederateAmbassador(cFederate* owner);
  ~cFederateAmbassador() override;

  void synchronizationPointRegistrationSucceeded(const char* label) override;
  void synchronizationPointRegistrationFailed(const char* label) override;
  void announceSynchronizationPoint(const char* label, const char* tag) override;
  void federationSynchronized(const char* label) override;
  void discoverObjectInstance(RTI::ObjectHandle theObject, RTI::ObjectClassHandle theObjectClass,
                              const char* theObjectName) override;
  void reflectAttributeValues(RTI::ObjectHandle theObject, const RTI::AttributeHandleValuePairSet& theAttributes,
                              const char* theTag) override;
  void reflectAttributeValues(RTI::ObjectHandle theObject, const RTI::AttributeHandleValuePairSet& theAttributes,
                              const RTI::FedTime& theTime, const char* theTag,
                              RTI::EventRetractionHandle theHandle) override;
  void receiveInteraction(RTI::InteractionClassHandle theInteraction,
                          const RTI::ParameterHandleValuePairSet& theParameters, const char* theTag) override;
  void receiveInteraction(RTI::InteractionClassHandle theInteraction,
                          const RTI::ParameterHandleValuePairSet& theParameters, const RTI::FedTime& theTime,
                          const char* theTag, RTI::EventRetractionHandle theHandle) override;
  void removeObjectInstance(RTI::ObjectHandle theObject, const char* theTag) override;
  void removeObjectInstance(RTI::ObjectHandle theObject, const RTI::FedTime& theTime, const char* theTag,
                            RTI::EventRetractionHandle theHandle) override;
  void timeRegulationEnabled(const RTI::FedTime& theFederateTime) override;
  void timeConstrainedEnabled(const RTI::FedTime& theFederateTime) override;
  void timeAdvanceGrant(const RTI::FedTime& theTime) override;

  std::vector<cReflectRecord> reflected_values;
  std::vector<cReflectRecord> received_interactions;
  bool announced = false;
  bool synchronized = false;
  bool regulation_enabled = false;
  bool constrained_enabled = false;
  bool advance_pending = false;
  double federate_time = 0.0;
  double lookahead = 1.0;
  cFederate* federate;

 private:
  void reflect(RTI::ObjectHandle theObject, const RTI::AttributeHandleValuePairSet& theAttributes, const char* theTag,
               double time);
  void reflect_parameter_values(RTI::InteractionClassHandle theInteraction,
                                const RTI::ParameterHandleValuePairSet& theParameters, const char* theTag, double time);
  void removed(RTI::ObjectHandle theObject);
};
