/*
 * Receives the RTI's federate-ambassador callbacks during Federate's ticks. It records the
 * synchronization point and time state in public fields that Federate polls (announced,
 * synchronized, advance_pending, federate_time), and forwards the receive-order object and
 * ownership callbacks to its observer. Time-stamped variants and any callback this layer does not
 * handle only print their name, and their data is dropped.
 */
#include "Net/FederateCallback.h"

#include <cstring>
#include <fedtime.hh>
#include <iostream>

namespace Net {
namespace {

// Must match the label Federate registers, since only it sets the flags below.
const char* const kReadyLabel = "ready";

// Callbacks this layer does not use announce themselves.
void Unused(const char* name) { std::cout << name << std::endl; }

}  // namespace

// Other labels are ignored; Federate's constructor ticks until this flag is set.
void FederateCallback::announceSynchronizationPoint(const char* label, const char*) {
  if (std::strcmp(label, kReadyLabel) == 0) announced = true;
}

// Set only if the federation achieves the point, which Federate's constructor does not wait for.
void FederateCallback::federationSynchronized(const char* label) {
  if (std::strcmp(label, kReadyLabel) == 0) synchronized = true;
}

void FederateCallback::initiateFederateSave(const char*) { Unused("initiateFederateSave"); }
void FederateCallback::federationSaved() { Unused("federationSaved"); }
void FederateCallback::federationNotSaved() { Unused("federationNotSaved"); }
void FederateCallback::requestFederationRestoreSucceeded(const char*) { Unused("requestFederationRestoreSucceeded"); }
void FederateCallback::requestFederationRestoreFailed(const char*, const char*) {
  Unused("requestFederationRestoreFailed");
}
void FederateCallback::federationRestoreBegun() { Unused("federationRestoreBegun"); }
void FederateCallback::initiateFederateRestore(const char*, RTI::FederateHandle) { Unused("initiateFederateRestore"); }
void FederateCallback::federationRestored() { Unused("federationRestored"); }
void FederateCallback::federationNotRestored() { Unused("federationNotRestored"); }

// With no observer set, the discovery is dropped silently; the forwarding callbacks below do the
// same.
void FederateCallback::discoverObjectInstance(RTI::ObjectHandle object, RTI::ObjectClassHandle cls, const char* name) {
  if (observer_) observer_->on_discover_object(object, cls, name);
}

void FederateCallback::reflectAttributeValues(RTI::ObjectHandle object, const RTI::AttributeHandleValuePairSet& values,
                                              const char* tag) {
  if (observer_) observer_->reflect(object, values, tag);
}

// The time-stamped overload only prints its name, and its values are lost.
void FederateCallback::reflectAttributeValues(RTI::ObjectHandle, const RTI::AttributeHandleValuePairSet&,
                                              const RTI::FedTime&, const char*, RTI::EventRetractionHandle) {
  Unused("reflectAttributeValues");
}

void FederateCallback::receiveInteraction(RTI::InteractionClassHandle, const RTI::ParameterHandleValuePairSet&,
                                          const char*) {
  Unused("receiveInteraction");
}

void FederateCallback::receiveInteraction(RTI::InteractionClassHandle, const RTI::ParameterHandleValuePairSet&,
                                          const RTI::FedTime&, const char*, RTI::EventRetractionHandle) {
  Unused("receiveInteraction");
}

void FederateCallback::removeObjectInstance(RTI::ObjectHandle object, const char* tag) {
  if (observer_) observer_->remove(object, tag);
}

// Only receive-order removals reach Federate; this overload just prints.
void FederateCallback::removeObjectInstance(RTI::ObjectHandle, const RTI::FedTime&, const char*,
                                            RTI::EventRetractionHandle) {
  Unused("removeObjectInstance");
}

void FederateCallback::attributesInScope(RTI::ObjectHandle, const RTI::AttributeHandleSet&) {
  Unused("attributesInScope");
}
void FederateCallback::attributesOutOfScope(RTI::ObjectHandle, const RTI::AttributeHandleSet&) {
  Unused("attributesOutOfScope");
}

void FederateCallback::provideAttributeValueUpdate(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles) {
  if (observer_) observer_->provide_update(object, handles);
}

void FederateCallback::turnUpdatesOnForObjectInstance(RTI::ObjectHandle, const RTI::AttributeHandleSet&) {
  Unused("turnUpdatesOnForObjectInstance");
}
void FederateCallback::turnUpdatesOffForObjectInstance(RTI::ObjectHandle, const RTI::AttributeHandleSet&) {
  Unused("turnUpdatesOffForObjectInstance");
}

// Forwarded, though Federate's handler for it does nothing.
void FederateCallback::requestAttributeOwnershipAssumption(RTI::ObjectHandle object,
                                                           const RTI::AttributeHandleSet& handles, const char* tag) {
  if (observer_) observer_->assumption_request(object, handles, tag);
}

void FederateCallback::attributeOwnershipDivestitureNotification(RTI::ObjectHandle, const RTI::AttributeHandleSet&) {
  Unused("attributeOwnershipDivestitureNotification");
}

void FederateCallback::attributeOwnershipAcquisitionNotification(RTI::ObjectHandle object,
                                                                 const RTI::AttributeHandleSet& handles) {
  // Federate passes this to the object at once, inside the tick.
  if (observer_) observer_->acquisition_notification(object, handles);
}

void FederateCallback::attributeOwnershipUnavailable(RTI::ObjectHandle, const RTI::AttributeHandleSet&) {
  Unused("attributeOwnershipUnavailable");
}

void FederateCallback::requestAttributeOwnershipRelease(RTI::ObjectHandle object,
                                                        const RTI::AttributeHandleSet& handles, const char* tag) {
  // Federate copies and queues this for answer_releases after the tick.
  if (observer_) observer_->request_release(object, handles, tag);
}

void FederateCallback::confirmAttributeOwnershipAcquisitionCancellation(RTI::ObjectHandle,
                                                                        const RTI::AttributeHandleSet&) {
  Unused("confirmAttributeOwnershipAcquisitionCancellation");
}
void FederateCallback::informAttributeOwnership(RTI::ObjectHandle, RTI::AttributeHandle, RTI::FederateHandle) {
  Unused("informAttributeOwnership");
}
void FederateCallback::attributeIsNotOwned(RTI::ObjectHandle, RTI::AttributeHandle) { Unused("attributeIsNotOwned"); }
void FederateCallback::attributeOwnedByRTI(RTI::ObjectHandle, RTI::AttributeHandle) { Unused("attributeOwnedByRTI"); }

void FederateCallback::timeRegulationEnabled(const RTI::FedTime& time) {
  std::cout << "timeRegulationEnabled" << std::endl;
  // The granted start time becomes the base of the next time request.
  federate_time = RTIfedTime(time).getTime();
}

void FederateCallback::timeConstrainedEnabled(const RTI::FedTime& time) {
  std::cout << "timeConstrainedEnabled" << std::endl;
  federate_time = RTIfedTime(time).getTime();
}

// Clearing advance_pending ends the tick loop in Federate::step, and federate_time becomes the
// granted time, the base of the next request.
void FederateCallback::timeAdvanceGrant(const RTI::FedTime& time) {
  advance_pending = false;
  federate_time = RTIfedTime(time).getTime();
}

void FederateCallback::requestRetraction(RTI::EventRetractionHandle) { Unused("requestRetraction"); }

}  // namespace Net
