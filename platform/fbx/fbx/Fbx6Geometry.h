// The mesh an FBX 6 "Mesh" model holds in its own record (vertices, polygons and layer
// elements) as the FBX 7 Geometry object, every list as the typed array FBX 7 readers expect.
#pragma once

#include <cstdint>

#include "fbx/Fbx6Output.h"
#include "fbx/FbxRecords.h"

class Fbx6Geometry {
 public:
  // Whether the model holds a mesh.
  static bool Holds(FbxRecord model);
  // The Geometry object of the model's mesh, written under id.
  static void Translate(FbxRecord model, int64_t id, Fbx6Output& out);
};
