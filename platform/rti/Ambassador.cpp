// The client side of the services: each call is one request and one reply; callbacks that
// arrive meanwhile wait for the next tick, which delivers them on the calling thread. Here: the
// link, replies and callbacks; the requests are in AmbassadorServices.cpp.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <string>

#include "rti/AmbassadorImpl.h"
#include "rti/Connection.h"
#include "rti/InProcess.h"
#include "rti/RTI.hh"
#include "rti/ViewSets.h"
#include "rti/Wire.h"
#include "rti/fedtime.hh"

using namespace RTIwire;

namespace RTI {

namespace {

// How long a service call waits for its reply before the gateway counts as gone.
constexpr double kReplyTimeout = 60.0;

// Each name in RTI_EXCEPTION_NAMES expands to one comparison and throw, so an error reply's name
// becomes the exception class of that name. A name outside the list still throws, as
// RTIinternalError carrying both the name and the reason.
[[noreturn]] void ThrowNamed(const std::string& name, const std::string& reason) {
#define RTI_THROW_IF(A) \
  if (name == #A) throw A(reason.c_str());
  RTI_EXCEPTION_NAMES(RTI_THROW_IF)
#undef RTI_THROW_IF
  throw RTIinternalError(("unknown exception " + name + ": " + reason).c_str());
}

}  // namespace

// A reply is kept only when its id matches reqId and reply is still empty, so a second reply with
// the same id falls through to the malformed branch. With reply null, as tick passes it, any
// numbered reply is malformed. Callbacks keep their arrival order in pending.
void RTIambassador::Impl::Collect(double wait, uint32_t reqId, std::string* reply, size_t budget) {
  std::deque<std::string> got;
  const bool alive = link->Receive(got, wait, budget);
  // The count restarts at every collect, so Post forces one only after kCollectAfterPosts updates
  // with no collect of any kind between them.
  posted = 0;
  for (auto& m : got) {
    // Lose throws, so the messages after a bad one in got are discarded with it.
    if (m.size() < kHeader) Lose("malformed message from rtig");
    const uint8_t kind = static_cast<uint8_t>(m[0]);
    const bool isReply = kind == kReplyOk || kind == kReplyError;
    if (IsCallback(kind)) {
      pending.push_back(std::move(m));
    } else if (isReply && reply && Reader(m).Id() == reqId && reply->empty()) {
      *reply = std::move(m);
    } else if (kind == kReplyError && Reader(m).Id() == 0) {
      // No caller waits for a refused posted update: it is printed, the loop goes on and the link
      // stays up.
      ReportRefusedUpdate(m);  // of an update sent without waiting for its answer
    } else {
      Lose("malformed message from rtig");
    }
  }
  // Set after sorting, so what came in before the link closed still reaches pending or reply; the
  // callers test lost afterwards.
  if (!alive) lost = true;
}

void RTIambassador::Impl::ReportRefusedUpdate(const std::string& m) {
  try {
    // There is no End here, so a refusal with trailing bytes is still printed with its name and
    // reason; one too short to read gets the plain line.
    Reader r(m);
    const std::string name = r.Str();
    const std::string reason = r.Str();
    std::cerr << "rtig refused an update: " << name << ": " << reason << std::endl;
  } catch (const Error&) {
    std::cerr << "rtig refused an update" << std::endl;
  }
}

// Callbacks that arrive while waiting go to pending and are delivered only by the next tick, never
// from inside Call. The wait runs in 0.2 s slices against one deadline set at sending, so a silent
// gateway costs about 60 s (some 300 collects) before the link is lost.
std::string RTIambassador::Impl::Call(const Parts& request) {
  Enter();
  // Tested before sending, so a call after a loss fails at once instead of waiting out the
  // time-out.
  if (lost) throw RTIinternalError("connection to rtig lost");
  const uint32_t id = IdOf(request);
  if (!link->SendParts(request)) Lose("connection to rtig lost");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kReplyTimeout);
  std::string reply;
  while (reply.empty()) {
    Collect(0.2, id, &reply);
    if (!reply.empty()) break;
    if (lost) throw RTIinternalError("connection to rtig lost");
    if (std::chrono::steady_clock::now() > deadline) Lose("rtig did not answer");
  }
  // An error reply holds exactly a name and a reason, and End refuses trailing bytes. A reply that
  // fails to parse loses the link instead of raising a guessed exception.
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

// An installed in-process gateway takes precedence over TCP. A constructor that throws runs no
// destructor, so impl_ is deleted by hand before the throw.
RTIambassador::RTIambassador() : impl_(new Impl) {
  const char* refuse = std::getenv("DRAVIK_RTI_REFUSE_CALLS_IN_CALLBACKS");
  impl_->refuseInCallbacks = refuse && std::string(refuse) == "1";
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

// The ambassador takes ownership of link. The environment switch is not read here, so services
// called from callbacks stay allowed.
RTIambassador::RTIambassador(Connection* link) : impl_(new Impl) { impl_->link.reset(link); }

RTIambassador::~RTIambassador() { delete impl_; }

// Each case reads every field and calls End before looking at fa, so a malformed callback throws
// Error even while no federate ambassador is set. tick turns that Error into a lost link. fa stays
// null until a join succeeds.
void RTIambassador::Impl::Deliver(const std::string& m) {
  Reader r(m);
  FederateAmbassador* fa = callbacks;
  // The tag and the optional time stamp that end a reflect, receive or remove callback.
  struct Tail {
    std::string tag;
    bool stamped = false;
    double time = 0;
    EventRetractionHandle h{};
  };
  // The time and the handle are on the wire even for an unstamped callback, and they are read
  // either way.
  auto tail = [](Reader& rd) {
    Tail t;
    t.tag = rd.Str();
    t.stamped = rd.U8() != 0;
    t.time = rd.F64();
    t.h.serialNumber = rd.U32();
    t.h.sendingFederate = rd.U32();
    rd.End();
    return t;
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
      // The values point into m, which tick keeps alive until Deliver returns, so the sets built
      // from them are valid only during the callback.
      const Views values = r.Views();  // the sets are over the message itself
      const Tail end = tail(r);
      if (!fa) return;
      const RTIfedTime t(end.time);
      if (r.Kind() == kCbReflect) {
        std::unique_ptr<AttributeHandleValuePairSet> set(ViewedAttributeSet(values));
        if (end.stamped)
          fa->reflectAttributeValues(target, *set, t, end.tag.c_str(), end.h);
        else
          fa->reflectAttributeValues(target, *set, end.tag.c_str());
      } else {
        std::unique_ptr<ParameterHandleValuePairSet> set(ViewedParameterSet(values));
        if (end.stamped)
          fa->receiveInteraction(target, *set, t, end.tag.c_str(), end.h);
        else
          fa->receiveInteraction(target, *set, end.tag.c_str());
      }
      return;
    }
    case kCbRemove: {
      const ULong obj = r.U32();
      const Tail end = tail(r);
      if (!fa) return;
      if (end.stamped)
        fa->removeObjectInstance(obj, RTIfedTime(end.time), end.tag.c_str(), end.h);
      else
        fa->removeObjectInstance(obj, end.tag.c_str());
      return;
    }
    case kCbRegulationEnabled:
    case kCbConstrainedEnabled:
    case kCbGrant: {
      const RTIfedTime t(r.F64());
      r.End();
      // Answered: the same may be asked again, from the callback too.
      if (r.Kind() == kCbRegulationEnabled) regulationPending = false;
      if (r.Kind() == kCbConstrainedEnabled) constrainedPending = false;
      if (r.Kind() == kCbGrant) advancePending = false;
      // The pending flag is cleared before the federate is called, and even with no federate. A
      // timeAdvanceGrant callback may therefore ask for the next advance without
      // TimeAdvanceAlreadyInProgress.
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
      const auto set = Impl::ToSet(r.Set());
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
      const auto set = Impl::ToSet(r.Set());
      const std::string tag = r.Str();
      r.End();
      if (!fa) return;
      if (r.Kind() == kCbAssumption)
        fa->requestAttributeOwnershipAssumption(obj, *set, tag.c_str());
      else
        fa->requestAttributeOwnershipRelease(obj, *set, tag.c_str());
      return;
    }
    case kCbInformOwnership:
    case kCbNotOwned: {
      const ULong obj = r.U32();
      const ULong attr = r.U32();
      // Only InformOwnership carries an owner. For NotOwned the message ends after the attribute,
      // and owner stays 0 and unused.
      const ULong owner = r.Kind() == kCbInformOwnership ? r.U32() : 0;
      r.End();
      if (!fa) return;
      if (r.Kind() == kCbInformOwnership)
        fa->informAttributeOwnership(obj, attr, owner);
      else
        fa->attributeIsNotOwned(obj, attr);
      return;
    }
    default:
      throw Error("unknown callback");
  }
}

Boolean RTIambassador::tick() { return tick(0.0, 0.0); }

// minimum is waited only when nothing is pending. A maximum picks the smaller read budget and
// bounds the delivery. For example, tick(0.1, 0.5) with nothing queued waits up to 0.1 s, reads at
// most kCollectBytes and delivers until 0.5 s after the start. tick() does not wait, reads up to
// kSnapshotBytes and has no deadline.
Boolean RTIambassador::tick(TickTime minimum, TickTime maximum) {
  Impl& s = *impl_;
  if (s.ticking) throw ConcurrentAccessAttempted("tick called inside a callback");
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // After a loss nothing more is read, but callbacks already pending are still delivered.
  if (!s.lost)
    s.Collect(s.pending.empty() && minimum > 0 ? minimum : 0.0, 0, nullptr,
              maximum > 0 ? Impl::kCollectBytes : Impl::kSnapshotBytes);
  // With a maximum, the callbacks stop when it is over; the rest come with the next tick.
  const auto deadline = maximum > 0 ? start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(std::max(maximum, minimum)))
                                    : Clock::time_point::max();
  // ticking is true only during the deliveries. The destructor clears it even when Deliver or Lose
  // throws.
  struct Flag {
    bool& f;
    explicit Flag(bool& x) : f(x) { f = true; }
    ~Flag() { f = false; }
  } guard(s.ticking);
  // Only what has arrived so far: callbacks that a callback causes come with the next tick.
  // At least one, so that a tick always makes progress.
  for (size_t n = s.pending.size(), done = 0; n > 0 && !s.pending.empty() && (!done || Clock::now() < deadline);
       --n, ++done) {
    // n fixes the count at what was pending when the loop began, and done lets the first callback
    // through even past the deadline.
    const std::string m = std::move(s.pending.front());
    s.pending.pop_front();
    try {
      s.Deliver(m);
    } catch (const Error&) {
      // The rest of the queue goes with the bad callback. lost is now set, so the next tick reads
      // nothing and throws at once.
      s.pending.clear();
      s.Lose("malformed callback from rtig");
    }
  }
  // A loss is reported only once every callback that came before it has been delivered.
  if (s.lost && s.pending.empty()) throw RTIinternalError("connection to rtig lost");
  return s.pending.empty() ? RTI_FALSE : RTI_TRUE;
}

}  // namespace RTI
