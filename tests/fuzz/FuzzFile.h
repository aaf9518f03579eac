// The fuzz input as a file, for parsers that read only from a path. One file per process,
// rewritten for every input and removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Writes the input to this process's file (named with suffix) and returns its path.
const std::string& AsFile(const uint8_t* data, size_t size, const std::string& suffix = "");

}  // namespace fuzz
