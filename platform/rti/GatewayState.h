// What the gateway's request handlers share: the executions and their federates, objects and
// synchronisation points, and the helpers more than one service group uses. Private to the
// gateway core (Gateway.cpp and its Gateway*.cpp service groups).
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rti/Fed.h"
#include "rti/Gateway.h"
#include "rti/RTI.hh"
#include "rti/Wire.h"
#include "rti/Worker.h"

namespace RTIgate {

using RTIfed::Handle;

struct Execution;

struct Federate {
  ConnId conn = 0;
  Handle handle = 0;
  std::string name;
  Execution* exec = nullptr;
  std::map<Handle, std::set<Handle>> published, subscribed;  // class -> attributes
  std::set<Handle> publishedInteractions, subscribedInteractions;
  bool regulating = false, constrained = false, advancing = false;
  // How the pending advance was asked for: it decides the time granted and when.
  enum Advance : uint8_t { kTimeAdvance, kTimeAdvanceAvailable, kNextEvent, kNextEventAvailable, kFlushQueue };
  Advance mode = kTimeAdvance;
  double time = 0.0, lookahead = 0.0, requested = 0.0;
  std::multimap<double, std::shared_ptr<const Spliced>> timedQueue;  // held for a constrained federate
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

inline bool Has(const std::set<Handle>& s, Handle h) { return s.count(h) != 0; }

// "attribute handle 7": the reason the handle exceptions carry.
inline std::string HandleText(const char* what, Handle h) { return std::string(what) + " handle " + std::to_string(h); }

inline void CheckOwned(const Object& o, const Federate& f, Handle a) {
  auto own = o.owners.find(a);
  if (own == o.owners.end() || own->second != f.handle)
    throw RTI::AttributeNotOwned(HandleText("attribute", a).c_str());
}

// The error answer to request `id`: the exception's name and reason.
inline std::string ErrorReply(uint32_t id, const RTI::Exception& e) {
  return RTIwire::Writer(RTIwire::kReplyError, id).Str(e._name).Str(e._reason).Message();
}

// A name lookup's answer: 0 means the FED has no such name.
inline Handle Found(Handle h, const std::string& name) {
  if (!h) throw RTI::NameNotFound(name.c_str());
  return h;
}

struct GatewayState {
  GatewayState(Outlet& o, bool background)
      : outlet(o), worker(background ? Worker::Task([&o] { o.Wake(); }) : nullptr) {}
  Outlet& outlet;
  std::map<ConnId, Federate> conns;
  std::map<std::string, std::unique_ptr<Execution>> executions;

  // ---- requests and losses, in order (Gateway.cpp) ----
  void Receive(ConnId conn, std::string message);
  void Lose(ConnId conn);
  // The request being served; a handler may take it over (with deferred) to finish later.
  std::string request;
  bool deferred = false;
  // The request, held for messages that carry slices of it; the reader serving it goes on
  // reading the same bytes. Released when the request has been served.
  std::shared_ptr<const std::string> HoldRequest() {
    if (!heldRequest) heldRequest = std::make_shared<const std::string>(std::move(request));
    return heldRequest;
  }
  std::shared_ptr<const std::string> heldRequest;
  // The memory a small callback made for several members is made in, kept from one request to
  // the next.
  std::string scratch;  // its answer is not given on return: it comes when the work is done
  // Executions being created off the loop, each with the connections that wait for it (its
  // creator first, then in order of arrival): a request naming it would see it half made.
  std::map<std::string, std::vector<ConnId>> creating;
  // What a waiting connection sent meanwhile, and whether it was lost meanwhile.
  struct Held {
    std::deque<std::string> messages;
    bool lost = false;
  };
  std::map<ConnId, Held> held;
  // The request being served will be answered once execution `name` is made; until then, conn's
  // requests and all that name the execution wait.
  void Defer(ConnId conn, const std::string& name);
  // The create of `name` is answered: the connections that waited for it are served.
  void Created(const std::string& name);
  // An execution leaves; a large one is freed off the loop.
  void Retire(std::map<std::string, std::unique_ptr<Execution>>::iterator it);

  void Send(const Federate& f, const RTIwire::Writer& w) { outlet.Deliver(f.conn, w.Message()); }
  void Send(const Federate& f, const std::shared_ptr<const Spliced>& m) { outlet.DeliverShared(f.conn, m); }

  // Serves one request whose kind is a request kind; ok collects the results.
  void Serve(Federate& f, RTIwire::Reader& r, RTIwire::Writer& ok);

  // ---- lookups, each throwing the exception the services name ----
  Federate& Joined(Federate& f) {
    if (!f.exec) throw RTI::FederateNotExecutionMember("the federate has not joined a federation execution");
    return f;
  }
  const RTIfed::ObjectClass& ObjectClass(Federate& f, Handle cls) {
    const RTIfed::ObjectClass* c = f.exec->model.Object(cls);
    if (!c) throw RTI::ObjectClassNotDefined(HandleText("object class", cls).c_str());
    return *c;
  }
  const RTIfed::InteractionClass& InteractionClass(Federate& f, Handle cls) {
    const RTIfed::InteractionClass* c = f.exec->model.Interaction(cls);
    if (!c) throw RTI::InteractionClassNotDefined(HandleText("interaction class", cls).c_str());
    return *c;
  }
  Object& FindObject(Federate& f, Handle obj) {
    auto it = f.exec->objects.find(obj);
    if (it == f.exec->objects.end()) throw RTI::ObjectNotKnown(HandleText("object", obj).c_str());
    return it->second;
  }
  void CheckAttributes(Federate& f, Handle cls, const RTIwire::Handles& attrs) {
    for (Handle a : attrs)
      if (!f.exec->model.FindAttribute(cls, a)) throw RTI::AttributeNotDefined(HandleText("attribute", a).c_str());
  }
  // The object a request names, with the attributes it names checked against its class.
  Object& FindObject(Federate& f, Handle obj, const RTIwire::Handles& attrs) {
    Object& o = FindObject(f, obj);
    CheckAttributes(f, o.cls, attrs);
    return o;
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

  // A time-stamped message goes to a constrained federate's queue, otherwise out at once.
  void DeliverTimed(Federate& f, double time, const std::shared_ptr<const Spliced>& m) {
    if (f.constrained)
      f.timedQueue.emplace(time, m);
    else
      Send(f, m);
  }

  // ---- shared by the service groups (each defined in its group's file) ----
  void Discover(Federate& f, Object& o);                                               // objects
  void RemoveObject(Execution& e, Handle obj, const std::string& tag, Handle sender);  // objects
  void CheckSynchronized(Execution& e, const std::string& label);                      // time and sync
  void GrantWhatCan(Execution& e);                                                     // time and sync
  // The least time stamp f may still send a message with (its time, or what its pending
  // advance promises, plus its lookahead).
  double LeastSendable(const Federate& f) const;  // time and sync
  void Resign(Federate& f, uint32_t action);      // federation

  Worker worker;  // last: gone first, before the state the thens of its jobs use

 private:
  bool Hold(ConnId conn, std::string& message);
  void Replay(ConnId conn);
};

// One request kind and the function that serves it, as luaL_Reg pairs a name with a function.
// Each service group has one table, ended by {0, nullptr}; Serve combines them once.
using RequestHandler = void (*)(GatewayState& s, Federate& f, RTIwire::Reader& r, RTIwire::Writer& ok);
struct RequestReg {
  uint8_t kind;
  RequestHandler handler;
};

// Federation management serves federates that have not joined; every other group's requests
// come only from a joined federate, tested before anything is read.
extern const RequestReg kFederationRequests[];
extern const RequestReg kDeclarationRequests[];
extern const RequestReg kObjectRequests[];
extern const RequestReg kOwnershipRequests[];
extern const RequestReg kTimeRequests[];  // time and synchronisation
extern const RequestReg kSupportRequests[];

}  // namespace RTIgate
