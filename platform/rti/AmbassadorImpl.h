// The client side's state, shared by the connection and callback code (Ambassador.cpp) and
// the service requests (AmbassadorServices.cpp). Private to the RTI library.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "rti/Connection.h"
#include "rti/RTI.hh"
#include "rti/Wire.h"

namespace RTI {

struct RTIambassador::Impl {
  // A member that only sends still takes in what has arrived for it after this many updates
  // sent without an answer, so that it does not all wait in the gateway.
  static constexpr size_t kCollectAfterPosts = 4096;

  std::unique_ptr<Connection> link;
  FederateAmbassador* callbacks = nullptr;
  std::deque<std::string> pending;  // callback messages waiting for a tick
  uint32_t nextId = 1;
  bool ticking = false;
  bool lost = false;
  // DRAVIK_RTI_REFUSE_CALLS_IN_CALLBACKS=1: a service called from inside a callback throws
  // ConcurrentAccessAttempted, as HLA 1.3 allows and other RTIs do. Off by default: programs
  // written for this RTI call services from their callbacks.
  bool refuseInCallbacks = false;

  void Enter() const {
    if (ticking && refuseInCallbacks) throw ConcurrentAccessAttempted("service called inside a callback");
  }

  // Never 0: a request with id 0 waits for no answer (see Post).
  uint32_t NextId() {
    if (nextId == 0) nextId = 1;
    return nextId++;
  }

  [[noreturn]] void Lose(const char* why) {
    lost = true;
    throw RTIinternalError(why);
  }

  // What one collect reads at most: a tick under a stream of data ends after that much, and
  // what is left stays with the gateway (which holds the senders back meanwhile). A tick with
  // a maximum time reads little, so that it keeps to that time; one without (a program that
  // ticks once a frame) takes more at a time.
  static constexpr size_t kCollectBytes = 256u * 1024u;
  static constexpr size_t kSnapshotBytes = 4u * 1024u * 1024u;

  // Moves what has arrived (about budget bytes at most) into pending; a reply to reqId goes to
  // reply instead.
  void Collect(double wait, uint32_t reqId, std::string* reply, size_t budget = kCollectBytes);

  // Updates that cannot fail are sent with request id 0, which the gateway answers only with a
  // refusal (see updateAttributeValues): a burst of them costs no round trip and no answer
  // each, and the link may send them together.
  size_t posted = 0;  // since the last collect
  std::map<ObjectClassHandle, std::set<AttributeHandle>> published;
  std::map<ObjectHandle, std::set<AttributeHandle>> owned;  // registered here, never given away

  bool SurelyOwns(ObjectHandle object, const AttributeHandleValuePairSet& values) const {
    auto it = owned.find(object);
    if (it == owned.end()) return false;
    for (ULong i = 0; i < values.size(); ++i)
      if (!it->second.count(values.getHandle(i))) return false;
    return true;
  }

  // A request in pieces (the first holds its header): an update's values are sent from the set.
  using Parts = std::vector<std::string_view>;

  void Post(const Parts& request) {
    Enter();
    if (lost) throw RTIinternalError("connection to rtig lost");
    if (!link->Post(request)) Lose("connection to rtig lost");
    if (++posted >= kCollectAfterPosts) Collect(0.0, 0, nullptr);
  }
  static uint32_t IdOf(const Parts& request) { return RTIwire::Reader(std::string(request[0])).Id(); }

  // Cannot happen while the gateway and this bookkeeping agree; said, never swallowed.
  static void ReportRefusedUpdate(const std::string& m);

  // One request and its reply; an error reply raises the exception it names.
  std::string Call(const RTIwire::Writer& request) { return Call(Parts{request.Message()}); }
  std::string Call(const Parts& request);

  // A reply without results.
  void Do(const RTIwire::Writer& request) {
    const std::string reply = Call(request);
    Checked(reply, [](RTIwire::Reader&) {});
  }

  template <class F>
  void Checked(const std::string& reply, F read) {
    try {
      RTIwire::Reader r(reply);
      read(r);
      r.End();
    } catch (const RTIwire::Error&) {
      Lose("malformed reply from rtig");
    }
  }

  template <class Request>  // a Writer or Parts
  uint32_t CallU32(const Request& request) {
    uint32_t v = 0;
    Checked(Call(request), [&](RTIwire::Reader& r) { v = r.U32(); });
    return v;
  }

  std::string CallStr(const RTIwire::Writer& request) {
    std::string v;
    Checked(Call(request), [&](RTIwire::Reader& r) { v = r.Str(); });
    return v;
  }

  void Deliver(const std::string& m);

  // Asked for and not yet answered by its callback: the standard refuses asking again
  // meanwhile (a grant may be on its way already though the gateway has given it).
  bool regulationPending = false, constrainedPending = false, advancePending = false;
  void Advance(uint8_t kind, double time) {
    if (advancePending) throw TimeAdvanceAlreadyInProgress("");
    if (regulationPending) throw EnableTimeRegulationPending("");
    if (constrainedPending) throw EnableTimeConstrainedPending("");
    Do(RTIwire::Writer(kind, NextId()).F64(time));
    advancePending = true;
  }

  // Receive-order messages reach this RTI's federates in any state, so the switch changes
  // nothing but is kept as the standard keeps it.
  bool asynchronousDelivery = false;

  static std::unique_ptr<AttributeHandleSet> ToSet(const RTIwire::Handles& hs) {
    std::unique_ptr<AttributeHandleSet> set(AttributeHandleSetFactory::create(static_cast<ULong>(hs.size())));
    for (ULong h : hs) set->add(h);
    return set;
  }
};

}  // namespace RTI
