// starter: runs the simulation player "Dravikrun" that stands beside this program, in the
// current folder, for a simulation that joins a federation. When no RTI gateway listens on
// DRAVIK_RTI_HOST:DRAVIK_RTI_PORT (default 127.0.0.1:60400), it first starts the gateway
// "rtig" that stands beside it and stops it again once the player has ended. Its exit code is
// the player's (128 + N when the player was ended by signal N).
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kPollMs = 50;
constexpr int kGatewayWaitMs = 5000;
constexpr int kConnectWaitMs = 500;
constexpr int kStopWaitMs = 2000;

volatile sig_atomic_t playerPid = 0;

std::string envOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// The folder this program was started from, with a trailing "/".
std::string ownFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  std::string self(path, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1);
}

// True when something accepts a TCP connection on host:port.
bool listening(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t len = sizeof error;
      ok = poll(&p, 1, kConnectWaitMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
    close(fd);
  }
  freeaddrinfo(found);
  return ok;
}

// Starts a program with no arguments; -1 when it cannot be executed. The gateway is ended
// with this process even when the starter itself is killed.
pid_t spawn(const std::string& path, bool endWithParent) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    if (endWithParent) prctl(PR_SET_PDEATHSIG, SIGTERM);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t got;
  do got = read(report[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (pid < 0) return -1;
  if (got > 0) {
    waitpid(pid, nullptr, 0);
    std::fprintf(stderr, "starter: cannot run %s: %s\n", path.c_str(), std::strerror(error));
    return -1;
  }
  return pid;
}

bool exited(pid_t pid) {
  int status;
  return waitpid(pid, &status, WNOHANG) == pid;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int waited = 0; waited < kStopWaitMs; waited += kPollMs) {
    if (exited(pid)) return;
    usleep(kPollMs * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void forward(int sig) {
  if (playerPid > 0) kill(playerPid, sig);
}

}  // namespace

int main() {
  const std::string host = envOr("DRAVIK_RTI_HOST", "127.0.0.1");
  const std::string port = envOr("DRAVIK_RTI_PORT", "60400");
  const std::string folder = ownFolder();

  pid_t gateway = -1;
  if (!listening(host, port)) {
    gateway = spawn(folder + "rtig", true);
    bool up = false;
    for (int waited = 0; gateway > 0 && waited < kGatewayWaitMs && !up; waited += kPollMs) {
      if (exited(gateway)) {
        // Another gateway may have won the port meanwhile; then use that one.
        gateway = -1;
        up = listening(host, port);
        break;
      }
      up = listening(host, port);
      if (!up) usleep(kPollMs * 1000);
    }
    if (!up) {
      if (gateway > 0) stop(gateway);
      std::fprintf(stderr, "starter: no RTI gateway listens on %s:%s\n", host.c_str(), port.c_str());
      return 1;
    }
  }

  struct sigaction action {};
  action.sa_handler = forward;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  const pid_t player = spawn(folder + "Dravikrun", false);
  int code = 1;
  if (player > 0) {
    playerPid = player;
    int status = 0;
    pid_t got;
    do got = waitpid(player, &status, 0);
    while (got < 0 && errno == EINTR);
    playerPid = 0;
    if (got == player) code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }
  if (gateway > 0) stop(gateway);
  return code;
}
