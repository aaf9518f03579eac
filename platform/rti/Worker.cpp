/*
 * Runs posted jobs one at a time on a single background thread and queues each job's then for the
 * loop to collect with Finished, calling wake after each job. With an empty wake no thread starts,
 * so Post runs the job and its then at once on the caller's thread. Both queues and stop_ are
 * shared with the thread under mutex_.
 */
#include "rti/Worker.h"

namespace RTIgate {

Worker::Worker(Task wake) : wake_(std::move(wake)) {
  if (wake_) thread_ = std::thread([this] { Run(); });
}

Worker::~Worker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  ready_.notify_one();
  thread_.join();
}

void Worker::Post(Task job, Task then) {
  if (!thread_.joinable()) {
    job();
    if (then) then();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.emplace_back(std::move(job), std::move(then));
  }
  ready_.notify_one();
}

std::vector<Worker::Task> Worker::Finished() {
  std::vector<Task> out;
  std::lock_guard<std::mutex> lock(mutex_);
  out.swap(finished_);
  return out;
}

void Worker::Run() {
  for (;;) {
    std::pair<Task, Task> next;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The predicate guards against spurious wakeups, and stop_ is tested first, so jobs still
      // queued at destruction never run and their thens are never handed back.
      ready_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      next = std::move(jobs_.front());
      jobs_.pop_front();
    }
    next.first();
    next.first = nullptr;  // what the job owned is freed here, off the loop
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next.second) finished_.push_back(std::move(next.second));
    }
    wake_();
  }
}

}  // namespace RTIgate
