// The gateway's side of the wire: three connections send arbitrary streams; every frame goes
// through the frame cutter and the request handler, as rtig's socket loop does it. A
// malformed stream or message only ever drops its own connection.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>

#include "WireInput.h"
#include "rti/Gateway.h"
#include "rti/Wire.h"

namespace {

constexpr int kConnections = 3;

class Sink : public RTIgate::Outlet {
 public:
  std::set<RTIgate::ConnId> dropped;
  void Deliver(RTIgate::ConnId, const std::string& message) override {
    // What the gateway sends is well formed: it must read as a frame of its own.
    RTIwire::Reader r(message);
    if (!RTIwire::IsCallback(r.Kind()) && r.Kind() != RTIwire::kReplyOk && r.Kind() != RTIwire::kReplyError)
      __builtin_trap();
  }
  void Drop(RTIgate::ConnId conn) override { dropped.insert(conn); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sink sink;
  RTIgate::Core core(sink);
  RTIwire::FrameBuffer streams[kConnections];
  for (int i = 0; i < kConnections; ++i) core.Connected(i + 1);
  fuzz::ChunkReader input(data, size);
  fuzz::Chunk chunk;
  while (input.Next(chunk)) {
    const RTIgate::ConnId conn = chunk.channel % kConnections + 1;
    if (sink.dropped.count(conn)) continue;
    RTIwire::FrameBuffer& stream = streams[conn - 1];
    stream.Append(chunk.bytes.data(), chunk.bytes.size());
    std::deque<std::string> messages;
    try {
      stream.Extract(messages);
    } catch (const RTIwire::Error&) {
      // A length out of bounds: rtig closes the socket.
      core.Lost(conn);
      sink.dropped.insert(conn);
      continue;
    }
    for (const std::string& m : messages) {
      if (sink.dropped.count(conn)) break;
      core.Received(conn, m);
    }
  }
  for (int i = 0; i < kConnections; ++i)
    if (!sink.dropped.count(i + 1)) core.Lost(i + 1);
  return 0;
}
