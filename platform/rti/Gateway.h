// The gateway's logic, without sockets: executions, federates, declarations, objects,
// synchronisation points, ownership and time. Each connection is one federate; its rights
// (identity, registrations, ownership, sync membership, time state) belong to the connection.
// A malformed message drops its connection, which counts as resign with action 3.
// With a worker, the long part of a request (the parse of a create's FED text) runs off the
// caller's loop; whatever names that execution waits for it, every other request goes on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace RTIgate {

using ConnId = uint64_t;

struct GatewayState;

// Where the core's messages go: the socket loop of rtig, or the in-process gateway.
// A message made here (head and tail) around a slice of a message held elsewhere: a reflection
// carries the values of the update that brought them without copying them.
struct Spliced {
  std::string head;                           // from the kind on
  std::shared_ptr<const std::string> holder;  // what slice lies in (none: no slice)
  std::string_view slice;
  std::string tail;
  size_t size() const { return head.size() + slice.size() + tail.size(); }
  std::string Joined() const { return head + std::string(slice) + tail; }
};

class Outlet {
 public:
  virtual ~Outlet() {}
  virtual void Deliver(ConnId conn, const std::string& message) = 0;
  // A message that may go to several members alike, kept once for all of them (a reflection of
  // a large value); by default each gets a copy.
  virtual void DeliverShared(ConnId conn, const std::shared_ptr<const Spliced>& message) {
    Deliver(conn, message->Joined());
  }
  // The core has given up on this connection (after a malformed message).
  virtual void Drop(ConnId conn) = 0;
  // The worker has finished a job: the loop is to call Core::Finish. Called on the worker's
  // thread, so it may only wake the loop.
  virtual void Wake() {}
};

class Core {
 public:
  // worker: do the long work on a thread of its own (rtig); without, every call does all of
  // its work before it returns (the in-process gateway, whose tests want that).
  explicit Core(Outlet& outlet, bool worker = false);
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  void Connected(ConnId conn);
  void Received(ConnId conn, std::string message);
  // The connection is gone: resign with action 3; the last member's loss destroys the execution.
  void Lost(ConnId conn);
  // The connection's requests wait for an execution being created: the loop reads no more of
  // them until then, so what a member sends meanwhile stays in its socket.
  bool Waiting(ConnId conn) const;
  // Applies what the worker has finished, in the order of the requests, and serves the
  // requests that waited for it.
  void Finish();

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
