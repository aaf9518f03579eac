// The gateway core's connections and its dispatch: each request goes to the handler its
// service group registered for its kind (GatewayFederation.cpp, GatewayDeclaration.cpp,
// GatewayObjects.cpp, GatewayOwnership.cpp, GatewayTime.cpp, GatewaySupport.cpp).
#include "rti/Gateway.h"

#include <array>

#include "rti/GatewayState.h"

namespace RTIgate {

using namespace RTIwire;

namespace {

struct Slot {
  RequestHandler handler = nullptr;
  bool needsMember = true;
};
using Slots = std::array<Slot, kLastRequest + 1>;

void Add(Slots& slots, const RequestReg* group, bool needsMember) {
  for (; group->handler; ++group) slots[group->kind] = Slot{group->handler, needsMember};
}

const Slot& SlotFor(uint8_t kind) {
  static const Slots slots = [] {
    Slots all;
    Add(all, kFederationRequests, false);
    Add(all, kDeclarationRequests, true);
    Add(all, kObjectRequests, true);
    Add(all, kOwnershipRequests, true);
    Add(all, kTimeRequests, true);
    Add(all, kSupportRequests, true);
    return all;
  }();
  return slots[kind];
}

}  // namespace

void GatewayState::Serve(Federate& f, Reader& r, Writer& ok) {
  const Slot& slot = SlotFor(r.Kind());
  if (slot.needsMember) Joined(f);
  if (!slot.handler) throw Error("unknown request");
  slot.handler(*this, f, r, ok);
}

namespace {

// The execution a request names by its name (create, destroy, join); false for the others,
// which name none or only their federate's own.
bool NamedExecution(const std::string& message, std::string& name) {
  try {
    Reader r(message);
    if (r.Kind() == kJoin) r.Str();
    if (r.Kind() != kCreate && r.Kind() != kDestroy && r.Kind() != kJoin) return false;
    name = r.Str();
    return true;
  } catch (const Error&) {
    return false;  // served, and refused, where it is read
  }
}

}  // namespace

bool GatewayState::Hold(ConnId conn, std::string& message) {
  auto h = held.find(conn);
  if (h == held.end()) {
    std::string name;
    if (creating.empty() || !NamedExecution(message, name)) return false;
    auto c = creating.find(name);
    if (c == creating.end()) return false;
    c->second.push_back(conn);
    h = held.emplace(conn, Held()).first;
  }
  h->second.messages.push_back(std::move(message));
  return true;
}

void GatewayState::Defer(ConnId conn, const std::string& name) {
  deferred = true;
  creating[name].push_back(conn);
  held.emplace(conn, Held());
}

void GatewayState::Created(const std::string& name) {
  auto c = creating.find(name);
  if (c == creating.end()) return;
  const std::vector<ConnId> waiting = std::move(c->second);
  creating.erase(c);
  for (ConnId conn : waiting) Replay(conn);
}

void GatewayState::Replay(ConnId conn) {
  auto h = held.find(conn);
  if (h == held.end()) return;
  Held mine = std::move(h->second);
  held.erase(h);
  while (!mine.messages.empty()) {
    std::string m = std::move(mine.messages.front());
    mine.messages.pop_front();
    Receive(conn, std::move(m));
    auto again = held.find(conn);
    if (again != held.end()) {  // it waits again, for another execution: the rest waits too
      for (auto& rest : mine.messages) again->second.messages.push_back(std::move(rest));
      again->second.lost = again->second.lost || mine.lost;
      return;
    }
  }
  if (mine.lost) Lose(conn);
}

void GatewayState::Retire(std::map<std::string, std::unique_ptr<Execution>>::iterator it) {
  std::shared_ptr<Execution> gone(std::move(it->second));
  executions.erase(it);
  worker.Post([gone]() mutable { gone.reset(); }, nullptr);
}

void GatewayState::Lose(ConnId conn) {
  auto h = held.find(conn);
  if (h != held.end()) {
    h->second.lost = true;  // after what it sent before
    return;
  }
  auto it = conns.find(conn);
  if (it == conns.end()) return;
  Federate& f = it->second;
  if (f.exec) {
    Execution* e = f.exec;
    Resign(f, RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
    // Nobody is left to destroy it, and a left-over execution would turn every later federate
    // into a joiner waiting for a synchronisation point that never comes.
    if (e->members.empty()) Retire(executions.find(e->name));
  }
  conns.erase(it);
}

namespace {
constexpr size_t kKeptRequest = 1u << 20;
}  // namespace

void GatewayState::Receive(ConnId conn, std::string message) {
  auto it = conns.find(conn);
  if (it == conns.end() || Hold(conn, message)) return;
  request = std::move(message);
  deferred = false;
  uint32_t id = 0;
  try {
    Reader r(request);
    id = r.Id();
    if (!IsRequest(r.Kind())) throw Error("unknown message kind");
    Writer ok(kReplyOk, id);
    try {
      Serve(it->second, r, ok);
      if (deferred) return;  // the handler has taken the request over
      r.End();
      // Id 0: the sender waits for no answer (an update it cannot have refused); only a
      // refusal is sent.
      if (id != 0) outlet.Deliver(conn, ok.Message());
    } catch (const RTI::Exception& e) {
      // Every handler reads its whole request before it checks anything, except the test for
      // a joined federate, which comes first.
      if (it->second.exec) r.End();
      outlet.Deliver(conn, ErrorReply(id, e));
    }
  } catch (const Error&) {
    Lose(conn);
    outlet.Drop(conn);
  }
  // A large request is not kept until the next one comes.
  if (request.capacity() > kKeptRequest) std::string().swap(request);
  heldRequest.reset();
}

Core::Core(Outlet& outlet, bool worker) : s_(new GatewayState(outlet, worker)) {}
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

bool Core::Waiting(ConnId conn) const { return s_->held.count(conn) != 0; }

void Core::Lost(ConnId conn) { s_->Lose(conn); }

void Core::Received(ConnId conn, std::string message) { s_->Receive(conn, std::move(message)); }

void Core::Finish() {
  for (auto& then : s_->worker.Finished()) then();
}

}  // namespace RTIgate
