// Test helpers: capture what a call writes to standard output, and run a call in a child
// process to see its output and exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

inline std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// Runs fn with fd 1 on a temporary file and returns what it printed (byte for byte).
inline std::string CaptureStdout(const std::function<void()>& fn) {
  std::cout.flush();
  std::fflush(stdout);
  FILE* tmp = std::tmpfile();
  if (!tmp) return "";
  const int saved = dup(1);
  dup2(fileno(tmp), 1);
  fn();
  std::cout.flush();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  lseek(fileno(tmp), 0, SEEK_SET);
  std::string out = ReadAll(fileno(tmp));
  std::fclose(tmp);
  return out;
}

struct ChildResult {
  std::string out;
  int status = -1;  // exit code, or 128 + signal
};

// Runs fn in a forked child with stdout on a pipe; the child exits 0 if fn returns.
inline ChildResult RunInChild(const std::function<void()>& fn) {
  std::cout.flush();
  std::fflush(stdout);
  int fds[2];
  ChildResult r;
  if (pipe(fds) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    fn();
    std::cout.flush();
    std::fflush(stdout);
    _exit(0);
  }
  close(fds[1]);
  r.out = ReadAll(fds[0]);
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}
