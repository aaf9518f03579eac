#include "fbx/FbxVertexJoin.h"

#include <assimp/scene.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Assimp's own tolerance, compared as it compares: a difference is too large only when its square
// is greater (so a NaN difference is none).
constexpr float kSquareEpsilon = 1e-5f * 1e-5f;
constexpr uint32_t kNone = 0xffffffffu;

bool Close(const aiVector3D& a, const aiVector3D& b) { return !((a - b).SquareLength() > kSquareEpsilon); }

bool Close(const aiColor4D& a, const aiColor4D& b) {
  const aiColor4D c(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a);
  return !(c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a > kSquareEpsilon);
}

// A coordinate's bits, with -0 taken as 0: positions are one when their numbers are equal.
uint32_t Bits(float f) {
  if (f == 0.0f) return 0;
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}

struct Position {
  uint32_t x, y, z;
  explicit Position(const aiVector3D& p) : x(Bits(p.x)), y(Bits(p.y)), z(Bits(p.z)) {}
  bool operator==(const Position& o) const { return x == o.x && y == o.y && z == o.z; }
  uint32_t Hash() const {
    uint64_t h = (x | (static_cast<uint64_t>(y) << 32)) * 0x9E3779B97F4A7C15ull;
    h = (h ^ z) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<uint32_t>(h >> 32);
  }
};

// The channels other than the position that two vertices of one mesh must share.
class Channels {
 public:
  explicit Channels(const aiMesh& mesh)
      : mesh_(mesh), uvs_(mesh.GetNumUVChannels()), colours_(mesh.GetNumColorChannels()) {}

  bool Alike(unsigned a, unsigned b) const {
    if (mesh_.mNormals && !Close(mesh_.mNormals[a], mesh_.mNormals[b])) return false;
    if (mesh_.mTangents && !Close(mesh_.mTangents[a], mesh_.mTangents[b])) return false;
    if (mesh_.mBitangents && !Close(mesh_.mBitangents[a], mesh_.mBitangents[b])) return false;
    for (unsigned c = 0; c < uvs_; ++c)
      if (!Close(mesh_.mTextureCoords[c][a], mesh_.mTextureCoords[c][b])) return false;
    for (unsigned c = 0; c < colours_; ++c)
      if (!Close(mesh_.mColors[c][a], mesh_.mColors[c][b])) return false;
    return true;
  }

 private:
  const aiMesh& mesh_;
  const unsigned uvs_, colours_;
};

// Each kept vertex moved to its new place, in the arrays it already has: the k-th kept vertex
// comes from at or after place k, so nothing is overwritten before it is read.
template <typename T>
void Keep(T* values, const std::vector<uint32_t>& kept) {
  if (!values) return;
  for (std::size_t k = 0; k < kept.size(); ++k) values[k] = values[kept[k]];
}

template <typename Mesh>
void KeepVertices(Mesh& mesh, const std::vector<uint32_t>& kept) {
  Keep(mesh.mVertices, kept);
  Keep(mesh.mNormals, kept);
  Keep(mesh.mTangents, kept);
  Keep(mesh.mBitangents, kept);
  for (aiColor4D* colours : mesh.mColors) Keep(colours, kept);
  for (aiVector3D* uv : mesh.mTextureCoords) Keep(uv, kept);
  mesh.mNumVertices = static_cast<unsigned>(kept.size());
}

}  // namespace

void FbxVertexJoin::Join(aiMesh& mesh) {
  const unsigned n = mesh.mNumVertices;
  if (!mesh.mVertices || !mesh.mFaces || mesh.mNumFaces == 0 || n == 0) return;
  // Only the vertices that faces use count; an index past the vertices (which Assimp's checks
  // refuse) leaves the mesh as it is.
  std::vector<uint32_t> joined(n, kNone);  // for each vertex, the new index it takes
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    for (unsigned i = 0; i < face.mNumIndices; ++i) {
      if (face.mIndices[i] >= n) return;
      joined[face.mIndices[i]] = 0;
    }
  }
  // Open addressing over the distinct positions, each slot holding the latest vertex kept at its
  // position; `earlier` chains each kept vertex to the one kept before it at the same position.
  std::size_t capacity = 16;
  while (capacity < n + static_cast<std::size_t>(n) / 2) capacity *= 2;
  struct Slot {
    uint32_t hash = 0, latest = kNone;
  };
  std::vector<Slot> slots(capacity);
  std::vector<uint32_t> kept, earlier;
  kept.reserve(n);
  earlier.reserve(n);
  const Channels channels(mesh);
  for (unsigned v = 0; v < n; ++v) {
    if (joined[v] == kNone) continue;
    const Position position(mesh.mVertices[v]);
    const uint32_t hash = position.Hash();
    std::size_t s = hash & (capacity - 1);
    while (slots[s].latest != kNone &&
           !(slots[s].hash == hash && Position(mesh.mVertices[kept[slots[s].latest]]) == position))
      s = (s + 1) & (capacity - 1);
    Slot& slot = slots[s];
    uint32_t match = slot.latest;
    while (match != kNone && !channels.Alike(v, kept[match])) match = earlier[match];
    if (match != kNone) {
      joined[v] = match;
      continue;
    }
    const auto index = static_cast<uint32_t>(kept.size());
    joined[v] = index;
    kept.push_back(v);
    earlier.push_back(slot.latest);
    slot = {hash, index};
  }
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    aiFace& face = mesh.mFaces[f];
    for (unsigned i = 0; i < face.mNumIndices; ++i) face.mIndices[i] = joined[face.mIndices[i]];
  }
  // A bone keeps the weights of the kept vertices (a joined one is a copy of the vertex it joined).
  for (unsigned b = 0; b < mesh.mNumBones; ++b) {
    aiBone& bone = *mesh.mBones[b];
    if (!bone.mWeights) continue;
    unsigned count = 0;
    for (unsigned w = 0; w < bone.mNumWeights; ++w) {
      const unsigned id = bone.mWeights[w].mVertexId;
      if (id < n && joined[id] != kNone && kept[joined[id]] == id)
        bone.mWeights[count++] = {joined[id], bone.mWeights[w].mWeight};
    }
    bone.mNumWeights = count;
  }
  KeepVertices(mesh, kept);
  for (unsigned m = 0; m < mesh.mNumAnimMeshes; ++m)
    if (mesh.mAnimMeshes[m] && mesh.mAnimMeshes[m]->mNumVertices == n) KeepVertices(*mesh.mAnimMeshes[m], kept);
}

void FbxVertexJoin::Join(aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m)
    if (scene.mMeshes[m]) Join(*scene.mMeshes[m]);
  scene.mFlags |= AI_SCENE_FLAGS_NON_VERBOSE_FORMAT;
}
