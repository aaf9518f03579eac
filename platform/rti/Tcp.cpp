// The socket link of a federate to rtig.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "rti/Connection.h"
#include "rti/Wire.h"

namespace RTI {

std::string GatewayHost() {
  const char* h = std::getenv("DRAVIK_RTI_HOST");
  return h && *h ? h : "127.0.0.1";
}

int GatewayPort() {
  const char* p = std::getenv("DRAVIK_RTI_PORT");
  if (!p || !*p) return kDefaultGatewayPort;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  return (*end == '\0' && v > 0 && v < 65536) ? static_cast<int>(v) : kDefaultGatewayPort;
}

namespace {

// Updates that wait for no answer are kept and sent together (Post): a burst of them costs one
// system call for every kBatchBytes, not one each (each call also runs the gateway's side of
// the loopback and wakes it). What is kept goes out with the next message that is sent, once
// enough has gathered, or when its oldest is kBatchAge old: as the next one is kept, or by a
// thread of the link's own, which writes nothing else and never reads; a read first sends what
// the socket takes at once. The socket's writes are guarded by mutex_; its reads and the
// received messages belong to the ambassador's thread.
class TcpConnection : public Connection {
 public:
  explicit TcpConnection(int fd) : fd_(fd) {}
  // What Post kept still goes: an ambassador may end without resigning, after its last updates.
  ~TcpConnection() override {
    if (flusher_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
      }
      due_.notify_one();
      flusher_.join();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      FlushLocked();
    }
    ::close(fd_);
  }

  bool Send(const std::string& message) override { return SendParts({std::string_view(message)}); }

  // The kept messages, the length prefix and the message go out together, in one call and
  // without joining them first.
  bool SendParts(const std::vector<std::string_view>& parts) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dead_) return false;
    size_t size = 0;
    for (const auto& p : parts) size += p.size();
    char prefix[4];
    RTIwire::LengthPrefix(size, prefix);
    std::vector<std::string_view> all;
    all.reserve(parts.size() + 2);
    if (Kept()) all.push_back(Unsent());
    all.emplace_back(prefix, 4);
    all.insert(all.end(), parts.begin(), parts.end());
    const bool sent = SendAll(all);
    ClearKept();
    return sent;
  }

  // A small message is copied behind the kept ones; a large one goes out at once, from where it
  // lies, behind them.
  bool Post(const std::vector<std::string_view>& parts) override {
    size_t size = 0;
    for (const auto& p : parts) size += p.size();
    if (size >= kCopiedBelow) return SendParts(parts);
    std::lock_guard<std::mutex> lock(mutex_);
    if (dead_) return false;
    // The clock is read for the first kept message only, and for every kAgeCheck-th after it:
    // a read for each showed in the sender's time.
    const bool first = !Kept();
    if (first) {
      batchSince_ = Clock::now();
      keptSinceCheck_ = 0;
    }
    char prefix[4];
    RTIwire::LengthPrefix(size, prefix);
    batch_.append(prefix, 4);
    for (const auto& p : parts) batch_.append(p.data(), p.size());
    if (batch_.size() >= kBatchBytes) return FlushLocked();
    if (!first && ++keptSinceCheck_ >= kAgeCheck) {
      keptSinceCheck_ = 0;
      if (Clock::now() - batchSince_ >= kBatchAge) return FlushLocked();
    }
    return first ? Wake() : true;
  }

  bool Receive(std::deque<std::string>& out, double timeout, size_t budget) override {
    Drain(out);
    // What was kept goes as far as the socket takes it now; the rest waits for the link's
    // thread or the next send: a tick is not held up by a full socket.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (dead_ || SendWhatFits() < 0) return false;
    }
    int wait = out.empty() ? static_cast<int>(timeout * 1000.0) : 0;
    // Take what is already there, up to the budget, then return: a tick never blocks, and
    // under a stream that never empties the socket it still ends.
    for (size_t taken = 0; taken < budget;) {
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, wait);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      const bool alive = ReadOnce(taken);
      Drain(out);
      if (!alive) return false;
      wait = 0;
    }
    return true;
  }

 private:
  using Clock = std::chrono::steady_clock;
  // Kept messages go out once this many bytes have gathered, or when the oldest is this old; a
  // message this large is never copied.
  static constexpr size_t kBatchBytes = 64 * 1024;
  static constexpr size_t kCopiedBelow = 32 * 1024;
  static constexpr Clock::duration kBatchAge = std::chrono::milliseconds(1);
  static constexpr int kAgeCheck = 16;

  // ---- with mutex_ held ----
  bool Kept() const { return batchSent_ < batch_.size(); }
  std::string_view Unsent() const { return std::string_view(batch_).substr(batchSent_); }
  void ClearKept() {
    batch_.clear();
    batchSent_ = 0;
  }
  bool FlushLocked() {
    if (dead_) return false;
    if (!Kept()) return true;
    const bool sent = SendAll({Unsent()});
    ClearKept();
    return sent;
  }
  // The flusher is told of a first kept message only when it waits for one; otherwise it is
  // waiting for the kept ones to come of age and looks again then.
  bool Wake() {
    if (!flusher_.joinable()) {
      try {
        flusher_ = std::thread([this] { FlushWhenDue(); });
      } catch (const std::system_error&) {
        return FlushLocked();  // no thread to be had: nothing waits
      }
    } else if (idle_) {
      due_.notify_one();
    }
    return true;
  }
  // The flusher's loop: kept messages that have come of age go out as far as the socket takes
  // them; a full socket is waited for without the lock, so the ambassador's own calls (which
  // read while they wait) go on.
  void FlushWhenDue() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (!Kept() || dead_) {
        idle_ = true;
        due_.wait(lock);
        idle_ = false;
        continue;
      }
      const Clock::time_point due = batchSince_ + kBatchAge;
      if (Clock::now() < due) {
        due_.wait_until(lock, due);
        continue;
      }
      if (SendWhatFits() == 0) {
        lock.unlock();
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        lock.lock();
      }
    }
  }
  // One write of the kept bytes, without waiting: 1 when some or all went (or none was kept), 0
  // when the socket is full, -1 once the link has failed.
  int SendWhatFits() {
    if (!Kept()) return 1;
    const std::string_view rest = Unsent();
    ssize_t n;
    do {
      n = ::send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n <= 0) {
      Fail();
      return -1;
    }
    batchSent_ += static_cast<size_t>(n);
    if (!Kept()) ClearKept();
    return 1;
  }
  // Sends the pieces in order. While the socket is full the link keeps reading: the gateway
  // may be waiting for this federate to take its share before it reads from it again.
  bool SendAll(const std::vector<std::string_view>& all) {
    size_t size = 0;
    for (const auto& p : all) size += p.size();
    size_t part = 0, off = 0;  // the next byte to send: all[part], at off
    while (part < all.size()) {
      iovec iov[64];
      size_t count = 0;
      for (size_t i = part; i < all.size() && count < 64; ++i) {
        const size_t from = i == part ? off : 0;
        iov[count++] = iovec{const_cast<char*>(all[i].data()) + from, all[i].size() - from};
      }
      msghdr msg{};
      msg.msg_iov = iov;
      msg.msg_iovlen = count;
      // MSG_NOSIGNAL: a closed peer gives EPIPE here instead of ending the process.
      const ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fd_, POLLOUT | POLLIN, 0};
        if (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN) && !ReadOnce()) return false;
        continue;
      }
      if (n < 0 || (n == 0 && size > 0)) return Fail();
      for (size_t left = static_cast<size_t>(n); part < all.size();) {
        const size_t rest = all[part].size() - off;
        if (left < rest) {
          off += left;
          break;
        }
        left -= rest;
        ++part;
        off = 0;
      }
    }
    return true;
  }

  // ---- on the ambassador's thread ----
  // One read of what has arrived, its complete messages kept in early_; false once the link is
  // lost. A large message is read straight into its own buffer.
  bool ReadOnce() {
    size_t ignored = 0;
    return ReadOnce(ignored);
  }
  // The same, adding what it read to taken.
  bool ReadOnce(size_t& taken) {
    size_t room = 0;
    char* into = in_.Room(room);
    char buf[65536];
    ssize_t n;
    do {
      n = into ? ::recv(fd_, into, room, 0) : ::recv(fd_, buf, sizeof buf, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return Fail();
    taken += static_cast<size_t>(n);
    if (into)
      in_.Took(static_cast<size_t>(n));
    else
      in_.Append(buf, static_cast<size_t>(n));
    try {
      in_.Extract(early_);
    } catch (const RTIwire::Error&) {
      return Fail();
    }
    return true;
  }
  void Drain(std::deque<std::string>& out) {
    for (auto& m : early_) out.push_back(std::move(m));
    early_.clear();
  }
  bool Fail() {
    dead_ = true;
    return false;
  }
  int fd_;
  std::atomic<bool> dead_{false};
  RTIwire::FrameBuffer in_;
  std::deque<std::string> early_;  // arrived, not yet handed to Receive

  std::mutex mutex_;
  std::string batch_;             // what Post kept, framed
  size_t batchSent_ = 0;          // of which the flusher has sent this much
  Clock::time_point batchSince_;  // when its first message was kept
  int keptSinceCheck_ = 0;        // messages kept since the clock was last read
  std::condition_variable due_;
  bool idle_ = false;  // the flusher waits for a first kept message
  bool stop_ = false;
  std::thread flusher_;
};

}  // namespace

Connection* ConnectTcp(const std::string& host, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res);
  if (rc != 0) {
    error = ::gai_strerror(rc);
    return nullptr;
  }
  int fd = -1;
  for (addrinfo* a = res; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    error = std::strerror(errno);
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(res);
  if (fd < 0) return nullptr;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return new TcpConnection(fd);
}

}  // namespace RTI
