// Animation paths and morphs of the graphic scene.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <osg/Geode>
#include <osgAnimation/MorphGeometry>

#include "Scene/Graphic/AnimationVisitors.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/Graphic/GraphicVisitors.h"

FindAnimationVisitor::FindAnimationVisitor() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {
  setTraversalMask(0xFFFFFFFFu);
  setNodeMaskOverride(0xFFFFFFFFu);
}

void FindAnimationVisitor::apply(osg::Transform& node) {
  if (auto* cb = dynamic_cast<osg::AnimationPathCallback*>(node.getUpdateCallback())) {
    callbacks.push_back(cb);
    nodes.push_back(&node);
  }
  traverse(node);
}

FindMorphGeometryVisitor::FindMorphGeometryVisitor() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {
  setTraversalMask(0xFFFFFFFFu);
  setNodeMaskOverride(0xFFFFFFFFu);
}

void FindMorphGeometryVisitor::apply(osg::Geode& geode) {
  for (unsigned i = 0; !morph && i < geode.getNumDrawables(); ++i)
    morph = dynamic_cast<osgAnimation::MorphGeometry*>(geode.getDrawable(i));
  traverse(geode);
}

namespace {

// The callbacks of the named object's transforms: the object's own first; prints
// "animation NOT found" (no end of line) when there is none.
bool FindAnimations(osg::Node* node, FindAnimationVisitor& found) {
  if (!node) return false;
  node->accept(found);
  if (found.callbacks.empty()) {
    std::cout << "animation NOT found" << std::flush;
    return false;
  }
  return true;
}

// The geometry a morph is made of or given as a target: "Morph shape: " when there is none.
osg::Geometry* FirstGeometry(osg::Node* node) {
  FindGeometryVisitor v;
  node->accept(v);
  if (!v.geometry) std::cout << "Morph shape: " << node->getName() << std::endl;
  return v.geometry.get();
}

// Whether above lies on a path from the root to below.
bool IsAncestor(osg::Node* above, osg::Node* below) {
  for (const osg::NodePath& path : below->getParentalNodePaths())
    if (std::find(path.begin(), path.end(), above) != path.end()) return true;
  return false;
}

// Takes the node out of every parent it has.
void Detach(osg::Node* node) {
  const osg::Node::ParentList parents = node->getParents();
  for (osg::Group* p : parents) p->removeChild(node);
}

}  // namespace

bool GraphicSceneClass::GotoAnimation(const std::string& name, float time, bool all) {
  FindAnimationVisitor found;
  if (!FindAnimations(Find(name), found)) return false;
  const size_t count = all ? found.callbacks.size() : 1;
  // A path on a transform that holds no matrix of its own cannot be posed: refuse before
  // anything moves.
  for (size_t i = 0; i < count; ++i) {
    if (!found.nodes[i]->asTransform()->asMatrixTransform()) {
      std::cout << "GotoAnimation: " << found.nodes[i]->getName() << " is not a matrix transform" << std::endl;
      return false;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    osg::AnimationPath* path = found.callbacks[i]->getAnimationPath();
    osg::AnimationPath::ControlPoint cp(osg::Vec3d(0, 0, 0), osg::Quat(), osg::Vec3d(1, 1, 1));
    if (!path || !path->getInterpolatedControlPoint(static_cast<double>(time), cp)) continue;
    osg::Matrixd m;
    m.makeRotate(cp.getRotation());
    m.preMultScale(cp.getScale());
    m.postMultTranslate(cp.getPosition());
    found.nodes[i]->asTransform()->asMatrixTransform()->setMatrix(m);
  }
  return true;
}

bool GraphicSceneClass::SetPauseAnimation(const std::string& name, bool pause, bool all) {
  FindAnimationVisitor found;
  if (!FindAnimations(Find(name), found)) return false;
  const size_t count = all ? found.callbacks.size() : 1;
  for (size_t i = 0; i < count; ++i) found.callbacks[i]->setPause(pause);
  return true;
}

bool GraphicSceneClass::SetPivotPointAnimation(const std::string& name, float x, float y, float z) {
  FindAnimationVisitor found;
  if (!FindAnimations(Find(name), found)) return false;
  found.callbacks[0]->setPivotPoint(osg::Vec3d(x, y, z));
  return true;
}

void GraphicSceneClass::CreateMorph(const std::string& newName, const std::string& baseName,
                                    const std::vector<std::string>& targetNames) {
  // Every input is checked before the scene changes, so a refused morph leaves the scene exactly
  // as it was. A target above the base would be moved below the new transform, which itself
  // hangs below the target: a cycle cut off from the scene.
  const auto refuse = [](const char* reason, const std::string& name) {
    std::cout << "CreateMorph refused: " << reason << ": " << name << std::endl;
  };
  osg::ref_ptr<osg::Node> base = FindNamedNodeVisitor::FindFirst(root_.get(), baseName);
  if (!base) return refuse("not found", baseName);
  osg::Geometry* baseGeometry = FirstGeometry(base.get());
  if (!baseGeometry) return refuse("no geometry", baseName);
  const osg::Array* baseVertices = baseGeometry->getVertexArray();
  const unsigned baseCount = baseVertices ? baseVertices->getNumElements() : 0u;
  std::vector<osg::ref_ptr<osg::Node>> targets;
  std::vector<osg::Geometry*> targetGeometries;
  for (const std::string& t : targetNames) {
    osg::ref_ptr<osg::Node> node = FindNamedNodeVisitor::FindFirst(root_.get(), t);
    if (!node) return refuse("not found", t);
    if (node == base) return refuse("target is the base", t);
    if (std::find(targets.begin(), targets.end(), node) != targets.end()) return refuse("target given twice", t);
    if (IsAncestor(node.get(), base.get())) return refuse("target holds the base", t);
    if (IsAncestor(base.get(), node.get())) return refuse("target is inside the base", t);
    osg::Geometry* g = FirstGeometry(node.get());
    if (!g) return refuse("no geometry", t);
    // The morph blends three-component vertices one for one.
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(g->getVertexArray());
    if (!vertices) return refuse("target vertices are not a Vec3Array", t);
    if (vertices->getNumElements() != baseCount) return refuse("vertex count differs from the base", t);
    targets.push_back(node);
    targetGeometries.push_back(g);
  }

  const osg::Node::ParentList parents = base->getParents();
  Detach(base.get());
  osg::ref_ptr<osgAnimation::MorphGeometry> morph = new osgAnimation::MorphGeometry(*baseGeometry);
  osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform;
  mt->setName(newName);
  if (osg::MatrixTransform* baseMt = base->asTransform() ? base->asTransform()->asMatrixTransform() : nullptr)
    mt->setMatrix(baseMt->getMatrix());
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(morph.get());
  mt->addChild(geode.get());
  for (osg::Group* p : parents) p->addChild(mt.get());
  mt->addChild(base.get());
  base->setNodeMask(0);
  for (size_t i = 0; i < targets.size(); ++i) {
    Detach(targets[i].get());
    morph->addMorphTarget(targetGeometries[i], 0.0f);
    mt->addChild(targets[i].get());
    targets[i]->setNodeMask(0);
  }
}

void GraphicSceneClass::GotoMorphState(const std::string& name, const std::vector<float>& weights) {
  osg::Node* node = FindNamedNodeVisitor::FindFirst(root_.get(), name);
  if (!node) {
    std::cout << "Error to find morph object: " << name << std::endl;
    return;
  }
  FindMorphGeometryVisitor found;
  node->accept(found);
  if (!found.morph) {
    std::cout << "Error to find geometry morph object: " << name << std::endl;
    return;
  }
  for (float w : weights) {
    if (!std::isfinite(w)) {
      // A NaN weight makes the shape's bound invalid: the object vanishes and picking misses it.
      std::cout << "GotoMorphState: weight is not a number" << std::endl;
      return;
    }
  }
  for (size_t i = 0; i < weights.size(); ++i) found.morph->setWeight(static_cast<unsigned>(i), weights[i]);
  const size_t targets = found.morph->getMorphTargetList().size();
  for (size_t i = weights.size(); i < targets; ++i) found.morph->setWeight(static_cast<unsigned>(i), 0.0f);
}
