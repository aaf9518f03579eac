#include "StopRequest.h"

#include <signal.h>

#include <atomic>

namespace Platform {
namespace {

std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set inside a signal handler");

constexpr int kStopSignals[] = {SIGTERM, SIGINT};

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Both stop signals wait while the handler runs, so a second one always meets the default action.
  for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

extern "C" void OnStopRequest(int) {
  gStopRequested.store(true);
  for (int s : kStopSignals) SetAction(s, SIG_DFL);
}

}  // namespace

void CatchStopRequests() {
  for (int s : kStopSignals) {
    struct sigaction now {};
    if (sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    SetAction(s, OnStopRequest);
  }
}

bool StopRequested() { return gStopRequested.load(); }

}  // namespace Platform
