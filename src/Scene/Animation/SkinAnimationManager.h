// The per-character animation manager of a skinned model: plays, stops and poses its
// animations by name during the update traversal.
#pragma once

#include <map>
#include <osg/Drawable>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osgAnimation/Animation>
#include <osgAnimation/AnimationManagerBase>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Skeleton>
#include <string>
#include <vector>

class SkinAnimationManager : public osgAnimation::BasicAnimationManager {
 public:
  // A shallow copy of a loaded manager: the animations themselves are shared.
  explicit SkinAnimationManager(const osgAnimation::AnimationManagerBase& source);

  void update(double time) override;

  osgAnimation::Animation* FindAnimation(const std::string& name);
  void Play(const std::string& name, int priority, float weight);
  void Stop(const std::string& name);
  void GotoTime(const std::string& name, float time, float weight);

  size_t PendingGotos() const { return gotos_.size(); }
  // The playing animations by priority.
  const AnimationLayers& Playing() const { return _animationsPlaying; }

 private:
  struct GotoEntry {
    osgAnimation::Animation* animation;
    float weight;
    float time;
  };
  std::map<std::string, osg::ref_ptr<osgAnimation::Animation>> animations_;
  std::vector<GotoEntry> gotos_;
};

// Computes a rigged geometry's box once, from its first valid pose, made `factor` times as large
// about its centre, so a moving character is not culled.
class RigComputeBoundingBoxCallback : public osg::Drawable::ComputeBoundingBoxCallback {
 public:
  explicit RigComputeBoundingBoxCallback(double factor) : factor_(factor) {}
  osg::BoundingBox computeBound(const osg::Drawable& drawable) const override;

 private:
  mutable bool computed_ = false;
  double factor_;
  mutable osg::BoundingBox box_;
};

// The first animation manager set as an update callback below a node.
class AnimationManagerFinder : public osg::NodeVisitor {
 public:
  AnimationManagerFinder() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {}
  void apply(osg::Node& node) override;
  osg::ref_ptr<osgAnimation::AnimationManagerBase> result;
};

// The first skeleton below a node.
class FindSkeleton : public osg::NodeVisitor {
 public:
  FindSkeleton() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {}
  void apply(osg::MatrixTransform& node) override;
  osgAnimation::Skeleton* result = nullptr;
};

// Prefixes the names of every matrix transform and geode below a node (empty names stay
// empty), and the bone names of the rigged geometries' influence maps with them.
class RenameAllMatrixTransform : public osg::NodeVisitor {
 public:
  explicit RenameAllMatrixTransform(const std::string& prefix)
      : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), prefix_(prefix) {}
  void apply(osg::MatrixTransform& node) override;
  void apply(osg::Geode& node) override;

 private:
  void Rename(osg::Node& node) const;
  std::string prefix_;
};

// Gives every rigged geometry below a node its own bounding-box callback.
class SetupComputeBoundingBox : public osg::NodeVisitor {
 public:
  explicit SetupComputeBoundingBox(const std::string& name)
      : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), name_(name) {}
  void apply(osg::Geode& node) override;

 private:
  std::string name_;
};
