#include "Scene/Graphic/FindNamedNodeVisitor.h"

#include <iostream>
#include <osg/Camera>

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
    entry.world = world_;
  }
  traverse(node);
}

void FindNamedNodeVisitor::ClearCache() { Cache().clear(); }

int FindNamedNodeVisitor::GetCacheSize() { return static_cast<int>(Cache().size()); }

osg::Node* FindNamedNodeVisitor::FindFirst(osg::Node* root, const std::string& name, bool bypassCache,
                                           osg::Matrixd* world) {
  FindNamedNodeVisitor v(name, bypassCache);
  v.SearchIn(root);
  if (v.Found().empty()) {
    std::cout << "Find objects in Root - FALSE! " << name << std::endl;
    return nullptr;
  }
  if (v.Found().size() > 1) std::cout << "Warning: Duplicate names - " << name << std::endl;
  if (world) *world = v.WorldMatrix();
  return v.Found().front().get();
}

bool FindNamedNodeVisitor::FindPair(osg::Node* root, const std::string& first, const std::string& second, osg::Node*& a,
                                    osg::Node*& b, bool bypassSecond, osg::Matrixd* worldA, osg::Matrixd* worldB) {
  FindNamedNodeVisitor va(first, false);
  va.SearchIn(root);
  FindNamedNodeVisitor vb(second, bypassSecond);
  vb.SearchIn(root);
  a = b = nullptr;
  if (va.Found().empty() || vb.Found().empty()) {
    std::cout << "Find objects in Root - FALSE! " << first << " or " << second << std::endl;
    return false;
  }
  if (va.Found().size() > 1) std::cout << "Warning: Duplicate names - " << first << std::endl;
  if (vb.Found().size() > 1) std::cout << "Warning: Duplicate names - " << second << std::endl;
  a = va.Found().front().get();
  b = vb.Found().front().get();
  if (worldA) *worldA = va.WorldMatrix();
  if (worldB) *worldB = vb.WorldMatrix();
  return true;
}
