// Which vertices the clusters of an FBX file's skins name. Assimp asserts that every vertex a
// cluster names is one of the mesh the skin deforms (a cluster links to its skin, the skin to the
// mesh's geometry), so a damaged index ends the process; such a file is refused.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "fbx/FbxConnectionDepth.h"

class FbxSkinIndexes {
 public:
  // A cluster and the largest and smallest vertex index it names.
  void Cluster(uint64_t id, int64_t lowest, int64_t highest);
  void Skin(uint64_t id) { skins_.insert(id); }
  // A geometry and its number of vertices.
  void Geometry(uint64_t id, uint64_t vertices) { geometries_[id] = vertices; }

  // Empty when every cluster names only vertices of the geometries its skins deform, else why not.
  std::string Check(const FbxConnectionDepth& links) const;

 private:
  struct Range {
    int64_t lowest, highest;
  };
  std::unordered_map<uint64_t, Range> clusters_;
  std::unordered_set<uint64_t> skins_;
  std::unordered_map<uint64_t, uint64_t> geometries_;
};
