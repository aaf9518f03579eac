// What a call writes to standard output (and standard error), byte for byte.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace testsupport {

// Everything fn writes to file descriptor 1 (std::cout and C stdio alike).
std::string CaptureStdout(const std::function<void()>& fn);

// Everything fn writes to file descriptors 1 and 2: {standard output, standard error}.
std::pair<std::string, std::string> CaptureOutput(const std::function<void()>& fn);

// Sends standard output to standard error for good: a death test matches standard error only,
// and the fatal report goes to standard output.
void StdoutToStderr();

}  // namespace testsupport
