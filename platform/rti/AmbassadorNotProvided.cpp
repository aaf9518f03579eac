// The services this RTI does not provide: each raises RTIinternalError("not implemented").
#include "rti/RTI.hh"

namespace RTI {

namespace {
[[noreturn]] void NotProvided() { throw RTIinternalError("not implemented"); }
}  // namespace

void RTIambassador::requestFederationSave(const char*, const FedTime&) { NotProvided(); }
void RTIambassador::requestFederationSave(const char*) { NotProvided(); }
void RTIambassador::federateSaveBegun() { NotProvided(); }
void RTIambassador::federateSaveComplete() { NotProvided(); }
void RTIambassador::federateSaveNotComplete() { NotProvided(); }
void RTIambassador::requestFederationRestore(const char*) { NotProvided(); }
void RTIambassador::federateRestoreComplete() { NotProvided(); }
void RTIambassador::federateRestoreNotComplete() { NotProvided(); }
void RTIambassador::localDeleteObjectInstance(ObjectHandle) { NotProvided(); }
void RTIambassador::changeAttributeTransportationType(ObjectHandle, const AttributeHandleSet&, TransportationHandle) {
  NotProvided();
}
void RTIambassador::changeInteractionTransportationType(InteractionClassHandle, TransportationHandle) { NotProvided(); }
void RTIambassador::requestClassAttributeValueUpdate(ObjectClassHandle, const AttributeHandleSet&) { NotProvided(); }
void RTIambassador::unconditionalAttributeOwnershipDivestiture(ObjectHandle, const AttributeHandleSet&) {
  NotProvided();
}
void RTIambassador::attributeOwnershipAcquisitionIfAvailable(ObjectHandle, const AttributeHandleSet&) { NotProvided(); }
void RTIambassador::cancelNegotiatedAttributeOwnershipDivestiture(ObjectHandle, const AttributeHandleSet&) {
  NotProvided();
}
void RTIambassador::cancelAttributeOwnershipAcquisition(ObjectHandle, const AttributeHandleSet&) { NotProvided(); }
void RTIambassador::queryAttributeOwnership(ObjectHandle, AttributeHandle) { NotProvided(); }
Boolean RTIambassador::isAttributeOwnedByFederate(ObjectHandle, AttributeHandle) { NotProvided(); }
void RTIambassador::disableTimeRegulation() { NotProvided(); }
void RTIambassador::disableTimeConstrained() { NotProvided(); }
void RTIambassador::timeAdvanceRequestAvailable(const FedTime&) { NotProvided(); }
void RTIambassador::nextEventRequest(const FedTime&) { NotProvided(); }
void RTIambassador::nextEventRequestAvailable(const FedTime&) { NotProvided(); }
void RTIambassador::flushQueueRequest(const FedTime&) { NotProvided(); }
void RTIambassador::enableAsynchronousDelivery() { NotProvided(); }
void RTIambassador::disableAsynchronousDelivery() { NotProvided(); }
void RTIambassador::queryLBTS(FedTime&) { NotProvided(); }
void RTIambassador::queryFederateTime(FedTime&) { NotProvided(); }
void RTIambassador::queryMinNextEventTime(FedTime&) { NotProvided(); }
void RTIambassador::modifyLookahead(const FedTime&) { NotProvided(); }
void RTIambassador::queryLookahead(FedTime&) { NotProvided(); }
void RTIambassador::retract(EventRetractionHandle) { NotProvided(); }
void RTIambassador::changeAttributeOrderType(ObjectHandle, const AttributeHandleSet&, OrderingHandle) { NotProvided(); }
void RTIambassador::changeInteractionOrderType(InteractionClassHandle, OrderingHandle) { NotProvided(); }
char* RTIambassador::getAttributeName(AttributeHandle, ObjectClassHandle) { NotProvided(); }
char* RTIambassador::getInteractionClassName(InteractionClassHandle) { NotProvided(); }
char* RTIambassador::getParameterName(ParameterHandle, InteractionClassHandle) { NotProvided(); }
ObjectHandle RTIambassador::getObjectInstanceHandle(const char*) { NotProvided(); }
ObjectClassHandle RTIambassador::getObjectClass(ObjectHandle) { NotProvided(); }
void RTIambassador::enableClassRelevanceAdvisorySwitch() { NotProvided(); }
void RTIambassador::disableClassRelevanceAdvisorySwitch() { NotProvided(); }
void RTIambassador::enableAttributeRelevanceAdvisorySwitch() { NotProvided(); }
void RTIambassador::disableAttributeRelevanceAdvisorySwitch() { NotProvided(); }
void RTIambassador::enableAttributeScopeAdvisorySwitch() { NotProvided(); }
void RTIambassador::disableAttributeScopeAdvisorySwitch() { NotProvided(); }
void RTIambassador::enableInteractionRelevanceAdvisorySwitch() { NotProvided(); }
void RTIambassador::disableInteractionRelevanceAdvisorySwitch() { NotProvided(); }

}  // namespace RTI
