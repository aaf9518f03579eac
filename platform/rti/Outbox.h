// What the gateway still has to write to one member: framed messages in blocks, written in
// order, with a cap on the bytes waiting. Blocks keep the memory to the bytes held (no
// doubling buffer, no moving what is left after a partial write).
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace RTIgate {

class Outbox {
 public:
  explicit Outbox(size_t cap) : cap_(cap) {}

  // Queues one message with its length prefix; false (and nothing queued) when it would take
  // the bytes waiting over the cap.
  bool Add(const std::string& message);
  // Writes what the socket takes; false once the socket failed. Sets blocked when the socket
  // took less than was waiting, so the caller waits for it to be writable again.
  bool WriteTo(int fd);
  size_t Waiting() const { return waiting_; }
  bool blocked = false;

 private:
  static constexpr size_t kBlock = 256 * 1024;
  size_t cap_;
  size_t waiting_ = 0;
  size_t frontOff_ = 0;  // bytes of the front block already written
  std::deque<std::string> blocks_;
};

}  // namespace RTIgate
