/*
 * Keeps the player's settings as a map from key to text. Load fills in the built-in defaults, then
 * overwrites them with whitespace-separated key and value pairs read from the local file. If the
 * local file cannot be opened, it reads the per-user file instead. GetString warns on an unknown
 * key and GetStringOr does not; GetFloat parses the text using the C locale's decimal point.
 */
#include "ConfigureClass.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "Fatal.h"
#include "os/Os.h"

namespace {
const char* const kDefaults[][2] = {
    {"#Stereo", "OFF"},
    {"#DisplayType", "MONITOR"},
    {"#SpecialDisplayType", "NO"},
    {"#StereoMode", "HORIZONTAL_SPLIT"},
    {"#EyeSeparation", "0.05"},
    {"#ScreenWidth", "0.325"},
    {"#ScreenHeight", "0.26"},
    {"#ScreenDistance", "0.5"},
    {"#Focus", "60"},
    {"#ThreadingModel", "SingleThread"},
    {"#MasterVolume", "50"},
    {"#MouseSens", "0.4"},
    {"#MouseBlur", "10"},
    {"#TextZoom", "0"},
    {"#ArduinoPort", "COM3"},
    {"#OCULUS_ON", "OFF"},
    {"#PPU", "OFF"},
    {"#Shaders", "OFF"},
    {"#windowed", "0"},
    {"#window.left", "0"},
    {"#window.top", "0"},
    {"#window.width", "800"},
    {"#window.height", "600"},
    {"#pseudofullscreen", "OFF"},
    {"#alternativemousecontrol", "OFF"},
    {"#HTC_VIVE_ON", "OFF"},
};
const char* const kLocalFile = "./configure.cfg";
const char* const kUserFile = "/.veltrona/configure.cfg";
const char* const kNotFound = "not found";
}  // namespace

std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement) {
  // An empty search would match at every position without advancing, so the text comes back
  // unchanged.
  if (search.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(search, pos)) != std::string::npos) {
    text.replace(pos, search.size(), replacement);
    // Moving past the replacement stops a replacement that contains the search text from matching
    // again: replacing "." with "." in "0.05" ends after one match.
    pos += replacement.size();
  }
  return text;
}

ConfigureClass::ConfigureClass() {
  Load(Platform::ResolveContentPath(kLocalFile), Platform::GetEnv("USERPROFILE").value_or(""));
}

ConfigureClass::ConfigureClass(const std::string& localPath, const std::string& userProfile) {
  Load(localPath, userProfile);
}

ConfigureClass::~ConfigureClass() { records_.clear(); }

void ConfigureClass::Load(const std::string& localPath, const std::string& userProfile) {
  for (const auto& d : kDefaults) records_[d[0]] = d[1];

  std::string path = localPath;
  std::cout << "Read configuration in file (" << path << ") .. ";
  std::ifstream in(path);
  if (!in.is_open()) {
    std::cout << " error. " << std::endl;
    // With USERPROFILE empty the path is only the fixed suffix; if this open fails too, only the
    // defaults remain.
    path = userProfile + kUserFile;
    std::cout << "Read configuration in file (" << path << ") .. ";
    in.open(path);
    if (!in.is_open()) {
      std::cout << " error. " << std::endl;
      return;
    }
  }
  std::cout << std::endl;
  std::string key, value;
  while (in >> key) {
    // A key with no value at the end of the file is dropped, and a later pair with the same key
    // overrides an earlier one.
    if (!(in >> value)) break;
    if (key.empty() || value.empty()) continue;
    std::cout << "\tread new Record: " << key << " = " << value << std::endl;
    records_[key] = value;
  }
  std::cout << "done. " << std::endl;
}

std::string ConfigureClass::GetString(const std::string& key) const {
  auto it = records_.find(key);
  if (it == records_.end()) {
    Warn("Configure record '", key, "' not found!");
    // GetFloat reads this text as 0.
    return kNotFound;
  }
  return it->second;
}

std::string ConfigureClass::GetStringOr(const std::string& key, const std::string& fallback) const {
  auto it = records_.find(key);
  return it == records_.end() ? fallback : it->second;
}

float ConfigureClass::GetFloat(const std::string& key) const {
  const lconv* lc = std::localeconv();
  const std::string point = (lc && lc->decimal_point) ? lc->decimal_point : ".";
  // Under a locale whose decimal point is ",", "0.05" becomes "0,05", so atof still reads 0.05.
  const std::string text = ReplaceAll(GetString(key), ".", point);
  return static_cast<float>(std::atof(text.c_str()));
}
