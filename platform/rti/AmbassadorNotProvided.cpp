// The services this RTI does not provide. Each raises RTIinternalError, the one exception the
// standard lets every service raise, with a reason naming the service ("... is not available in
// this RTI"). The answers to a save or a restore are refused as the standard refuses them when
// none is in progress, which with this RTI is always.
#include <string>

#include "rti/RTI.hh"

namespace RTI {

namespace {
// No ambassador state is read or changed and nothing reaches the gateway, so these services throw
// alike before a join, after a resign or after a lost link.
[[noreturn]] void NotAvailable(const char* service) {
  throw RTIinternalError((std::string(service) + " is not available in this RTI").c_str());
}
// The three answers to a save throw without looking at any state. Deliver has no case for a save
// or restore callback, so nothing ever starts one to answer.
[[noreturn]] void NoSave() { throw SaveNotInitiated("no federation save is in progress"); }
[[noreturn]] void NoRestore() { throw RestoreNotRequested("no federation restore is in progress"); }
}  // namespace

// The timed and untimed forms give the same reason; the label and the time are not looked at.
void RTIambassador::requestFederationSave(const char*, const FedTime&) { NotAvailable("requestFederationSave"); }
void RTIambassador::requestFederationSave(const char*) { NotAvailable("requestFederationSave"); }
void RTIambassador::federateSaveBegun() { NoSave(); }
void RTIambassador::federateSaveComplete() { NoSave(); }
void RTIambassador::federateSaveNotComplete() { NoSave(); }
// Asking for a restore is unavailable, while the answers to one are refused as not requested.
void RTIambassador::requestFederationRestore(const char*) { NotAvailable("requestFederationRestore"); }
void RTIambassador::federateRestoreComplete() { NoRestore(); }
void RTIambassador::federateRestoreNotComplete() { NoRestore(); }
// The handles are not checked, so an unknown object or class still gets this reason rather than an
// error naming the handle.
void RTIambassador::changeAttributeTransportationType(ObjectHandle, const AttributeHandleSet&, TransportationHandle) {
  NotAvailable("changeAttributeTransportationType");
}
void RTIambassador::changeInteractionTransportationType(InteractionClassHandle, TransportationHandle) {
  NotAvailable("changeInteractionTransportationType");
}
// Negotiated divestiture, acquisition and the release response are provided in
// AmbassadorServices.cpp; these variants and the two cancellations are not.
void RTIambassador::unconditionalAttributeOwnershipDivestiture(ObjectHandle, const AttributeHandleSet&) {
  NotAvailable("unconditionalAttributeOwnershipDivestiture");
}
void RTIambassador::attributeOwnershipAcquisitionIfAvailable(ObjectHandle, const AttributeHandleSet&) {
  NotAvailable("attributeOwnershipAcquisitionIfAvailable");
}
void RTIambassador::cancelNegotiatedAttributeOwnershipDivestiture(ObjectHandle, const AttributeHandleSet&) {
  NotAvailable("cancelNegotiatedAttributeOwnershipDivestiture");
}
void RTIambassador::cancelAttributeOwnershipAcquisition(ObjectHandle, const AttributeHandleSet&) {
  NotAvailable("cancelAttributeOwnershipAcquisition");
}
// The handles that timed updates and sends return can therefore never be withdrawn once sent.
void RTIambassador::retract(EventRetractionHandle) { NotAvailable("retract"); }
void RTIambassador::changeAttributeOrderType(ObjectHandle, const AttributeHandleSet&, OrderingHandle) {
  NotAvailable("changeAttributeOrderType");
}
void RTIambassador::changeInteractionOrderType(InteractionClassHandle, OrderingHandle) {
  NotAvailable("changeInteractionOrderType");
}
// Each switch throws whether it would turn on or off, and Deliver has no case for any advisory
// callback.
void RTIambassador::enableClassRelevanceAdvisorySwitch() { NotAvailable("enableClassRelevanceAdvisorySwitch"); }
void RTIambassador::disableClassRelevanceAdvisorySwitch() { NotAvailable("disableClassRelevanceAdvisorySwitch"); }
void RTIambassador::enableAttributeRelevanceAdvisorySwitch() { NotAvailable("enableAttributeRelevanceAdvisorySwitch"); }
void RTIambassador::disableAttributeRelevanceAdvisorySwitch() {
  NotAvailable("disableAttributeRelevanceAdvisorySwitch");
}
void RTIambassador::enableAttributeScopeAdvisorySwitch() { NotAvailable("enableAttributeScopeAdvisorySwitch"); }
void RTIambassador::disableAttributeScopeAdvisorySwitch() { NotAvailable("disableAttributeScopeAdvisorySwitch"); }
void RTIambassador::enableInteractionRelevanceAdvisorySwitch() {
  NotAvailable("enableInteractionRelevanceAdvisorySwitch");
}
void RTIambassador::disableInteractionRelevanceAdvisorySwitch() {
  NotAvailable("disableInteractionRelevanceAdvisorySwitch");
}

}  // namespace RTI
