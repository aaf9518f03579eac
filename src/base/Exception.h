// The error base of the second federate layer, here because the fatal path ends on it: the
// message is the class name, ": " and a detail.
#pragma once

#include <exception>
#include <string>

namespace Base {

class Exception : public std::exception {
 public:
  Exception(const std::string& className, const std::string& detail) : message_(className + ": " + detail) {}
  ~Exception() override {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Prints the error's message as one line on standard output and ends the player with code 1
// through the normal exit path, so the federate still resigns.
[[noreturn]] void EndWithNetError(const std::exception& error);

}  // namespace Base
