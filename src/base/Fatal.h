// The one way to end the player on an error and the one way to warn: every subsystem reports
// through these, so each ending prints the same framed report or line and exit code wherever it
// comes from.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "base/ErrorClass.h"
#include "base/Exception.h"

// Where a report says an error happened: the file and line it names (the report's own numbers,
// kept as scripts and operators know them) and the function.
struct ErrorSite {
  const char* file;
  uint32_t line;
  const char* function;
};

// Prints the framed report for the site and ends the process with code.
[[noreturn]] void EndWithReport(const ErrorSite& site, const std::string& description, int32_t code);

// Runs call; a fatal error it throws ends the process right here with its report, while any
// other error goes on to the caller.
template <class F>
auto ReportOnError(F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const ErrorClass& e) {
    e.PrintReport();
  }
}

// Runs call and ends the process on anything it throws, so nothing unwinds past this point
// (through the Lua library's C frames, out of main): a fatal error with its report, an error of
// the second federate layer with its one line and code 1, anything else through other, which is
// given the error's text (null when it has none) and must end the process.
template <class F, class Other>
auto EndOnError(F&& call, Other&& other) -> decltype(call()) {
  try {
    return call();
  } catch (const ErrorClass& e) {
    e.PrintReport();
  } catch (const Base::Exception& e) {
    Base::EndWithNetError(e);
  } catch (const std::exception& e) {
    other(e.what());
  } catch (...) {
    other(nullptr);
  }
  std::abort();  // other does not return
}

// One warning line on standard output: "Warning: " and the parts, as the stream writes them.
template <class... Parts>
void Warn(const Parts&... parts) {
  std::cout << "Warning: ";
  (std::cout << ... << parts);
  std::cout << std::endl;
}
