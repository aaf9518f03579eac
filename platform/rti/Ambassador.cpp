// The client side of the services: each call is one request and one reply; callbacks that
// arrive meanwhile wait for the next tick, which delivers them on the calling thread.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "rti/Connection.h"
#include "rti/InProcess.h"
#include "rti/RTI.hh"
#include "rti/Wire.h"
#include "rti/fedtime.hh"

using namespace RTIwire;

namespace RTI {

namespace {

// How long a service call waits for its reply before the gateway counts as gone.
constexpr double kReplyTimeout = 60.0;
// Answers of unanswered updates are collected at the latest after this many.
constexpr size_t kMaxUnanswered = 256;

[[noreturn]] void ThrowNamed(const std::string& name, const std::string& reason) {
#define RTI_THROW_IF(A) \
  if (name == #A) throw A(reason.c_str());
  RTI_EXCEPTION_NAMES(RTI_THROW_IF)
#undef RTI_THROW_IF
  throw RTIinternalError(("unknown exception " + name + ": " + reason).c_str());
}

Handles ToHandles(const AttributeHandleSet& set) {
  Handles hs;
  for (ULong i = 0; i < set.size(); ++i) hs.push_back(set.getHandle(i));
  return hs;
}

template <class Set>
Pairs ToPairs(const Set& set) {
  Pairs ps;
  ps.reserve(set.size());
  for (ULong i = 0; i < set.size(); ++i) {
    ULong len = 0;
    const char* p = set.getValuePointer(i, len);
    ps.emplace_back(set.getHandle(i), std::string(p, len));
  }
  return ps;
}

std::unique_ptr<AttributeHandleSet> ToSet(const Handles& hs) {
  std::unique_ptr<AttributeHandleSet> set(AttributeHandleSetFactory::create(static_cast<ULong>(hs.size())));
  for (ULong h : hs) set->add(h);
  return set;
}

template <class Set>
void Fill(Set& set, const Pairs& ps) {
  for (const auto& p : ps) set.add(p.first, p.second.data(), static_cast<ULong>(p.second.size()));
}

double TimeOf(const FedTime& t) { return RTIfedTime(t).getTime(); }

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

struct RTIambassador::Impl {
  std::unique_ptr<Connection> link;
  FederateAmbassador* callbacks = nullptr;
  std::deque<std::string> pending;  // callback messages waiting for a tick
  uint32_t nextId = 1;
  bool ticking = false;
  bool lost = false;

  uint32_t NextId() { return nextId++; }

  [[noreturn]] void Lose(const char* why) {
    lost = true;
    throw RTIinternalError(why);
  }

  // Moves what has arrived into pending; a reply to reqId goes to reply instead.
  void Collect(double wait, uint32_t reqId, std::string* reply) {
    std::deque<std::string> got;
    const bool alive = link->Receive(got, wait);
    for (auto& m : got) {
      if (m.size() < kHeader) Lose("malformed message from rtig");
      const uint8_t kind = static_cast<uint8_t>(m[0]);
      const bool isReply = kind == kReplyOk || kind == kReplyError;
      if (IsCallback(kind)) {
        pending.push_back(std::move(m));
      } else if (isReply && reply && Reader(m).Id() == reqId && reply->empty()) {
        *reply = std::move(m);
      } else if (isReply && unanswered.erase(Reader(m).Id())) {
        if (kind == kReplyError) ReportRefusedUpdate(m);
      } else {
        Lose("malformed message from rtig");
      }
    }
    if (!alive) lost = true;
  }

  // Updates that cannot fail are sent without waiting for their answer (see
  // updateAttributeValues), so a burst of them costs no round trip each.
  std::set<uint32_t> unanswered;
  std::map<ObjectClassHandle, std::set<AttributeHandle>> published;
  std::map<ObjectHandle, std::set<AttributeHandle>> owned;  // registered here, never given away

  bool SurelyOwns(ObjectHandle object, const Pairs& values) const {
    auto it = owned.find(object);
    if (it == owned.end()) return false;
    for (const auto& v : values)
      if (!it->second.count(v.first)) return false;
    return true;
  }

  void SendUnanswered(const Writer& request) {
    if (lost) throw RTIinternalError("connection to rtig lost");
    if (!link->Send(request.Message())) Lose("connection to rtig lost");
    unanswered.insert(Reader(request.Message()).Id());
    if (unanswered.size() >= kMaxUnanswered) Collect(0.0, 0, nullptr);
  }

  // Cannot happen while the gateway and this bookkeeping agree; said, never swallowed.
  static void ReportRefusedUpdate(const std::string& m) {
    try {
      Reader r(m);
      const std::string name = r.Str();
      const std::string reason = r.Str();
      std::cerr << "rtig refused an update: " << name << ": " << reason << std::endl;
    } catch (const Error&) {
      std::cerr << "rtig refused an update" << std::endl;
    }
  }

  std::string Call(const Writer& request) {
    if (lost) throw RTIinternalError("connection to rtig lost");
    const uint32_t id = Reader(request.Message()).Id();
    if (!link->Send(request.Message())) Lose("connection to rtig lost");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kReplyTimeout);
    std::string reply;
    while (reply.empty()) {
      Collect(0.2, id, &reply);
      if (!reply.empty()) break;
      if (lost) throw RTIinternalError("connection to rtig lost");
      if (std::chrono::steady_clock::now() > deadline) Lose("rtig did not answer");
    }
    if (static_cast<uint8_t>(reply[0]) == kReplyError) {
      std::string name, reason;
      try {
        Reader r(reply);
        name = r.Str();
        reason = r.Str();
        r.End();
      } catch (const Error&) {
        Lose("malformed reply from rtig");
      }
      ThrowNamed(name, reason);
    }
    return reply;
  }

  // A reply without results.
  void Do(const Writer& request) {
    const std::string reply = Call(request);
    Checked(reply, [](Reader&) {});
  }

  template <class F>
  void Checked(const std::string& reply, F read) {
    try {
      Reader r(reply);
      read(r);
      r.End();
    } catch (const Error&) {
      Lose("malformed reply from rtig");
    }
  }

  uint32_t CallU32(const Writer& request) {
    uint32_t v = 0;
    Checked(Call(request), [&](Reader& r) { v = r.U32(); });
    return v;
  }

  std::string CallStr(const Writer& request) {
    std::string v;
    Checked(Call(request), [&](Reader& r) { v = r.Str(); });
    return v;
  }

  void Deliver(const std::string& m);
};

RTIambassador::RTIambassador() : impl_(new Impl) {
  if (RTIgate::InProcessGateway* g = RTIgate::InProcessGateway::Installed()) {
    impl_->link.reset(g->Connect());
    return;
  }
  std::string error;
  const std::string host = GatewayHost();
  const int port = GatewayPort();
  impl_->link.reset(ConnectTcp(host, port, error));
  if (!impl_->link) {
    delete impl_;
    throw RTIinternalError(("cannot reach rtig at " + host + ":" + std::to_string(port) + ": " + error).c_str());
  }
}

RTIambassador::RTIambassador(Connection* link) : impl_(new Impl) { impl_->link.reset(link); }

RTIambassador::~RTIambassador() { delete impl_; }

void RTIambassador::Impl::Deliver(const std::string& m) {
  Reader r(m);
  FederateAmbassador* fa = callbacks;
  auto timed = [](Reader& rd, double& time, EventRetractionHandle& h) {
    const bool stamped = rd.U8() != 0;
    time = rd.F64();
    h.serialNumber = rd.U32();
    h.sendingFederate = rd.U32();
    return stamped;
  };
  switch (r.Kind()) {
    case kCbSyncSucceeded:
    case kCbSyncFailed:
    case kCbSynchronized: {
      const std::string label = r.Str();
      r.End();
      if (!fa) return;
      if (r.Kind() == kCbSyncSucceeded) fa->synchronizationPointRegistrationSucceeded(label.c_str());
      if (r.Kind() == kCbSyncFailed) fa->synchronizationPointRegistrationFailed(label.c_str());
      if (r.Kind() == kCbSynchronized) fa->federationSynchronized(label.c_str());
      return;
    }
    case kCbAnnounce: {
      const std::string label = r.Str();
      const std::string tag = r.Str();
      r.End();
      if (fa) fa->announceSynchronizationPoint(label.c_str(), tag.c_str());
      return;
    }
    case kCbDiscover: {
      const ULong obj = r.U32();
      const ULong cls = r.U32();
      const std::string name = r.Str();
      r.End();
      if (fa) fa->discoverObjectInstance(obj, cls, name.c_str());
      return;
    }
    case kCbReflect:
    case kCbReceive: {
      const ULong target = r.U32();
      const Pairs values = r.Values();
      const std::string tag = r.Str();
      double time = 0;
      EventRetractionHandle h{};
      const bool stamped = timed(r, time, h);
      r.End();
      if (!fa) return;
      const RTIfedTime t(time);
      if (r.Kind() == kCbReflect) {
        std::unique_ptr<AttributeHandleValuePairSet> set(
            AttributeSetFactory::create(static_cast<ULong>(values.size())));
        Fill(*set, values);
        if (stamped)
          fa->reflectAttributeValues(target, *set, t, tag.c_str(), h);
        else
          fa->reflectAttributeValues(target, *set, tag.c_str());
      } else {
        std::unique_ptr<ParameterHandleValuePairSet> set(
            ParameterSetFactory::create(static_cast<ULong>(values.size())));
        Fill(*set, values);
        if (stamped)
          fa->receiveInteraction(target, *set, t, tag.c_str(), h);
        else
          fa->receiveInteraction(target, *set, tag.c_str());
      }
      return;
    }
    case kCbRemove: {
      const ULong obj = r.U32();
      const std::string tag = r.Str();
      double time = 0;
      EventRetractionHandle h{};
      const bool stamped = timed(r, time, h);
      r.End();
      if (!fa) return;
      if (stamped)
        fa->removeObjectInstance(obj, RTIfedTime(time), tag.c_str(), h);
      else
        fa->removeObjectInstance(obj, tag.c_str());
      return;
    }
    case kCbRegulationEnabled:
    case kCbConstrainedEnabled:
    case kCbGrant: {
      const RTIfedTime t(r.F64());
      r.End();
      if (!fa) return;
      if (r.Kind() == kCbRegulationEnabled) fa->timeRegulationEnabled(t);
      if (r.Kind() == kCbConstrainedEnabled) fa->timeConstrainedEnabled(t);
      if (r.Kind() == kCbGrant) fa->timeAdvanceGrant(t);
      return;
    }
    case kCbProvideUpdate:
    case kCbDivested:
    case kCbAcquired: {
      const ULong obj = r.U32();
      const auto set = ToSet(r.Set());
      r.End();
      if (!fa) return;
      if (r.Kind() == kCbProvideUpdate) fa->provideAttributeValueUpdate(obj, *set);
      if (r.Kind() == kCbDivested) fa->attributeOwnershipDivestitureNotification(obj, *set);
      if (r.Kind() == kCbAcquired) fa->attributeOwnershipAcquisitionNotification(obj, *set);
      return;
    }
    case kCbAssumption:
    case kCbReleaseRequest: {
      const ULong obj = r.U32();
      const auto set = ToSet(r.Set());
      const std::string tag = r.Str();
      r.End();
      if (!fa) return;
      if (r.Kind() == kCbAssumption)
        fa->requestAttributeOwnershipAssumption(obj, *set, tag.c_str());
      else
        fa->requestAttributeOwnershipRelease(obj, *set, tag.c_str());
      return;
    }
    default:
      throw Error("unknown callback");
  }
}

Boolean RTIambassador::tick() { return tick(0.0, 0.0); }

Boolean RTIambassador::tick(TickTime minimum, TickTime) {
  Impl& s = *impl_;
  if (s.ticking) throw ConcurrentAccessAttempted("tick called inside a callback");
  if (!s.lost) s.Collect(s.pending.empty() && minimum > 0 ? minimum : 0.0, 0, nullptr);
  struct Flag {
    bool& f;
    explicit Flag(bool& x) : f(x) { f = true; }
    ~Flag() { f = false; }
  } guard(s.ticking);
  // Only what has arrived so far: callbacks that a callback causes come with the next tick.
  for (size_t n = s.pending.size(); n > 0 && !s.pending.empty(); --n) {
    const std::string m = std::move(s.pending.front());
    s.pending.pop_front();
    try {
      s.Deliver(m);
    } catch (const Error&) {
      s.pending.clear();
      s.Lose("malformed callback from rtig");
    }
  }
  if (s.lost && s.pending.empty()) throw RTIinternalError("connection to rtig lost");
  return s.pending.empty() ? RTI_FALSE : RTI_TRUE;
}

// ---- federation management ----

void RTIambassador::createFederationExecution(const char* executionName, const char* FED) {
  // The gateway never opens a path it receives: the file is read here and its text sent.
  std::string text;
  bool readable = false;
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
  const FederateHandle h = impl_->CallU32(Writer(kJoin, impl_->NextId()).Str(Text(yourName)).Str(Text(executionName)));
  impl_->callbacks = federateAmbassadorReference;
  return h;
}

void RTIambassador::resignFederationExecution(ResignAction theAction) {
  impl_->Do(Writer(kResign, impl_->NextId()).U32(static_cast<uint32_t>(theAction)));
  impl_->owned.clear();
  impl_->published.clear();
}

void RTIambassador::registerFederationSynchronizationPoint(const char* label, const char* theTag) {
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
  const ObjectHandle h =
      impl_->CallU32(Writer(kRegisterObject, impl_->NextId()).U32(theClass).U8(1).Str(Text(theObject)));
  impl_->owned[h] = impl_->published[theClass];
  return h;
}

ObjectHandle RTIambassador::registerObjectInstance(ObjectClassHandle theClass) {
  const ObjectHandle h = impl_->CallU32(Writer(kRegisterObject, impl_->NextId()).U32(theClass).U8(0).Str(""));
  impl_->owned[h] = impl_->published[theClass];
  return h;
}

EventRetractionHandle RTIambassador::updateAttributeValues(ObjectHandle theObject,
                                                           const AttributeHandleValuePairSet& theAttributes,
                                                           const FedTime& theTime, const char* theTag) {
  Writer w(kUpdate, impl_->NextId());
  w.U32(theObject).Values(ToPairs(theAttributes)).Str(Text(theTag)).U8(1).F64(TimeOf(theTime));
  return EventRetractionHandle{impl_->CallU32(w), 0};
}

void RTIambassador::updateAttributeValues(ObjectHandle theObject, const AttributeHandleValuePairSet& theAttributes,
                                          const char* theTag) {
  const Pairs values = ToPairs(theAttributes);
  Writer w(kUpdate, impl_->NextId());
  w.U32(theObject).Values(values).Str(Text(theTag)).U8(0).F64(0.0);
  // An object registered here, attributes owned since then: the gateway cannot refuse it, so
  // there is no answer to wait for. Anything else waits, and may raise.
  if (impl_->SurelyOwns(theObject, values))
    impl_->SendUnanswered(w);
  else
    impl_->CallU32(w);
}

EventRetractionHandle RTIambassador::sendInteraction(InteractionClassHandle theInteraction,
                                                     const ParameterHandleValuePairSet& theParameters,
                                                     const FedTime& theTime, const char* theTag) {
  Writer w(kSend, impl_->NextId());
  w.U32(theInteraction).Values(ToPairs(theParameters)).Str(Text(theTag)).U8(1).F64(TimeOf(theTime));
  return EventRetractionHandle{impl_->CallU32(w), 0};
}

void RTIambassador::sendInteraction(InteractionClassHandle theInteraction,
                                    const ParameterHandleValuePairSet& theParameters, const char* theTag) {
  Writer w(kSend, impl_->NextId());
  w.U32(theInteraction).Values(ToPairs(theParameters)).Str(Text(theTag)).U8(0).F64(0.0);
  impl_->CallU32(w);
}

EventRetractionHandle RTIambassador::deleteObjectInstance(ObjectHandle theObject, const FedTime& theTime,
                                                          const char* theTag) {
  Writer w(kDeleteObject, impl_->NextId());
  w.U32(theObject).Str(Text(theTag)).U8(1).F64(TimeOf(theTime));
  const EventRetractionHandle h{impl_->CallU32(w), 0};
  impl_->owned.erase(theObject);
  return h;
}

void RTIambassador::deleteObjectInstance(ObjectHandle theObject, const char* theTag) {
  impl_->CallU32(Writer(kDeleteObject, impl_->NextId()).U32(theObject).Str(Text(theTag)).U8(0).F64(0.0));
  impl_->owned.erase(theObject);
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
  auto it = impl_->owned.find(theObject);
  for (ULong h : released)
    if (it != impl_->owned.end()) it->second.erase(h);
  return ToSet(released).release();
}

// ---- time management ----

void RTIambassador::enableTimeRegulation(const FedTime& theFederateTime, const FedTime& theLookahead) {
  impl_->Do(Writer(kEnableRegulation, impl_->NextId()).F64(TimeOf(theFederateTime)).F64(TimeOf(theLookahead)));
}

void RTIambassador::enableTimeConstrained() { impl_->Do(Writer(kEnableConstrained, impl_->NextId())); }

void RTIambassador::timeAdvanceRequest(const FedTime& theTime) {
  impl_->Do(Writer(kTimeAdvance, impl_->NextId()).F64(TimeOf(theTime)));
}

// ---- support services ----

ObjectClassHandle RTIambassador::getObjectClassHandle(const char* theName) {
  return impl_->CallU32(Writer(kClassHandle, impl_->NextId()).Str(Text(theName)));
}

namespace {
char* Copy(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}
}  // namespace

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

// ---- services this RTI does not provide ----

#define RTI_NOT_PROVIDED(...) \
  { throw RTIinternalError("not implemented"); }

void RTIambassador::requestFederationSave(
    const char*, const FedTime&) RTI_NOT_PROVIDED() void RTIambassador::requestFederationSave(const char*)
    RTI_NOT_PROVIDED() void RTIambassador::federateSaveBegun() RTI_NOT_PROVIDED() void RTIambassador::
        federateSaveComplete() RTI_NOT_PROVIDED() void RTIambassador::federateSaveNotComplete()
            RTI_NOT_PROVIDED() void RTIambassador::requestFederationRestore(
                const char*) RTI_NOT_PROVIDED() void RTIambassador::federateRestoreComplete()
                RTI_NOT_PROVIDED() void RTIambassador::federateRestoreNotComplete()
                    RTI_NOT_PROVIDED() void RTIambassador::localDeleteObjectInstance(ObjectHandle)
                        RTI_NOT_PROVIDED() void RTIambassador::changeAttributeTransportationType(
                            ObjectHandle, const AttributeHandleSet&, TransportationHandle)
                            RTI_NOT_PROVIDED() void RTIambassador::changeInteractionTransportationType(
                                InteractionClassHandle, TransportationHandle)
                                RTI_NOT_PROVIDED() void RTIambassador::requestClassAttributeValueUpdate(
                                    ObjectClassHandle, const AttributeHandleSet&)
                                    RTI_NOT_PROVIDED() void RTIambassador::unconditionalAttributeOwnershipDivestiture(
                                        ObjectHandle, const AttributeHandleSet&)
                                        RTI_NOT_PROVIDED() void RTIambassador::attributeOwnershipAcquisitionIfAvailable(
                                            ObjectHandle,
                                            const AttributeHandleSet&) RTI_NOT_PROVIDED() void RTIambassador::
                                            cancelNegotiatedAttributeOwnershipDivestiture(ObjectHandle,
                                                                                          const AttributeHandleSet&)
                                                RTI_NOT_PROVIDED() void RTIambassador::
                                                    cancelAttributeOwnershipAcquisition(ObjectHandle,
                                                                                        const AttributeHandleSet&)
                                                        RTI_NOT_PROVIDED() void RTIambassador::queryAttributeOwnership(
                                                            ObjectHandle, AttributeHandle) RTI_NOT_PROVIDED() Boolean
    RTIambassador::isAttributeOwnedByFederate(
        ObjectHandle, AttributeHandle) RTI_NOT_PROVIDED() void RTIambassador::disableTimeRegulation()
        RTI_NOT_PROVIDED() void RTIambassador::disableTimeConstrained()
            RTI_NOT_PROVIDED() void RTIambassador::timeAdvanceRequestAvailable(
                const FedTime&) RTI_NOT_PROVIDED() void RTIambassador::nextEventRequest(const FedTime&)
                RTI_NOT_PROVIDED() void RTIambassador::nextEventRequestAvailable(
                    const FedTime&) RTI_NOT_PROVIDED() void RTIambassador::flushQueueRequest(const FedTime&)
                    RTI_NOT_PROVIDED() void RTIambassador::enableAsynchronousDelivery()
                        RTI_NOT_PROVIDED() void RTIambassador::disableAsynchronousDelivery()
                            RTI_NOT_PROVIDED() void RTIambassador::queryLBTS(
                                FedTime&) RTI_NOT_PROVIDED() void RTIambassador::queryFederateTime(FedTime&)
                                RTI_NOT_PROVIDED() void RTIambassador::queryMinNextEventTime(
                                    FedTime&) RTI_NOT_PROVIDED() void RTIambassador::modifyLookahead(const FedTime&)
                                    RTI_NOT_PROVIDED() void RTIambassador::queryLookahead(FedTime&)
                                        RTI_NOT_PROVIDED() void RTIambassador::retract(EventRetractionHandle)
                                            RTI_NOT_PROVIDED() void RTIambassador::changeAttributeOrderType(
                                                ObjectHandle, const AttributeHandleSet&, OrderingHandle)
                                                RTI_NOT_PROVIDED() void RTIambassador::changeInteractionOrderType(
                                                    InteractionClassHandle, OrderingHandle)
                                                    RTI_NOT_PROVIDED() char* RTIambassador::getAttributeName(
                                                        AttributeHandle, ObjectClassHandle)
                                                        RTI_NOT_PROVIDED() char* RTIambassador::getInteractionClassName(
                                                            InteractionClassHandle)
                                                            RTI_NOT_PROVIDED() char* RTIambassador::getParameterName(
                                                                ParameterHandle, InteractionClassHandle)
                                                                RTI_NOT_PROVIDED() ObjectHandle
    RTIambassador::getObjectInstanceHandle(const char*) RTI_NOT_PROVIDED() ObjectClassHandle
    RTIambassador::getObjectClass(ObjectHandle)
        RTI_NOT_PROVIDED() void RTIambassador::enableClassRelevanceAdvisorySwitch()
            RTI_NOT_PROVIDED() void RTIambassador::disableClassRelevanceAdvisorySwitch()
                RTI_NOT_PROVIDED() void RTIambassador::enableAttributeRelevanceAdvisorySwitch()
                    RTI_NOT_PROVIDED() void RTIambassador::disableAttributeRelevanceAdvisorySwitch()
                        RTI_NOT_PROVIDED() void RTIambassador::enableAttributeScopeAdvisorySwitch()
                            RTI_NOT_PROVIDED() void RTIambassador::disableAttributeScopeAdvisorySwitch()
                                RTI_NOT_PROVIDED() void RTIambassador::enableInteractionRelevanceAdvisorySwitch()
                                    RTI_NOT_PROVIDED() void RTIambassador::disableInteractionRelevanceAdvisorySwitch()
                                        RTI_NOT_PROVIDED()

#undef RTI_NOT_PROVIDED

}  // namespace RTI
