// Where each take starts on the file's timeline. Assimp moves a take's keys so that its timeline
// starts at 0; the scene graph's own FBX reader kept the file's times, so the start is read from
// the file (each AnimationStack's "LocalStart") and given back to the keys.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

class FbxTakeStarts {
 public:
  // Take name to its start in seconds, for the takes whose timeline the file gives (a start or
  // stop not 0, as Assimp takes them); binary or ASCII data.
  static std::map<std::string, double> Read(const char* data, std::size_t size);

 private:
  static std::map<std::string, double> ReadBinary(const char* data, std::size_t size);
  static std::map<std::string, double> ReadText(std::string_view text);
};
