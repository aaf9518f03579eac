// Skinned, bone-animated characters loaded under an object name: their animations are played,
// stopped and posed by name, and single bones are turned.
#pragma once

#include <osg/Group>
#include <osg/Vec3f>
#include <osg/ref_ptr>
#include <osgAnimation/Bone>
#include <osgAnimation/StackedTransform>
#include <string>

class SkinAnimationManager;

// Holds no character list of its own: every lookup searches the scene below root_ by name, so the
// root's content is the state.
class InterfaceForSkinAnimation {
 public:
  explicit InterfaceForSkinAnimation(osg::ref_ptr<osg::Group> root);
  virtual ~InterfaceForSkinAnimation();
  InterfaceForSkinAnimation(const InterfaceForSkinAnimation&) = delete;
  InterfaceForSkinAnimation& operator=(const InterfaceForSkinAnimation&) = delete;

  // Returns false only when the file does not load as a group; a model without an animation
  // manager or a skeleton still loads and returns true.
  bool LoadSkinAnimation(const std::string& object, const std::string& file);
  void PlaySkinAnimation(const std::string& object, const std::string& animation, int priority, float weight);
  void StopSkinAnimation(const std::string& object, const std::string& animation);
  void GotoTimeSkinAnimation(const std::string& object, const std::string& animation, float time, float weight);
  void RotateSkinBone(const std::string& object, const std::string& bone, const std::string& element,
                      const osg::Vec3f& axis, float angle);

  osg::Node* FindNode(const std::string& name);
  SkinAnimationManager* FindManager(const std::string& object);
  // Expects the full prefixed name: object, underscore, bone.
  osgAnimation::Bone* FindBone(const std::string& name);
  // Searches only the given stack and returns the first element with the name, or null.
  static osgAnimation::StackedTransformElement* FindStackedElement(osgAnimation::StackedTransform& transforms,
                                                                   const std::string& name);

 private:
  osg::ref_ptr<osg::Group> root_;
};
