#include "os/ChildWork.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

namespace Platform {

namespace {

// The exit statuses of a copy whose work succeeded or said it failed; any other end (an exit
// from inside the work among them) is a crash.
constexpr int kDoneStatus = 2;
constexpr int kRefusedStatus = 3;

class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool Valid() const { return fds_[0] >= 0; }
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// Moves size bytes through step (one write, send or read), going on after interruptions.
template <typename Byte, typename Step>
bool Whole(Byte* data, size_t size, Step step) {
  while (size > 0) {
    const ssize_t n = step(data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
  return Whole(data, size, [fd](const char* d, size_t n) { return write(fd, d, n); });
}

// The data segment this process has now, in bytes (0 when it cannot be read).
uint64_t DataBytesNow() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages[6] = {};
  for (uint64_t& p : pages) statm >> p;
  return pages[5] * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void RunWorkAndExit(const std::function<bool(std::string&)>& work, const ChildLimits& limits, int dataFd,
                                 int outputFd) {
  dup2(outputFd, STDOUT_FILENO);
  dup2(outputFd, STDERR_FILENO);
  // A crash ends the copy at once, as the system would end it, without a core file.
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  rlimit data{};
  if (getrlimit(RLIMIT_DATA, &data) == 0) {
    const rlim_t wanted = static_cast<rlim_t>(DataBytesNow() + limits.memoryBytes);
    if (data.rlim_max == RLIM_INFINITY || wanted < data.rlim_max) data.rlim_cur = wanted;
    setrlimit(RLIMIT_DATA, &data);
  }
  std::string bytes;
  bool ok = false;
  try {
    ok = work(bytes);
  } catch (...) {
    ok = false;
  }
  std::cout.flush();
  std::cerr.flush();
  fflush(nullptr);
  if (ok && !WriteAll(dataFd, bytes.data(), bytes.size())) ok = false;
  _exit(ok ? kDoneStatus : kRefusedStatus);
}

// Reads what the copy sends until both pipes close or a limit is reached; returns the end
// when a limit stopped it, Done otherwise.
ChildEnd Collect(pid_t pid, Pipe& data, Pipe& output, const ChildLimits& limits, std::string& bytes) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
  size_t printed = 0;
  bool dataOpen = true, outputOpen = true;
  char buffer[65536];
  while (dataOpen || outputOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      return ChildEnd::TimedOut;
    }
    pollfd fds[2] = {{dataOpen ? data.Read() : -1, POLLIN, 0}, {outputOpen ? output.Read() : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (dataOpen && fds[0].revents) {
      const ssize_t n = read(data.Read(), buffer, sizeof buffer);
      if (n > 0)
        bytes.append(buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR)
        dataOpen = false;
    }
    if (outputOpen && fds[1].revents) {
      const ssize_t n = read(output.Read(), buffer, sizeof buffer);
      if (n > 0) {
        const size_t shown =
            printed < limits.shownOutputBytes ? std::min(static_cast<size_t>(n), limits.shownOutputBytes - printed) : 0;
        if (shown) WriteAll(STDERR_FILENO, buffer, shown);
        printed += static_cast<size_t>(n);
        if (printed > limits.outputBytes) {
          kill(pid, SIGKILL);
          return ChildEnd::TooMuchOutput;
        }
      } else if (n == 0 || errno != EINTR) {
        outputOpen = false;
      }
    }
  }
  return ChildEnd::Done;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A frame on the resident copy's socket: eight bytes of length, then the bytes. Sent without
// SIGPIPE, so that a resident copy that is gone is an answer, not the end of this process.
bool SendAll(int fd, const char* data, size_t size) {
  return Whole(data, size, [fd](const char* d, size_t n) { return send(fd, d, n, MSG_NOSIGNAL); });
}

bool SendFrame(int fd, const std::string& bytes) {
  const uint64_t size = bytes.size();
  return SendAll(fd, reinterpret_cast<const char*>(&size), sizeof size) && SendAll(fd, bytes.data(), bytes.size());
}

// Reads exactly size bytes before the deadline (none: wait as long as it takes).
bool ReceiveAll(int fd, char* data, size_t size, const std::chrono::steady_clock::time_point* deadline) {
  return Whole(data, size, [fd, deadline](char* d, size_t n) -> ssize_t {
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return 0;
      pollfd p{fd, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
      if (ready < 0 && errno != EINTR) return -1;
      if (ready <= 0) {
        errno = EINTR;  // not yet: ask again
        return -1;
      }
    }
    return read(fd, d, n);
  });
}

bool ReceiveFrame(int fd, std::string& bytes, const std::chrono::steady_clock::time_point* deadline) {
  uint64_t size = 0;
  if (!ReceiveAll(fd, reinterpret_cast<char*>(&size), sizeof size, deadline)) return false;
  bytes.resize(size);
  return ReceiveAll(fd, bytes.data(), size, deadline);
}

}  // namespace

ChildResult RunInChild(const std::function<bool(std::string& bytes)>& work, const ChildLimits& limits) {
  // One copy at a time: a copy made while another call sets up its pipes would hold them open.
  static std::mutex oneAtATime;
  std::lock_guard<std::mutex> lock(oneAtATime);
  ChildResult result;
  Pipe data, output;
  if (!data.Valid() || !output.Valid()) return result;
  // What is still buffered would otherwise be printed a second time by the copy.
  std::cout.flush();
  std::cerr.flush();
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) RunWorkAndExit(work, limits, data.Write(), output.Write());
  data.CloseWrite();
  output.CloseWrite();
  std::string bytes;
  const ChildEnd stopped = Collect(pid, data, output, limits, bytes);
  data.CloseRead();
  output.CloseRead();
  const int status = WaitFor(pid);
  if (stopped != ChildEnd::Done) {
    result.end = stopped;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kDoneStatus) {
    result.end = ChildEnd::Done;
    result.bytes = std::move(bytes);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kRefusedStatus) {
    result.end = ChildEnd::Refused;
  } else {
    result.end = ChildEnd::Crashed;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return result;
}

ChildServer::ChildServer(Work work, const ChildLimits& limits) : work_(std::move(work)), limits_(limits) {}

ChildServer::~ChildServer() { Stop(); }

bool ChildServer::Start() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  std::cout.flush();
  std::cerr.flush();
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    // The resident copy: one request after another until this process closes its end.
    close(fds[0]);
    std::string folder, request;
    while (ReceiveFrame(fds[1], folder, nullptr) && ReceiveFrame(fds[1], request, nullptr)) {
      // Relative paths mean what they mean to the caller now.
      const ChildResult r =
          RunInChild([&](std::string& bytes) { return chdir(folder.c_str()) == 0 && work_(request, bytes); }, limits_);
      std::string reply(1, static_cast<char>(r.end));
      reply.append(reinterpret_cast<const char*>(&r.signal), sizeof r.signal);
      reply += r.bytes;
      if (!SendFrame(fds[1], reply)) break;
    }
    _exit(0);
  }
  close(fds[1]);
  socket_ = fds[0];
  pid_ = pid;
  return true;
}

void ChildServer::Stop() {
  if (pid_ < 0) return;
  close(socket_);
  kill(pid_, SIGKILL);
  WaitFor(pid_);
  socket_ = pid_ = -1;
}

ChildServer::Answer ChildServer::Exchange(const std::string& request, ChildResult& result) {
  char folder[4096];
  if (!getcwd(folder, sizeof folder)) folder[0] = '\0';
  if (!SendFrame(socket_, folder) || !SendFrame(socket_, request)) return Answer::Gone;
  // The work's own limit, and time for the resident copy to make its copy and answer.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(limits_.seconds + 10.0));
  std::string reply;
  if (!ReceiveFrame(socket_, reply, &deadline))
    return std::chrono::steady_clock::now() < deadline ? Answer::Gone : Answer::Silent;
  if (reply.size() < 1 + sizeof result.signal) return Answer::Gone;
  result.end = static_cast<ChildEnd>(reply[0]);
  std::memcpy(&result.signal, reply.data() + 1, sizeof result.signal);
  result.bytes = reply.substr(1 + sizeof result.signal);
  return Answer::Given;
}

ChildResult ChildServer::Call(const std::string& request) {
  std::lock_guard<std::mutex> lock(oneAtATime_);
  ChildResult result;
  if (pid_ < 0 && !Start()) return result;
  Answer answer = Exchange(request, result);
  if (answer == Answer::Gone) {
    // A new resident copy, and the request once more.
    Stop();
    result = ChildResult();
    answer = Start() ? Exchange(request, result) : Answer::Gone;
  }
  if (answer == Answer::Given) return result;
  Stop();
  result = ChildResult();
  result.end = answer == Answer::Silent ? ChildEnd::TimedOut : ChildEnd::Crashed;
  return result;
}

std::string DescribeChildEnd(const ChildResult& result, const ChildLimits& limits) {
  std::ostringstream s;
  switch (result.end) {
    case ChildEnd::Done:
      s << "done";
      break;
    case ChildEnd::Refused:
      s << "failed";
      break;
    case ChildEnd::Crashed:
      s << "crashed";
      if (result.signal) s << " (signal " << result.signal << ")";
      break;
    case ChildEnd::TimedOut:
      s << "took longer than " << limits.seconds << " s";
      break;
    case ChildEnd::TooMuchOutput:
      s << "printed more than " << (limits.outputBytes >> 10) << " KiB of messages";
      break;
    case ChildEnd::NotStarted:
      s << "could not be started";
      break;
  }
  return s.str();
}

}  // namespace Platform
