// Shared helpers of the second-layer tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace nettest {

inline std::string FixturePath(const std::string& name) {
  return std::string(DRAVIK_SOURCE_DIR) + "/tests/fixtures/net/" + name;
}

// A file of the given text in a fresh temporary folder; the path is returned.
inline std::string WriteTemp(const std::string& name, const std::string& text) {
  char dir[] = "/tmp/dravik-net-XXXXXX";
  const char* made = mkdtemp(dir);
  const std::string path = std::string(made ? made : "/tmp") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace nettest
