// The record frame of a binary FBX file, checked before Assimp reads it. Assimp's tokenizer trusts
// parts of the frame: a property list longer than the address space wraps its pointers and ends
// in an assertion, and it descends one call per nesting level. Files that the checks pass, Assimp
// reads or refuses with its own message.
#pragma once

#include <cstddef>
#include <string>

#include "fbx/FbxFacts.h"

class FbxBinaryCheck {
 public:
  // Whether Assimp reads the data as a binary FBX file.
  static bool IsBinary(const char* data, std::size_t size);

  // Empty when every record up to the closing null record lies inside its parent (or the file),
  // its name and properties inside itself, its nested list closed by a null record, its arrays'
  // lengths as their elements need, and records nest at most kMaxDepth levels; else why not. The
  // object links of the file's Connections, its bones' names and its skins go to facts.
  static std::string Check(const char* data, std::size_t size, FbxFacts& facts);
};
