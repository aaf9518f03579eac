// Object management: registering and deleting objects, updates and their reflections,
// interactions, and requests for updates. Discovery follows the subscriptions.
#include <map>
#include <memory>
#include <vector>

#include "rti/GatewayState.h"

namespace RTIgate {

using namespace RTIwire;

namespace {

const char* const kPrivilegeToDelete = "privilegeToDelete";

void RegisterObject(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  Execution& e = *f.exec;
  const Handle cls = r.U32();
  const bool named = r.U8() != 0;
  std::string name = r.Str();
  r.End();
  s.ObjectClass(f, cls);
  auto pub = f.published.find(cls);
  if (pub == f.published.end()) throw RTI::ObjectClassNotPublished(e.model.Object(cls)->name.c_str());
  const Handle h = e.nextObject++;
  if (!named) name = "HLAobject" + std::to_string(h);
  if (e.objectNames.count(name)) throw RTI::ObjectAlreadyRegistered(name.c_str());
  Object& o = e.objects[h];
  o.handle = h;
  o.name = name;
  o.cls = cls;
  o.registrant = f.handle;
  for (Handle a : pub->second) o.owners[a] = f.handle;
  // The right to delete is the registrant's, published or not, as every RTI reports it.
  if (const Handle privilege = e.model.AttributeByName(cls, kPrivilegeToDelete)) o.owners[privilege] = f.handle;
  e.objectNames[name] = h;
  ok.U32(h);
  for (auto& m : e.members)
    if (m.second != &f) s.Discover(*m.second, o);
}

void DeleteObject(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  Execution& e = *f.exec;
  const Handle obj = r.U32();
  const std::string tag = r.Str();
  r.U8();
  r.F64();
  r.End();
  Object& o = s.FindObject(f, obj);
  if (o.registrant != f.handle) throw RTI::DeletePrivilegeNotHeld(o.name.c_str());
  s.RemoveObject(e, obj, tag, f.handle);
  ok.U32(++e.serial);
}

// What an update and an interaction carry alike, its values read in place (valid while the
// request is served). Its time stamp is checked against the sender's time, and its serial
// counted and answered, before its target is looked at.
struct Sent {
  Handle target = 0;
  Views values;
  std::string_view valueBytes;  // the values as the request carries them
  std::string tag;
  bool timed = false;
  double time = 0.0;
  uint32_t serial = 0;
};

Sent ReadSent(GatewayState& s, Federate& f, Reader& r, Writer& ok, size_t requestBytes, const char* what) {
  Sent m;
  m.target = r.U32();
  const char* from = r.Here();
  m.values = r.Views();
  m.valueBytes = std::string_view(from, static_cast<size_t>(r.Here() - from));
  m.tag = r.Str();
  m.timed = r.U8() != 0;
  m.time = r.F64();
  r.End();
  // Its receivers could not read it: refused, and the sender keeps its connection.
  if (!FitsReceivers(requestBytes)) throw RTI::RTIinternalError(TooLarge(what, requestBytes).c_str());
  if (m.timed && f.regulating && !(m.time >= s.LeastSendable(f)))
    throw RTI::InvalidFederationTime("time stamp below the federate's time plus lookahead");
  m.serial = ++f.exec->serial;
  ok.U32(m.serial);
  return m;
}

using Shared = std::shared_ptr<const Spliced>;

// Values at least this large travel as a slice of the request that brought them.
constexpr size_t kSliced = 64 * 1024;

// The callback that delivers some of m's values (picked, by index) to a member, made once for
// every member that gets the same ones. Every value of a large request goes out as a slice of
// it, never copied; some of them, copied once, into one string with the rest of the message.
class Deliveries {
 public:
  Deliveries(GatewayState& s, const Sent& m, Handle sender) : s_(s), m_(m), sender_(sender) {}
  // To a member that gets it now: a small one is made in the gateway's scratch memory and
  // copied from there into the member's queue, so that it costs no allocation.
  void Now(const Federate& rcv, uint8_t kind, Handle target, const std::vector<size_t>& picked) {
    if (Sliced(picked)) {
      s_.Send(rcv, Kept(kind, target, false, picked));
      return;
    }
    if (!inScratch_ || scratchKind_ != kind || scratchTarget_ != target || scratchPicked_ != picked) {
      s_.scratch = Whole(Writer(std::move(s_.scratch), kind, 0), target, false, picked);
      inScratch_ = true;
      scratchKind_ = kind;
      scratchTarget_ = target;
      scratchPicked_ = picked;
    }
    s_.outlet.Deliver(rcv.conn, s_.scratch);
  }
  // One that may be kept (in a constrained member's queue) or sent to several members alike.
  Shared Kept(uint8_t kind, Handle target, bool stamped, const std::vector<size_t>& picked) {
    for (const Made& d : made_)
      if (d.kind == kind && d.target == target && d.stamped == stamped && d.picked == picked) return d.message;
    auto made = std::make_shared<Spliced>();
    if (Sliced(picked)) {
      made->holder = s_.HoldRequest();
      made->slice = m_.valueBytes;
      made->head = Writer(kind, 0).U32(target).Take();
      Writer tail(kind, 0);
      made->tail = Tail(tail, stamped).Message().substr(kHeader);
    } else {
      made->head = Whole(Writer(kind, 0), target, stamped, picked);
    }
    made_.push_back(Made{kind, target, stamped, picked, made});
    return made;
  }

 private:
  bool Sliced(const std::vector<size_t>& picked) const {
    return picked.size() == m_.values.size() && m_.valueBytes.size() >= kSliced;
  }
  // The whole callback with the picked values copied in.
  std::string Whole(Writer w, Handle target, bool stamped, const std::vector<size_t>& picked) const {
    size_t bytes = kHeader + 8 + m_.tag.size() + 21;  // with the tail
    for (size_t i : picked) bytes += 8 + m_.values[i].second.size();
    w.Reserve(bytes).U32(target).U32(static_cast<uint32_t>(picked.size()));
    for (size_t i : picked) w.U32(m_.values[i].first).Str(m_.values[i].second);
    return Tail(w, stamped).Take();
  }
  // What ends the callback: the tag, the time stamp, the serial and the sender.
  Writer& Tail(Writer& w, bool stamped) const {
    return w.Str(m_.tag).U8(stamped ? 1 : 0).F64(stamped ? m_.time : 0.0).U32(m_.serial).U32(sender_);
  }
  struct Made {
    uint8_t kind;
    Handle target;
    bool stamped;
    std::vector<size_t> picked;
    Shared message;
  };
  GatewayState& s_;
  const Sent& m_;
  Handle sender_;
  std::vector<Made> made_;
  // What the scratch memory holds now, for this request.
  bool inScratch_ = false;
  uint8_t scratchKind_ = 0;
  Handle scratchTarget_ = 0;
  std::vector<size_t> scratchPicked_;
};

void Update(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  Execution& e = *f.exec;
  const Sent m = ReadSent(s, f, r, ok, s.request.size(), "the update");
  Object& o = s.FindObject(f, m.target);
  for (const auto& p : m.values) {
    if (!e.model.FindAttribute(o.cls, p.first))
      throw RTI::AttributeNotDefined(HandleText("attribute", p.first).c_str());
    CheckOwned(o, f, p.first);
  }
  Deliveries made(s, m, f.handle);
  std::vector<size_t> ro, ts;  // for each member: the values it gets in receive order, stamped
  for (auto& member : e.members) {
    Federate& rcv = *member.second;
    if (&rcv == &f) continue;
    s.Discover(rcv, o);  // again, after a local delete
    if (!s.Knows(rcv, o)) continue;
    const Handle cls = s.SubscribedClassFor(rcv, o.cls);
    if (!cls) continue;
    const std::set<Handle>& wanted = rcv.subscribed[cls];
    ro.clear();
    ts.clear();
    for (size_t i = 0; i < m.values.size(); ++i) {
      const Handle a = m.values[i].first;
      if (!Has(wanted, a)) continue;
      const bool stamped = m.timed && f.regulating && e.model.FindAttribute(o.cls, a)->timestamp;
      (stamped ? ts : ro).push_back(i);
    }
    if (!ro.empty()) made.Now(rcv, kCbReflect, o.handle, ro);
    if (!ts.empty()) s.DeliverTimed(rcv, m.time, made.Kept(kCbReflect, o.handle, true, ts));
  }
}

void SendInteraction(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  Execution& e = *f.exec;
  const Sent m = ReadSent(s, f, r, ok, s.request.size(), "the interaction");
  const RTIfed::InteractionClass& ic = s.InteractionClass(f, m.target);
  if (!Has(f.publishedInteractions, m.target)) throw RTI::InteractionClassNotPublished(ic.name.c_str());
  for (const auto& p : m.values)
    if (!e.model.FindParameter(m.target, p.first))
      throw RTI::InteractionParameterNotDefined(HandleText("parameter", p.first).c_str());
  const bool stamped = m.timed && f.regulating && ic.timestamp;
  Deliveries made(s, m, f.handle);
  std::vector<size_t> kept;  // for each member: the parameters its class has
  for (auto& member : e.members) {
    Federate& rcv = *member.second;
    if (&rcv == &f) continue;
    const Handle cls = s.SubscribedInteractionFor(rcv, m.target);
    if (!cls) continue;
    kept.clear();
    for (size_t i = 0; i < m.values.size(); ++i)
      if (e.model.FindParameter(cls, m.values[i].first)) kept.push_back(i);
    if (stamped)
      s.DeliverTimed(rcv, m.time, made.Kept(kCbReceive, cls, true, kept));
    else
      made.Now(rcv, kCbReceive, cls, kept);
  }
}

// Asks the other owners of the object's attributes among attrs to provide their values.
void AskOwners(GatewayState& s, Federate& f, const Object& o, const Handles& attrs) {
  std::map<Handle, Handles> byOwner;
  for (Handle a : attrs) {
    auto own = o.owners.find(a);
    if (own != o.owners.end() && own->second != f.handle) byOwner[own->second].push_back(a);
  }
  for (const auto& b : byOwner)
    s.Send(*f.exec->members[b.first], Writer(kCbProvideUpdate, 0).U32(o.handle).Set(b.second));
}

void RequestUpdate(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const Handle obj = r.U32();
  const Handles attrs = r.Set();
  r.End();
  AskOwners(s, f, s.FindObject(f, obj, attrs), attrs);
}

// Every object of the class or a subclass that the federate knows.
void RequestClassUpdate(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const Handle cls = r.U32();
  const Handles attrs = r.Set();
  r.End();
  s.ObjectClass(f, cls);
  s.CheckAttributes(f, cls, attrs);
  for (const auto& o : f.exec->objects)
    if (f.exec->model.ObjectIsA(o.second.cls, cls) && s.Knows(f, o.second)) AskOwners(s, f, o.second, attrs);
}

// The federate forgets the object; its next update discovers it again.
void LocalDelete(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const Handle obj = r.U32();
  r.End();
  Object& o = s.FindObject(f, obj);
  if (!s.Knows(f, o)) throw RTI::ObjectNotKnown(HandleText("object", obj).c_str());
  for (const auto& own : o.owners)
    if (own.second == f.handle) throw RTI::FederateOwnsAttributes(HandleText("attribute", own.first).c_str());
  o.knownBy.erase(f.handle);
}

}  // namespace

const RequestReg kObjectRequests[] = {
    {kRegisterObject, RegisterObject},
    {kDeleteObject, DeleteObject},
    {kUpdate, Update},
    {kSend, SendInteraction},
    {kRequestUpdate, RequestUpdate},
    {kRequestClassUpdate, RequestClassUpdate},
    {kLocalDelete, LocalDelete},
    {0, nullptr},
};

void GatewayState::Discover(Federate& f, Object& o) {
  if (Knows(f, o)) return;
  const Handle cls = SubscribedClassFor(f, o.cls);
  if (!cls) return;
  o.knownBy.insert(f.handle);
  Send(f, Writer(kCbDiscover, 0).U32(o.handle).U32(cls).Str(o.name));
}

void GatewayState::RemoveObject(Execution& e, Handle obj, const std::string& tag, Handle sender) {
  auto it = e.objects.find(obj);
  if (it == e.objects.end()) return;
  Object o = std::move(it->second);
  e.objects.erase(it);
  e.objectNames.erase(o.name);
  for (auto& m : e.members) {
    Federate& f = *m.second;
    if (f.handle == sender || !Has(o.knownBy, f.handle)) continue;
    Send(f, Writer(kCbRemove, 0).U32(o.handle).Str(tag).U8(0).F64(0.0).U32(0).U32(sender));
  }
}

}  // namespace RTIgate
