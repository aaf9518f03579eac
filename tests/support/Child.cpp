/*
 * Forks and runs the call in the child, with its standard output on a temporary file. The parent
 * polls every 2 ms until the child ends or the time-out passes, killing it then. It reads the file
 * back only after the child is reaped.
 */
#include "Child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "Files.h"

namespace testsupport {

ChildResult RunInChild(const std::function<void()>& fn, int timeoutSeconds) {
  ChildResult r;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // A file rather than a pipe: the child never blocks on a full pipe, whatever it prints.
  FILE* out = std::tmpfile();
  if (!out) return r;
  const pid_t pid = fork();
  if (pid < 0) {
    std::fclose(out);
    return r;
  }
  if (pid == 0) {
    // Only descriptor 1 goes to the file; standard error stays shared with the parent.
    dup2(fileno(out), 1);
    fn();
    std::cout.flush();
    std::fflush(stdout);
    // _exit skips atexit handlers and static destructors inherited from the parent, so the streams
    // are flushed by hand just before.
    _exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int st = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &st, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      std::fclose(out);
      return r;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Example: a child killed by SIGKILL (9) gives status 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.output = ReadFrom(out);
  std::fclose(out);
  return r;
}

}  // namespace testsupport
