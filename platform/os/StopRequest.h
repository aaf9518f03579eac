// Stop requests from outside the player: SIGTERM (a desktop session ending, a launcher stopping
// its child) and SIGINT (Ctrl+C in a terminal).
#pragma once

namespace Platform {

// The first request only raises a flag, so that the player can end its frame loop and shut down
// as after a window close (the learning records are written then); a second request ends the
// process at once with the signal's default action. A stop signal that the parent set to be
// ignored stays ignored.
void CatchStopRequests();
// True once a stop request has come.
bool StopRequested();

}  // namespace Platform
