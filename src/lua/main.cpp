// Dravikrun: plays the simulation in the current folder.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "Net/Base/Exception.h"
#include "base/ErrorClass.h"
#include "lua/ManagerClass.h"
#include "os/Os.h"
#include "os/StopRequest.h"

int main(int argc, char** argv) {
  Platform::InitThreads();
  Platform::CatchStopRequests();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    return ManagerClass::Main(argc, argv);
  } catch (const ErrorClass& e) {
    e.PrintReport();
  } catch (const Base::Exception& e) {
    Base::EndWithNetError(e);
  } catch (const std::exception& e) {
    std::cout << "Unexpected error: " << e.what() << std::endl;
    std::exit(1);
  }
}
