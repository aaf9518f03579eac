/*
 * Extends osgAnimation's basic manager with animations chosen by name and one-shot jumps to a
 * time. It also supplies the visitors and the bounding box callback that loading a character uses.
 * GotoTime only queues a request; the next update applies each queued pose before the base
 * manager's own update and then empties the queue.
 */
#include "Scene/Animation/SkinAnimationManager.h"

#include <iostream>
#include <osgAnimation/RigGeometry>

SkinAnimationManager::SkinAnimationManager(const osgAnimation::AnimationManagerBase& source)
    : osgAnimation::BasicAnimationManager(source) {
  // Null entries are skipped, and a later animation with a duplicate name replaces the earlier one
  // in the index.
  for (const osg::ref_ptr<osgAnimation::Animation>& animation : getAnimationList())
    if (animation) animations_[animation->getName()] = animation;
}

void SkinAnimationManager::update(double time) {
  for (const GotoEntry& entry : gotos_) {
    entry.animation->setWeight(entry.weight);
    // The start time is chosen so the animation's local time at this update equals entry.time:
    // time 10 and entry.time 2 give a start of 8.
    entry.animation->setStartTime(static_cast<float>(time - static_cast<double>(entry.time)));
    entry.animation->update(time, 0);
  }
  gotos_.clear();
  osgAnimation::BasicAnimationManager::update(time);
}

osgAnimation::Animation* SkinAnimationManager::FindAnimation(const std::string& name) {
  auto it = animations_.find(name);
  if (it == animations_.end()) {
    std::cout << "couldn't find animation: " << name << std::endl;
    return nullptr;
  }
  return it->second.get();
}

void SkinAnimationManager::Play(const std::string& name, int priority, float weight) {
  if (osgAnimation::Animation* animation = FindAnimation(name)) playAnimation(animation, priority, weight);
}

void SkinAnimationManager::Stop(const std::string& name) {
  if (osgAnimation::Animation* animation = FindAnimation(name)) stopAnimation(animation);
}

void SkinAnimationManager::GotoTime(const std::string& name, float time, float weight) {
  // Queued, not applied: the pose appears at the manager's next update.
  if (osgAnimation::Animation* animation = FindAnimation(name)) gotos_.push_back({animation, weight, time});
}

osg::BoundingBox RigComputeBoundingBoxCallback::computeBound(const osg::Drawable& drawable) const {
  const osg::BoundingBox& initial = drawable.getInitialBound();
  // A valid initial bound always wins; otherwise the box is computed once and cached in box_, so
  // later poses never change it.
  if (initial.valid()) return initial;
  if (computed_) return box_;
  const osg::BoundingBox own = drawable.computeBoundingBox();
  // An invalid box is returned without caching, so the next call tries again.
  if (!own.valid()) return own;
  box_.expandBy(own);
  const osg::Vec3 c = box_.center();
  // Scales the half-size around the centre by factor_: a box from 0 to 2 on each axis, with factor
  // 100, grows to -99 to 101.
  const osg::Vec3 v = (box_._max - c) * static_cast<float>(factor_);
  box_.expandBy(c + v);
  box_.expandBy(c - v);
  computed_ = true;
  return box_;
}

void AnimationManagerFinder::apply(osg::Node& node) {
  // Stops at the first manager found and does not search below it.
  if (result) return;
  if (auto* manager = dynamic_cast<osgAnimation::AnimationManagerBase*>(node.getUpdateCallback())) {
    result = manager;
    return;
  }
  traverse(node);
}

void FindSkeleton::apply(osg::MatrixTransform& node) {
  if (result) return;
  // osgAnimation's Skeleton derives from MatrixTransform, so skeletons reach this overload.
  if (auto* skeleton = dynamic_cast<osgAnimation::Skeleton*>(&node)) {
    result = skeleton;
    return;
  }
  traverse(node);
}

void RenameAllMatrixTransform::Rename(osg::Node& node) const {
  // Nodes without a name stay unnamed.
  if (!node.getName().empty()) node.setName(prefix_ + node.getName());
}

void RenameAllMatrixTransform::apply(osg::MatrixTransform& node) {
  Rename(node);
  traverse(node);
}

void RenameAllMatrixTransform::apply(osg::Geode& node) {
  Rename(node);
  for (unsigned i = 0; i < node.getNumDrawables(); ++i) {
    auto* rig = dynamic_cast<osgAnimation::RigGeometry*>(node.getDrawable(i));
    if (!rig || !rig->getInfluenceMap()) continue;
    // Influence keys are bone names, so rebuilding the map with the prefix keeps each vertex bound
    // to its renamed bone.
    osg::ref_ptr<osgAnimation::VertexInfluenceMap> renamed = new osgAnimation::VertexInfluenceMap;
    for (const auto& entry : *rig->getInfluenceMap()) {
      const std::string key = prefix_ + entry.first;
      osgAnimation::VertexInfluence influence = entry.second;
      influence.setName(key);
      (*renamed)[key] = influence;
    }
    rig->setInfluenceMap(renamed.get());
  }
}

void SetupComputeBoundingBox::apply(osg::Geode& node) {
  for (unsigned i = 0; i < node.getNumDrawables(); ++i) {
    auto* rig = dynamic_cast<osgAnimation::RigGeometry*>(node.getDrawable(i));
    if (!rig) continue;
    // Each RigGeometry gets its own callback with factor 100, named after the object.
    osg::ref_ptr<RigComputeBoundingBoxCallback> callback = new RigComputeBoundingBoxCallback(100.0);
    callback->setName(name_ + "RigComputeBoundingBoxCallback");
    rig->setComputeBoundingBoxCallback(callback.get());
  }
  traverse(node);
}
