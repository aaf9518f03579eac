// The RTI callback receiver of the second federate layer: it keeps the synchronisation and
// time state and hands object callbacks on to its observer, the federate.
#pragma once

#include <RTI.hh>

#include "Net/Observers.h"
#include "base/Observer.h"

namespace Net {

// Receives this federate's RTI callbacks by overriding RTI::FederateAmbassador, and offers a
// FederateCallbackObserver slot through Base::HasObserver. Its public fields hold the time and
// synchronisation state as plain values. Any holder of the object can read and reset them, since
// no accessor stands in between. The handlers follow the interface's groups: federation
// management, declaration, object, ownership and time. Some handlers have empty inline bodies
// here, so those notices are dropped.
class FederateCallback : public RTI::FederateAmbassador, public Base::HasObserver<FederateCallbackObserver> {
 public:
  // Zero until a time callback changes it. It is a plain double, while the time callbacks below
  // receive RTI::FedTime values.
  double federate_time = 0.0;
  // A single flag rather than a counter. It can record whether a request is outstanding, but not
  // how many.
  bool advance_pending = false;
  // Both start false and are kept apart, so that seeing a point announced and seeing the
  // federation synchronised on it are separate states.
  bool announced = false;
  bool synchronized = false;

  // Both outcomes of registering a synchronisation point are ignored. A failed registration leaves
  // no trace in the fields above.
  void synchronizationPointRegistrationSucceeded(const char*) override {}
  void synchronizationPointRegistrationFailed(const char*) override {}
  void announceSynchronizationPoint(const char* label, const char* tag) override;
  void federationSynchronized(const char* label) override;
  void initiateFederateSave(const char*) override;
  void federationSaved() override;
  void federationNotSaved() override;
  void requestFederationRestoreSucceeded(const char*) override;
  void requestFederationRestoreFailed(const char*, const char*) override;
  void federationRestoreBegun() override;
  void initiateFederateRestore(const char*, RTI::FederateHandle) override;
  void federationRestored() override;
  void federationNotRestored() override;

  // The four declaration-management advisories have empty bodies. Starting or stopping
  // registration, or turning interactions on or off, changes nothing here.
  void startRegistrationForObjectClass(RTI::ObjectClassHandle) override {}
  void stopRegistrationForObjectClass(RTI::ObjectClassHandle) override {}
  void turnInteractionsOn(RTI::InteractionClassHandle) override {}
  void turnInteractionsOff(RTI::InteractionClassHandle) override {}

  void discoverObjectInstance(RTI::ObjectHandle object, RTI::ObjectClassHandle cls, const char* name) override;
  void reflectAttributeValues(RTI::ObjectHandle object, const RTI::AttributeHandleValuePairSet& values,
                              const char* tag) override;
  // The time-stamped form carries the same values plus an RTI::FedTime and a retraction handle.
  // The RTI picks the overload for each delivery.
  void reflectAttributeValues(RTI::ObjectHandle, const RTI::AttributeHandleValuePairSet&, const RTI::FedTime&,
                              const char*, RTI::EventRetractionHandle) override;
  // Interactions come in a receive-order form and a time-stamped form, as attribute reflections
  // do.
  void receiveInteraction(RTI::InteractionClassHandle, const RTI::ParameterHandleValuePairSet&, const char*) override;
  void receiveInteraction(RTI::InteractionClassHandle, const RTI::ParameterHandleValuePairSet&, const RTI::FedTime&,
                          const char*, RTI::EventRetractionHandle) override;
  void removeObjectInstance(RTI::ObjectHandle object, const char* tag) override;
  void removeObjectInstance(RTI::ObjectHandle, const RTI::FedTime&, const char*, RTI::EventRetractionHandle) override;
  void attributesInScope(RTI::ObjectHandle, const RTI::AttributeHandleSet&) override;
  void attributesOutOfScope(RTI::ObjectHandle, const RTI::AttributeHandleSet&) override;
  void provideAttributeValueUpdate(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles) override;
  void turnUpdatesOnForObjectInstance(RTI::ObjectHandle, const RTI::AttributeHandleSet&) override;
  void turnUpdatesOffForObjectInstance(RTI::ObjectHandle, const RTI::AttributeHandleSet&) override;

  // Through these ownership callbacks another federate offers attributes, asks for them back, or
  // the RTI confirms that this federate now owns them.
  void requestAttributeOwnershipAssumption(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles,
                                           const char* tag) override;
  void attributeOwnershipDivestitureNotification(RTI::ObjectHandle, const RTI::AttributeHandleSet&) override;
  void attributeOwnershipAcquisitionNotification(RTI::ObjectHandle object,
                                                 const RTI::AttributeHandleSet& handles) override;
  void attributeOwnershipUnavailable(RTI::ObjectHandle, const RTI::AttributeHandleSet&) override;
  void requestAttributeOwnershipRelease(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles,
                                        const char* tag) override;
  void confirmAttributeOwnershipAcquisitionCancellation(RTI::ObjectHandle, const RTI::AttributeHandleSet&) override;
  void informAttributeOwnership(RTI::ObjectHandle, RTI::AttributeHandle, RTI::FederateHandle) override;
  void attributeIsNotOwned(RTI::ObjectHandle, RTI::AttributeHandle) override;
  void attributeOwnedByRTI(RTI::ObjectHandle, RTI::AttributeHandle) override;

  // The RTI calls these from within its tick, after this federate has asked to enable regulation,
  // to enable constraint or to advance time.
  void timeRegulationEnabled(const RTI::FedTime& time) override;
  void timeConstrainedEnabled(const RTI::FedTime& time) override;
  void timeAdvanceGrant(const RTI::FedTime& time) override;
  void requestRetraction(RTI::EventRetractionHandle) override;
};

}  // namespace Net
