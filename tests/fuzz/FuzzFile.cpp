#include "FuzzFile.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <system_error>

namespace fuzz {
namespace {

// Removes its files when the process ends normally (libFuzzer's own exit included).
class Files {
 public:
  ~Files() {
    std::error_code ignored;
    for (const auto& f : paths_) std::filesystem::remove(f.second, ignored);
  }
  const std::string& PathFor(const std::string& suffix) {
    auto it = paths_.find(suffix);
    if (it != paths_.end()) return it->second;
    // Several fuzzers may run at once: each process takes a name of its own.
    std::random_device random;
    const std::string name = "dravik-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()) + suffix;
    return paths_[suffix] = (std::filesystem::temp_directory_path() / name).string();
  }

 private:
  std::map<std::string, std::string> paths_;
};

}  // namespace

const std::string& AsFile(const uint8_t* data, size_t size, const std::string& suffix) {
  static Files files;
  const std::string& path = files.PathFor(suffix);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace fuzz
