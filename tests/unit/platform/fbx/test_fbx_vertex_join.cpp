// The reader's own join of identical vertices gives the meshes Assimp's joining step gives: on
// every public FBX file, on a generated mesh of nearly equal vertices, and in the cases Assimp's
// files do not show (unused vertices, bone weights, morph targets).
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AiMeshes.h"
#include "fbx/FbxImportFlags.h"
#include "fbx/FbxVertexJoin.h"

namespace {

namespace fs = std::filesystem;

template <typename T>
bool SameBytes(const T* a, const T* b, unsigned n) {
  if (!a || !b) return a == b;
  return std::memcmp(a, b, sizeof(T) * n) == 0;
}

// Where two meshes differ, or empty when they are the same to the bit.
std::string Unlike(const aiMesh& a, const aiMesh& b) {
  if (a.mNumVertices != b.mNumVertices)
    return "vertices " + std::to_string(a.mNumVertices) + " against " + std::to_string(b.mNumVertices);
  const unsigned n = a.mNumVertices;
  if (!SameBytes(a.mVertices, b.mVertices, n)) return "positions";
  if (!SameBytes(a.mNormals, b.mNormals, n)) return "normals";
  if (!SameBytes(a.mTangents, b.mTangents, n) || !SameBytes(a.mBitangents, b.mBitangents, n)) return "tangents";
  for (unsigned c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c)
    if (!SameBytes(a.mTextureCoords[c], b.mTextureCoords[c], n)) return "UV channel " + std::to_string(c);
  for (unsigned c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; ++c)
    if (!SameBytes(a.mColors[c], b.mColors[c], n)) return "colour set " + std::to_string(c);
  if (a.mNumFaces != b.mNumFaces) return "face count";
  for (unsigned f = 0; f < a.mNumFaces; ++f)
    if (a.mFaces[f].mNumIndices != b.mFaces[f].mNumIndices ||
        !SameBytes(a.mFaces[f].mIndices, b.mFaces[f].mIndices, a.mFaces[f].mNumIndices))
      return "face " + std::to_string(f);
  if (a.mNumBones != b.mNumBones) return "bone count";
  for (unsigned k = 0; k < a.mNumBones; ++k) {
    const aiBone &x = *a.mBones[k], &y = *b.mBones[k];
    if (x.mNumWeights != y.mNumWeights) return "weights of bone " + std::to_string(k);
    for (unsigned w = 0; w < x.mNumWeights; ++w)
      if (x.mWeights[w].mVertexId != y.mWeights[w].mVertexId || x.mWeights[w].mWeight != y.mWeights[w].mWeight)
        return "weight " + std::to_string(w) + " of bone " + std::to_string(k);
  }
  if (a.mNumAnimMeshes != b.mNumAnimMeshes) return "morph target count";
  for (unsigned m = 0; m < a.mNumAnimMeshes; ++m) {
    const aiAnimMesh &x = *a.mAnimMeshes[m], &y = *b.mAnimMeshes[m];
    if (x.mNumVertices != y.mNumVertices || !SameBytes(x.mVertices, y.mVertices, x.mNumVertices) ||
        !SameBytes(x.mNormals, y.mNormals, x.mNumVertices))
      return "morph target " + std::to_string(m);
  }
  return std::string();
}

// Every mesh of a file as Assimp's own steps make it and as the reader's import makes it: where
// they differ, "unread" when neither reads it.
std::string UnlikeImports(const std::string& path, unsigned& meshes) {
  Assimp::Importer assimp, ours;
  fbx::ConfigureImporter(assimp);
  fbx::ConfigureImporter(ours);
  const aiScene* expected = assimp.ReadFile(path, fbx::kAssimpAloneFlags);
  const aiScene* got = ours.ReadFile(path, fbx::kImportFlags);
  if (got) got = fbx::FinishImport(ours);
  if (!expected && !got) return "unread";
  if (!expected || !got) return expected ? "read by Assimp alone only" : "read by the reader's import only";
  if (expected->mNumMeshes != got->mNumMeshes) return "mesh count";
  for (unsigned m = 0; m < got->mNumMeshes; ++m, ++meshes)
    if (const std::string why = Unlike(*expected->mMeshes[m], *got->mMeshes[m]); !why.empty())
      return "mesh " + std::to_string(m) + ": " + why;
  return std::string();
}

TEST(FbxVertexJoin, EveryPublicFileGivesAssimpsMeshes) {
  std::vector<fs::path> files;
  for (const char* folder : {DRAVIK_SOURCE_DIR "/../shared/fixtures/fbx", "/usr/share/assimp/models/FBX"}) {
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      std::string ext = entry.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext == ".fbx") files.push_back(entry.path());
    }
  }
  if (files.empty()) GTEST_SKIP() << "no public FBX files";
  unsigned meshes = 0;
  for (const fs::path& file : files) {
    const std::string why = UnlikeImports(file.string(), meshes);
    if (why != "unread") EXPECT_EQ(why, "") << file;
  }
  EXPECT_GT(meshes, 20u);
}

// A generated OBJ of separate triangles whose corners come from a few positions (zeros of both
// signs among them), with normals and UVs that differ by less or more than the tolerance, read by
// Assimp corner by corner: joined as Assimp joins it, including which of several close earlier
// vertices a vertex joins.
TEST(FbxVertexJoin, NearlyEqualVerticesJoinAsAssimpJoinsThem) {
  const std::string path = (fs::temp_directory_path() / "fbx_vertex_join_near.obj").string();
  {
    std::ofstream obj(path);
    const char* coordinates[] = {"0", "-0", "1", "0.5"};
    const double steps[] = {0, 0.4e-5, 0.8e-5, 1.2e-5, 3e-5};  // a step or two apart, or farther
    uint32_t seed = 12345;
    auto next = [&seed](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    const unsigned corners = 3 * 600;
    for (unsigned i = 0; i < corners; ++i) {
      obj << "v " << coordinates[next(4)] << ' ' << coordinates[next(4)] << ' ' << coordinates[next(2)] << '\n';
      char normal[96], uv[64];
      std::snprintf(normal, sizeof normal, "vn %.9f 1 %.9f\n", steps[next(5)], steps[next(3)]);
      std::snprintf(uv, sizeof uv, "vt %.9f %.9f\n", 0.25 + steps[next(5)], 0.5 + steps[next(2)]);
      obj << normal << uv;
    }
    for (unsigned f = 0; f < corners / 3; ++f) {
      obj << 'f';
      for (unsigned k = 1; k <= 3; ++k) obj << ' ' << 3 * f + k << '/' << 3 * f + k << '/' << 3 * f + k;
      obj << '\n';
    }
  }
  Assimp::Importer assimp, ours;
  const aiScene* expected = assimp.ReadFile(path, fbx::kAssimpAloneFlags);
  const aiScene* got = ours.ReadFile(path, fbx::kImportFlags);
  std::remove(path.c_str());
  ASSERT_TRUE(expected && got);
  ASSERT_EQ(got->mNumMeshes, 1u);
  const unsigned before = got->mMeshes[0]->mNumVertices;
  FbxVertexJoin::Join(*const_cast<aiScene*>(got));
  const unsigned after = got->mMeshes[0]->mNumVertices;
  EXPECT_LT(after, before);
  EXPECT_GT(after, 32u);  // more than the positions: normals and UVs keep vertices apart
  EXPECT_EQ(Unlike(*expected->mMeshes[0], *got->mMeshes[0]), "");
}

// A mesh of vertices along x, the given faces, one bone weighting each vertex by its index and
// one morph target placing it at its index on y.
std::unique_ptr<aiMesh> Mesh(const std::vector<float>& xs, const std::vector<std::vector<unsigned>>& faces) {
  std::unique_ptr<aiMesh> mesh = MeshAlongX(xs, faces);
  const auto n = static_cast<unsigned>(xs.size());
  mesh->mNumBones = 1;
  mesh->mBones = new aiBone* [1] { new aiBone };
  mesh->mBones[0]->mNumWeights = n;
  mesh->mBones[0]->mWeights = new aiVertexWeight[n];
  for (unsigned i = 0; i < n; ++i) mesh->mBones[0]->mWeights[i] = aiVertexWeight(i, static_cast<float>(i));
  mesh->mNumAnimMeshes = 1;
  mesh->mAnimMeshes = new aiAnimMesh* [1] { new aiAnimMesh };
  mesh->mAnimMeshes[0]->mNumVertices = n;
  mesh->mAnimMeshes[0]->mVertices = new aiVector3D[n];
  for (unsigned i = 0; i < n; ++i) mesh->mAnimMeshes[0]->mVertices[i] = aiVector3D(0, static_cast<float>(i), 0);
  return mesh;
}

TEST(FbxVertexJoin, FacesWeightsAndMorphTargetsFollowTheKeptVertices) {
  const struct {
    const char* what;
    std::vector<float> xs;
    std::vector<std::vector<unsigned>> faces;
    std::vector<unsigned> kept;                 // the old index of each kept vertex
    std::vector<std::vector<unsigned>> joined;  // the faces afterwards
  } cases[] = {
      {"copies of a corner", {0, 1, 2, 0, 2, 3}, {{0, 1, 2}, {3, 4, 5}}, {0, 1, 2, 5}, {{0, 1, 2}, {0, 2, 3}}},
      {"zeros of both signs", {0.0f, -0.0f, 1}, {{0, 2, 1}}, {0, 2}, {{0, 1, 0}}},
      {"unused vertices dropped", {5, 0, 1, 7, 2}, {{1, 2, 4}}, {1, 2, 4}, {{0, 1, 2}}},
      {"a point and a line", {0, 1, 0, 1}, {{2}, {1, 3}}, {1, 2}, {{1}, {0, 0}}},
      {"near but not equal", {0, 1e-7f, 1}, {{0, 1, 2}}, {0, 1, 2}, {{0, 1, 2}}},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<aiMesh> mesh = Mesh(c.xs, c.faces);
    FbxVertexJoin::Join(*mesh);
    ASSERT_EQ(mesh->mNumVertices, c.kept.size()) << c.what;
    std::vector<std::vector<unsigned>> faces;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f)
      faces.emplace_back(mesh->mFaces[f].mIndices, mesh->mFaces[f].mIndices + mesh->mFaces[f].mNumIndices);
    EXPECT_EQ(faces, c.joined) << c.what;
    const aiBone& bone = *mesh->mBones[0];
    ASSERT_EQ(bone.mNumWeights, c.kept.size()) << c.what;
    for (unsigned k = 0; k < c.kept.size(); ++k) {
      EXPECT_EQ(mesh->mVertices[k].x, c.xs[c.kept[k]]) << c.what;
      EXPECT_EQ(bone.mWeights[k].mVertexId, k) << c.what;
      EXPECT_EQ(bone.mWeights[k].mWeight, static_cast<float>(c.kept[k])) << c.what;
      EXPECT_EQ(mesh->mAnimMeshes[0]->mVertices[k].y, static_cast<float>(c.kept[k])) << c.what;
    }
  }
}

// A weight on a vertex that joined another goes (the vertex it joined carries its own), and a bone
// left with none has none, not the weights it had before the join.
TEST(FbxVertexJoin, ABoneOnlyOnJoinedVerticesKeepsNoWeight) {
  const std::unique_ptr<aiMesh> mesh = Mesh({0, 1, 2, 0}, {{0, 1, 2}, {3, 1, 2}});
  aiBone& bone = *mesh->mBones[0];
  bone.mNumWeights = 1;
  bone.mWeights[0] = aiVertexWeight(3, 0.5f);
  FbxVertexJoin::Join(*mesh);
  EXPECT_EQ(mesh->mNumVertices, 3u);
  EXPECT_EQ(bone.mNumWeights, 0u);
}

// An index past the vertices (Assimp's checks refuse such a mesh) leaves the mesh as it was.
TEST(FbxVertexJoin, AnIndexPastTheVerticesLeavesTheMesh) {
  const std::unique_ptr<aiMesh> mesh = Mesh({0, 1, 0}, {{0, 1, 2}, {0, 1, 9}});
  FbxVertexJoin::Join(*mesh);
  EXPECT_EQ(mesh->mNumVertices, 3u);
  EXPECT_EQ(mesh->mFaces[1].mIndices[2], 9u);
}

}  // namespace
