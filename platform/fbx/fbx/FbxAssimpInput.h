// The bytes of an FBX file that Assimp reads. The reader takes nodes and takes from the file's
// records itself, so Assimp gets the file without its takes (most of an animated file's bytes,
// which Assimp would tokenize for nothing), and without its embedded pictures, which the reader
// takes from the records too (FbxEmbeddedContent). Assimp gives the reader nothing but meshes,
// their materials and skins, and the global settings: a file without geometry comes with its
// global settings only. Empty when the file's own bytes will do.
#pragma once

#include <string>

#include "fbx/FbxRecords.h"

class FbxAssimpInput {
 public:
  static std::string Make(const FbxRecords& file);
};
