// How deeply an FBX file's records nest, checked before Assimp reads it: Assimp's readers descend
// one call per level, so a file nested a few hundred thousand levels deep would overflow the
// stack and end the player. Real files nest less than ten levels.
#pragma once

#include <cstddef>
#include <string>

class FbxNestingCheck {
 public:
  static constexpr unsigned kMaxDepth = 64;

  // Empty when the data may go to Assimp, else why not. Data that is not FBX at all passes:
  // Assimp refuses it with its own message.
  static std::string Check(const char* data, std::size_t size);

 private:
  static std::string CheckBinary(const char* data, std::size_t size);
  static std::string CheckText(const char* data, std::size_t size);
};
