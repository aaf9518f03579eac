// What an FBX file must pass before Assimp reads it: Assimp's reader ends the process on some
// damaged files (an assertion, a double free, a stack overflow) instead of refusing them.
#pragma once

#include <cstddef>
#include <string>

class FbxFileCheck {
 public:
  // Empty when the data may go to Assimp, else why not: the binary record frame or the ASCII
  // nesting and embedded contents, then the depth of the Connections' object chains, the bones'
  // names and the skins' vertex indexes.
  static std::string Check(const char* data, std::size_t size);
};
