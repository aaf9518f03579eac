// The federate's socket link to rtig, against a listener of the test's own that reads the raw
// stream: messages kept by Post go out whole, in order with everything else the link sends,
// and without a further call.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rti/Connection.h"
#include "rti/Wire.h"

namespace {

using Clock = std::chrono::steady_clock;

// A listening socket on a free loopback port, and the one connection it accepts.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A small window, so that a reader that waits fills the link's socket soon.
    const int small = 4096;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      ADD_FAILURE() << "cannot listen";
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    if (peer_ >= 0) close(peer_);
    close(fd_);
  }
  // The link, connected and accepted; with sendBuffer, its socket's send buffer is that small
  // (so that a slow reader leaves it full and little room opens at a time).
  std::unique_ptr<RTI::Connection> Connect(int sendBuffer = 0) {
    std::string error;
    std::unique_ptr<RTI::Connection> link(RTI::ConnectTcp("127.0.0.1", port_, error));
    EXPECT_TRUE(link) << error;
    peer_ = accept(fd_, nullptr, nullptr);
    EXPECT_GE(peer_, 0);
    if (sendBuffer) {
      // The link's socket: the one whose own address is the peer's of the accepted one.
      sockaddr_in them{}, mine{};
      socklen_t len = sizeof them;
      getpeername(peer_, reinterpret_cast<sockaddr*>(&them), &len);
      bool found = false;
      for (int fd = 0; fd < 1024 && !found; ++fd) {
        len = sizeof mine;
        if (fd == peer_ || fd == fd_ || getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &len) != 0) continue;
        found = mine.sin_family == AF_INET && mine.sin_port == them.sin_port;
        if (found) setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
      }
      EXPECT_TRUE(found);
    }
    return link;
  }
  // Reads the stream until `count` messages have come, the link closes or `seconds` pass; a
  // slow reader takes 4 KiB a millisecond.
  std::vector<std::string> Read(size_t count, double seconds, bool slow = false) {
    std::vector<std::string> got;
    RTIwire::FrameBuffer in;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (got.size() < count && Clock::now() < end) {
      pollfd p{peer_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[65536];
      if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const ssize_t n = recv(peer_, buf, slow ? 16384 : sizeof buf, 0);
      if (n <= 0) break;
      in.Append(buf, static_cast<size_t>(n));
      std::deque<std::string> messages;
      try {
        in.Extract(messages);
      } catch (const RTIwire::Error& e) {
        ADD_FAILURE() << "the stream breaks after " << got.size() << " messages: " << e.what();
        break;
      }
      got.insert(got.end(), messages.begin(), messages.end());
    }
    return got;
  }

 private:
  int fd_ = -1, peer_ = -1;
  int port_ = 0;
};

// Message i: an update-like request of `bytes` payload bytes, numbered in its id.
std::string Numbered(uint32_t i, size_t bytes) {
  return RTIwire::Writer(RTIwire::kUpdate, i).Str(std::string(bytes, static_cast<char>('a' + i % 26))).Take();
}

// How message i is sent: mostly kept small ones, now and then a large one (sent from where it
// lies), a request that goes at once, and a pause past the age at which kept ones go by
// themselves. Before a pause comes a large one, which leaves the socket full for a slow
// reader, then a kept one larger than that reader takes while the link's thread waits.
size_t SizeOf(uint32_t i) {
  if (i % 50 == 47 || i % 31 == 0) return 40000;
  if (i % 50 == 48) return 20000;
  return 8 + (i * 37) % 300;
}
// The first after a pause goes at once: what the link's thread has sent part of is finished by
// the sender's own call.
bool SentAtOnce(uint32_t i) { return i % 131 == 0 || i % 50 == 0; }
bool PauseAfter(uint32_t i) { return i % 50 == 49; }

TEST(TcpLinkTest, KeptMessagesArriveWholeAndInOrderWithEverythingElse) {
  // A reader that keeps up, and a slow one, which keeps the link's socket full: the kept bytes
  // then go out a part at a time, by the link's thread and by the sender's own calls in turn.
  for (const bool slow : {false, true}) {
    Listener l;
    std::unique_ptr<RTI::Connection> link = l.Connect(slow ? 64 * 1024 : 0);
    constexpr uint32_t kCount = 3000;
    std::vector<std::string> sent, got;
    std::thread reader([&] { got = l.Read(kCount, 60, slow); });
    for (uint32_t i = 0; i < kCount; ++i) {
      sent.push_back(Numbered(i, SizeOf(i)));
      const std::vector<std::string_view> parts{std::string_view(sent.back()).substr(0, 9),
                                                std::string_view(sent.back()).substr(9)};
      ASSERT_TRUE(SentAtOnce(i) ? link->SendParts(parts) : link->Post(parts)) << i;
      if (PauseAfter(i)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reader.join();
    ASSERT_EQ(got.size(), sent.size()) << (slow ? "slow reader" : "reader");
    for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(got[i], sent[i]) << "message " << i;
  }
}

TEST(TcpLinkTest, AKeptMessageGoesOutWithoutAFurtherCall) {
  Listener l;
  std::unique_ptr<RTI::Connection> link = l.Connect();
  const std::string m = Numbered(1, 100);
  ASSERT_TRUE(link->Post({m}));
  // Nothing else is called on the link: its own thread sends what it kept.
  const std::vector<std::string> got = l.Read(1, 10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], m);
  // And again after a pause, when that thread was waiting for a first kept message.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string again = Numbered(2, 10);
  ASSERT_TRUE(link->Post({again}));
  EXPECT_EQ(l.Read(1, 10), std::vector<std::string>{again});
}

TEST(TcpLinkTest, AReadIsNotHeldUpByKeptMessagesTheSocketCannotTake) {
  Listener l;
  std::unique_ptr<RTI::Connection> link = l.Connect(4096);
  // Nobody reads for two seconds.
  std::atomic<bool> reading{false};
  std::vector<std::string> sent, got;
  for (uint32_t i = 0; i < 2; ++i) sent.push_back(Numbered(i, 30000));
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    reading = true;
    got = l.Read(sent.size(), 30);
  });
  // Kept messages more than the socket holds: the link's thread fills it.
  for (const std::string& m : sent) ASSERT_TRUE(link->Post({m}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A tick's read takes what has come and returns, with the rest still kept.
  std::deque<std::string> in;
  EXPECT_TRUE(link->Receive(in, 0, 1 << 20));
  EXPECT_FALSE(reading) << "the read waited for the socket to take the kept messages";
  reader.join();
  EXPECT_EQ(got, sent);
}

TEST(TcpLinkTest, WhatIsKeptGoesOutBeforeTheLinkCloses) {
  Listener l;
  std::unique_ptr<RTI::Connection> link = l.Connect();
  std::vector<std::string> sent;
  for (uint32_t i = 0; i < 200; ++i) {
    sent.push_back(Numbered(i, 50));
    ASSERT_TRUE(link->Post({sent.back()}));
  }
  link.reset();
  EXPECT_EQ(l.Read(SIZE_MAX, 10), sent);
}

}  // namespace
