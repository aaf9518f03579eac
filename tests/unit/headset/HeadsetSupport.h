// Helpers of the headset tests: a simulated headset from a description text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vr/Vr.h"

namespace HeadsetSupport {

inline std::string TempFolder() {
  char dir[] = "/tmp/dravik-headset-XXXXXX";
  return mkdtemp(dir);
}

// Installs the simulated headset described by text; returns the description file's folder.
inline std::string Simulate(const std::string& text) {
  const std::string folder = TempFolder();
  std::ofstream(folder + "/headset.txt") << text;
  vr::InstallRuntime(vr::MakeSimulatedRuntime(folder + "/headset.txt"));
  return folder;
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
