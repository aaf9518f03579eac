// The bytes Assimp imports, handed to it from memory under the file's own name: the reader has
// read the file already, so Assimp copies the bytes instead of reading the file a second time, and
// the reader's copy is freed as soon as Assimp has taken its own, so that they are not held twice
// while Assimp builds its scene.
#pragma once

#include <assimp/IOSystem.hpp>
#include <memory>
#include <string>

class FbxAssimpBytes : public Assimp::IOSystem {
 public:
  // name: the one file there is; Assimp asks for no other to import an FBX file.
  FbxAssimpBytes(std::string name, std::string bytes);

  bool Exists(const char* file) const override;
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;
  void Close(Assimp::IOStream* stream) override;

  // Whether the bytes were freed, once read whole.
  bool Freed() const { return !bytes_; }

 private:
  class Stream;
  std::string name_;
  std::shared_ptr<std::string> bytes_;  // the open streams share them
  std::size_t size_;
};
