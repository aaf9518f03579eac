// Work done in a copy of this process, so that a crash, a hang or a flood of messages inside it
// cannot end or stall the program: the copy hands back a block of bytes and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace Platform {

// The caller sets every limit.
struct ChildLimits {
  double seconds = 0;           // wall-clock time before the copy is stopped
  uint64_t memoryBytes = 0;     // data the copy may add to what this process has
  size_t outputBytes = 0;       // what it may print before it is stopped
  size_t shownOutputBytes = 0;  // of that, what is passed on to our standard error
};

enum class ChildEnd {
  Done,           // the work succeeded and its bytes came back
  Refused,        // the work ran to its end and said it failed
  Crashed,        // the copy ended on a signal or an unexpected exit status
  TimedOut,       // stopped at the time limit
  TooMuchOutput,  // stopped at the output limit
  NotStarted,     // no copy could be made
};

struct ChildResult {
  ChildEnd end = ChildEnd::NotStarted;
  int signal = 0;     // the signal that ended a crashed copy, 0 otherwise
  std::string bytes;  // what the work handed back (Done only)
};

// Runs work in a forked copy of this process. The copy's standard output and error go to a
// pipe of ours (passed on to our standard error up to the shown limit), it dumps no core, and
// the work's bytes come back when it returns true. Call it from one thread at a time.
ChildResult RunInChild(const std::function<bool(std::string& bytes)>& work, const ChildLimits& limits);

// A resident copy of the process that runs each request's work in a further copy of its own
// (RunInChild there). Made at the first call, while a program that calls early is still small
// and has one thread: a copy of a large process costs milliseconds to make, and a copy made
// while another thread holds a lock inherits that lock held. Calls from several threads take
// turns; a resident copy that is gone or stops answering is replaced at the next call. The
// work runs in the caller's working folder of the moment.
class ChildServer {
 public:
  using Work = std::function<bool(const std::string& request, std::string& bytes)>;
  ChildServer(Work work, const ChildLimits& limits);
  ~ChildServer();
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;

  ChildResult Call(const std::string& request);
  const ChildLimits& Limits() const { return limits_; }

 private:
  enum class Answer { Given, Gone, Silent };
  bool Start();
  void Stop();
  Answer Exchange(const std::string& request, ChildResult& result);

  Work work_;
  ChildLimits limits_;
  int socket_ = -1;
  int pid_ = -1;
  std::mutex oneAtATime_;
};

// The end of a child run in a few words ("crashed (signal 11)", "took longer than 60 s", ...).
std::string DescribeChildEnd(const ChildResult& result, const ChildLimits& limits);

}  // namespace Platform
