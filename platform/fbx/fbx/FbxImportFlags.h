// How the FBX reader asks Assimp to import, shared with the benchmark and the tests that compare
// the two.
#pragma once

#include <assimp/config.h>
#include <assimp/postprocess.h>

#include <assimp/Importer.hpp>

struct aiScene;

namespace fbx {

// Assimp's checks of the imported scene stay on: a file that fails them is refused.
constexpr unsigned kImportFlags = aiProcess_ValidateDataStructure | aiProcess_Triangulate;

// Assimp's own steps that give the scene FinishImport gives: smooth normals where a mesh has
// none, identical vertices joined.
constexpr unsigned kAssimpAloneFlags = kImportFlags | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals;

// Pivots folded into their node's matrix: no helper nodes between the file's own ones, so Assimp's
// nodes carry the models' names. No unit conversion: the file's numbers stay as stored. The reader
// takes nodes and takes from the file's records itself: Assimp reads no animation.
inline void ConfigureImporter(Assimp::Importer& importer) {
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  importer.SetPropertyBool(AI_CONFIG_FBX_CONVERT_TO_M, false);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
}

// After a read with kImportFlags: smooth normals made by Assimp for the meshes without any (its
// normal step sorts every mesh of the scene in space first, so it runs only when one needs it),
// then identical vertices joined by our own pass. Null when Assimp failed.
const aiScene* FinishImport(Assimp::Importer& importer);

}  // namespace fbx
