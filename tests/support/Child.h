// Runs a call in a forked child process, for the calls that end the process (fatal reports,
// exit codes, signals), with its standard output captured and a time-out.
#pragma once

#include <functional>
#include <string>

namespace testsupport {

struct ChildResult {
  std::string output;     // what the child wrote to standard output
  int status = -1;        // exit code, or 128 + signal; -1 when no child could be started
  bool timedOut = false;  // killed after the time-out
};

// fn runs in the child; a return counts as exit code 0. A child still running after
// timeoutSeconds is killed (status 128 + SIGKILL).
ChildResult RunInChild(const std::function<void()>& fn, int timeoutSeconds = 120);

}  // namespace testsupport
