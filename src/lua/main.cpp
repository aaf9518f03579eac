// Dravikrun: plays the simulation in the current folder.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "base/Fatal.h"
#include "lua/ManagerClass.h"
#include "os/Os.h"
#include "os/StopRequest.h"

int main(int argc, char** argv) {
  Platform::InitThreads();
  Platform::CatchStopRequests();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return EndOnError([&] { return ManagerClass::Main(argc, argv); },
                    [](const char* what) {
                      std::cout << "Unexpected error: " << (what ? what : "unknown error") << std::endl;
                      std::exit(1);
                    });
}
