#include "fbx/FbxConnectionDepth.h"

#include <algorithm>
#include <utility>

void FbxConnectionDepth::Add(uint64_t child, uint64_t parent) {
  std::vector<uint64_t>& parents = parents_[child];
  if (std::find(parents.begin(), parents.end(), parent) != parents.end())
    repeated_.emplace_back(child, parent);
  else
    parents.push_back(parent);
}

// The paths from the root to a model through models, as Assimp makes a node of each; at most
// limit + 1.
uint64_t FbxConnectionDepth::Paths(uint64_t object, const std::unordered_map<uint64_t, uint64_t>& paths,
                                   uint64_t limit) const {
  if (object == 0) return 1;
  if (!models_.count(object)) return 0;
  uint64_t n = 0;
  for (uint64_t parent : Parents(object)) {
    const auto p = paths.find(parent);
    if (p != paths.end()) n = std::min(limit + 1, n + p->second);
  }
  return n;
}

const std::vector<uint64_t>& FbxConnectionDepth::Parents(uint64_t child) const {
  static const std::vector<uint64_t> kNone;
  const auto found = parents_.find(child);
  return found == parents_.end() ? kNone : found->second;
}

// Each object's depth is one more than its deepest parent's, worked out without recursion (the
// chain may be as long as the file allows); an object met again while its own depth is still open
// closes a loop.
std::string FbxConnectionDepth::Check() const {
  for (const auto& [child, parent] : repeated_)
    if (models_.count(child) && (parent == 0 || models_.count(parent)))
      return "the connections link a model below the same parent twice";
  constexpr unsigned kOpen = ~0u;
  std::unordered_map<uint64_t, unsigned> depth;
  std::unordered_map<uint64_t, uint64_t> paths;
  uint64_t nodes = 0;
  const uint64_t limit = models_.size() + kMaxExtraNodes;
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
      const uint64_t n = Paths(object, paths, limit);
      paths[object] = n;
      if (models_.count(object)) nodes = std::min(limit + 1, nodes + n);
      if (nodes > limit)
        return "the connections make more than " + std::to_string(kMaxExtraNodes) + " nodes beyond the file's models";
      path.pop_back();
    }
  }
  return std::string();
}
