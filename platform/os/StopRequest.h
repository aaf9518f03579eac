// Stop requests from outside the player: SIGTERM (a desktop session ending, a launcher stopping
// its child), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal closed); and SIGPIPE, which
// must not end a run whose reader went away.
#pragma once

namespace Platform {

// The first request only raises a flag, so that the player can end its frame loop and shut down
// as after a window close (the learning records are written then); it also gives SIGTERM and
// SIGINT back the disposition they had when this ran, so a second request ends the process at
// once with the signal's default action, while a stop signal that the parent set to be ignored
// stays ignored. A repeated SIGHUP never ends the run: a hang-up is not a user asking twice. SIGPIPE is ignored from
// here on: a write to a closed pipe fails and the text is dropped, the run goes on.
void CatchStopRequests();
// True once a stop request has come.
bool StopRequested();

}  // namespace Platform
