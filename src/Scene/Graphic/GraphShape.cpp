#include "Scene/Graphic/GraphShape.h"

#include <algorithm>
#include <osg/Group>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Far deeper than any model is nested, far shallower than the stack the traversals recurse on.
constexpr size_t kMaxDepth = 2000;
// Node visits of one full traversal: many thousand instances of a detailed part stay below it.
constexpr uint64_t kMaxPaths = 20000000;

enum class Mark { Open, Done };

struct Seen {
  Mark mark = Mark::Open;
  uint64_t paths = 1;  // the visits a full traversal makes at and below the node (when done)
};

}  // namespace

std::string GraphShapeProblem(osg::Node& root) {
  std::unordered_map<const osg::Node*, Seen> seen;
  struct Frame {
    osg::Node* node;
    unsigned next;
  };
  // Depth first, without recursion: the walk must not need the stack it protects.
  std::vector<Frame> path{{&root, 0}};
  seen[&root] = Seen{};
  while (!path.empty()) {
    osg::Node* node = path.back().node;
    osg::Group* group = node->asGroup();
    if (group && path.back().next < group->getNumChildren()) {
      osg::Node* child = group->getChild(path.back().next++);
      if (!child) continue;
      auto [it, added] = seen.try_emplace(child);
      if (!added) {
        if (it->second.mark == Mark::Open) return "a node that contains itself";
        continue;
      }
      if (path.size() >= kMaxDepth) return "nodes nested more than " + std::to_string(kMaxDepth) + " deep";
      path.push_back({child, 0});
      continue;
    }
    uint64_t paths = 1;
    for (unsigned i = 0; group && i < group->getNumChildren(); ++i)
      if (const osg::Node* child = group->getChild(i)) paths = std::min(kMaxPaths + 1, paths + seen[child].paths);
    seen[node] = {Mark::Done, paths};
    path.pop_back();
  }
  if (seen[&root].paths > kMaxPaths)
    return "shared parts that a traversal would visit more than " + std::to_string(kMaxPaths) + " times";
  return std::string();
}

void TakeApart(osg::Node& root) {
  std::vector<osg::ref_ptr<osg::Group>> groups;
  std::unordered_set<const osg::Node*> seen{&root};
  std::vector<osg::Node*> open{&root};
  while (!open.empty()) {
    osg::Node* node = open.back();
    open.pop_back();
    osg::Group* group = node->asGroup();
    if (!group) continue;
    groups.push_back(group);
    for (unsigned i = 0; i < group->getNumChildren(); ++i)
      if (osg::Node* child = group->getChild(i); child && seen.insert(child).second) open.push_back(child);
  }
  for (const auto& group : groups) group->removeChildren(0, group->getNumChildren());
}
