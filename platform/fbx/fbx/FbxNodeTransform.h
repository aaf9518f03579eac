// A model's local matrix as the file's own properties give it, the way the original platform's
// reader built it (column vectors, right to left):
//   T(t + Roff + Rp) · Rpre · R · Rpost · T(Soff + Sp - Rp) · S · T(-Sp)
// Rpre, R and Rpost turn in the model's RotationOrder; with RotationActive 0, R turns in XYZ order
// and Pre/PostRotation are not applied. PostRotation is applied as stored, not inverted. The
// geometric transform (3ds Max's object offset) belongs to the model's mesh only.
#pragma once

#include <osg/Matrixd>
#include <osg/Quat>
#include <osg/Vec3d>
#include <osgAnimation/StackedTransform>

class FbxRecord;

struct FbxNodeTransform {
  // The stacked elements the takes' channels aim at, besides "rotateX", "rotateY", "rotateZ".
  static constexpr const char* kTranslate = "translate";
  static constexpr const char* kRotate = "quaternion";
  static constexpr const char* kScale = "scale";

  // RotationOrder: 0 XYZ, 1 XZY, 2 YZX, 3 YXZ, 4 ZXY, 5 ZYX (6, spheric, taken as XYZ).
  enum Order { kXYZ = 0, kXZY, kYZX, kYXZ, kZXY, kZYX };

  osg::Vec3d translation, rotation, scaling{1, 1, 1};  // rotations in degrees
  osg::Vec3d rotationOffset, rotationPivot, scalingOffset, scalingPivot;
  osg::Vec3d preRotation, postRotation;
  int rotationOrder = kXYZ;
  bool rotationActive = false;
  bool quaternionInterpolate = false;
  osg::Vec3d geometricTranslation, geometricRotation, geometricScaling{1, 1, 1};

  // Every field from a Properties70 record (template first, then the model's own).
  void Read(const FbxRecord& properties70);

  // The rotation order R turns in, and Pre/PostRotation when they apply.
  int EffectiveOrder() const { return rotationActive ? rotationOrder : kXYZ; }
  osg::Matrixd Matrix() const;
  osg::Matrixd GeometricMatrix() const;
  bool HasGeometric() const;

  // Euler angles in degrees turned in order, as a scene graph (row-vector) matrix.
  static osg::Matrixd Euler(const osg::Vec3d& degrees, int order);
  // The axes in the order a row vector meets them (the first turns first).
  static void AxisOrder(int order, int axes[3]);

  // A driven model's elements, outermost first: "translate", the pivot parts, "rotateZ/Y/X" in
  // the rotation order (eulerAxes) or one "quaternion" (R alone), "scale". Their product is
  // Matrix().
  void FillStacked(osgAnimation::StackedTransform& stack, bool eulerAxes) const;
};
