#include "fbx/FbxSkinIndexes.h"

#include <algorithm>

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
