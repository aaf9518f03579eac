#include "fbx/FbxConnectionDepth.h"

#include <algorithm>
#include <utility>

void FbxConnectionDepth::Add(uint64_t child, uint64_t parent) { parents_[child].push_back(parent); }

const std::vector<uint64_t>& FbxConnectionDepth::Parents(uint64_t child) const {
  static const std::vector<uint64_t> kNone;
  const auto found = parents_.find(child);
  return found == parents_.end() ? kNone : found->second;
}

// Each object's depth is one more than its deepest parent's, worked out without recursion (the
// chain may be as long as the file allows); an object met again while its own depth is still open
// closes a loop.
std::string FbxConnectionDepth::Check() const {
  constexpr unsigned kOpen = ~0u;
  std::unordered_map<uint64_t, unsigned> depth;
  for (const auto& start : parents_) {
    if (depth.count(start.first)) continue;
    std::vector<std::pair<uint64_t, std::size_t>> path{{start.first, 0}};  // object, next parent to look at
    depth[start.first] = kOpen;
    while (!path.empty()) {
      auto& [object, next] = path.back();
      const auto found = parents_.find(object);
      const std::vector<uint64_t>* parents = found == parents_.end() ? nullptr : &found->second;
      if (parents && next < parents->size()) {
        const uint64_t parent = (*parents)[next++];
        const auto known = depth.find(parent);
        if (known == depth.end()) {
          depth[parent] = kOpen;
          path.emplace_back(parent, 0);
        } else if (known->second == kOpen) {
          return "the connections hang an object below itself";
        }
        continue;
      }
      unsigned deepest = 0;
      if (parents)
        for (uint64_t parent : *parents) deepest = std::max(deepest, depth[parent] + 1);
      if (deepest > kMaxDepth)
        return "objects hang deeper than " + std::to_string(kMaxDepth) + " levels through the connections";
      depth[object] = deepest;
      path.pop_back();
    }
  }
  return std::string();
}
