// Shared helpers of the second-layer tests.
#pragma once

#include <string>

#include "Files.h"
#include "TempFolder.h"

namespace nettest {

inline std::string FixturePath(const std::string& name) { return testsupport::Fixture("net/" + name); }

// A file of the given text in a fresh temporary folder; the path is returned.
inline std::string WriteTemp(const std::string& name, const std::string& text) {
  return testsupport::TempFolder::ForProgram("net").Write(name, text);
}

}  // namespace nettest
