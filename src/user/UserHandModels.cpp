// The two tracked controllers' hands: placed from the controller poses each pass, fingers bent
// by the second controller's trigger, and the first hand's fingertip (projected into the
// window) with its trigger as the pointer.
#include "user/UserHandModels.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <osg/Viewport>
#include <osgAnimation/Bone>
#include <osgAnimation/StackedRotateAxisElement>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "user/UserHandsClass.h"

namespace {
// Node mask used to make the hands visible; 0 hides them.
const unsigned kShown = 0xFFFFFF;
const double kHandTilt = -1.57;          // radians about x: the hand model lies along the controller
const float kHandUnitsPerMetre = 25.0f;  // as the headset's view
const float kHandDrop = 15.0f;
const char* const kRotate = "rotate";
const char* const kFingerTip = "PALEZ_AIR";

// OSG multiplies row vectors, so in r * t the rotation acts first and the translation second. The
// controller quaternion is rebuilt with its axes swapped and negated to match the scene's axes.
// Positions scale by 25: a controller at (0.1, 1.0, -0.2) with x, y, z = (0, 0, 37) lands at (2.5,
// 5, 47).
osg::Matrixd HandMatrix(const TrackedPose& pose, float x, float y, float z) {
  const osg::Quat& q = pose.quat;
  const osg::Vec3& p = pose.position;
  const osg::Matrixd r = osg::Matrixd::rotate(kHandTilt, osg::Vec3d(1, 0, 0)) *
                         osg::Matrixd::rotate(osg::Quat(-q.x(), q.z(), -q.y(), q.w()));
  const osg::Matrixd t = osg::Matrixd::translate(x + kHandUnitsPerMetre * p.x(), y - kHandUnitsPerMetre * p.z(),
                                                 z + kHandUnitsPerMetre * p.y() - kHandDrop);
  return r * t;
}

// Non-finite values (for example after dividing by a zero w) become 0; others are clamped to
// 0..limit, so -5 gives 0 and 2000 with limit 1920 gives 1920.
float ClampedCoordinate(double value, float limit) {
  if (!std::isfinite(value)) return 0;
  return static_cast<float>(std::min<double>(std::max(value, 0.0), limit));
}
}  // namespace

// Fifteen names in five groups of three.
const char* const kFingerBones[15] = {
    "ValveBiped_Bip01_L_Finger4", "ValveBiped_Bip01_L_Finger41", "ValveBiped_Bip01_L_Finger42",
    "ValveBiped_Bip01_L_Finger3", "ValveBiped_Bip01_L_Finger31", "ValveBiped_Bip01_L_Finger32",
    "ValveBiped_Bip01_L_Finger2", "ValveBiped_Bip01_L_Finger21", "ValveBiped_Bip01_L_Finger22",
    "ValveBiped_Bip01_L_Finger1", "ValveBiped_Bip01_L_Finger11", "ValveBiped_Bip01_L_Finger12",
    "ValveBiped_Bip01_L_Finger0", "ValveBiped_Bip01_L_Finger01", "ValveBiped_Bip01_L_Finger02"};

osgAnimation::StackedTransformElement* FindStackedTransformElement(osgAnimation::UpdateBone* callback,
                                                                   const std::string& name) {
  // A null callback, a null entry or no exact match all give null.
  if (!callback) return nullptr;
  for (const osg::ref_ptr<osgAnimation::StackedTransformElement>& e : callback->getStackedTransforms())
    if (e.valid() && e->getName() == name) return e.get();
  return nullptr;
}

void UserHandsClass::UpdateHandModels(const VRPoses& poses, float x, float y, float z) {
  // Without valid poses both hands are hidden and vrButton_ is set to -1, which Interact maps to
  // event kind 0.
  if (!poses.valid) {
    vrActive_ = false;
    if (hand1_) hand1_->setNodeMask(0);
    if (hand2_) hand2_->setNodeMask(0);
    vrButton_ = -1;
    return;
  }
  vrActive_ = true;
  if (hand1_) hand1_->setNodeMask(kShown);
  if (hand2_) hand2_->setNodeMask(kShown);

  if (hand1_) hand1_->setMatrix(HandMatrix(poses.first, x, y, z));
  if (hand2_) hand2_->setMatrix(HandMatrix(poses.second, x, y, z));

  // The same bend, the negated trigger of the second controller, is applied to every finger bone.
  const float bend = -poses.secondState.trigger.x();
  for (const char* bone : kFingerBones) RotateFingerBone(bone, bend);

  // The fingertip's window position, from a fresh search (the hand has just moved).
  osg::Vec3d tip;
  FindNamedNodeVisitor finder(kFingerTip, true);
  if (hand1_) hand1_->accept(finder);
  if (!finder.Found().empty()) {
    const osg::NodePathList paths = finder.Found().front()->getParentalNodePaths();
    // The whole path to the scene's top, not only the part below the hand.
    tip = (paths.empty() ? finder.WorldMatrix() : osg::computeLocalToWorld(paths.front())).getTrans();
  }
  osg::Camera* camera = viewer_ ? viewer_->getCamera() : nullptr;
  RefreshWindowSize();
  // Without a camera or viewport the pointer keeps its previous value.
  if (camera && camera->getViewport()) {
    // Row-vector order: world to eye, to clip space, to window pixels; dividing by w below
    // completes the projection.
    const osg::Matrixd m =
        camera->getViewMatrix() * camera->getProjectionMatrix() * camera->getViewport()->computeWindowMatrix();
    const osg::Vec4d h = osg::Vec4d(tip, 1.0) * m;
    vrPointer_.set(ClampedCoordinate(h.x() / h.w(), width_), ClampedCoordinate(h.y() / h.w(), height_));
  }

  // Trigger edges: pressed with state not 0 gives button 0 (Interact's push, kind 1) and sets
  // state 0; pressed again gives 1 (drag, kind 2); released from state 0 gives 2 (release, kind 3)
  // and sets state 2; released after that gives -1 (kind 0).
  if (poses.firstState.triggerPressed) {
    if (vrTriggerState_ != 0) {
      vrButton_ = 0;
      vrTriggerState_ = 0;
    } else {
      vrButton_ = 1;
    }
  } else if (vrTriggerState_ == 0) {
    vrButton_ = 2;
    vrTriggerState_ = 2;
  } else {
    vrButton_ = -1;
    vrTriggerState_ = -1;
  }
}

// Bones are looked for in the first hand, then the second; only the first match is bent.
void UserHandsClass::RotateFingerBone(const std::string& name, float angle) {
  FindNamedNodeVisitor finder(name);
  if (hand1_) hand1_->accept(finder);
  if (finder.Found().empty() && hand2_) hand2_->accept(finder);
  if (finder.Found().empty()) return;
  auto* bone = dynamic_cast<osgAnimation::Bone*>(finder.Found().front().get());
  auto* callback = bone ? dynamic_cast<osgAnimation::UpdateBone*>(bone->getUpdateCallback()) : nullptr;
  if (!callback) return;
  osgAnimation::StackedTransformElement* element = FindStackedTransformElement(callback, kRotate);
  // A bone with no element of that name gets a new rotation about z with the given angle, so later
  // calls only update it.
  if (!element) {
    callback->getStackedTransforms().push_back(
        new osgAnimation::StackedRotateAxisElement(kRotate, osg::Vec3(0, 0, 1), angle));
    return;
  }
  auto* rotate = dynamic_cast<osgAnimation::StackedRotateAxisElement*>(element);
  // An element of that name that is not an axis rotation is logged and left untouched.
  if (!rotate) {
    std::cout << "Hand is not StackedRotateAxisElement: " << kRotate << " bone: " << std::endl;
    return;
  }
  rotate->setAngle(angle);
  // The axis is set again each time so the bend always turns about z.
  rotate->setAxis(osg::Vec3(0, 0, 1));
}
