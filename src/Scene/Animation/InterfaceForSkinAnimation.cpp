/*
 * Loads skinned characters under the shared root and drives them by object name. LoadSkinAnimation
 * wraps each model in a MatrixTransform named for the object. It gives that transform a
 * SkinAnimationManager copied from the model's own animation manager, prefixes the skeleton's node
 * and influence names with the object name and an underscore, and installs bounding box callbacks.
 * Later calls find the transform or bone by name below the root and act on it. A name with no
 * match, or a node without the expected callback, makes them do nothing.
 */
#include "Scene/Animation/InterfaceForSkinAnimation.h"

#include <cmath>
#include <iostream>
#include <osg/MatrixTransform>
#include <osgAnimation/StackedRotateAxisElement>
#include <osgAnimation/Target>
#include <osgAnimation/UpdateBone>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include "Scene/Animation/SkinAnimationManager.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"

InterfaceForSkinAnimation::InterfaceForSkinAnimation(osg::ref_ptr<osg::Group> root) : root_(std::move(root)) {}

InterfaceForSkinAnimation::~InterfaceForSkinAnimation() { root_ = nullptr; }

bool InterfaceForSkinAnimation::LoadSkinAnimation(const std::string& object, const std::string& file) {
  osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(file, osgDB::Registry::instance()->getOptions());
  // asGroup on a node that is not a group gives null, so a file that loads as a single leaf counts
  // as unreadable.
  osg::ref_ptr<osg::Group> model = node ? node->asGroup() : nullptr;
  if (!model) {
    std::cout << "Couldn't read skin animation: " << file << std::endl;
    return false;
  }
  osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
  transform->setName(object);
  transform->addChild(model.get());
  // The model is attached before any manager is searched for, so it is shown even without
  // animation, and the call still returns true in that case.
  root_->addChild(transform.get());

  AnimationManagerFinder managerFinder;
  model->accept(managerFinder);
  // FindManager later finds this copy as the transform's update callback.
  if (managerFinder.result)
    transform->setUpdateCallback(new SkinAnimationManager(*managerFinder.result));
  else
    std::cout << "Couldn't find osgAnimation::AnimationManagerBase: " << file << std::endl;

  FindSkeleton skeletonFinder;
  model->accept(skeletonFinder);
  if (skeletonFinder.result) {
    // Every skeleton name gets the prefix, so bone "arm" of object "hero" becomes "hero_arm". This
    // keeps two loads of one file apart in the name search, and RotateSkinBone builds the same
    // name.
    RenameAllMatrixTransform rename(object + "_");
    skeletonFinder.result->accept(rename);
  }

  // Runs over the new transform only, so characters loaded earlier keep their callbacks.
  SetupComputeBoundingBox bounds(object);
  transform->accept(bounds);
  return true;
}

osg::Node* InterfaceForSkinAnimation::FindNode(const std::string& name) {
  return FindNamedNodeVisitor::FindFirst(root_.get(), name);
}

SkinAnimationManager* InterfaceForSkinAnimation::FindManager(const std::string& object) {
  osg::Node* node = FindNode(object);
  // Null when the node has no update callback or has a different kind of callback.
  return node ? dynamic_cast<SkinAnimationManager*>(node->getUpdateCallback()) : nullptr;
}

osgAnimation::Bone* InterfaceForSkinAnimation::FindBone(const std::string& name) {
  osg::Node* node = FindNode(name);
  return node ? dynamic_cast<osgAnimation::Bone*>(node) : nullptr;
}

void InterfaceForSkinAnimation::PlaySkinAnimation(const std::string& object, const std::string& animation, int priority,
                                                  float weight) {
  if (SkinAnimationManager* manager = FindManager(object)) manager->Play(animation, priority, weight);
}

void InterfaceForSkinAnimation::StopSkinAnimation(const std::string& object, const std::string& animation) {
  if (SkinAnimationManager* manager = FindManager(object)) manager->Stop(animation);
}

void InterfaceForSkinAnimation::GotoTimeSkinAnimation(const std::string& object, const std::string& animation,
                                                      float time, float weight) {
  // A NaN or infinite time makes every bone NaN: the character vanishes and a sound on a bone
  // gets a position OpenAL refuses. Refused as RotateSkinBone refuses its values.
  if (!std::isfinite(time)) {
    std::cout << "GotoTimeSkinAnimation: " << object << ": time must be a finite number" << std::endl;
    return;
  }
  if (SkinAnimationManager* manager = FindManager(object)) manager->GotoTime(animation, time, weight);
}

osgAnimation::StackedTransformElement* InterfaceForSkinAnimation::FindStackedElement(
    osgAnimation::StackedTransform& transforms, const std::string& name) {
  // The first element with the name wins; null entries are skipped.
  for (const osg::ref_ptr<osgAnimation::StackedTransformElement>& element : transforms)
    if (element && element->getName() == name) return element.get();
  return nullptr;
}

void InterfaceForSkinAnimation::RotateSkinBone(const std::string& object, const std::string& bone,
                                               const std::string& element, const osg::Vec3f& axis, float angle) {
  // Built the same way LoadSkinAnimation prefixes skeleton names: object, underscore, bone.
  const std::string boneName = object + "_" + bone;
  // A NaN or infinite rotation spreads into the bone matrix and everything skinned to it.
  if (!std::isfinite(angle) || !std::isfinite(axis.x()) || !std::isfinite(axis.y()) || !std::isfinite(axis.z())) {
    std::cout << "RotateSkinBone: " << boneName << ": angle and axis must be finite numbers" << std::endl;
    return;
  }
  osgAnimation::Bone* b = FindBone(boneName);
  if (!b) return;
  auto* update = dynamic_cast<osgAnimation::UpdateBone*>(b->getUpdateCallback());
  if (!update) return;
  osgAnimation::StackedTransform& transforms = update->getStackedTransforms();
  // A missing element is appended as a new axis rotation, so the first call on a bone creates the
  // element that later calls update.
  osgAnimation::StackedTransformElement* found = FindStackedElement(transforms, element);
  if (!found) {
    transforms.push_back(new osgAnimation::StackedRotateAxisElement(element, axis, angle));
    return;
  }
  if (auto* rotate = dynamic_cast<osgAnimation::StackedRotateAxisElement*>(found)) {
    rotate->setAngle(static_cast<double>(angle));
    rotate->setAxis(axis);
    // An element a take's channel drives takes its angle from its target at every update, so the
    // angle goes there too; else the call would change nothing on an animated bone.
    if (auto* target = dynamic_cast<osgAnimation::FloatTarget*>(rotate->getTarget())) target->setValue(angle);
  } else {
    std::cout << "is not StackedRotateAxisElement: " << element << " bone: " << boneName << std::endl;
  }
}
