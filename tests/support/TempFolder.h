// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes (KEEP=1 in the environment keeps it, to look at after a failure).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

class TempFolder {
 public:
  explicit TempFolder(const std::string& tag = "test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The path of rel inside the folder.
  std::string File(const std::string& rel) const { return (path_ / rel).string(); }
  // Writes rel (making its folders) and returns its path.
  std::string Write(const std::string& rel, const std::string& text) const;

  // A folder that lives until the test program ends, for helpers that hand out paths.
  static const TempFolder& ForProgram(const std::string& tag);

 private:
  std::filesystem::path path_;
  pid_t owner_;  // a forked child that ends never removes its parent's folders
};

}  // namespace testsupport
