/*
 * Reads and writes whole files in binary mode through file streams and std::filesystem, and builds
 * paths below DRAVIK_SOURCE_DIR.
 */
#include "Files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFrom(FILE* file) {
  std::string out;
  // Rewinding first lets a file that was just written be read from its start, as Capture and
  // RunInChild need.
  std::rewind(file);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) out.append(buf, n);
  return out;
}

std::string Source(const std::string& rel) { return std::string(DRAVIK_SOURCE_DIR) + "/" + rel; }

std::string Fixture(const std::string& rel) { return Source("tests/fixtures/" + rel); }

}  // namespace testsupport
