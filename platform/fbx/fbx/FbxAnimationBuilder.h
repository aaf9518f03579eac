// An FBX take as an osgAnimation::Animation of the take's name: per animated node, channels
// "translate", "quaternion" and "scale" aimed at the node's update callback of the same name,
// whose stacked transform carries elements of those names (see FbxSceneBuilder).
#pragma once

#include <osgAnimation/Animation>
#include <osgAnimation/StackedTransform>

struct aiAnimation;

class FbxAnimationBuilder {
 public:
  static constexpr const char* kTranslate = "translate";
  static constexpr const char* kRotate = "quaternion";
  static constexpr const char* kScale = "scale";

  // Keys keep the file's times and values; the duration is the keys' own span (osgAnimation
  // stretches the keys over a duration set otherwise). start: where the take starts on the file's
  // timeline, in seconds, which Assimp took off every key.
  static osg::ref_ptr<osgAnimation::Animation> Build(const aiAnimation& take, double start);

  // The stacked elements a node's update callback needs for the channels, at its rest matrix.
  static void FillStackedTransform(osgAnimation::StackedTransform& transforms, const osg::Matrixd& rest);
};
