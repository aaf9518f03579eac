/*
 * Prints a federate-layer error's message, flushes both output layers and exits with code 1.
 */
#include "base/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Base {

void EndWithNetError(const std::exception& error) {
  std::cout << error.what() << "\n";
  std::cout.flush();
  std::fflush(stdout);
  std::exit(1);
}

}  // namespace Base
