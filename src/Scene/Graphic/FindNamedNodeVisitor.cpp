#include "Scene/Graphic/FindNamedNodeVisitor.h"

#include <iostream>
#include <osg/Camera>

#include "Scene/Graphic/NameCacheMemo.h"
#include "base/Fatal.h"

namespace {

// The local-to-world matrix of a path, ignoring the cameras above it as
// osg::computeLocalToWorld(path, true) does, but counting hidden transforms too: the library's
// own walk skips nodes whose node mask is 0, which would place a hidden object at its parent.
osg::Matrixd LocalToWorld(const osg::NodePath& path, osg::NodeVisitor* nv) {
  size_t first = path.size();
  for (; first > 0; --first) {
    const osg::Camera* camera = path[first - 1]->asCamera();
    if (camera && (camera->getReferenceFrame() != osg::Transform::RELATIVE_RF || camera->getParents().empty())) break;
  }
  osg::Matrixd m;
  for (size_t i = first; i < path.size(); ++i)
    if (osg::Transform* t = path[i]->asTransform()) t->computeLocalToWorldMatrix(m, nv);
  return m;
}

}  // namespace

FindNamedNodeVisitor::FindNamedNodeVisitor(const std::string& name, bool bypassCache)
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), name_(name) {
  if (!bypassCache) {
    auto it = Cache().find(name);
    if (it != Cache().end()) {
      found_ = it->second.nodes;
      world_ = it->second.world;
      answered_ = true;
      return;
    }
  }
  // Hidden objects (node mask 0) are found like visible ones.
  setTraversalMask(0xFFFFFFFFu);
  setNodeMaskOverride(0xFFFFFFFFu);
}

void FindNamedNodeVisitor::apply(osg::MatrixTransform& node) {
  if (answered_) return;
  if (node.getName() == name_) {
    found_.push_back(&node);
    world_ = LocalToWorld(getNodePath(), this);
    NameCacheEntry& entry = Cache()[name_];
    entry.nodes = found_;
    ++entry.version;
    entry.world = world_;
  }
  traverse(node);
}

void FindNamedNodeVisitor::ClearCache() {
  Memo().Clear();
  Cache().clear();
}

int FindNamedNodeVisitor::GetCacheSize() { return static_cast<int>(Cache().size()); }

const NameCacheEntry* FindNamedNodeVisitor::Lookup(osg::Node* root, std::string_view name, bool bypassCache) {
  NameCache& cache = Cache();
  NameCacheMemo& memo = Memo();
  if (!bypassCache) {
    if (const NameCache::value_type* known = memo.Find(name)) return &known->second;
    auto it = cache.find(std::string(name));
    if (it != cache.end()) {
      memo.Remember(name, &*it);
      return &it->second;
    }
  }
  // Not cached (or bypassed): the walk writes the entry whenever it matches, and the entry then
  // holds exactly the visitor's answer.
  FindNamedNodeVisitor v(std::string(name), true);
  if (root) root->accept(v);
  if (v.Found().empty()) return nullptr;
  auto it = cache.find(v.Name());
  memo.Remember(name, &*it);
  return &it->second;
}

osg::Node* FindNamedNodeVisitor::FindFirst(osg::Node* root, std::string_view name, bool bypassCache,
                                           osg::Matrixd* world) {
  // The script's most frequent case, answered from the memo alone.
  if (!bypassCache && !world) {
    if (osg::Node* single = Memo().Single(name)) return single;
  }
  const NameCacheEntry* found = Lookup(root, name, bypassCache);
  if (!found) {
    std::cout << "Find objects in Root - FALSE! " << name << std::endl;
    return nullptr;
  }
  if (found->nodes.size() > 1) Warn("Duplicate names - ", name);
  if (world) *world = found->world;
  return found->nodes.front().get();
}

bool FindNamedNodeVisitor::FindPair(osg::Node* root, const std::string& first, const std::string& second, osg::Node*& a,
                                    osg::Node*& b, bool bypassSecond, osg::Matrixd* worldA, osg::Matrixd* worldB) {
  a = b = nullptr;
  // The first answer is read before the second search, which may rewrite the same entry.
  const NameCacheEntry* fa = Lookup(root, first, false);
  osg::Node* nodeA = fa ? fa->nodes.front().get() : nullptr;
  const bool duplicateA = fa && fa->nodes.size() > 1;
  const osg::Matrixd matrixA = fa ? fa->world : osg::Matrixd();
  const NameCacheEntry* fb = Lookup(root, second, bypassSecond);
  if (!nodeA || !fb) {
    std::cout << "Find objects in Root - FALSE! " << first << " or " << second << std::endl;
    return false;
  }
  if (duplicateA) Warn("Duplicate names - ", first);
  if (fb->nodes.size() > 1) Warn("Duplicate names - ", second);
  a = nodeA;
  b = fb->nodes.front().get();
  if (worldA) *worldA = matrixA;
  if (worldB) *worldB = fb->world;
  return true;
}
