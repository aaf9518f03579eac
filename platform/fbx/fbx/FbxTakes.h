// The takes of an FBX file from its own records: each AnimationStack, through its layers and
// their curve nodes, animates models' "Lcl Translation", "Lcl Rotation" and "Lcl Scaling" with
// one curve per axis. Each take becomes an osgAnimation::Animation of the take's name whose
// channels pose the curves as the file's keys give them (every key kept, the file's own times):
// "translate" and "scale" of three curves each; a rotation one "rotateX", "rotateY", "rotateZ"
// angle channel per animated axis, or, for a model that interpolates quaternions, one
// "quaternion" channel through the keys' times. Each channel aims at the update callback named
// after its model, whose stacked elements FbxNodeTransform::FillStacked gives.
#pragma once

#include <array>
#include <memory>
#include <osgAnimation/Animation>
#include <set>
#include <string>
#include <vector>

#include "fbx/FbxCurve.h"
#include "fbx/FbxModels.h"

class FbxTakes {
 public:
  // Everything the takes need is read here: the file's records may go afterwards.
  FbxTakes(const FbxRecords& file, const FbxModels& models);

  // Whether any take animates the model, and its rotation.
  bool Animated(int model) const { return animated_.count(model) > 0; }
  bool RotationAnimated(int model) const { return rotated_.count(model) > 0; }
  // The animations; each model's channels aim at its node's name. models: as given to the constructor.
  std::vector<osg::ref_ptr<osgAnimation::Animation>> Build(const FbxModels& models) const;
  bool Empty() const { return takes_.empty(); }

 private:
  enum Property { kTranslation, kRotation, kScaling };
  struct Value {
    int model;
    Property property;
    std::array<std::shared_ptr<const FbxCurve>, 3> curves;
    std::array<double, 3> defaults{};
  };
  struct Take {
    std::string name;
    std::vector<Value> values;
  };

  static void AddChannels(osgAnimation::Animation& animation, const Value& value, const FbxModels& models);

  std::vector<Take> takes_;
  std::set<int> animated_, rotated_;
};
