// Ownership management: negotiated divestiture, acquisition and the release a holder is asked
// for. An attribute changes hands only here (or when its owner resigns).
#include "rti/GatewayState.h"

namespace RTIgate {

using namespace RTIwire;

namespace {

// To each federate, the attributes it gained, in one message per federate.
void SendAcquired(GatewayState& s, Execution& e, Handle obj, const std::map<Handle, Handles>& gained) {
  // Each entry of gained becomes one kCbAcquired callback to that federate, listing every
  // attribute of obj it now owns.
  for (const auto& g : gained) s.Send(*e.members[g.first], Writer(kCbAcquired, 0).U32(obj).Set(g.second));
}

// Attributes move in one of four ways. An unowned one is taken at once, and one the caller already
// owns is skipped. One its owner is divesting moves at once, and the owner is told it was
// divested. Otherwise the caller is recorded as waiting and the owner is asked to release it.
// Example: for attributes {1, 2}, where 1 is unowned and 2 is owned by federate 5 without
// divesting, the caller gets acquired {1} and federate 5 gets a release request for {2}.
void Acquire(GatewayState& s, Federate& f, Reader& r, Writer&) {
  Execution& e = *f.exec;
  const Handle obj = r.U32();
  const Handles attrs = r.Set();
  const std::string tag = r.Str();
  r.End();
  Object& o = s.FindObject(f, obj, attrs);
  auto pub = f.published.find(o.cls);
  // Every attribute is checked before any is changed, so a thrown exception leaves ownership
  // untouched.
  for (Handle a : attrs)
    if (pub == f.published.end() || !Has(pub->second, a))
      throw RTI::AttributeNotPublished(HandleText("attribute", a).c_str());
  Handles acquired;
  std::map<Handle, Handles> ask;
  std::map<Handle, Handles> divested;
  for (Handle a : attrs) {
    auto own = o.owners.find(a);
    if (own == o.owners.end()) {
      o.owners[a] = f.handle;
      acquired.push_back(a);
    } else if (own->second == f.handle) {
      continue;
    } else if (Has(o.divesting, a)) {
      divested[own->second].push_back(a);
      o.divesting.erase(a);
      own->second = f.handle;
      acquired.push_back(a);
    } else {
      // A later acquirer replaces an earlier waiting one for the same attribute.
      o.pendingAcquirers[a] = f.handle;
      ask[own->second].push_back(a);
    }
  }
  // Former owners hear of their loss first, then the caller of its gains, then the owners being
  // asked to release.
  for (const auto& d : divested) s.Send(*e.members[d.first], Writer(kCbDivested, 0).U32(obj).Set(d.second));
  if (!acquired.empty()) s.Send(f, Writer(kCbAcquired, 0).U32(obj).Set(acquired));
  for (const auto& q : ask) s.Send(*e.members[q.first], Writer(kCbReleaseRequest, 0).U32(obj).Set(q.second).Str(tag));
}

// The first loop only validates, so one bad attribute changes nothing. The second gives each
// attribute to its waiting acquirer and stops any divestiture of it. The reply lists what was
// released, and the acquirers are told by callback.
void ReleaseResponse(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  const Handle obj = r.U32();
  const Handles attrs = r.Set();
  r.End();
  Object& o = s.FindObject(f, obj, attrs);
  std::map<Handle, Handles> gained;
  Handles released;
  for (Handle a : attrs) {
    CheckOwned(o, f, a);
    auto pending = o.pendingAcquirers.find(a);
    if (pending == o.pendingAcquirers.end())
      throw RTI::FederateWasNotAskedToReleaseAttribute(HandleText("attribute", a).c_str());
  }
  for (Handle a : attrs) {
    auto pending = o.pendingAcquirers.find(a);
    o.owners[a] = pending->second;
    o.divesting.erase(a);
    gained[pending->second].push_back(a);
    o.pendingAcquirers.erase(pending);
    released.push_back(a);
  }
  ok.Set(released);
  SendAcquired(s, *f.exec, obj, gained);
}

// Offers what nobody waits for to the other federates that publish it.
void OfferForAssumption(GatewayState& s, Federate& f, const Object& o, const Handles& offered, const std::string& tag) {
  for (auto& m : f.exec->members) {
    Federate& other = *m.second;
    if (&other == &f) continue;
    auto pub = other.published.find(o.cls);
    if (pub == other.published.end()) continue;
    Handles mine;
    for (Handle a : offered)
      if (Has(pub->second, a)) mine.push_back(a);
    if (!mine.empty()) s.Send(other, Writer(kCbAssumption, 0).U32(o.handle).Set(mine).Str(tag));
  }
}

// Attributes that someone waits for move to them at once, and the caller is told they are
// divested. The rest are only marked as divesting and offered; an Acquire of them completes the
// transfer later.
void Divest(GatewayState& s, Federate& f, Reader& r, Writer&) {
  const Handle obj = r.U32();
  const Handles attrs = r.Set();
  const std::string tag = r.Str();
  r.End();
  Object& o = s.FindObject(f, obj, attrs);
  for (Handle a : attrs) {
    CheckOwned(o, f, a);
    if (Has(o.divesting, a)) throw RTI::AttributeAlreadyBeingDivested("");
  }
  Handles done, offered;
  std::map<Handle, Handles> gained;
  for (Handle a : attrs) {
    auto pending = o.pendingAcquirers.find(a);
    if (pending != o.pendingAcquirers.end()) {
      o.owners[a] = pending->second;
      gained[pending->second].push_back(a);
      o.pendingAcquirers.erase(pending);
      done.push_back(a);
    } else {
      o.divesting.insert(a);
      offered.push_back(a);
    }
  }
  if (!done.empty()) s.Send(f, Writer(kCbDivested, 0).U32(obj).Set(done));
  SendAcquired(s, *f.exec, obj, gained);
  if (!offered.empty()) OfferForAssumption(s, f, o, offered, tag);
}

// The owner of one attribute (0: nobody), for the two ownership queries.
Handle OwnerOf(GatewayState& s, Federate& f, Reader& r, Handle& obj, Handle& attr) {
  // The handles are written back for the caller's callbacks; 0 means the attribute is unowned.
  obj = r.U32();
  attr = r.U32();
  r.End();
  const Object& o = s.FindObject(f, obj, Handles{attr});
  auto own = o.owners.find(attr);
  return own == o.owners.end() ? 0 : own->second;
}

void IsOwned(GatewayState& s, Federate& f, Reader& r, Writer& ok) {
  Handle obj = 0, attr = 0;
  // 1 only when the caller itself owns the attribute.
  ok.U8(OwnerOf(s, f, r, obj, attr) == f.handle ? 1 : 0);
}

void QueryOwnership(GatewayState& s, Federate& f, Reader& r, Writer&) {
  Handle obj = 0, attr = 0;
  const Handle owner = OwnerOf(s, f, r, obj, attr);
  // The answer comes as a callback, not in the reply.
  if (owner)
    s.Send(f, Writer(kCbInformOwnership, 0).U32(obj).U32(attr).U32(owner));
  else
    s.Send(f, Writer(kCbNotOwned, 0).U32(obj).U32(attr));
}

}  // namespace

// The {0, nullptr} entry ends the table.
const RequestReg kOwnershipRequests[] = {
    {kAcquire, Acquire}, {kReleaseResponse, ReleaseResponse}, {kDivest, Divest},
    {kIsOwned, IsOwned}, {kQueryOwnership, QueryOwnership},   {0, nullptr},
};

}  // namespace RTIgate
