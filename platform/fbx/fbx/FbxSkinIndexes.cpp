#include "fbx/FbxSkinIndexes.h"

#include <algorithm>
#include <vector>

void FbxSkinIndexes::Cluster(uint64_t id, int64_t lowest, int64_t highest) {
  auto found = clusters_.find(id);
  if (found == clusters_.end()) {
    clusters_[id] = {lowest, highest};
  } else {
    found->second.lowest = std::min(found->second.lowest, lowest);
    found->second.highest = std::max(found->second.highest, highest);
  }
}

std::string FbxSkinIndexes::Check(const FbxConnectionDepth& links) const {
  if (std::string why = BoneTwice(links); !why.empty()) return why;
  for (const auto& [cluster, range] : clusters_) {
    for (uint64_t skin : links.Parents(cluster)) {
      if (!skins_.count(skin)) continue;
      for (uint64_t geometry : links.Parents(skin)) {
        const auto found = geometries_.find(geometry);
        if (found == geometries_.end()) continue;
        if (range.lowest < 0 || static_cast<uint64_t>(range.highest) >= found->second)
          return "a skin cluster names a vertex its mesh does not have";
      }
    }
  }
  return std::string();
}

// The bones of each skin: a cluster linked to the skin, once for each time the file writes that
// link, gives the names of the models linked below it (a model linked to its cluster twice is one
// bone). Clusters without vertices count too: whether Assimp takes a cluster's indexes as none
// is its own reading of them.
std::string FbxSkinIndexes::BoneTwice(const FbxConnectionDepth& links) const {
  std::unordered_map<uint64_t, std::vector<uint64_t>> skinClusters, clusterModels;
  auto link = [&](uint64_t child, uint64_t parent, bool again) {
    if (clusterObjects_.count(child) && skins_.count(parent)) skinClusters[parent].push_back(child);
    if (!again && models_.count(child) && clusterObjects_.count(parent)) clusterModels[parent].push_back(child);
  };
  links.ForEachLink(link);
  for (const auto& [skin, clusters] : skinClusters) {
    std::unordered_set<std::string_view> names;
    for (uint64_t cluster : clusters)
      for (uint64_t model : clusterModels[cluster])
        if (!names.insert(models_.at(model)).second)
          return "a skin names the bone \"" + std::string(models_.at(model)) + "\" twice";
  }
  return std::string();
}
