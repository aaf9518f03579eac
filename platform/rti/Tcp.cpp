// The socket link of a federate to rtig.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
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

class TcpConnection : public Connection {
 public:
  explicit TcpConnection(int fd) : fd_(fd) {}
  ~TcpConnection() override { ::close(fd_); }

  // The length prefix and the message go out together, without joining them first. While the
  // socket is full the link keeps reading: the gateway may be waiting for this federate to take
  // its share before it reads from it again.
  bool Send(const std::string& message) override { return SendParts({std::string_view(message)}); }

  bool SendParts(const std::vector<std::string_view>& parts) override {
    if (dead_) return false;
    size_t size = 0;
    for (const auto& p : parts) size += p.size();
    char prefix[4];
    RTIwire::LengthPrefix(size, prefix);
    std::vector<std::string_view> all{std::string_view(prefix, 4)};
    all.insert(all.end(), parts.begin(), parts.end());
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

  bool Receive(std::deque<std::string>& out, double timeout, size_t budget) override {
    Drain(out);
    if (dead_) return false;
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
  bool dead_ = false;
  RTIwire::FrameBuffer in_;
  std::deque<std::string> early_;  // arrived, not yet handed to Receive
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
