// The socket link of a federate to rtig.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

  bool Send(const std::string& message) override {
    if (dead_) return false;
    const std::string data = RTIwire::Framed(message);
    size_t off = 0;
    while (off < data.size()) {
      // MSG_NOSIGNAL: a closed peer gives EPIPE here instead of ending the process.
      const ssize_t n = ::send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      if (n <= 0) return Fail();
      off += static_cast<size_t>(n);
    }
    return true;
  }

  bool Receive(std::deque<std::string>& out, double timeout) override {
    if (dead_) return false;
    int wait = static_cast<int>(timeout * 1000.0);
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, wait);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail();
      in_.Append(buf, static_cast<size_t>(n));
      wait = 0;  // take what is already there, then return: a tick never blocks
      try {
        in_.Extract(out);
      } catch (const RTIwire::Error&) {
        return Fail();
      }
    }
    return true;
  }

 private:
  bool Fail() {
    dead_ = true;
    return false;
  }
  int fd_;
  bool dead_ = false;
  RTIwire::FrameBuffer in_;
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
