#include "rti/Gateway.h"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

#include "rti/Fed.h"
#include "rti/RTI.hh"
#include "rti/Wire.h"

namespace RTIgate {

using namespace RTIwire;
using RTIfed::Handle;

namespace {

struct Execution;

struct Federate {
  ConnId conn = 0;
  Handle handle = 0;
  std::string name;
  Execution* exec = nullptr;
  std::map<Handle, std::set<Handle>> published, subscribed;  // class -> attributes
  std::set<Handle> publishedInteractions, subscribedInteractions;
  bool regulating = false, constrained = false, advancing = false;
  double time = 0.0, lookahead = 0.0, requested = 0.0;
  std::multimap<double, std::string> timedQueue;  // held for a constrained federate
};

struct Object {
  Handle handle = 0;
  std::string name;
  Handle cls = 0;
  Handle registrant = 0;
  std::map<Handle, Handle> owners;            // attribute -> owning federate (absent: unowned)
  std::map<Handle, Handle> pendingAcquirers;  // attribute -> federate waiting for it
  std::set<Handle> divesting;
  std::set<Handle> knownBy;  // federates that discovered it
};

struct SyncPoint {
  std::string tag;
  bool explicitSet = false;
  std::set<Handle> members, achieved;
};

struct Execution {
  std::string name;
  RTIfed::Model model;
  std::map<Handle, Federate*> members;
  std::map<Handle, Object> objects;
  std::map<std::string, Handle> objectNames;
  std::map<std::string, SyncPoint> syncPoints;
  Handle nextFederate = 1, nextObject = 1;
  uint32_t serial = 0;
};

bool Has(const std::set<Handle>& s, Handle h) { return s.count(h) != 0; }

// A name lookup's answer: 0 means the FED has no such name.
Handle Found(Handle h, const std::string& name) {
  if (!h) throw RTI::NameNotFound(name.c_str());
  return h;
}

}  // namespace

struct Core::State {
  explicit State(Outlet& o) : outlet(o) {}
  Outlet& outlet;
  std::map<ConnId, Federate> conns;
  std::map<std::string, std::unique_ptr<Execution>> executions;

  void Send(const Federate& f, const Writer& w) { outlet.Deliver(f.conn, w.Message()); }

  // ---- helpers ----
  Federate& Joined(Federate& f) {
    if (!f.exec) throw RTI::FederateNotExecutionMember("the federate has not joined a federation execution");
    return f;
  }
  const RTIfed::ObjectClass& ObjectClass(Federate& f, Handle cls) {
    const RTIfed::ObjectClass* c = f.exec->model.Object(cls);
    if (!c) throw RTI::ObjectClassNotDefined(("object class handle " + std::to_string(cls)).c_str());
    return *c;
  }
  const RTIfed::InteractionClass& InteractionClass(Federate& f, Handle cls) {
    const RTIfed::InteractionClass* c = f.exec->model.Interaction(cls);
    if (!c) throw RTI::InteractionClassNotDefined(("interaction class handle " + std::to_string(cls)).c_str());
    return *c;
  }
  Object& FindObject(Federate& f, Handle obj) {
    auto it = f.exec->objects.find(obj);
    if (it == f.exec->objects.end()) throw RTI::ObjectNotKnown(("object handle " + std::to_string(obj)).c_str());
    return it->second;
  }
  void CheckAttributes(Federate& f, Handle cls, const Handles& attrs) {
    for (Handle a : attrs)
      if (!f.exec->model.FindAttribute(cls, a))
        throw RTI::AttributeNotDefined(("attribute handle " + std::to_string(a)).c_str());
  }
  bool Knows(const Federate& f, const Object& o) const { return o.registrant == f.handle || Has(o.knownBy, f.handle); }

  // The most specific class at or above cls that f subscribes to (with attributes), or 0.
  Handle SubscribedClassFor(const Federate& f, Handle cls) const {
    for (const RTIfed::ObjectClass* c = f.exec->model.Object(cls); c; c = f.exec->model.Object(c->parent)) {
      auto it = f.subscribed.find(c->handle);
      if (it != f.subscribed.end() && !it->second.empty()) return c->handle;
    }
    return 0;
  }
  Handle SubscribedInteractionFor(const Federate& f, Handle cls) const {
    for (const RTIfed::InteractionClass* c = f.exec->model.Interaction(cls); c;
         c = f.exec->model.Interaction(c->parent))
      if (Has(f.subscribedInteractions, c->handle)) return c->handle;
    return 0;
  }

  void Discover(Federate& f, Object& o) {
    if (o.registrant == f.handle || Has(o.knownBy, f.handle)) return;
    const Handle cls = SubscribedClassFor(f, o.cls);
    if (!cls) return;
    o.knownBy.insert(f.handle);
    Send(f, Writer(kCbDiscover, 0).U32(o.handle).U32(cls).Str(o.name));
  }

  // A time-stamped message goes to a constrained federate's queue, otherwise out at once.
  void DeliverTimed(Federate& f, double time, const Writer& w) {
    if (f.constrained)
      f.timedQueue.emplace(time, w.Message());
    else
      Send(f, w);
  }

  void RemoveObject(Execution& e, Handle obj, const std::string& tag, Handle sender) {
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

  // ---- synchronisation ----
  void CheckSynchronized(Execution& e, const std::string& label) {
    auto it = e.syncPoints.find(label);
    if (it == e.syncPoints.end()) return;
    SyncPoint& p = it->second;
    if (p.members.empty()) {
      e.syncPoints.erase(it);
      return;
    }
    for (Handle h : p.members)
      if (!Has(p.achieved, h)) return;
    const std::set<Handle> members = p.members;
    e.syncPoints.erase(it);
    for (Handle h : members) {
      auto m = e.members.find(h);
      if (m != e.members.end()) Send(*m->second, Writer(kCbSynchronized, 0).Str(label));
    }
  }

  // ---- time ----
  double Lbts(const Execution& e, const Federate& self) const {
    double lbts = std::numeric_limits<double>::infinity();
    for (const auto& m : e.members) {
      const Federate& f = *m.second;
      if (&f == &self || !f.regulating) continue;
      lbts = std::min(lbts, (f.advancing ? f.requested : f.time) + f.lookahead);
    }
    return lbts;
  }

  void GrantWhatCan(Execution& e) {
    for (bool changed = true; changed;) {
      changed = false;
      for (auto& m : e.members) {
        Federate& f = *m.second;
        if (!f.advancing) continue;
        if (f.constrained && f.requested > Lbts(e, f)) continue;
        FlushTimed(f);
        f.advancing = false;
        f.time = f.requested;
        Send(f, Writer(kCbGrant, 0).F64(f.time));
        changed = true;
      }
    }
  }

  void FlushTimed(Federate& f) {
    while (!f.timedQueue.empty() && f.timedQueue.begin()->first <= f.requested) {
      outlet.Deliver(f.conn, f.timedQueue.begin()->second);
      f.timedQueue.erase(f.timedQueue.begin());
    }
  }

  // ---- leaving ----
  void Resign(Federate& f, uint32_t action) {
    Execution& e = *f.exec;
    if (action == RTI::DELETE_OBJECTS || action == RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES) {
      std::vector<Handle> own;
      for (auto& o : e.objects)
        if (o.second.registrant == f.handle) own.push_back(o.first);
      for (Handle h : own) RemoveObject(e, h, "", f.handle);
    }
    for (auto& o : e.objects) {
      for (auto it = o.second.owners.begin(); it != o.second.owners.end();)
        it = it->second == f.handle ? o.second.owners.erase(it) : std::next(it);
      for (auto it = o.second.pendingAcquirers.begin(); it != o.second.pendingAcquirers.end();)
        it = it->second == f.handle ? o.second.pendingAcquirers.erase(it) : std::next(it);
      o.second.knownBy.erase(f.handle);
    }
    e.members.erase(f.handle);
    std::vector<std::string> labels;
    for (auto& p : e.syncPoints) {
      p.second.members.erase(f.handle);
      p.second.achieved.erase(f.handle);
      labels.push_back(p.first);
    }
    for (const auto& l : labels) CheckSynchronized(e, l);
    f.exec = nullptr;
    f.handle = 0;
    f.published.clear();
    f.subscribed.clear();
    f.publishedInteractions.clear();
    f.subscribedInteractions.clear();
    f.regulating = f.constrained = f.advancing = false;
    f.timedQueue.clear();
    GrantWhatCan(e);
  }

  // ---- requests ----
  void Handle_(Federate& f, Reader& r, Writer& ok);
};

Core::Core(Outlet& outlet) : s_(new State(outlet)) {}
Core::~Core() = default;

void Core::Connected(ConnId conn) { s_->conns[conn].conn = conn; }

size_t Core::ExecutionCount() const { return s_->executions.size(); }

ConnId Core::FindFederate(const std::string& execution, const std::string& federate) const {
  auto e = s_->executions.find(execution);
  if (e == s_->executions.end()) return 0;
  for (const auto& m : e->second->members)
    if (m.second->name == federate) return m.second->conn;
  return 0;
}

std::string Core::Describe(ConnId conn) const {
  auto it = s_->conns.find(conn);
  if (it == s_->conns.end() || !it->second.exec) return "connection " + std::to_string(conn);
  return "federate '" + it->second.name + "' of '" + it->second.exec->name + "'";
}

void Core::Lost(ConnId conn) {
  auto it = s_->conns.find(conn);
  if (it == s_->conns.end()) return;
  Federate& f = it->second;
  if (f.exec) {
    Execution* e = f.exec;
    s_->Resign(f, RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
    // Nobody is left to destroy it, and a left-over execution would turn every later federate
    // into a joiner waiting for a synchronisation point that never comes.
    if (e->members.empty()) s_->executions.erase(e->name);
  }
  s_->conns.erase(it);
}

void Core::Received(ConnId conn, const std::string& message) {
  auto it = s_->conns.find(conn);
  if (it == s_->conns.end()) return;
  uint32_t id = 0;
  try {
    Reader r(message);
    id = r.Id();
    if (!IsRequest(r.Kind())) throw Error("unknown message kind");
    Writer ok(kReplyOk, id);
    try {
      s_->Handle_(it->second, r, ok);
      r.End();
      s_->outlet.Deliver(conn, ok.Message());
    } catch (const RTI::Exception& e) {
      // Every handler reads its whole request before it checks anything, except the test for
      // a joined federate, which comes first.
      if (it->second.exec) r.End();
      s_->outlet.Deliver(conn, Writer(kReplyError, id).Str(e._name).Str(e._reason).Message());
    }
  } catch (const Error&) {
    Lost(conn);
    s_->outlet.Drop(conn);
  }
}

void Core::State::Handle_(Federate& f, Reader& r, Writer& ok) {
  switch (r.Kind()) {
    case kCreate: {
      const std::string name = r.Str();
      const uint8_t readable = r.U8();
      const std::string_view fed = r.View();  // up to the frame bound: parsed where it lies
      r.End();
      if (executions.count(name)) throw RTI::FederationExecutionAlreadyExists(name.c_str());
      if (!readable) throw RTI::CouldNotOpenFED(std::string(fed).c_str());
      auto e = std::make_unique<Execution>();
      e->name = name;
      try {
        e->model = RTIfed::Parse(fed);
      } catch (const RTIfed::FedError& err) {
        throw RTI::ErrorReadingFED(err.what());
      }
      executions[name] = std::move(e);
      return;
    }
    case kDestroy: {
      const std::string name = r.Str();
      r.End();
      auto it = executions.find(name);
      if (it == executions.end()) throw RTI::FederationExecutionDoesNotExist(name.c_str());
      if (!it->second->members.empty()) throw RTI::FederatesCurrentlyJoined(name.c_str());
      executions.erase(it);
      return;
    }
    case kJoin: {
      const std::string name = r.Str();
      const std::string execName = r.Str();
      r.End();
      if (f.exec) throw RTI::FederateAlreadyExecutionMember("this federate has already joined");
      auto it = executions.find(execName);
      if (it == executions.end()) throw RTI::FederationExecutionDoesNotExist(execName.c_str());
      Execution& e = *it->second;
      for (const auto& m : e.members)
        if (m.second->name == name) throw RTI::FederateAlreadyExecutionMember(name.c_str());
      f.name = name;
      f.exec = &e;
      f.handle = e.nextFederate++;
      e.members[f.handle] = &f;
      ok.U32(f.handle);
      // A pending point takes in every later joiner, or it would wait for it forever.
      for (auto& p : e.syncPoints) {
        if (p.second.explicitSet) continue;
        p.second.members.insert(f.handle);
        Send(f, Writer(kCbAnnounce, 0).Str(p.first).Str(p.second.tag));
      }
      return;
    }
    case kResign: {
      const uint32_t action = r.U32();
      r.End();
      Joined(f);
      if (action < RTI::RELEASE_ATTRIBUTES || action > RTI::NO_ACTION) throw RTI::InvalidResignAction("");
      Resign(f, action);
      return;
    }
    default:
      break;
  }

  Joined(f);
  Execution& e = *f.exec;
  switch (r.Kind()) {
    case kRegisterSync: {
      const std::string label = r.Str();
      const std::string tag = r.Str();
      const bool hasSet = r.U8() != 0;
      const Handles set = r.Set();
      r.End();
      if (e.syncPoints.count(label)) {
        Send(f, Writer(kCbSyncFailed, 0).Str(label));
        return;
      }
      SyncPoint p;
      p.tag = tag;
      p.explicitSet = hasSet;
      for (const auto& m : e.members)
        if (!hasSet || std::find(set.begin(), set.end(), m.first) != set.end()) p.members.insert(m.first);
      e.syncPoints[label] = p;
      Send(f, Writer(kCbSyncSucceeded, 0).Str(label));
      for (Handle h : p.members) Send(*e.members[h], Writer(kCbAnnounce, 0).Str(label).Str(tag));
      return;
    }
    case kSyncAchieved: {
      const std::string label = r.Str();
      r.End();
      auto it = e.syncPoints.find(label);
      if (it == e.syncPoints.end() || !Has(it->second.members, f.handle))
        throw RTI::SynchronizationPointLabelWasNotAnnounced(label.c_str());
      it->second.achieved.insert(f.handle);
      CheckSynchronized(e, label);
      return;
    }
    case kEnableRegulation: {
      const double t = r.F64();
      const double la = r.F64();
      r.End();
      if (f.regulating) throw RTI::TimeRegulationAlreadyEnabled("");
      if (!(la >= 0.0)) throw RTI::InvalidLookahead("");
      if (!(t >= 0.0)) throw RTI::InvalidFederationTime("");
      f.regulating = true;
      f.time = std::max(f.time, t);
      f.lookahead = la;
      Send(f, Writer(kCbRegulationEnabled, 0).F64(f.time));
      return;
    }
    case kEnableConstrained: {
      r.End();
      if (f.constrained) throw RTI::TimeConstrainedAlreadyEnabled("");
      f.constrained = true;
      Send(f, Writer(kCbConstrainedEnabled, 0).F64(f.time));
      return;
    }
    case kTimeAdvance: {
      const double t = r.F64();
      r.End();
      if (f.advancing) throw RTI::TimeAdvanceAlreadyInProgress("");
      if (!(t >= f.time)) throw RTI::FederationTimeAlreadyPassed("");
      f.advancing = true;
      f.requested = t;
      GrantWhatCan(e);
      return;
    }
    case kPublishClass:
    case kSubscribeClass: {
      const bool publish = r.Kind() == kPublishClass;
      const Handle cls = r.U32();
      const Handles attrs = r.Set();
      if (!publish) r.U8();  // active: every subscription here is active
      r.End();
      ObjectClass(f, cls);
      CheckAttributes(f, cls, attrs);
      auto& map = publish ? f.published : f.subscribed;
      if (attrs.empty()) {
        map.erase(cls);
        return;
      }
      map[cls] = std::set<Handle>(attrs.begin(), attrs.end());
      if (!publish)
        for (auto& o : e.objects)
          if (e.model.ObjectIsA(o.second.cls, cls)) Discover(f, o.second);
      return;
    }
    case kUnpublishClass:
    case kUnsubscribeClass: {
      const bool publish = r.Kind() == kUnpublishClass;
      const Handle cls = r.U32();
      r.End();
      ObjectClass(f, cls);
      auto& map = publish ? f.published : f.subscribed;
      if (!map.erase(cls)) {
        if (publish) throw RTI::ObjectClassNotPublished("");
        throw RTI::ObjectClassNotSubscribed("");
      }
      return;
    }
    case kPublishInteraction:
    case kSubscribeInteraction:
    case kUnpublishInteraction:
    case kUnsubscribeInteraction: {
      const uint8_t kind = r.Kind();
      const Handle cls = r.U32();
      if (kind == kSubscribeInteraction) r.U8();
      r.End();
      InteractionClass(f, cls);
      if (kind == kPublishInteraction) f.publishedInteractions.insert(cls);
      if (kind == kSubscribeInteraction) f.subscribedInteractions.insert(cls);
      if (kind == kUnpublishInteraction && !f.publishedInteractions.erase(cls))
        throw RTI::InteractionClassNotPublished("");
      if (kind == kUnsubscribeInteraction && !f.subscribedInteractions.erase(cls))
        throw RTI::InteractionClassNotSubscribed("");
      return;
    }
    case kRegisterObject: {
      const Handle cls = r.U32();
      const bool named = r.U8() != 0;
      std::string name = r.Str();
      r.End();
      ObjectClass(f, cls);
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
      e.objectNames[name] = h;
      ok.U32(h);
      for (auto& m : e.members)
        if (m.second != &f) Discover(*m.second, o);
      return;
    }
    case kDeleteObject: {
      const Handle obj = r.U32();
      const std::string tag = r.Str();
      r.U8();
      r.F64();
      r.End();
      Object& o = FindObject(f, obj);
      if (o.registrant != f.handle) throw RTI::DeletePrivilegeNotHeld(o.name.c_str());
      RemoveObject(e, obj, tag, f.handle);
      ok.U32(++e.serial);
      return;
    }
    case kUpdate:
    case kSend: {
      const bool update = r.Kind() == kUpdate;
      const Handle target = r.U32();
      const Pairs values = r.Values();
      const std::string tag = r.Str();
      const bool timed = r.U8() != 0;
      const double time = r.F64();
      r.End();
      if (timed && f.regulating && !(time >= f.time + f.lookahead))
        throw RTI::InvalidFederationTime("time stamp below the federate's time plus lookahead");
      const uint32_t serial = ++e.serial;
      ok.U32(serial);
      if (update) {
        Object& o = FindObject(f, target);
        for (const auto& p : values) {
          if (!e.model.FindAttribute(o.cls, p.first))
            throw RTI::AttributeNotDefined(("attribute handle " + std::to_string(p.first)).c_str());
          auto own = o.owners.find(p.first);
          if (own == o.owners.end() || own->second != f.handle)
            throw RTI::AttributeNotOwned(("attribute handle " + std::to_string(p.first)).c_str());
        }
        auto reflectRo = [&](const Pairs& ps) {
          return Writer(kCbReflect, 0).U32(o.handle).Values(ps).Str(tag).U8(0).F64(0.0).U32(serial).U32(f.handle);
        };
        auto reflectTs = [&](const Pairs& ps) {
          return Writer(kCbReflect, 0).U32(o.handle).Values(ps).Str(tag).U8(1).F64(time).U32(serial).U32(f.handle);
        };
        // Most receivers want every value sent: their messages are made once.
        std::unique_ptr<Writer> everyRo, everyTs;
        for (auto& m : e.members) {
          Federate& rcv = *m.second;
          if (&rcv == &f || !Knows(rcv, o)) continue;
          const Handle cls = SubscribedClassFor(rcv, o.cls);
          if (!cls) continue;
          const std::set<Handle>& wanted = rcv.subscribed[cls];
          Pairs ro, ts;
          bool every = true;
          for (const auto& p : values) {
            if (!Has(wanted, p.first)) {
              every = false;
              continue;
            }
            const bool stamped = timed && f.regulating && e.model.FindAttribute(o.cls, p.first)->timestamp;
            (stamped ? ts : ro).push_back(p);
          }
          if (every && !everyRo) {
            everyRo.reset(new Writer(reflectRo(ro)));
            everyTs.reset(new Writer(reflectTs(ts)));
          }
          if (!ro.empty()) Send(rcv, every ? *everyRo : reflectRo(ro));
          if (!ts.empty()) DeliverTimed(rcv, time, every ? *everyTs : reflectTs(ts));
        }
      } else {
        const RTIfed::InteractionClass& ic = InteractionClass(f, target);
        if (!Has(f.publishedInteractions, target)) throw RTI::InteractionClassNotPublished(ic.name.c_str());
        for (const auto& p : values)
          if (!e.model.FindParameter(target, p.first))
            throw RTI::InteractionParameterNotDefined(("parameter handle " + std::to_string(p.first)).c_str());
        const bool stamped = timed && f.regulating && ic.timestamp;
        for (auto& m : e.members) {
          Federate& rcv = *m.second;
          if (&rcv == &f) continue;
          const Handle cls = SubscribedInteractionFor(rcv, target);
          if (!cls) continue;
          Pairs kept;
          for (const auto& p : values)
            if (e.model.FindParameter(cls, p.first)) kept.push_back(p);
          Writer w(kCbReceive, 0);
          w.U32(cls).Values(kept).Str(tag).U8(stamped ? 1 : 0).F64(stamped ? time : 0.0).U32(serial).U32(f.handle);
          if (stamped)
            DeliverTimed(rcv, time, w);
          else
            Send(rcv, w);
        }
      }
      return;
    }
    case kClassHandle: {
      const std::string name = r.Str();
      r.End();
      ok.U32(Found(e.model.ObjectByName(name), name));
      return;
    }
    case kClassName: {
      const Handle cls = r.U32();
      r.End();
      ok.Str(ObjectClass(f, cls).name);
      return;
    }
    case kAttributeHandle: {
      const std::string name = r.Str();
      const Handle cls = r.U32();
      r.End();
      ObjectClass(f, cls);
      ok.U32(Found(e.model.AttributeByName(cls, name), name));
      return;
    }
    case kInteractionHandle: {
      const std::string name = r.Str();
      r.End();
      ok.U32(Found(e.model.InteractionByName(name), name));
      return;
    }
    case kParameterHandle: {
      const std::string name = r.Str();
      const Handle cls = r.U32();
      r.End();
      InteractionClass(f, cls);
      ok.U32(Found(e.model.ParameterByName(cls, name), name));
      return;
    }
    case kObjectName: {
      const Handle obj = r.U32();
      r.End();
      ok.Str(FindObject(f, obj).name);
      return;
    }
    case kRequestUpdate: {
      const Handle obj = r.U32();
      const Handles attrs = r.Set();
      r.End();
      Object& o = FindObject(f, obj);
      CheckAttributes(f, o.cls, attrs);
      std::map<Handle, Handles> byOwner;
      for (Handle a : attrs) {
        auto own = o.owners.find(a);
        if (own != o.owners.end() && own->second != f.handle) byOwner[own->second].push_back(a);
      }
      for (const auto& b : byOwner) Send(*e.members[b.first], Writer(kCbProvideUpdate, 0).U32(obj).Set(b.second));
      return;
    }
    case kAcquire: {
      const Handle obj = r.U32();
      const Handles attrs = r.Set();
      const std::string tag = r.Str();
      r.End();
      Object& o = FindObject(f, obj);
      CheckAttributes(f, o.cls, attrs);
      auto pub = f.published.find(o.cls);
      for (Handle a : attrs)
        if (pub == f.published.end() || !Has(pub->second, a))
          throw RTI::AttributeNotPublished(("attribute handle " + std::to_string(a)).c_str());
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
          o.pendingAcquirers[a] = f.handle;
          ask[own->second].push_back(a);
        }
      }
      for (const auto& d : divested) Send(*e.members[d.first], Writer(kCbDivested, 0).U32(obj).Set(d.second));
      if (!acquired.empty()) Send(f, Writer(kCbAcquired, 0).U32(obj).Set(acquired));
      for (const auto& q : ask) Send(*e.members[q.first], Writer(kCbReleaseRequest, 0).U32(obj).Set(q.second).Str(tag));
      return;
    }
    case kReleaseResponse: {
      const Handle obj = r.U32();
      const Handles attrs = r.Set();
      r.End();
      Object& o = FindObject(f, obj);
      CheckAttributes(f, o.cls, attrs);
      std::map<Handle, Handles> gained;
      Handles released;
      for (Handle a : attrs) {
        auto own = o.owners.find(a);
        if (own == o.owners.end() || own->second != f.handle)
          throw RTI::AttributeNotOwned(("attribute handle " + std::to_string(a)).c_str());
        auto pending = o.pendingAcquirers.find(a);
        if (pending == o.pendingAcquirers.end())
          throw RTI::FederateWasNotAskedToReleaseAttribute(("attribute handle " + std::to_string(a)).c_str());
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
      for (const auto& g : gained) Send(*e.members[g.first], Writer(kCbAcquired, 0).U32(obj).Set(g.second));
      return;
    }
    case kDivest: {
      const Handle obj = r.U32();
      const Handles attrs = r.Set();
      const std::string tag = r.Str();
      r.End();
      Object& o = FindObject(f, obj);
      CheckAttributes(f, o.cls, attrs);
      for (Handle a : attrs) {
        auto own = o.owners.find(a);
        if (own == o.owners.end() || own->second != f.handle)
          throw RTI::AttributeNotOwned(("attribute handle " + std::to_string(a)).c_str());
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
      if (!done.empty()) Send(f, Writer(kCbDivested, 0).U32(obj).Set(done));
      for (const auto& g : gained) Send(*e.members[g.first], Writer(kCbAcquired, 0).U32(obj).Set(g.second));
      if (!offered.empty())
        for (auto& m : e.members) {
          Federate& other = *m.second;
          if (&other == &f) continue;
          auto pub = other.published.find(o.cls);
          if (pub == other.published.end()) continue;
          Handles mine;
          for (Handle a : offered)
            if (Has(pub->second, a)) mine.push_back(a);
          if (!mine.empty()) Send(other, Writer(kCbAssumption, 0).U32(obj).Set(mine).Str(tag));
        }
      return;
    }
    default:
      throw Error("unknown request");
  }
}

}  // namespace RTIgate
