// Dravikrun: plays the simulation in the current folder.
#include <cstdio>

#include "base/Fatal.h"
#include "lua/ManagerClass.h"
#include "os/Os.h"
#include "os/StopRequest.h"

int main(int argc, char** argv) {
  Platform::InitThreads();
  Platform::CatchStopRequests();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return EndOnError([&] { return ManagerClass::Main(argc, argv); }, ManagerClass::EndUnexpected);
}
