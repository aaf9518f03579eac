// Dravikrun: plays the simulation in the current folder.
#include <cstdio>

#include "base/Fatal.h"
#include "lua/ManagerClass.h"
#include "os/DisplayLoss.h"
#include "os/Os.h"
#include "os/StandardStreams.h"
#include "os/StopRequest.h"

int main(int argc, char** argv) {
  // Before anything else, unlike the original start-up: started with a closed output, the
  // player would print into its X connection and wait in the display's close for ever.
  Platform::OpenNullOnClosedStandardStreams();
  Platform::InitThreads();
  // Before the system report's probe window, the first X connection.
  Platform::CatchDisplayLoss(ManagerClass::DisplayLost);
  Platform::CatchStopRequests();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return EndOnError([&] { return ManagerClass::Main(argc, argv); }, ManagerClass::EndUnexpected);
}
