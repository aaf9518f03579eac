#include "StopRequest.h"

#include <signal.h>

#include <atomic>
#include <cstddef>

namespace Platform {
namespace {

std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set inside a signal handler");

// A closed terminal ends the run like a desktop session ending: the record is written first.
// (An addition to the original player's stop requests: a hang-up would otherwise lose it.)
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];
// What each stop signal did before the player caught it; written once, before any handler is
// installed, and only read in the handler.
struct sigaction gAtStart[kStopSignalCount];

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The stop signals wait while the handler runs, so a second one always meets the disposition
  // of the start.
  for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

extern "C" void OnStopRequest(int) {
  gStopRequested.store(true);
  // Each signal as it was at start, not the default: an ignored SIGINT stays ignored after a
  // SIGTERM. SIGHUP stays caught: a closed terminal sends it twice (the shell, then the kernel
  // a few milliseconds later), and that second one is no user asking again.
  for (size_t i = 0; i < kStopSignalCount; ++i)
    if (kStopSignals[i] != SIGHUP) sigaction(kStopSignals[i], &gAtStart[i], nullptr);
}

}  // namespace

void CatchStopRequests() {
  // Output into a pipe whose reader ended ("Dravikrun | head") is dropped, the run goes on.
  signal(SIGPIPE, SIG_IGN);
  // All are read before any handler is in place: a request between two signals must find every
  // start disposition written.
  bool known[kStopSignalCount] = {};
  for (size_t i = 0; i < kStopSignalCount; ++i) known[i] = sigaction(kStopSignals[i], nullptr, &gAtStart[i]) == 0;
  for (size_t i = 0; i < kStopSignalCount; ++i)
    if (known[i] && gAtStart[i].sa_handler != SIG_IGN) SetAction(kStopSignals[i], OnStopRequest);
}

bool StopRequested() { return gStopRequested.load(); }

}  // namespace Platform
