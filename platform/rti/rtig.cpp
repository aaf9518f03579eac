// rtig: the gateway that federates connect to. A poll loop around the gateway core, listening
// on DRAVIK_RTI_HOST:DRAVIK_RTI_PORT (127.0.0.1:60400 by default). Large messages arrive over
// many turns of the loop, and the core's long work runs on its worker, which wakes the loop
// through an eventfd when done, so no request holds the other members.
// What waits for a member is bounded: a member over the bound that still reads holds back the
// members whose messages fill its backlog (their connections are not read) until it has
// drained below half the bound; one over the bound that has taken nothing for a while is a
// stalled federate, dropped with a line naming it, so that it blocks nobody. What a member has
// taken is seen in its socket's send queue, which shrinks as it reads however slowly, even
// while the gateway has had no room to write more. A member that
// sends a malformed message is dropped too (both count as resign, action 3).
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rti/Connection.h"
#include "rti/Gateway.h"
#include "rti/Outbox.h"
#include "rti/Wire.h"

namespace {

// What may wait unread for one member before the members feeding it are held back: the
// largest message always fits.
constexpr size_t kMemberCap = RTIwire::kMaxFrame + 4;
// A member over the bound that has taken no byte for this long reads nothing: it is dropped.
// Long enough for a slow reader that pauses between reads on a busy machine, short enough to
// hold the others only briefly.
constexpr double kStalledSeconds = 1.0;

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopRequested = 0;
void OnStop(int) { stopRequested = 1; }

struct Client {
  int fd = -1;
  RTIwire::FrameBuffer in;
  RTIgate::Outbox out;
  bool dropped = false;               // the core gave up on it
  bool overflow = false;              // gone, or stalled over the bound
  bool capped = false;                // that was the bound
  bool full = false;                  // over the bound, and not yet drained below half of it
  std::set<RTIgate::ConnId> feeders;  // who added to its backlog while it was full
  Clock::time_point lastTaken;        // when its socket last took bytes (or it had none waiting)
  int unsent = -1;                    // the bytes its socket held unacknowledged when last looked at
};

class SocketOutlet : public RTIgate::Outlet {
 public:
  std::map<RTIgate::ConnId, Client> clients;
  RTIgate::ConnId source = 0;  // whose message is being served (0: none)
  void Deliver(RTIgate::ConnId conn, const std::string& message) override { Queue(conn, message); }
  void DeliverShared(RTIgate::ConnId conn, const std::shared_ptr<const RTIgate::Spliced>& message) override {
    Queue(conn, message);
  }
  template <class M>
  void Queue(RTIgate::ConnId conn, const M& message) {
    auto it = clients.find(conn);
    if (it == clients.end() || it->second.dropped || it->second.overflow) return;
    Client& c = it->second;
    if (c.out.Waiting() == 0) c.lastTaken = Clock::now();
    c.out.Add(message);
    if (c.out.Waiting() > kMemberCap) c.full = true;
    if (c.full && source && source != conn) c.feeders.insert(source);
  }
  void Drop(RTIgate::ConnId conn) override {
    auto it = clients.find(conn);
    if (it != clients.end()) it->second.dropped = true;
  }
  void Wake() override {
    const uint64_t one = 1;
    // Fails only when the counter is full, and then the loop is awake anyway.
    if (write(wakeFd, &one, sizeof one) < 0) return;
  }
  int wakeFd = -1;
};

void Flush(Client& c, Clock::time_point now) {
  const size_t before = c.out.Waiting();
  if (!c.out.WriteTo(c.fd)) c.overflow = true;
  if (c.out.Waiting() < before) c.lastTaken = now;
  if (c.full && c.out.Waiting() < kMemberCap / 2) {
    c.full = false;
    c.feeders.clear();
  }
}

// A member whose socket is full still reads while the socket's queue shrinks (the writes that
// it took are seen by Flush).
void NoteReading(Client& c, Clock::time_point now) {
  int unsent = 0;
  if (!c.out.blocked || ioctl(c.fd, SIOCOUTQ, &unsent) != 0) return;
  if (unsent < c.unsent) c.lastTaken = now;
  c.unsent = unsent;
}

// A full member that has taken nothing for kStalledSeconds is stalled.
void DropStalled(Client& c, Clock::time_point now) {
  if (c.full && !c.dropped && !c.overflow && std::chrono::duration<double>(now - c.lastTaken).count() > kStalledSeconds)
    c.overflow = c.capped = true;
}

// The members that feed a full one: not read until it has drained.
std::set<RTIgate::ConnId> HeldBack(const std::map<RTIgate::ConnId, Client>& clients) {
  std::set<RTIgate::ConnId> held;
  for (const auto& c : clients)
    if (c.second.full && !c.second.overflow) held.insert(c.second.feeders.begin(), c.second.feeders.end());
  return held;
}

// One read from a member's socket, a large message's bytes straight into its own buffer, and
// the messages completed by it served.
void ReadFrom(RTIgate::Core& core, SocketOutlet& outlet, RTIgate::ConnId id, Client& c) {
  size_t room = 0;
  char* into = c.in.Room(room);
  char buf[65536];
  const ssize_t n = into ? recv(c.fd, into, room, 0) : recv(c.fd, buf, sizeof buf, 0);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    c.overflow = true;  // gone: handled like a stalled member, without the line
    return;
  }
  if (n < 0) return;
  if (into)
    c.in.Took(static_cast<size_t>(n));
  else
    c.in.Append(buf, static_cast<size_t>(n));
  std::deque<std::string> messages;
  try {
    c.in.Extract(messages);
  } catch (const RTIwire::Error&) {
    c.overflow = true;
  }
  outlet.source = id;
  for (auto& m : messages) {
    if (c.dropped || c.overflow) break;
    core.Received(id, std::move(m));
  }
  outlet.source = 0;
}

bool IsLoopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr a4{};
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  in6_addr a6{};
  if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
  return false;
}

int Listen(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 64) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(res);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  bool allowRemote = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--allow-remote") {
      allowRemote = true;
    } else {
      std::fprintf(stderr,
                   "usage: rtig [--allow-remote]\n"
                   "  listens on DRAVIK_RTI_HOST:DRAVIK_RTI_PORT (default 127.0.0.1:60400)\n"
                   "  --allow-remote  permit a non-loopback address; the gateway does not authenticate\n");
      return 2;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  const std::string host = RTI::GatewayHost();
  const int port = RTI::GatewayPort();
  if (!allowRemote && !IsLoopback(host)) {
    std::fprintf(stderr,
                 "rtig: %s is not a loopback address; give --allow-remote to listen there "
                 "(federates are not authenticated)\n",
                 host.c_str());
    return 2;
  }
  const int listener = Listen(host, port);
  if (listener < 0) {
    std::fprintf(stderr, "rtig: cannot listen on %s:%d: %s\n", host.c_str(), port, std::strerror(errno));
    return 1;
  }

  SocketOutlet outlet;
  outlet.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (outlet.wakeFd < 0) {
    std::fprintf(stderr, "rtig: cannot make an eventfd: %s\n", std::strerror(errno));
    return 1;
  }
  RTIgate::Core core(outlet, true);
  RTIgate::ConnId nextId = 1;
  std::vector<pollfd> fds;
  std::vector<RTIgate::ConnId> ids;

  while (!stopRequested) {
    fds.assign({pollfd{listener, POLLIN, 0}, pollfd{outlet.wakeFd, POLLIN, 0}});
    ids.assign(2, 0);
    const std::set<RTIgate::ConnId> held = HeldBack(outlet.clients);
    for (auto& c : outlet.clients) {
      const bool reads = !core.Waiting(c.first) && !held.count(c.first);
      const short ev = (reads ? POLLIN : 0) | (c.second.out.blocked ? POLLOUT : 0);
      if (!ev) continue;
      fds.push_back(pollfd{c.second.fd, ev, 0});
      ids.push_back(c.first);
    }
    // While members are held back, a stalled one is looked for often.
    const int r = poll(fds.data(), fds.size(), held.empty() ? 1000 : 50);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) {
      for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const RTIgate::ConnId id = nextId++;
        outlet.clients[id].fd = fd;
        core.Connected(id);
      }
    }
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      if (read(outlet.wakeFd, &count, sizeof count) == sizeof count) core.Finish();
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      auto it = outlet.clients.find(ids[i]);
      if (it == outlet.clients.end()) continue;
      Client& c = it->second;
      // A failed socket is tried once more, so the write reports it.
      if (fds[i].revents & (POLLOUT | POLLHUP | POLLERR)) c.out.blocked = false;
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && (fds[i].events & POLLIN) && !core.Waiting(ids[i]))
        ReadFrom(core, outlet, ids[i], c);
    }
    // Answers go out at once where the socket takes them; a full socket waits for POLLOUT.
    const Clock::time_point now = Clock::now();
    for (auto& c : outlet.clients) {
      if (!c.second.dropped && !c.second.overflow && !c.second.out.blocked && c.second.out.Waiting())
        Flush(c.second, now);
      NoteReading(c.second, now);
      DropStalled(c.second, now);
    }
    // Connections that ended this pass: a loss the core has not seen yet counts as resign 3.
    for (bool again = true; again;) {
      again = false;
      for (auto it = outlet.clients.begin(); it != outlet.clients.end(); ++it) {
        if (!it->second.dropped && !it->second.overflow) continue;
        const RTIgate::ConnId id = it->first;
        const bool coreKnows = it->second.dropped;
        if (it->second.capped && !coreKnows)
          std::fprintf(stderr, "rtig: dropped %s: %zu bytes waited for it unread\n", core.Describe(id).c_str(),
                       kMemberCap);
        close(it->second.fd);
        outlet.clients.erase(it);
        if (!coreKnows) core.Lost(id);
        again = true;
        break;
      }
    }
  }
  for (auto& c : outlet.clients) close(c.second.fd);
  close(listener);
  return 0;
}
