// The service requests, grouped as the services are: federation, declaration, object,
// ownership and time management, then the support services.
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "rti/AmbassadorImpl.h"
#include "rti/RTI.hh"
#include "rti/Wire.h"
#include "rti/fedtime.hh"

using namespace RTIwire;

namespace RTI {

namespace {

// Copies the handles in the set's index order, from 0 to size()-1; an empty set gives an empty
// list, which is sent as an empty set.
Handles ToHandles(const AttributeHandleSet& set) {
  Handles hs;
  for (ULong i = 0; i < set.size(); ++i) hs.push_back(set.getHandle(i));
  return hs;
}

// Refused here, before it would cost the sender its connection.
void CheckFits(size_t bytes, const char* what) {
  // Tested on the whole request, values included, before any byte is sent, so an oversize update
  // or interaction throws while the link stays usable.
  if (!FitsReceivers(bytes)) throw RTIinternalError(TooLarge(what, bytes).c_str());
}

// The request of an update or an interaction: its own bytes, and the values where they lie in
// the set, sent from there without a copy.
class SentRequest {
 public:
  // The layout is the header, the target and the value count, then each value's handle and length,
  // then the tag, the timed flag and the time. Reserve counts only the bytes own_ will hold,
  // because the values stay in the caller's set.
  template <class Set>
  SentRequest(uint8_t kind, uint32_t id, uint32_t target, const Set& set, const char* tag, bool timed, double time) {
    const std::string t = tag ? tag : "";
    Writer w(kind, id);
    w.Reserve(kHeader + 8 + 8 * set.size() + 4 + t.size() + 9).U32(target).U32(set.size());
    for (ULong i = 0; i < set.size(); ++i) {
      ULong len = 0;
      const char* p = set.getValuePointer(i, len);
      w.U32(set.getHandle(i)).U32(len);
      // The cut is right after this value's length field. With two values, Parts yields own_ up to
      // cut 0, value 0, own_ from cut 0 to cut 1, value 1, then the rest of own_ (tag, flag,
      // time).
      cuts_.push_back(w.Message().size());
      // The view points at the memory getValuePointer gave, so the set must stay unchanged until
      // the request is sent; each caller here builds and sends in the same function.
      values_.emplace_back(p, len);
    }
    w.Str(t).U8(timed ? 1 : 0).F64(time);
    own_ = w.Take();
  }
  // An empty value adds no part, because its zero length field is already in own_.
  std::vector<std::string_view> Parts() const {
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (size_t i = 0; i < values_.size(); ++i) {
      parts.emplace_back(own_.data() + from, cuts_[i] - from);
      if (!values_[i].empty()) parts.push_back(values_[i]);
      from = cuts_[i];
    }
    parts.emplace_back(own_.data() + from, own_.size() - from);
    return parts;
  }
  // The size on the wire, own bytes plus values, which is what CheckFits tests.
  size_t Size() const {
    size_t n = own_.size();
    for (const auto& v : values_) n += v.size();
    return n;
  }

 private:
  std::string own_;
  std::vector<size_t> cuts_;  // where in own_ each value goes
  std::vector<std::string_view> values_;
};

double TimeOf(const FedTime& t) { return RTIfedTime(t).getTime(); }

// A null pointer becomes an empty string, so a null tag, name or label is sent as empty.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

// ---- federation management ----

void RTIambassador::createFederationExecution(const char* executionName, const char* FED) {
  // The gateway never opens a path it receives: the file is read here and its text sent.
  std::string text;
  bool readable = false;
  // FED may name a file or be the text itself. When the file opens and reads without error, its
  // contents go with flag 1. Otherwise the argument is sent as given with flag 0, and that
  // includes a read that fails midway.
  if (FILE* f = std::fopen(Text(FED).c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    readable = !std::ferror(f);
    std::fclose(f);
  }
  if (!readable) text = Text(FED);
  // One message carries the whole file; over the bound the gateway could only drop the link.
  const size_t room = kMaxFrame - kHeader - 16 - std::strlen(Text(executionName).c_str());
  if (text.size() > room)
    throw RTIinternalError(("the FED file is too large: " + std::to_string(text.size()) + " bytes, at most " +
                            std::to_string(room) + " fit one message to rtig")
                               .c_str());
  impl_->Do(Writer(kCreate, impl_->NextId()).Str(Text(executionName)).U8(readable ? 1 : 0).Str(text));
}

void RTIambassador::destroyFederationExecution(const char* executionName) {
  impl_->Do(Writer(kDestroy, impl_->NextId()).Str(Text(executionName)));
}

FederateHandle RTIambassador::joinFederationExecution(const char* yourName, const char* executionName,
                                                      FederateAmbassadorPtr federateAmbassadorReference) {
  // callbacks is set only after the gateway accepts the join, so a refused join leaves the earlier
  // federate ambassador, or none, in place.
  const FederateHandle h = impl_->CallU32(Writer(kJoin, impl_->NextId()).Str(Text(yourName)).Str(Text(executionName)));
  impl_->callbacks = federateAmbassadorReference;
  return h;
}

// Local bookkeeping is cleared only once the gateway accepts the resign. Clearing the pending
// flags lets a later join enable time and advance again.
void RTIambassador::resignFederationExecution(ResignAction theAction) {
  impl_->Do(Writer(kResign, impl_->NextId()).U32(static_cast<uint32_t>(theAction)));
  impl_->owned.clear();
  impl_->published.clear();
  impl_->regulationPending = impl_->constrainedPending = impl_->advancePending = false;
}

void RTIambassador::registerFederationSynchronizationPoint(const char* label, const char* theTag) {
  // Flag 0 with an empty set means there is no synchronization set, which differs from an explicit
  // empty set sent with flag 1.
  impl_->Do(Writer(kRegisterSync, impl_->NextId()).Str(Text(label)).Str(Text(theTag)).U8(0).Set({}));
}

void RTIambassador::registerFederationSynchronizationPoint(const char* label, const char* theTag,
                                                           const FederateHandleSet& syncSet) {
  Handles hs;
  for (ULong i = 0; i < syncSet.size(); ++i) hs.push_back(syncSet.getHandle(i));
  impl_->Do(Writer(kRegisterSync, impl_->NextId()).Str(Text(label)).Str(Text(theTag)).U8(1).Set(hs));
}

void RTIambassador::synchronizationPointAchieved(const char* label) {
  impl_->Do(Writer(kSyncAchieved, impl_->NextId()).Str(Text(label)));
}

// ---- declaration management ----

void RTIambassador::publishObjectClass(ObjectClassHandle theClass, const AttributeHandleSet& attributeList) {
  // published keeps the last published attribute list per class. An empty list removes the class,
  // so objects registered afterwards own nothing and their updates wait for answers.
  const Handles hs = ToHandles(attributeList);
  impl_->Do(Writer(kPublishClass, impl_->NextId()).U32(theClass).Set(hs));
  if (hs.empty())
    impl_->published.erase(theClass);
  else
    impl_->published[theClass] = std::set<AttributeHandle>(hs.begin(), hs.end());
}

void RTIambassador::unpublishObjectClass(ObjectClassHandle theClass) {
  impl_->Do(Writer(kUnpublishClass, impl_->NextId()).U32(theClass));
  impl_->published.erase(theClass);
}

void RTIambassador::subscribeObjectClassAttributes(ObjectClassHandle theClass, const AttributeHandleSet& attributeList,
                                                   Boolean active) {
  impl_->Do(Writer(kSubscribeClass, impl_->NextId()).U32(theClass).Set(ToHandles(attributeList)).U8(active));
}

void RTIambassador::unsubscribeObjectClass(ObjectClassHandle theClass) {
  impl_->Do(Writer(kUnsubscribeClass, impl_->NextId()).U32(theClass));
}

void RTIambassador::publishInteractionClass(InteractionClassHandle theInteraction) {
  impl_->Do(Writer(kPublishInteraction, impl_->NextId()).U32(theInteraction));
}

void RTIambassador::unpublishInteractionClass(InteractionClassHandle theInteraction) {
  impl_->Do(Writer(kUnpublishInteraction, impl_->NextId()).U32(theInteraction));
}

void RTIambassador::subscribeInteractionClass(InteractionClassHandle theClass, Boolean active) {
  impl_->Do(Writer(kSubscribeInteraction, impl_->NextId()).U32(theClass).U8(active));
}

void RTIambassador::unsubscribeInteractionClass(InteractionClassHandle theClass) {
  impl_->Do(Writer(kUnsubscribeInteraction, impl_->NextId()).U32(theClass));
}

// ---- object management ----

// The registrant owns what it publishes of the class.
ObjectHandle RTIambassador::registerObjectInstance(ObjectClassHandle theClass, const char* theObject) {
  // The new object starts out owning what its class publishes at that moment. operator[] adds an
  // empty entry for a class never published, so such an object owns nothing and its updates wait
  // for answers.
  const ObjectHandle h =
      impl_->CallU32(Writer(kRegisterObject, impl_->NextId()).U32(theClass).U8(1).Str(Text(theObject)));
  impl_->owned[h] = impl_->published[theClass];
  return h;
}

ObjectHandle RTIambassador::registerObjectInstance(ObjectClassHandle theClass) {
  // Flag 0 and an empty name mark the registration without a name.
  const ObjectHandle h = impl_->CallU32(Writer(kRegisterObject, impl_->NextId()).U32(theClass).U8(0).Str(""));
  impl_->owned[h] = impl_->published[theClass];
  return h;
}

EventRetractionHandle RTIambassador::updateAttributeValues(ObjectHandle theObject,
                                                           const AttributeHandleValuePairSet& theAttributes,
                                                           const FedTime& theTime, const char* theTag) {
  // A timed update always waits. The reply's number becomes the handle's serialNumber, with
  // sendingFederate 0.
  const SentRequest w(kUpdate, impl_->NextId(), theObject, theAttributes, theTag, true, TimeOf(theTime));
  CheckFits(w.Size(), "the update");
  return EventRetractionHandle{impl_->CallU32(w.Parts()), 0};
}

void RTIambassador::updateAttributeValues(ObjectHandle theObject, const AttributeHandleValuePairSet& theAttributes,
                                          const char* theTag) {
  // An object registered here, attributes owned since then: the gateway cannot refuse it, so
  // there is no answer to wait for (id 0). Anything else waits, and may raise.
  const bool sure = impl_->SurelyOwns(theObject, theAttributes);
  // A sure update is sent with id 0 and takes no id from NextId. Otherwise CallU32 waits for the
  // reply and discards the number it reads, and any refusal is raised here.
  const SentRequest w(kUpdate, sure ? 0 : impl_->NextId(), theObject, theAttributes, theTag, false, 0.0);
  CheckFits(w.Size(), "the update");
  if (sure)
    impl_->Post(w.Parts());
  else
    impl_->CallU32(w.Parts());
}

EventRetractionHandle RTIambassador::sendInteraction(InteractionClassHandle theInteraction,
                                                     const ParameterHandleValuePairSet& theParameters,
                                                     const FedTime& theTime, const char* theTag) {
  const SentRequest w(kSend, impl_->NextId(), theInteraction, theParameters, theTag, true, TimeOf(theTime));
  CheckFits(w.Size(), "the interaction");
  return EventRetractionHandle{impl_->CallU32(w.Parts()), 0};
}

void RTIambassador::sendInteraction(InteractionClassHandle theInteraction,
                                    const ParameterHandleValuePairSet& theParameters, const char* theTag) {
  const SentRequest w(kSend, impl_->NextId(), theInteraction, theParameters, theTag, false, 0.0);
  CheckFits(w.Size(), "the interaction");
  // Interactions have no ownership to check, so even the untimed send waits for its answer.
  impl_->CallU32(w.Parts());
}

EventRetractionHandle RTIambassador::deleteObjectInstance(ObjectHandle theObject, const FedTime& theTime,
                                                          const char* theTag) {
  Writer w(kDeleteObject, impl_->NextId());
  w.U32(theObject).Str(Text(theTag)).U8(1).F64(TimeOf(theTime));
  const EventRetractionHandle h{impl_->CallU32(w), 0};
  // The ownership record is removed only after the gateway accepts the deletion. A refused one
  // throws first and keeps it.
  impl_->owned.erase(theObject);
  return h;
}

void RTIambassador::deleteObjectInstance(ObjectHandle theObject, const char* theTag) {
  impl_->CallU32(Writer(kDeleteObject, impl_->NextId()).U32(theObject).Str(Text(theTag)).U8(0).F64(0.0));
  impl_->owned.erase(theObject);
}

void RTIambassador::localDeleteObjectInstance(ObjectHandle theObject) {
  // A local delete leaves owned as it is.
  impl_->Do(Writer(kLocalDelete, impl_->NextId()).U32(theObject));
}

void RTIambassador::requestClassAttributeValueUpdate(ObjectClassHandle theClass,
                                                     const AttributeHandleSet& theAttributes) {
  impl_->Do(Writer(kRequestClassUpdate, impl_->NextId()).U32(theClass).Set(ToHandles(theAttributes)));
}

void RTIambassador::requestObjectAttributeValueUpdate(ObjectHandle theObject, const AttributeHandleSet& theAttributes) {
  impl_->Do(Writer(kRequestUpdate, impl_->NextId()).U32(theObject).Set(ToHandles(theAttributes)));
}

// ---- ownership management ----

void RTIambassador::negotiatedAttributeOwnershipDivestiture(ObjectHandle theObject,
                                                            const AttributeHandleSet& theAttributes,
                                                            const char* theTag) {
  // Attributes on offer may be taken at any time: their updates wait for the gateway's word.
  auto it = impl_->owned.find(theObject);
  // The attributes are removed before the request and are not restored if the gateway refuses. For
  // an object not in owned, the loop ends at once.
  for (ULong i = 0; it != impl_->owned.end() && i < theAttributes.size(); ++i)
    it->second.erase(theAttributes.getHandle(i));
  impl_->Do(Writer(kDivest, impl_->NextId()).U32(theObject).Set(ToHandles(theAttributes)).Str(Text(theTag)));
}

void RTIambassador::attributeOwnershipAcquisition(ObjectHandle theObject, const AttributeHandleSet& desiredAttributes,
                                                  const char* theTag) {
  impl_->Do(Writer(kAcquire, impl_->NextId()).U32(theObject).Set(ToHandles(desiredAttributes)).Str(Text(theTag)));
}

AttributeHandleSet* RTIambassador::attributeOwnershipReleaseResponse(ObjectHandle theObject,
                                                                     const AttributeHandleSet& theAttributes) {
  Handles released;
  impl_->Checked(impl_->Call(Writer(kReleaseResponse, impl_->NextId()).U32(theObject).Set(ToHandles(theAttributes))),
                 [&](Reader& r) { released = r.Set(); });
  // Only the attributes the gateway reports as released leave owned. An object not in owned
  // changes nothing.
  auto it = impl_->owned.find(theObject);
  for (ULong h : released)
    if (it != impl_->owned.end()) it->second.erase(h);
  // The caller owns the returned set.
  return Impl::ToSet(released).release();
}

Boolean RTIambassador::isAttributeOwnedByFederate(ObjectHandle theObject, AttributeHandle theAttribute) {
  uint8_t owned = 0;
  impl_->Checked(impl_->Call(Writer(kIsOwned, impl_->NextId()).U32(theObject).U32(theAttribute)),
                 [&](Reader& r) { owned = r.U8(); });
  return owned ? RTI_TRUE : RTI_FALSE;
}

void RTIambassador::queryAttributeOwnership(ObjectHandle theObject, AttributeHandle theAttribute) {
  impl_->Do(Writer(kQueryOwnership, impl_->NextId()).U32(theObject).U32(theAttribute));
}

// ---- time management ----

void RTIambassador::enableTimeRegulation(const FedTime& theFederateTime, const FedTime& theLookahead) {
  // A pending constrained request does not block this one. The flag is set only after the gateway
  // accepts, and Deliver clears it when the enable callback comes.
  Impl& s = *impl_;
  if (s.regulationPending) throw EnableTimeRegulationPending("");
  if (s.advancePending) throw TimeAdvanceAlreadyInProgress("");
  s.Do(Writer(kEnableRegulation, s.NextId()).F64(TimeOf(theFederateTime)).F64(TimeOf(theLookahead)));
  s.regulationPending = true;
}

void RTIambassador::enableTimeConstrained() {
  Impl& s = *impl_;
  if (s.constrainedPending) throw EnableTimeConstrainedPending("");
  if (s.advancePending) throw TimeAdvanceAlreadyInProgress("");
  s.Do(Writer(kEnableConstrained, s.NextId()));
  s.constrainedPending = true;
}

// All five advance services go through Advance, which refuses while any advance or enable is still
// waiting for its callback.
void RTIambassador::timeAdvanceRequest(const FedTime& theTime) { impl_->Advance(kTimeAdvance, TimeOf(theTime)); }

void RTIambassador::timeAdvanceRequestAvailable(const FedTime& theTime) {
  impl_->Advance(kTimeAdvanceAvailable, TimeOf(theTime));
}

void RTIambassador::nextEventRequest(const FedTime& theTime) { impl_->Advance(kNextEvent, TimeOf(theTime)); }

void RTIambassador::nextEventRequestAvailable(const FedTime& theTime) {
  impl_->Advance(kNextEventAvailable, TimeOf(theTime));
}

void RTIambassador::flushQueueRequest(const FedTime& theTime) { impl_->Advance(kFlushQueue, TimeOf(theTime)); }

// The pending flags are left as they are.
void RTIambassador::disableTimeRegulation() { impl_->Do(Writer(kDisableRegulation, impl_->NextId())); }

void RTIambassador::disableTimeConstrained() { impl_->Do(Writer(kDisableConstrained, impl_->NextId())); }

void RTIambassador::modifyLookahead(const FedTime& theLookahead) {
  impl_->Do(Writer(kModifyLookahead, impl_->NextId()).F64(TimeOf(theLookahead)));
}

namespace {
// The federate's time, lookahead, LBTS and least next event time, in that order.
struct Times {
  double time = 0, lookahead = 0, lbts = 0, next = 0;
};
template <class Impl>  // the ambassador's private state
Times QueryTimes(Impl& impl) {
  Times t;
  // One request returns all four times in that order. Each query below makes its own round trip
  // and keeps one of them.
  impl.Checked(impl.Call(Writer(kQueryTime, impl.NextId())), [&](Reader& r) {
    t.time = r.F64();
    t.lookahead = r.F64();
    t.lbts = r.F64();
    t.next = r.F64();
  });
  return t;
}
}  // namespace

void RTIambassador::queryFederateTime(FedTime& theTime) { theTime = RTIfedTime(QueryTimes(*impl_).time); }
void RTIambassador::queryLookahead(FedTime& theTime) { theTime = RTIfedTime(QueryTimes(*impl_).lookahead); }
void RTIambassador::queryLBTS(FedTime& theTime) { theTime = RTIfedTime(QueryTimes(*impl_).lbts); }
void RTIambassador::queryMinNextEventTime(FedTime& theTime) { theTime = RTIfedTime(QueryTimes(*impl_).next); }

// Only a local switch: no request is sent.
void RTIambassador::enableAsynchronousDelivery() {
  if (impl_->asynchronousDelivery) throw AsynchronousDeliveryAlreadyEnabled("");
  impl_->asynchronousDelivery = true;
}

void RTIambassador::disableAsynchronousDelivery() {
  if (!impl_->asynchronousDelivery) throw AsynchronousDeliveryAlreadyDisabled("");
  impl_->asynchronousDelivery = false;
}

// ---- support services ----

ObjectClassHandle RTIambassador::getObjectClassHandle(const char* theName) {
  // An unknown name raises the exception that the gateway names in its reply.
  return impl_->CallU32(Writer(kClassHandle, impl_->NextId()).Str(Text(theName)));
}

namespace {
// Allocated with new[] and ending in a null byte, so the caller frees it with delete[].
char* Copy(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}
}  // namespace

// Each name costs one round trip. An error reply for an unknown handle is raised as the exception
// it names.
char* RTIambassador::getObjectClassName(ObjectClassHandle theHandle) {
  return Copy(impl_->CallStr(Writer(kClassName, impl_->NextId()).U32(theHandle)));
}

AttributeHandle RTIambassador::getAttributeHandle(const char* theName, ObjectClassHandle whichClass) {
  return impl_->CallU32(Writer(kAttributeHandle, impl_->NextId()).Str(Text(theName)).U32(whichClass));
}

InteractionClassHandle RTIambassador::getInteractionClassHandle(const char* theName) {
  return impl_->CallU32(Writer(kInteractionHandle, impl_->NextId()).Str(Text(theName)));
}

ParameterHandle RTIambassador::getParameterHandle(const char* theName, InteractionClassHandle whichClass) {
  return impl_->CallU32(Writer(kParameterHandle, impl_->NextId()).Str(Text(theName)).U32(whichClass));
}

char* RTIambassador::getObjectInstanceName(ObjectHandle theHandle) {
  return Copy(impl_->CallStr(Writer(kObjectName, impl_->NextId()).U32(theHandle)));
}

char* RTIambassador::getAttributeName(AttributeHandle theHandle, ObjectClassHandle whichClass) {
  return Copy(impl_->CallStr(Writer(kAttributeName, impl_->NextId()).U32(theHandle).U32(whichClass)));
}

char* RTIambassador::getInteractionClassName(InteractionClassHandle theHandle) {
  return Copy(impl_->CallStr(Writer(kInteractionName, impl_->NextId()).U32(theHandle)));
}

char* RTIambassador::getParameterName(ParameterHandle theHandle, InteractionClassHandle whichClass) {
  return Copy(impl_->CallStr(Writer(kParameterName, impl_->NextId()).U32(theHandle).U32(whichClass)));
}

ObjectHandle RTIambassador::getObjectInstanceHandle(const char* theName) {
  return impl_->CallU32(Writer(kObjectHandle, impl_->NextId()).Str(Text(theName)));
}

ObjectClassHandle RTIambassador::getObjectClass(ObjectHandle theObject) {
  return impl_->CallU32(Writer(kObjectClass, impl_->NextId()).U32(theObject));
}

}  // namespace RTI
