// Visitors of the animation operations: the key-frame path callbacks below a node, and the
// first morph geometry below a node. Both enter hidden nodes too.
#pragma once

#include <osg/AnimationPath>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/Transform>
#include <osg/ref_ptr>
#include <osgAnimation/MorphGeometry>
#include <vector>

// Every transform whose update callback is an animation path callback, in traversal order (the
// node the walk starts at first); only the first callback of a chain is looked at.
class FindAnimationVisitor : public osg::NodeVisitor {
 public:
  FindAnimationVisitor();
  void apply(osg::Transform& node) override;

  std::vector<osg::ref_ptr<osg::AnimationPathCallback>> callbacks;
  std::vector<osg::ref_ptr<osg::Node>> nodes;  // nodes[i] carries callbacks[i]
};

// The first morph geometry held by a geode below the node.
class FindMorphGeometryVisitor : public osg::NodeVisitor {
 public:
  FindMorphGeometryVisitor();
  void apply(osg::Geode& geode) override;

  osgAnimation::MorphGeometry* morph = nullptr;
};
