// What the gateway still has to write to one member: framed messages in blocks, written in
// order. Blocks keep the memory to the bytes held (no doubling buffer, no moving what is left
// after a partial write), and a message several members get alike (a reflection of a large
// value) is held once for all of them, not copied into each one's blocks.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "rti/Gateway.h"

namespace RTIgate {

class Outbox {
 public:
  // Queues one message with its length prefix.
  void Add(const std::string& message);
  void Add(const std::shared_ptr<const Spliced>& message);
  // Writes what the socket takes; false once the socket failed. Sets blocked when the socket
  // took less than was waiting, so the caller waits for it to be writable again.
  bool WriteTo(int fd);
  size_t Waiting() const { return waiting_; }
  bool blocked = false;

 private:
  static constexpr size_t kBlock = 256 * 1024;
  struct Block {
    std::string own;                            // small messages, copied in
    std::shared_ptr<const std::string> holder;  // or a large slice of a message, held
    std::string_view slice;
    const char* data() const { return holder ? slice.data() : own.data(); }
    size_t size() const { return holder ? slice.size() : own.size(); }
  };
  // The block the next copied bytes go to.
  std::string& Tail(size_t n);
  size_t waiting_ = 0;
  size_t frontOff_ = 0;  // bytes of the front block already written
  std::deque<Block> blocks_;
};

}  // namespace RTIgate
