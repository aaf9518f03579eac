// An ASCII FBX file, checked before Assimp reads it: how deeply its braces nest (Assimp's parser
// descends one call per level). Its embedded contents go to Assimp repaired (FbxEmbeddedContent).
#pragma once

#include <cstddef>
#include <string>

#include "fbx/FbxFacts.h"

class FbxTextCheck {
 public:
  // Empty when the data may go to Assimp, else why not. The object links of the file's
  // Connections, its bones' names and its skins go to facts. Data that is not FBX at all passes:
  // Assimp refuses it.
  static std::string Check(const char* data, std::size_t size, FbxFacts& facts);
};
