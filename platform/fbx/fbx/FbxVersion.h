// The FBX version a file declares, read before Assimp sees the file: the reader reads FBX 6.0 and
// 6.1 (in the FBX 7 layout, Fbx6Scene) and FBX 7.1 (2011) and later; Assimp refuses older files
// with a message that names neither version.
#pragma once

#include <cstddef>
#include <string>

class FbxVersion {
 public:
  static constexpr unsigned kOldestRead = 6000;
  // FBX 7.0 (2010) is neither: Assimp reads 7.1 and later.
  static constexpr unsigned kFirstSeven = 7000, kOldestSeven = 7100;

  static bool IsBinary(const char* data, std::size_t size);

  // The version as FBX writes it (6100 for FBX 6.1), or 0 when the data does not say.
  static unsigned Of(const char* data, std::size_t size);

  // Empty when the version may be read, else the line that says why not.
  static std::string Refusal(const char* data, std::size_t size);

 private:
  static unsigned OfText(const std::string& head);
};
