/*
 * Creates a uniquely named folder with mkdtemp and removes it recursively on destruction. Removal
 * happens only in the process that made it, and only when KEEP is unset.
 */
#include "TempFolder.h"

#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "Files.h"

namespace testsupport {

TempFolder::TempFolder(const std::string& tag) : owner_(getpid()) {
  std::string tmpl = (std::filesystem::temp_directory_path() / ("dravik-" + tag + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder " + tmpl);
  path_ = tmpl;
}

TempFolder::~TempFolder() {
  // Only whether KEEP is set is checked, so KEEP=0 also keeps the folder.
  if (getpid() != owner_ || getenv("KEEP")) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& rel, const std::string& text) const {
  const std::string path = File(rel);
  WriteFile(path, text);
  return path;
}

const TempFolder& TempFolder::ForProgram(const std::string& tag) {
  // The static vector keeps each folder alive until static destruction at program end.
  static std::vector<std::unique_ptr<TempFolder>> folders;
  folders.push_back(std::make_unique<TempFolder>(tag));
  return *folders.back();
}

}  // namespace testsupport
