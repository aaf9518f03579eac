// An FBX 6.0 or 6.1 file's records in the FBX 7 layout, so that the reader reads it as an FBX 7
// file. FBX 6 keeps a mesh inside its Model, links objects by name, stores textures as Texture
// and Video objects with FBX 6 property tables and animation in the Takes section; the FBX 7
// layout has a Geometry object connected to its Model, objects with ids linked by id, Properties70
// tables and AnimationStack, AnimationLayer, AnimationCurveNode and AnimationCurve objects.
// Skins keep their clusters (indexes, weights and bind matrices); the skin deforms the geometry.
#pragma once

#include <string>

#include "fbx/FbxRecords.h"

class Fbx6Scene {
 public:
  static constexpr unsigned kOldest = 6000;  // FBX 6.0
  static constexpr unsigned kNewest = 6999;  // then FBX 7

  static bool IsSix(unsigned version) { return version >= kOldest && version <= kNewest; }

  // The check of a file before Assimp reads it (FbxFileCheck): an FBX 6 file is first replaced by
  // its FBX 7 layout (the record reader refuses damaged frames and nesting), any other is checked
  // as it is. Empty when data may be read, else why not.
  static std::string CheckAsSeven(std::string& data);

  // The binary FBX 7 file of the records into out. Empty when the records translate, else why not.
  static std::string Translate(const FbxRecords& records, std::string& out);
};
