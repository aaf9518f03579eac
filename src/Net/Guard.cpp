/*
 * Turns an error that reaches the top of the second federate layer into one line, flushed to
 * standard output, followed by exit code 1.
 */
#include "Net/Guard.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace Net {
namespace {

[[noreturn]] void EndWithLine(const std::string& line) {
  std::cout << line << std::endl;
  std::fflush(stdout);
  std::exit(1);
}

}  // namespace

void EndWithRtiError(const RTI::Exception& error) {
  std::ostringstream line;
  line << error;
  EndWithLine(line.str());
}

void EndWithOtherError(const char* what) { EndWithLine(what ? what : "unknown error in the second federate layer"); }

}  // namespace Net
