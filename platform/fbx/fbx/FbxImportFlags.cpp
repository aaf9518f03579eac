#include "fbx/FbxImportFlags.h"

#include <assimp/scene.h>

#include "fbx/FbxVertexJoin.h"

const aiScene* fbx::FinishImport(Assimp::Importer& importer) {
  const aiScene* scene = importer.GetScene();
  if (!scene) return nullptr;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    if (!scene->mMeshes[m]->mNormals) {
      scene = importer.ApplyPostProcessing(aiProcess_GenSmoothNormals);
      break;
    }
  // The importer's scene is its own to change, as its post-processing steps do.
  if (scene) FbxVertexJoin::Join(*const_cast<aiScene*>(scene));
  return scene;
}
