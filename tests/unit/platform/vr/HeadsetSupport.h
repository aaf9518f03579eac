// Helpers of the headset tests: a simulated headset from a description text.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "vr/Vr.h"

namespace HeadsetSupport {

// Installs the simulated headset described by text; returns the description file's folder.
inline std::string Simulate(const std::string& text) {
  const testsupport::TempFolder& folder = testsupport::TempFolder::ForProgram("headset");
  vr::InstallRuntime(vr::MakeSimulatedRuntime(folder.Write("headset.txt", text)));
  return folder.str();
}

inline std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline int Count(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
  return n;
}

}  // namespace HeadsetSupport
