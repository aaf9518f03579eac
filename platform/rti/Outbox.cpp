#include "rti/Outbox.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdint>

namespace RTIgate {

bool Outbox::Add(const std::string& message) {
  const size_t n = message.size() + 4;
  if (waiting_ + n > cap_) return false;
  char prefix[4];
  const uint32_t len = static_cast<uint32_t>(message.size());
  for (int i = 0; i < 4; ++i) prefix[i] = static_cast<char>((len >> (8 * i)) & 0xFF);
  // Small messages share a block; a large one gets its own, reserved to its size.
  if (blocks_.empty() || (blocks_.back().size() + n > kBlock && !blocks_.back().empty())) {
    blocks_.emplace_back();
    blocks_.back().reserve(n > kBlock ? n : kBlock);
  }
  blocks_.back().append(prefix, 4).append(message);
  waiting_ += n;
  return true;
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
      if (blocks_.size() == 1 && blocks_.front().capacity() <= kBlock)
        blocks_.front().clear();
      else
        blocks_.pop_front();
    }
    if (blocked) return true;
  }
  return true;
}

}  // namespace RTIgate
