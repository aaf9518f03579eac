// Which vertices and bones the clusters of an FBX file's skins name. Assimp asserts that every
// vertex a cluster names is one of the mesh the skin deforms (a cluster links to its skin, the
// skin to the mesh's geometry), so a damaged index ends the process; and it gives a mesh one bone
// for every cluster of its skin, found again by name: a cluster linked to its skin twice, or two
// clusters of one skin on models of one name, put one bone in the mesh twice, which Assimp then
// frees twice. Such files are refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "fbx/FbxBoneNames.h"
#include "fbx/FbxConnectionDepth.h"

class FbxSkinIndexes {
 public:
  // A cluster and the largest and smallest vertex index it names.
  void Cluster(uint64_t id, int64_t lowest, int64_t highest);
  void Skin(uint64_t id) { skins_.insert(id); }
  // A cluster object, with vertices or not.
  void ClusterObject(uint64_t id) { clusterObjects_.insert(id); }
  // A model and its name as the file writes it (a view into the file's bytes).
  void Model(uint64_t id, std::string_view name) { models_[id] = FbxBoneNames::Bare(name); }
  // A geometry and its number of vertices.
  void Geometry(uint64_t id, uint64_t vertices) { geometries_[id] = vertices; }

  // Empty when every cluster names only vertices of the geometries its skins deform and no skin
  // names a bone twice, else why not.
  std::string Check(const FbxConnectionDepth& links) const;

 private:
  std::string BoneTwice(const FbxConnectionDepth& links) const;

  struct Range {
    int64_t lowest, highest;
  };
  std::unordered_map<uint64_t, Range> clusters_;
  std::unordered_set<uint64_t> skins_, clusterObjects_;
  std::unordered_map<uint64_t, uint64_t> geometries_;
  std::unordered_map<uint64_t, std::string_view> models_;
};
