// How the FBX reader asks Assimp to import, shared with the benchmark that compares the two.
#pragma once

#include <assimp/config.h>
#include <assimp/postprocess.h>

#include <assimp/Importer.hpp>

namespace fbx {

// Assimp's checks of the imported scene stay on: a file that fails them is refused.
constexpr unsigned kImportFlags = aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                                  aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals;

// Pivots folded into their node's matrix: no helper nodes between the file's own ones, so Assimp's
// nodes carry the models' names. No unit conversion: the file's numbers stay as stored. The reader
// takes nodes and takes from the file's records itself: Assimp reads no animation.
inline void ConfigureImporter(Assimp::Importer& importer) {
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  importer.SetPropertyBool(AI_CONFIG_FBX_CONVERT_TO_M, false);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
}

}  // namespace fbx
