#include "rti/Outbox.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdint>

#include "rti/Wire.h"

namespace RTIgate {

namespace {
// A message at least this large is held, not copied.
constexpr size_t kHeld = 64 * 1024;
}  // namespace

std::string& Outbox::Tail(size_t n) {
  // Small messages share a block; a large one gets its own, reserved to its size.
  if (blocks_.empty() || blocks_.back().holder ||
      (blocks_.back().own.size() + n > kBlock && !blocks_.back().own.empty())) {
    blocks_.emplace_back();
    blocks_.back().own.reserve(n > kBlock ? n : kBlock);
  }
  return blocks_.back().own;
}

void Outbox::Add(const std::string& message) {
  const size_t n = message.size() + 4;
  char prefix[4];
  RTIwire::LengthPrefix(message.size(), prefix);
  Tail(n).append(prefix, 4).append(message);
  waiting_ += n;
}

void Outbox::Add(const std::shared_ptr<const Spliced>& message) {
  char prefix[4];
  RTIwire::LengthPrefix(message->size(), prefix);
  if (!message->holder || message->slice.size() < kHeld) {
    // Copied into the block in its parts, without joining them first: most reflections are small.
    Tail(message->size() + 4).append(prefix, 4).append(message->head).append(message->slice).append(message->tail);
    waiting_ += message->size() + 4;
    return;
  }
  Tail(4 + message->head.size()).append(prefix, 4).append(message->head);
  blocks_.emplace_back();
  blocks_.back().holder = message->holder;
  blocks_.back().slice = message->slice;
  Tail(message->tail.size()).append(message->tail);
  waiting_ += message->size() + 4;
}

bool Outbox::WriteTo(int fd) {
  blocked = false;
  while (waiting_ > 0) {
    iovec iov[16];
    int count = 0;
    size_t offered = 0;
    for (size_t i = 0; i < blocks_.size() && count < 16; ++i, ++count) {
      const size_t off = i == 0 ? frontOff_ : 0;
      iov[count].iov_base = const_cast<char*>(blocks_[i].data() + off);
      iov[count].iov_len = blocks_[i].size() - off;
      offered += iov[count].iov_len;
    }
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = static_cast<size_t>(count);
    const ssize_t sent = sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        blocked = true;
        return true;
      }
      return false;
    }
    size_t left = static_cast<size_t>(sent);
    waiting_ -= left;
    // The socket took less than it was offered: it is full until poll says otherwise.
    blocked = left < offered;
    while (left > 0) {
      const size_t inFront = blocks_.front().size() - frontOff_;
      if (left < inFront) {
        frontOff_ += left;
        break;
      }
      left -= inFront;
      frontOff_ = 0;
      // The last ordinary block stays as the next one: a freed and fresh 256 KiB block per
      // message would cost the allocator a mapping each time.
      if (blocks_.size() == 1 && !blocks_.front().holder && blocks_.front().own.capacity() <= kBlock)
        blocks_.front().own.clear();
      else
        blocks_.pop_front();
    }
    if (blocked) return true;
  }
  return true;
}

}  // namespace RTIgate
