// Attribute updates between two federate processes through a real rtig on loopback, with
// 100-byte values, against a plain TCP echo of the same bytes between two processes (the
// limit): (a) round-trip latency, one value out and its echo back; (b) throughput, a batch of
// values out and all their echoes back. Then (c) the same throughput with a third member that
// subscribes and never reads, against (b): what a stalled member costs the others. Prints one
// ratio per pair, and rtig's peak memory. Last, (d) the worst round trip of that pair while
// another connection has rtig serve a large request in an execution of its own: the create of
// a 12 MB FED (320,000 attributes), and a 4 MB subscription against a 20,000-attribute class.
// (e) the throughput of 2,500-byte values with a third member that is stopped (SIGSTOP) at the
// start, over a run long enough for its backlog to pass the bound and rtig to drop it, against
// the same run without it. Last, (f) bench/rti/large-values: 4 values of 16 MB through rtig, and
// through OpenRTI's rtinode when DRAVIK_OPENRTI_PREFIX names an OpenRTI install.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <NullFederateAmbassador.hh>
#include <RTI.hh>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "RatioReporter.h"
#include "rti/Wire.h"

namespace {

constexpr size_t kValueBytes = 100;
constexpr size_t kLargeRunValueBytes = 2500;
constexpr int kBatch = 1000;
constexpr RTI::ULong kSpeed = 2;  // car.fed
const std::string kValue(kValueBytes, 'v');

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

int Connect(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 500; ++i) {
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      const int one = 1;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return s;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(s);
  return -1;
}

bool ReadAll(int fd, char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// ---- the plain TCP echo ----

class TcpEcho {
 public:
  TcpEcho() {
    const int port = FreePort();
    pid_ = fork();
    if (pid_ == 0) {
      const int l = socket(AF_INET, SOCK_STREAM, 0);
      const int one = 1;
      setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
      listen(l, 1);
      const int c = accept(l, nullptr, nullptr);
      setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      char buf[65536];
      for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;)
        if (!WriteAll(c, buf, static_cast<size_t>(n))) break;
      _exit(0);
    }
    fd_ = Connect(port);
  }
  ~TcpEcho() {
    close(fd_);
    waitpid(pid_, nullptr, 0);
  }
  int fd() const { return fd_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

void BM_TcpEchoRoundTrip(benchmark::State& state) {
  TcpEcho echo;
  char back[kValueBytes];
  for (auto _ : state) {
    WriteAll(echo.fd(), kValue.data(), kValueBytes);
    ReadAll(echo.fd(), back, kValueBytes);
  }
}

void BM_TcpEchoBatch(benchmark::State& state) {
  TcpEcho echo;
  std::string batch;
  for (int i = 0; i < kBatch; ++i) batch += kValue;
  std::string back(batch.size(), '\0');
  for (auto _ : state) {
    WriteAll(echo.fd(), batch.data(), batch.size());
    ReadAll(echo.fd(), &back[0], back.size());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// ---- the same through rtig ----

// The far federate: reflects every value of "ping" back as a value of "pong".
class Echoer : public NullFederateAmbassador {
 public:
  RTI::RTIambassador* rti = nullptr;
  RTI::ObjectHandle pong = 0;
  void reflectAttributeValues(RTI::ObjectHandle, const RTI::AttributeHandleValuePairSet& s, const char*) override {
    rti->updateAttributeValues(pong, s, "");
  }
};

class Counter : public NullFederateAmbassador {
 public:
  long echoes = 0;
  bool pongKnown = false;
  void discoverObjectInstance(RTI::ObjectHandle, RTI::ObjectClassHandle, const char*) override { pongKnown = true; }
  void reflectAttributeValues(RTI::ObjectHandle, const RTI::AttributeHandleValuePairSet&, const char*) override {
    ++echoes;
  }
};

void Declare(RTI::RTIambassador& rti) {
  std::unique_ptr<RTI::AttributeHandleSet> s(RTI::AttributeHandleSetFactory::create(1));
  s->add(kSpeed);
  rti.publishObjectClass(3, *s);
  rti.subscribeObjectClassAttributes(3, *s);
}

// Peak resident memory of a process, in MiB (0 when unknown).
double PeakMiB(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %lf", &kb) == 1) break;
  std::fclose(f);
  return kb / 1024.0;
}

double rtigPeakMiB = 0;

// The third member of a pair: none, one that never reads after joining, one that reads and is
// stopped with SIGSTOP once the measurement starts.
enum Third { kNoThird = 0, kStalledThird = 1, kStoppedThird = 2 };

class RtiPair {
 public:
  explicit RtiPair(int third = kNoThird, size_t valueBytes = kValueBytes) {
    const int port = FreePort();
    setenv("DRAVIK_RTI_PORT", std::to_string(port).c_str(), 1);
    rtig_ = fork();
    if (rtig_ == 0) {
      // DRAVIK_RTIG: another rtig build to compare against.
      const char* rtig = std::getenv("DRAVIK_RTIG");
      execl(rtig ? rtig : DRAVIK_RTIG, "rtig", static_cast<char*>(nullptr));
      _exit(127);
    }
    port_ = port;
    close(Connect(port));
    rti_.reset(new RTI::RTIambassador());
    rti_->createFederationExecution("Bench", DRAVIK_SOURCE_DIR "/tests/fixtures/rti/car.fed");
    rti_->joinFederationExecution("near", "Bench", &counter_);
    Declare(*rti_);
    ping_ = rti_->registerObjectInstance(3, "ping");
    echoer_ = fork();
    if (echoer_ == 0) {
      Echoer e;
      RTI::RTIambassador rti;
      e.rti = &rti;
      rti.joinFederationExecution("far", "Bench", &e);
      Declare(rti);
      e.pong = rti.registerObjectInstance(3, "pong");
      try {
        for (;;) rti.tick(0.01, 0.01);
      } catch (const RTI::Exception&) {
      }
      _exit(0);
    }
    if (third != kNoThird) {
      stalled_ = fork();
      if (stalled_ == 0) {
        NullFederateAmbassador quiet;
        RTI::RTIambassador rti;
        rti.joinFederationExecution("stalled", "Bench", &quiet);
        Declare(rti);
        if (third == kStoppedThird)
          for (;;) rti.tick(0.01, 0.01);  // reads until it is stopped
        for (;;) pause();                 // subscribed, and never reads again
      }
    }
    while (!counter_.pongKnown) rti_->tick(0.01, 0.01);
    if (third == kStoppedThird) kill(stalled_, SIGSTOP);
    value_.assign(valueBytes, 'v');
    values_.reset(RTI::AttributeSetFactory::create(1));
    values_->add(kSpeed, value_.data(), static_cast<RTI::ULong>(valueBytes));
  }
  ~RtiPair() {
    rtigPeakMiB = std::max(rtigPeakMiB, PeakMiB(rtig_));
    if (stalled_ > 0) {
      kill(stalled_, SIGKILL);
      waitpid(stalled_, nullptr, 0);
    }
    kill(echoer_, SIGKILL);
    waitpid(echoer_, nullptr, 0);
    rti_.reset();
    kill(rtig_, SIGTERM);
    waitpid(rtig_, nullptr, 0);
  }
  void Send() { rti_->updateAttributeValues(ping_, *values_, ""); }
  void AwaitEchoes(long n) {
    while (counter_.echoes < n) rti_->tick(0.001, 0.001);
  }
  long echoes() const { return counter_.echoes; }
  int port() const { return port_; }

 private:
  int port_ = 0;
  pid_t rtig_ = -1, echoer_ = -1, stalled_ = -1;
  std::unique_ptr<RTI::RTIambassador> rti_;
  Counter counter_;
  RTI::ObjectHandle ping_ = 0;
  std::string value_;
  std::unique_ptr<RTI::AttributeHandleValuePairSet> values_;
};

void BM_RtiRoundTrip(benchmark::State& state) {
  RtiPair pair;
  for (auto _ : state) {
    const long want = pair.echoes() + 1;
    pair.Send();
    pair.AwaitEchoes(want);
  }
}

void BM_RtiBatch(benchmark::State& state) {
  RtiPair pair(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const long want = pair.echoes() + kBatch;
    for (int i = 0; i < kBatch; ++i) pair.Send();
    pair.AwaitEchoes(want);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// (e): the same with 2,500-byte values; with a stopped third member the run passes its bound.
void BM_RtiBatchLargeRun(benchmark::State& state) {
  RtiPair pair(static_cast<int>(state.range(0)), kLargeRunValueBytes);
  for (auto _ : state) {
    const long want = pair.echoes() + kBatch;
    for (int i = 0; i < kBatch; ++i) pair.Send();
    pair.AwaitEchoes(want);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// ---- (d) a large request of another connection ----

// A connection speaking the wire directly, as a federate that sends the largest requests.
class RawLink {
 public:
  explicit RawLink(int port) : fd_(Connect(port)) {}
  ~RawLink() { close(fd_); }
  // Sends one request and waits for its reply; true when the reply is ok.
  bool Call(const RTIwire::Writer& request) {
    const std::string framed = RTIwire::Framed(request.Message());
    if (!WriteAll(fd_, framed.data(), framed.size())) return false;
    for (;;) {
      char head[4];
      if (!ReadAll(fd_, head, 4)) return false;
      uint32_t n = 0;
      for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<uint8_t>(head[i])) << (8 * i);
      std::string body(n, '\0');
      if (n < RTIwire::kHeader || !ReadAll(fd_, &body[0], n)) return false;
      const uint8_t kind = static_cast<uint8_t>(body[0]);
      if (kind == RTIwire::kReplyOk || kind == RTIwire::kReplyError) return kind == RTIwire::kReplyOk;
    }
  }

 private:
  int fd_;
};

std::string BigFed(int attributes) {
  std::string fed = "(FED (Federation Big) (FEDversion v1.3)\n (objects (class ObjectRoot\n";
  for (int i = 0; i < attributes; ++i) fed += "  (attribute a" + std::to_string(i) + " reliable receive)\n";
  return fed + ")))\n";
}

RTIwire::Writer CreateRequest(uint32_t id, const std::string& name, const std::string& fed) {
  RTIwire::Writer w(RTIwire::kCreate, id);
  w.Str(name).U8(1).Str(fed);
  return w;
}

std::map<std::string, double> worstDelay;  // seconds, by benchmark

// Round trips of the pair until `serve` (run on a thread of its own) returns; the slowest one.
template <typename Serve>
double WorstRoundTripWhile(RtiPair& pair, Serve serve) {
  std::atomic<bool> done{false};
  std::thread other([&] {
    serve();
    done = true;
  });
  double worst = 0;
  while (!done) {
    const auto start = std::chrono::steady_clock::now();
    const long want = pair.echoes() + 1;
    pair.Send();
    pair.AwaitEchoes(want);
    worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  other.join();
  return worst;
}

void BM_DelayDuringLargeCreate(benchmark::State& state) {
  RtiPair pair;
  RawLink raw(pair.port());
  const std::string fed = BigFed(320000);
  double worst = 0;
  uint32_t id = 1;
  bool ok = true;
  for (auto _ : state) {
    const std::string name = "Big" + std::to_string(id);
    worst = std::max(worst, WorstRoundTripWhile(pair, [&] {
                       ok = raw.Call(CreateRequest(id++, name, fed)) && ok;
                       ok = raw.Call(RTIwire::Writer(RTIwire::kDestroy, id++).Str(name)) && ok;
                     }));
  }
  if (!ok) state.SkipWithError("the large create or its destroy failed");
  state.counters["worst_s"] = worst;
  worstDelay["create"] = worst;
}

void BM_DelayDuringLargeSubscribe(benchmark::State& state) {
  RtiPair pair;
  RawLink raw(pair.port());
  constexpr uint32_t kAttributes = 20000, kHandles = 1000000;  // 4 MB of handles
  bool ok = raw.Call(CreateRequest(1, "Wide", BigFed(kAttributes))) &&
            raw.Call(RTIwire::Writer(RTIwire::kJoin, 2).Str("raw").Str("Wide"));
  RTIwire::Handles handles(kHandles);
  for (uint32_t i = 0; i < kHandles; ++i) handles[i] = 1 + i % kAttributes;
  RTIwire::Writer subscribe(RTIwire::kSubscribeClass, 3);
  subscribe.U32(1).Set(handles).U8(1);
  double worst = 0;
  for (auto _ : state) worst = std::max(worst, WorstRoundTripWhile(pair, [&] { ok = raw.Call(subscribe) && ok; }));
  if (!ok) state.SkipWithError("the large subscription failed");
  state.counters["worst_s"] = worst;
  worstDelay["subscribe"] = worst;
}

BENCHMARK(BM_TcpEchoRoundTrip)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RtiRoundTrip)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_TcpEchoBatch)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RtiBatch)->Arg(0)->UseRealTime()->MinTime(1.0);
// Shorter than the stalled member takes to fill its cap at these rates, so it is measured
// while still a member.
BENCHMARK(BM_RtiBatch)->Arg(1)->UseRealTime()->MinTime(1.0);
// 1600 batches: 4 GB to each member, so a stopped member's backlog passes its 64 MiB bound
// well inside the run, and the run lasts several times the second after which such a member
// is dropped (the others wait for it meanwhile, by the rule): with fewer, the run alone took
// less than that second, and the figure measured the rule's second, not the rate.
constexpr int kLargeRunBatches = 1600;
BENCHMARK(BM_RtiBatchLargeRun)->Arg(kNoThird)->Iterations(kLargeRunBatches)->UseRealTime();
BENCHMARK(BM_RtiBatchLargeRun)->Arg(kStoppedThird)->Iterations(kLargeRunBatches)->UseRealTime();
BENCHMARK(BM_DelayDuringLargeCreate)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayDuringLargeSubscribe)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* suffix = "/min_time:1.000/real_time";
  auto ratio = [&](const char* ours, const char* plain, const char* what) {
    const double a = reporter.times[std::string(ours) + suffix];
    const double b = reporter.times[std::string(plain) + suffix];
    if (a > 0 && b > 0) std::printf("ratio %s: rtig / plain TCP echo = %.2f\n", what, a / b);
  };
  ratio("BM_RtiRoundTrip", "BM_TcpEchoRoundTrip", "round-trip latency");
  const double two = reporter.times["BM_RtiBatch/0/min_time:1.000/real_time"];
  const double stalled = reporter.times["BM_RtiBatch/1/min_time:1.000/real_time"];
  const double echo = reporter.times[std::string("BM_TcpEchoBatch") + suffix];
  if (two > 0 && echo > 0)
    std::printf("ratio time per 1000 updates (throughput): rtig / plain TCP echo = %.2f\n", two / echo);
  if (two > 0 && stalled > 0)
    std::printf("ratio updates/s with a stalled third member / without = %.2f (%.0f vs %.0f updates/s)\n",
                two / stalled, kBatch * 1e9 / stalled, kBatch * 1e9 / two);
  const std::string runs = "/iterations:" + std::to_string(kLargeRunBatches) + "/real_time";
  const double alone = reporter.times["BM_RtiBatchLargeRun/0" + runs];
  const double stopped = reporter.times["BM_RtiBatchLargeRun/2" + runs];
  if (alone > 0 && stopped > 0)
    std::printf(
        "ratio updates/s of %zu bytes with a stopped third member (dropped mid-run) / without = %.2f (target >= "
        "0.80)\n",
        kLargeRunValueBytes, alone / stopped);
  std::printf("rtig peak memory: %.1f MiB\n", rtigPeakMiB);
  const char* what[][2] = {{"create", "a 12 MB create (320,000 attributes)"},
                           {"subscribe", "a 4 MB subscription (20,000-attribute class)"}};
  for (const auto& w : what)
    if (worstDelay.count(w[0]))
      std::printf("worst delay of an unrelated member during %s of another execution: %.3f s (target <= 0.500 s)\n",
                  w[1], worstDelay[w[0]]);
  std::fflush(stdout);
  // (f), a standard HLA 1.3 program on each RTI.
  const char* openrti = std::getenv("DRAVIK_OPENRTI_PREFIX");
  const std::string large = std::string("'" DRAVIK_SOURCE_DIR "/bench/rti/large-values' '" DRAVIK_BUILD_DIR "'") +
                            (openrti && *openrti ? std::string(" '") + openrti + "'" : std::string());
  if (std::system(large.c_str()) != 0) std::printf("large-values failed\n");
  return 0;
}
