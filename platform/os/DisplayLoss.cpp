#include "DisplayLoss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>

namespace Platform {
namespace {

// Xlib's own exit status for a lost display, kept for whoever started the player.
const int kLostDisplayCode = 1;

DisplayLostHandler gHandler = nullptr;
std::atomic<bool> gLost{false};
thread_local bool tEnding = false;

int OnIoError(Display* display) {
  if (tEnding) EndProcessNow(kLostDisplayCode);
  tEnding = true;
  if (gLost.exchange(true)) {
    // Another thread is ending the process; this one must not touch anything meanwhile.
    for (;;) pause();
  }
  const std::string name = display && DisplayString(display) ? DisplayString(display) : "";
  if (gHandler) gHandler(name);
  EndProcessNow(kLostDisplayCode);
}

}  // namespace

void CatchDisplayLoss(DisplayLostHandler handler) {
  gHandler = handler;
  XSetIOErrorHandler(OnIoError);
}

void EndProcessNow(int code) {
  std::cout.flush();
  std::fflush(stdout);
  _exit(code);
}

}  // namespace Platform
