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

Core::Core(Outlet& outlet) : s_(new GatewayState(outlet)) {}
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
      s_->Serve(it->second, r, ok);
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

}  // namespace RTIgate
