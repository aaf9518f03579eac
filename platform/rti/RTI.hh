// The HLA 1.3 C++ interface of our run-time infrastructure: the names, signatures and
// ownership rules of the standard interface, so that a program written against it also
// builds against another HLA 1.3 RTI. Callbacks arrive only inside RTIambassador::tick.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace RTI {

// Fixed-width types, so ULong and Long are 32 bits and UShort 16 bits on every platform, whatever
// width the compiler gives long; a value encoded by one federate has the same width in another.
typedef uint32_t ULong;
typedef int32_t Long;
typedef uint16_t UShort;
typedef double Double;
typedef float Float;

// RTI_FALSE is 0 and RTI_TRUE is 1. A Boolean converts to int on its own, so it works in an if,
// but an int or a bool needs a cast to become a Boolean.
enum Boolean { RTI_FALSE = 0, RTI_TRUE };

// The values start at 1, so a zeroed ResignAction is none of them.
// DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES is 3, the same number as RELEASE_ATTRIBUTES |
// DELETE_OBJECTS.
enum ResignAction {
  RELEASE_ATTRIBUTES = 1,
  DELETE_OBJECTS = 2,
  DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES = 3,
  NO_ACTION = 4
};

// Every kind of handle is the same 32-bit integer, so the compiler accepts an attribute handle
// where an object handle is wanted. Overloads cannot tell one kind of handle from another.
typedef ULong Handle;
typedef Handle ObjectClassHandle;
typedef Handle AttributeHandle;
typedef Handle InteractionClassHandle;
typedef Handle ParameterHandle;
typedef Handle ObjectHandle;
typedef Handle FederateHandle;
typedef Handle SpaceHandle;
typedef Handle TransportationHandle;
typedef Handle OrderingHandle;
typedef ULong UniqueID;
// Seconds, as the two-argument tick takes them.
typedef double TickTime;

// Names one timestamped event by the federate that sent it and that federate's serial number. The
// timed update, interaction and delete calls return one, and retract and requestRetraction take it
// back.
struct EventRetractionHandle {
  ULong serialNumber;
  FederateHandle sendingFederate;
};

// Every exception carries a reason and its class name; printing gives "Name: reason".
class Exception {
 public:
  // The reason defaults to the empty string. Each class made by RTI_EXCEPT passes its reason
  // through here and then sets its own name.
  explicit Exception(const char* reason = "");
  // Copy and assignment are declared by hand, beside a private std::string and two public raw
  // pointers, so a copy's fields come from what the implementation writes, not from a plain
  // member-wise copy.
  Exception(const Exception& other);
  Exception& operator=(const Exception& other);
  // Virtual, so an exception of any derived class can be deleted through an Exception pointer.
  virtual ~Exception();
  // Public raw pointers, as the interface names them. Callers read _reason and _name directly
  // instead of calling accessors.
  const char* _reason;
  const char* _name;

 protected:
  // Stores the pointer without copying the text, so the name must outlive the exception.
  // RTI_EXCEPT passes a string literal, which has static storage.
  void setName(const char* name) { _name = name; }

 private:
  std::string reasonText_;
};

std::ostream& operator<<(std::ostream& stream, const Exception& e);
// The pointer form is for code that throws and catches exceptions by pointer.
std::ostream& operator<<(std::ostream& stream, const Exception* e);

// Every exception name of the interface, for defining them and for telling them apart on the wire.
#define RTI_EXCEPTION_NAMES(X)                \
  X(ArrayIndexOutOfBounds)                    \
  X(AsynchronousDeliveryAlreadyDisabled)      \
  X(AsynchronousDeliveryAlreadyEnabled)       \
  X(AttributeAcquisitionWasNotRequested)      \
  X(AttributeAcquisitionWasNotCanceled)       \
  X(AttributeAlreadyBeingAcquired)            \
  X(AttributeAlreadyBeingDivested)            \
  X(AttributeAlreadyOwned)                    \
  X(AttributeDivestitureWasNotRequested)      \
  X(AttributeNotDefined)                      \
  X(AttributeNotKnown)                        \
  X(AttributeNotOwned)                        \
  X(AttributeNotPublished)                    \
  X(ConcurrentAccessAttempted)                \
  X(CouldNotDiscover)                         \
  X(CouldNotOpenFED)                          \
  X(CouldNotRestore)                          \
  X(DeletePrivilegeNotHeld)                   \
  X(DimensionNotDefined)                      \
  X(EnableTimeConstrainedPending)             \
  X(EnableTimeConstrainedWasNotPending)       \
  X(EnableTimeRegulationPending)              \
  X(EnableTimeRegulationWasNotPending)        \
  X(ErrorReadingFED)                          \
  X(EventNotKnown)                            \
  X(FederateAlreadyExecutionMember)           \
  X(FederateInternalError)                    \
  X(FederateLoggingServiceCalls)              \
  X(FederateNotExecutionMember)               \
  X(FederateOwnsAttributes)                   \
  X(FederateWasNotAskedToReleaseAttribute)    \
  X(FederatesCurrentlyJoined)                 \
  X(FederationExecutionAlreadyExists)         \
  X(FederationExecutionDoesNotExist)          \
  X(FederationTimeAlreadyPassed)              \
  X(HandleValuePairMaximumExceeded)           \
  X(InteractionClassNotDefined)               \
  X(InteractionClassNotKnown)                 \
  X(InteractionClassNotPublished)             \
  X(InteractionClassNotSubscribed)            \
  X(InteractionParameterNotDefined)           \
  X(InteractionParameterNotKnown)             \
  X(InvalidExtents)                           \
  X(InvalidFederationTime)                    \
  X(InvalidHandleValuePairSetContext)         \
  X(InvalidLookahead)                         \
  X(InvalidOrderingHandle)                    \
  X(InvalidRegionContext)                     \
  X(InvalidResignAction)                      \
  X(InvalidRetractionHandle)                  \
  X(InvalidTransportationHandle)              \
  X(MemoryExhausted)                          \
  X(NameNotFound)                             \
  X(ObjectClassNotDefined)                    \
  X(ObjectClassNotKnown)                      \
  X(ObjectClassNotPublished)                  \
  X(ObjectClassNotSubscribed)                 \
  X(ObjectNotKnown)                           \
  X(ObjectAlreadyRegistered)                  \
  X(OwnershipAcquisitionPending)              \
  X(RegionInUse)                              \
  X(RegionNotKnown)                           \
  X(RestoreInProgress)                        \
  X(RestoreNotRequested)                      \
  X(RTIinternalError)                         \
  X(SpaceNotDefined)                          \
  X(SaveInProgress)                           \
  X(SaveNotInitiated)                         \
  X(SpecifiedSaveLabelDoesNotExist)           \
  X(SynchronizationPointLabelWasNotAnnounced) \
  X(TimeAdvanceAlreadyInProgress)             \
  X(TimeAdvanceWasNotInProgress)              \
  X(TimeConstrainedAlreadyEnabled)            \
  X(TimeConstrainedWasNotEnabled)             \
  X(TimeRegulationAlreadyEnabled)             \
  X(TimeRegulationWasNotEnabled)              \
  X(UnableToPerformSave)                      \
  X(ValueCountExceeded)                       \
  X(ValueLengthExceeded)

// Makes one class per name given to it. For example, X(NameNotFound) yields class NameNotFound,
// whose constructor sets _name to the literal "NameNotFound" made by #A. Since every class derives
// from Exception, catching Exception& catches each of them.
#define RTI_EXCEPT(A)                                                        \
  class A : public Exception {                                               \
   public:                                                                   \
    explicit A(const char* reason = "") : Exception(reason) { setName(#A); } \
  };
// Only RTI_EXCEPT is undefined afterwards; RTI_EXCEPTION_NAMES stays defined so the list can be
// expanded again with another X. A name added to the list becomes a class here at once.
RTI_EXCEPTION_NAMES(RTI_EXCEPT)
#undef RTI_EXCEPT

// Logical time. RTIfedTime (fedtime.hh) is the one implementation.
class FedTime {
 public:
  // An abstract interface: each operator takes a FedTime&, so an implementation has to treat the
  // argument as its own concrete type to read its value.
  virtual ~FedTime() {}
  virtual void setZero() = 0;
  // Not const, like isPositiveInfinity and getPrintableString, so these cannot be called on a
  // const FedTime&, such as the one a callback receives.
  virtual Boolean isZero() = 0;
  virtual void setEpsilon() = 0;
  virtual void setPositiveInfinity() = 0;
  virtual Boolean isPositiveInfinity() = 0;
  virtual FedTime& operator+=(const FedTime&) = 0;
  virtual FedTime& operator-=(const FedTime&) = 0;
  // The comparisons return Boolean, not bool, and each of the six is pure virtual, so no one of
  // them is derived from another here.
  virtual Boolean operator<=(const FedTime&) const = 0;
  virtual Boolean operator<(const FedTime&) const = 0;
  virtual Boolean operator>=(const FedTime&) const = 0;
  virtual Boolean operator>(const FedTime&) const = 0;
  virtual Boolean operator==(const FedTime&) const = 0;
  virtual FedTime& operator=(const FedTime&) = 0;
  // encode takes no size, so the caller has to size the buffer with encodedLength first.
  // getPrintableLength and getPrintableString are paired in the same way.
  virtual int encodedLength() const = 0;
  virtual void encode(char* buffer) const = 0;
  virtual int getPrintableLength() const = 0;
  virtual void getPrintableString(char*) = 0;
};

// Makes time values for a program that knows only FedTime (libFedTime); the caller deletes them.
// decode reads what FedTime::encode wrote.
class FedTimeFactory {
 public:
  static FedTime* makeZero();
  // There is no length parameter, so buf must hold a whole encoding as encode wrote it.
  static FedTime* decode(const char* buf);
};

// Ordered lists: insertion order and duplicates are kept; the caller deletes what a factory
// makes; an index past the end raises ArrayIndexOutOfBounds.
class AttributeHandleSet {
 public:
  // The interfaces are abstract: a program gets its sets from the factories below and reaches them
  // only through pointers or references. Valid indexes run from 0 to size() - 1.
  virtual ~AttributeHandleSet() {}
  virtual ULong size() const = 0;
  virtual AttributeHandle getHandle(ULong i) const = 0;
  virtual void add(AttributeHandle h) = 0;
  virtual void remove(AttributeHandle h) = 0;
  // empty() clears the set and isEmpty() asks whether it is empty; the verb and the question are
  // two different members.
  virtual void empty() = 0;
  virtual Boolean isEmpty() const = 0;
  virtual Boolean isMember(AttributeHandle h) const = 0;
};

// Has the same shape as AttributeHandleSet but has no isEmpty, so a caller tests size() == 0
// instead.
class FederateHandleSet {
 public:
  virtual ~FederateHandleSet() {}
  virtual ULong size() const = 0;
  virtual FederateHandle getHandle(ULong i) const = 0;
  virtual void add(FederateHandle h) = 0;
  virtual void remove(FederateHandle h) = 0;
  virtual void empty() = 0;
  virtual Boolean isMember(FederateHandle h) const = 0;
};

// Each entry pairs a handle with a value of explicit length, so a value is not ended by a zero
// byte. To copy a value out, the caller learns its length from getValueLength, then passes a
// buffer of at least that size to getValue.
class AttributeHandleValuePairSet {
 public:
  virtual ~AttributeHandleValuePairSet() {}
  virtual ULong size() const = 0;
  virtual Handle getHandle(ULong i) const = 0;
  virtual ULong getValueLength(ULong i) const = 0;
  virtual void getValue(ULong i, char* buff, ULong& valueLength) const = 0;
  // Returns the entry's bytes and gives their count through valueLength, with no caller buffer
  // needed.
  virtual char* getValuePointer(ULong i, ULong& valueLength) const = 0;
  // The length comes separately from buff, so the value may contain zero bytes.
  virtual void add(Handle h, const char* buff, ULong valueLength) = 0;
  virtual void remove(Handle h) = 0;
  virtual void empty() = 0;
};

// Has the same interface as AttributeHandleValuePairSet, with parameter handles in place of
// attribute handles.
class ParameterHandleValuePairSet {
 public:
  virtual ~ParameterHandleValuePairSet() {}
  virtual ULong size() const = 0;
  virtual Handle getHandle(ULong i) const = 0;
  virtual ULong getValueLength(ULong i) const = 0;
  virtual void getValue(ULong i, char* buff, ULong& valueLength) const = 0;
  virtual char* getValuePointer(ULong i, ULong& valueLength) const = 0;
  virtual void add(Handle h, const char* buff, ULong valueLength) = 0;
  virtual void remove(Handle h) = 0;
  virtual void empty() = 0;
};

// The only way to get a concrete set, since the set classes are abstract; each create returns a
// new object behind the interface pointer.
struct AttributeHandleSetFactory {
  static AttributeHandleSet* create(ULong count);
};
struct AttributeSetFactory {
  static AttributeHandleValuePairSet* create(ULong count);
};
struct ParameterSetFactory {
  static ParameterHandleValuePairSet* create(ULong count);
};

// The callbacks, in the standard's slot order.
class FederateAmbassador {
 public:
  // Every callback is pure virtual, so a federate's ambassador must override all of them before it
  // can be made.
  virtual ~FederateAmbassador() {}

  // Synchronization points, then save and restore: the answers to the federation-management calls
  // of RTIambassador.
  virtual void synchronizationPointRegistrationSucceeded(const char* label) = 0;
  virtual void synchronizationPointRegistrationFailed(const char* label) = 0;
  virtual void announceSynchronizationPoint(const char* label, const char* tag) = 0;
  virtual void federationSynchronized(const char* label) = 0;
  virtual void initiateFederateSave(const char* label) = 0;
  virtual void federationSaved() = 0;
  virtual void federationNotSaved() = 0;
  virtual void requestFederationRestoreSucceeded(const char* label) = 0;
  virtual void requestFederationRestoreFailed(const char* label, const char* reason) = 0;
  virtual void federationRestoreBegun() = 0;
  virtual void initiateFederateRestore(const char* label, FederateHandle handle) = 0;
  virtual void federationRestored() = 0;
  virtual void federationNotRestored() = 0;

  // Advisories, each giving the class whose registration or interaction sending is switched on or
  // off.
  virtual void startRegistrationForObjectClass(ObjectClassHandle theClass) = 0;
  virtual void stopRegistrationForObjectClass(ObjectClassHandle theClass) = 0;
  virtual void turnInteractionsOn(InteractionClassHandle theHandle) = 0;
  virtual void turnInteractionsOff(InteractionClassHandle theHandle) = 0;

  // Gives the handle that later reflections and removals of the same object carry, with the
  // object's class and name.
  virtual void discoverObjectInstance(ObjectHandle theObject, ObjectClassHandle theObjectClass,
                                      const char* theObjectName) = 0;
  virtual void reflectAttributeValues(ObjectHandle theObject, const AttributeHandleValuePairSet& theAttributes,
                                      const char* theTag) = 0;
  // The timed forms add the event's time and the handle that identifies it for a retraction.
  virtual void reflectAttributeValues(ObjectHandle theObject, const AttributeHandleValuePairSet& theAttributes,
                                      const FedTime& theTime, const char* theTag, EventRetractionHandle theHandle) = 0;
  virtual void receiveInteraction(InteractionClassHandle theInteraction,
                                  const ParameterHandleValuePairSet& theParameters, const char* theTag) = 0;
  virtual void receiveInteraction(InteractionClassHandle theInteraction,
                                  const ParameterHandleValuePairSet& theParameters, const FedTime& theTime,
                                  const char* theTag, EventRetractionHandle theHandle) = 0;
  virtual void removeObjectInstance(ObjectHandle theObject, const char* theTag) = 0;
  virtual void removeObjectInstance(ObjectHandle theObject, const FedTime& theTime, const char* theTag,
                                    EventRetractionHandle theHandle) = 0;
  // Scope and update advisories, each naming one object and a set of its attributes.
  virtual void attributesInScope(ObjectHandle theObject, const AttributeHandleSet& theAttributes) = 0;
  virtual void attributesOutOfScope(ObjectHandle theObject, const AttributeHandleSet& theAttributes) = 0;
  virtual void provideAttributeValueUpdate(ObjectHandle theObject, const AttributeHandleSet& theAttributes) = 0;
  virtual void turnUpdatesOnForObjectInstance(ObjectHandle theObject, const AttributeHandleSet& theAttributes) = 0;
  virtual void turnUpdatesOffForObjectInstance(ObjectHandle theObject, const AttributeHandleSet& theAttributes) = 0;

  // Ownership negotiation, covering attribute offers, releases, acquisitions and cancellations.
  virtual void requestAttributeOwnershipAssumption(ObjectHandle theObject, const AttributeHandleSet& offeredAttributes,
                                                   const char* theTag) = 0;
  virtual void attributeOwnershipDivestitureNotification(ObjectHandle theObject,
                                                         const AttributeHandleSet& releasedAttributes) = 0;
  virtual void attributeOwnershipAcquisitionNotification(ObjectHandle theObject,
                                                         const AttributeHandleSet& securedAttributes) = 0;
  virtual void attributeOwnershipUnavailable(ObjectHandle theObject, const AttributeHandleSet& theAttributes) = 0;
  virtual void requestAttributeOwnershipRelease(ObjectHandle theObject, const AttributeHandleSet& candidateAttributes,
                                                const char* theTag) = 0;
  virtual void confirmAttributeOwnershipAcquisitionCancellation(ObjectHandle theObject,
                                                                const AttributeHandleSet& theAttributes) = 0;
  // The three possible answers to queryAttributeOwnership: an owning federate, no owner, or the
  // RTI itself.
  virtual void informAttributeOwnership(ObjectHandle theObject, AttributeHandle theAttribute,
                                        FederateHandle theOwner) = 0;
  virtual void attributeIsNotOwned(ObjectHandle theObject, AttributeHandle theAttribute) = 0;
  virtual void attributeOwnedByRTI(ObjectHandle theObject, AttributeHandle theAttribute) = 0;

  // Time-management answers: confirmation of enableTimeRegulation and enableTimeConstrained, the
  // grant for an advance request, and a retraction request.
  virtual void timeRegulationEnabled(const FedTime& theFederateTime) = 0;
  virtual void timeConstrainedEnabled(const FedTime& theFederateTime) = 0;
  virtual void timeAdvanceGrant(const FedTime& theTime) = 0;
  virtual void requestRetraction(EventRetractionHandle theHandle) = 0;
};

// The form in which joinFederationExecution takes the ambassador that receives the callbacks.
typedef FederateAmbassador* FederateAmbassadorPtr;

// Only declared, since only a pointer to it is used here.
class Connection;  // the client's link to the gateway (socket or in-process)

// The services. The constructor connects to the gateway (DRAVIK_RTI_HOST, DRAVIK_RTI_PORT) and
// throws RTIinternalError when nothing answers there.
class RTIambassador {
 public:
  RTIambassador();
  ~RTIambassador();
  // Copying is deleted, so no two ambassador objects come to share one impl_ by copy.
  RTIambassador(const RTIambassador&) = delete;
  RTIambassador& operator=(const RTIambassador&) = delete;

  // Federation management
  void createFederationExecution(const char* executionName, const char* FED);
  void destroyFederationExecution(const char* executionName);
  // Returns this federate's handle. The given ambassador is the one whose callbacks tick delivers.
  FederateHandle joinFederationExecution(const char* yourName, const char* executionName,
                                         FederateAmbassadorPtr federateAmbassadorReference);
  void resignFederationExecution(ResignAction theAction);
  void registerFederationSynchronizationPoint(const char* label, const char* theTag);
  // This form limits the synchronization point to the federates in syncSet; the other form has no
  // set.
  void registerFederationSynchronizationPoint(const char* label, const char* theTag, const FederateHandleSet& syncSet);
  void synchronizationPointAchieved(const char* label);
  // The save is either at a federation time or, in the form without theTime, without one.
  void requestFederationSave(const char* label, const FedTime& theTime);
  void requestFederationSave(const char* label);
  void federateSaveBegun();
  void federateSaveComplete();
  void federateSaveNotComplete();
  void requestFederationRestore(const char* label);
  void federateRestoreComplete();
  void federateRestoreNotComplete();

  // Declaration management
  void publishObjectClass(ObjectClassHandle theClass, const AttributeHandleSet& attributeList);
  void unpublishObjectClass(ObjectClassHandle theClass);
  void publishInteractionClass(InteractionClassHandle theInteraction);
  void unpublishInteractionClass(InteractionClassHandle theInteraction);
  // active defaults to RTI_TRUE, like subscribeInteractionClass below.
  void subscribeObjectClassAttributes(ObjectClassHandle theClass, const AttributeHandleSet& attributeList,
                                      Boolean active = RTI_TRUE);
  void unsubscribeObjectClass(ObjectClassHandle theClass);
  void subscribeInteractionClass(InteractionClassHandle theClass, Boolean active = RTI_TRUE);
  void unsubscribeInteractionClass(InteractionClassHandle theClass);

  // Object management
  ObjectHandle registerObjectInstance(ObjectClassHandle theClass, const char* theObject);
  ObjectHandle registerObjectInstance(ObjectClassHandle theClass);
  // The timed form returns the handle that retract takes; the untimed forms return nothing to
  // retract.
  EventRetractionHandle updateAttributeValues(ObjectHandle theObject, const AttributeHandleValuePairSet& theAttributes,
                                              const FedTime& theTime, const char* theTag);
  // Without a time: an update of attributes this federate registered and still owns cannot be
  // refused, so it waits for no answer, and such updates go out to rtig together, in order with
  // every other call: with the next call that is answered, in the next tick, or at the latest
  // about a millisecond after they were made.
  void updateAttributeValues(ObjectHandle theObject, const AttributeHandleValuePairSet& theAttributes,
                             const char* theTag);
  EventRetractionHandle sendInteraction(InteractionClassHandle theInteraction,
                                        const ParameterHandleValuePairSet& theParameters, const FedTime& theTime,
                                        const char* theTag);
  void sendInteraction(InteractionClassHandle theInteraction, const ParameterHandleValuePairSet& theParameters,
                       const char* theTag);
  EventRetractionHandle deleteObjectInstance(ObjectHandle theObject, const FedTime& theTime, const char* theTag);
  void deleteObjectInstance(ObjectHandle theObject, const char* theTag);
  void localDeleteObjectInstance(ObjectHandle theObject);
  void changeAttributeTransportationType(ObjectHandle theObject, const AttributeHandleSet& theAttributes,
                                         TransportationHandle theType);
  void changeInteractionTransportationType(InteractionClassHandle theClass, TransportationHandle theType);
  void requestObjectAttributeValueUpdate(ObjectHandle theObject, const AttributeHandleSet& theAttributes);
  void requestClassAttributeValueUpdate(ObjectClassHandle theClass, const AttributeHandleSet& theAttributes);

  // Ownership management
  void unconditionalAttributeOwnershipDivestiture(ObjectHandle theObject, const AttributeHandleSet& theAttributes);
  void negotiatedAttributeOwnershipDivestiture(ObjectHandle theObject, const AttributeHandleSet& theAttributes,
                                               const char* theTag);
  void attributeOwnershipAcquisition(ObjectHandle theObject, const AttributeHandleSet& desiredAttributes,
                                     const char* theTag);
  void attributeOwnershipAcquisitionIfAvailable(ObjectHandle theObject, const AttributeHandleSet& desiredAttributes);
  // The one ownership call that returns a set rather than nothing.
  AttributeHandleSet* attributeOwnershipReleaseResponse(ObjectHandle theObject,
                                                        const AttributeHandleSet& theAttributes);
  void cancelNegotiatedAttributeOwnershipDivestiture(ObjectHandle theObject, const AttributeHandleSet& theAttributes);
  void cancelAttributeOwnershipAcquisition(ObjectHandle theObject, const AttributeHandleSet& theAttributes);
  // The answer comes back as one of informAttributeOwnership, attributeIsNotOwned or
  // attributeOwnedByRTI. isAttributeOwnedByFederate returns its answer directly instead.
  void queryAttributeOwnership(ObjectHandle theObject, AttributeHandle theAttribute);
  Boolean isAttributeOwnedByFederate(ObjectHandle theObject, AttributeHandle theAttribute);

  // Time management
  void enableTimeRegulation(const FedTime& theFederateTime, const FedTime& theLookahead);
  void disableTimeRegulation();
  void enableTimeConstrained();
  void disableTimeConstrained();
  // The grant comes back through timeAdvanceGrant, like the answers to the three requests after
  // it.
  void timeAdvanceRequest(const FedTime& theTime);
  void timeAdvanceRequestAvailable(const FedTime& theTime);
  void nextEventRequest(const FedTime& theTime);
  void nextEventRequestAvailable(const FedTime& theTime);
  void flushQueueRequest(const FedTime& theTime);
  void enableAsynchronousDelivery();
  void disableAsynchronousDelivery();
  // The query calls write into the caller's FedTime rather than returning a new one.
  void queryLBTS(FedTime& theTime);
  void queryFederateTime(FedTime& theTime);
  void queryMinNextEventTime(FedTime& theTime);
  void modifyLookahead(const FedTime& theLookahead);
  void queryLookahead(FedTime& theTime);
  void retract(EventRetractionHandle theHandle);
  void changeAttributeOrderType(ObjectHandle theObject, const AttributeHandleSet& theAttributes,
                                OrderingHandle theType);
  void changeInteractionOrderType(InteractionClassHandle theClass, OrderingHandle theType);

  // Support services
  ObjectClassHandle getObjectClassHandle(const char* theName);
  char* getObjectClassName(ObjectClassHandle theHandle);
  AttributeHandle getAttributeHandle(const char* theName, ObjectClassHandle whichClass);
  char* getAttributeName(AttributeHandle theHandle, ObjectClassHandle whichClass);
  InteractionClassHandle getInteractionClassHandle(const char* theName);
  char* getInteractionClassName(InteractionClassHandle theHandle);
  ParameterHandle getParameterHandle(const char* theName, InteractionClassHandle whichClass);
  char* getParameterName(ParameterHandle theHandle, InteractionClassHandle whichClass);
  ObjectHandle getObjectInstanceHandle(const char* theName);
  char* getObjectInstanceName(ObjectHandle theHandle);
  ObjectClassHandle getObjectClass(ObjectHandle theObject);
  // The advisory switches come in enable and disable pairs, one pair for each kind of advisory.
  void enableClassRelevanceAdvisorySwitch();
  void disableClassRelevanceAdvisorySwitch();
  void enableAttributeRelevanceAdvisorySwitch();
  void disableAttributeRelevanceAdvisorySwitch();
  void enableAttributeScopeAdvisorySwitch();
  void disableAttributeScopeAdvisorySwitch();
  void enableInteractionRelevanceAdvisorySwitch();
  void disableInteractionRelevanceAdvisorySwitch();

  // Delivers the callbacks that have arrived (a snapshot of a bounded amount, never blocking);
  // RTI_TRUE when more are pending. The second form first waits up to minimum seconds for
  // something to arrive, and stops delivering when maximum seconds are over.
  Boolean tick();
  Boolean tick(TickTime minimum, TickTime maximum);

  // Not part of the standard interface: a link made by the caller (the in-process gateway).
  explicit RTIambassador(Connection* link);

 private:
  // Impl is only declared here, so the header shows none of the link's state and its layout can
  // change without changing this interface.
  struct Impl;
  Impl* impl_;
};

}  // namespace RTI
