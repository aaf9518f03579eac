// The gateway's logic, without sockets: executions, federates, declarations, objects,
// synchronisation points, ownership and time. Each connection is one federate; its rights
// (identity, registrations, ownership, sync membership, time state) belong to the connection.
// A malformed message drops its connection, which counts as resign with action 3.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace RTIgate {

using ConnId = uint64_t;

struct GatewayState;

// Where the core's messages go: the socket loop of rtig, or the in-process gateway.
class Outlet {
 public:
  virtual ~Outlet() {}
  virtual void Deliver(ConnId conn, const std::string& message) = 0;
  // The core has given up on this connection (after a malformed message).
  virtual void Drop(ConnId conn) = 0;
};

class Core {
 public:
  explicit Core(Outlet& outlet);
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  void Connected(ConnId conn);
  void Received(ConnId conn, const std::string& message);
  // The connection is gone: resign with action 3; the last member's loss destroys the execution.
  void Lost(ConnId conn);

  // The connection of the joined federate of that name, or 0.
  ConnId FindFederate(const std::string& execution, const std::string& federate) const;
  size_t ExecutionCount() const;
  // Who is on a connection, for the gateway's log: federate 'name' of 'execution', or the
  // connection's number before it joined.
  std::string Describe(ConnId conn) const;

 private:
  std::unique_ptr<GatewayState> s_;  // GatewayState.h
};

}  // namespace RTIgate
