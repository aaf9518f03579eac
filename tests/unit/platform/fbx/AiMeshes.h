// Small meshes made in code, as Assimp's import hands them over.
#pragma once

#include <assimp/mesh.h>

#include <algorithm>
#include <memory>
#include <vector>

// A mesh of vertices along x at the given places, and the given faces.
inline std::unique_ptr<aiMesh> MeshAlongX(const std::vector<float>& xs,
                                          const std::vector<std::vector<unsigned>>& faces) {
  auto mesh = std::make_unique<aiMesh>();
  const auto n = static_cast<unsigned>(xs.size());
  mesh->mNumVertices = n;
  mesh->mVertices = new aiVector3D[n];
  for (unsigned i = 0; i < n; ++i) mesh->mVertices[i] = aiVector3D(xs[i], 0, 0);
  mesh->mNumFaces = static_cast<unsigned>(faces.size());
  mesh->mFaces = new aiFace[faces.size()];
  for (std::size_t f = 0; f < faces.size(); ++f) {
    mesh->mFaces[f].mNumIndices = static_cast<unsigned>(faces[f].size());
    mesh->mFaces[f].mIndices = new unsigned[faces[f].size()];
    std::copy(faces[f].begin(), faces[f].end(), mesh->mFaces[f].mIndices);
  }
  return mesh;
}
