// Work taken off the gateway's loop: each job runs on a thread of its own, one after another,
// and what it leaves to do on the loop ("then") is handed back in the order the jobs were
// posted. Without a thread (the in-process gateway) a job and its then run at once, inside Post.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace RTIgate {

class Worker {
 public:
  using Task = std::function<void()>;
  // wake: called on the worker's thread each time a job has finished, so the loop calls
  // Finished; empty for no thread.
  explicit Worker(Task wake);
  // Ends the job in progress and drops the rest, with their thens.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // job runs on the worker and may touch only what it owns; then runs on the loop.
  void Post(Task job, Task then);
  // The thens of the jobs finished so far, in posting order; called on the loop.
  std::vector<Task> Finished();

 private:
  void Run();

  Task wake_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<Task, Task>> jobs_;  // guarded by mutex_
  std::vector<Task> finished_;              // guarded by mutex_
  bool stop_ = false;                       // guarded by mutex_
  std::thread thread_;                      // last: starts once the rest exists
};

}  // namespace RTIgate
