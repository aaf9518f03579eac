// An ASCII FBX file, checked before Assimp reads it: how deeply its braces nest (Assimp's parser
// descends one call per level) and whether its embedded contents are well-formed base64. Assimp
// sizes an embedded texture's buffer by the text's length and decodes it without a bound, and on
// a character outside base64 it frees the buffer twice.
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
