// The display going away under a running player: the X server ended, a session logged out, a
// remote display dropped. Xlib finds it inside whichever call, of whichever thread, next talks
// to the server; its own answer, exit() from inside that call, runs the process's exit handlers
// while the GL libraries still hold their locks there, and can wait on them for ever.
#pragma once

#include <string>

namespace Platform {

// Runs on the thread whose X call found the connection broken, with the display's name, once
// for the process; it must end the process (EndProcessNow). A thread that finds the loss while
// it runs waits there for the end; the same thread finding it again ends the process at once.
using DisplayLostHandler = void (*)(const std::string& display);
// Must run before the first X connection opens.
void CatchDisplayLoss(DisplayLostHandler handler);

// Ends the process at once with code, after flushing standard output: no exit handler and no
// static destructor runs (they may wait on locks that the thread ending the process holds).
[[noreturn]] void EndProcessNow(int code);

}  // namespace Platform
