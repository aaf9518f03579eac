/*
 * A test environment that starts Xvfb with -displayfd when no DISPLAY is set. It sets DISPLAY from
 * the number the server writes on a pipe and stops the server after all tests.
 */
#include "Xvfb.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

namespace testsupport {

namespace {
constexpr int kStartMilliseconds = 30000;
}

void PrivateXvfb::SetUp() {
  // The viewer reads these; a developer's own settings must not change what the tests see.
  for (const char* v : {"OSG_THREADING", "OSG_WINDOW", "OSG_SCREEN", "OSG_STEREO", "OSG_STEREO_MODE",
                        "OSG_DISPLAY_TYPE", "OSG_NOTIFY_LEVEL"})
    unsetenv(v);
  const char* display = getenv("DISPLAY");
  // An existing display is used as it is, and no server is started.
  if (display && *display) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", screen_.c_str(),
           static_cast<char*>(nullptr));
    // Reached only when exec fails; 127 is the usual exit code for a command that could not be
    // run.
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, kStartMilliseconds) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    std::cerr << "Xvfb could not be started: the tests that need a display will fail\n";
    return;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
}

void PrivateXvfb::TearDown() {
  // Nothing was started when a display already existed or the pipe failed.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool UsePrivateXvfb(const std::string& screen) {
  ::testing::AddGlobalTestEnvironment(new PrivateXvfb(screen));
  return true;
}

}  // namespace testsupport
