/*
 * Reads a model's transform properties from a Properties70 record and turns them into either one
 * matrix or a stack of osgAnimation elements. Read overwrites only the fields it finds, so reading
 * the template first and the model's own record second lets the model's values win. Matrix and
 * FillStacked both go through Euler and AxisOrder, use EffectiveOrder, and apply pre- and
 * post-rotation only when rotationActive is set.
 */
#include "fbx/FbxNodeTransform.h"

#include <osgAnimation/StackedMatrixElement>
#include <osgAnimation/StackedQuaternionElement>
#include <osgAnimation/StackedRotateAxisElement>
#include <osgAnimation/StackedScaleElement>
#include <osgAnimation/StackedTranslateElement>
#include <string_view>

#include "fbx/FbxRecords.h"

namespace {

constexpr int kSphericXYZ = 6;

const osg::Vec3d kAxes[3] = {osg::X_AXIS, osg::Y_AXIS, osg::Z_AXIS};

// The value of a P record: name, type, label, flags, then the values.
constexpr std::size_t kFirstValue = 4;

osg::Vec3d Vec3(const FbxRecord& p) {
  return osg::Vec3d(p.Property(kFirstValue).real, p.Property(kFirstValue + 1).real, p.Property(kFirstValue + 2).real);
}

bool IsZero(const osg::Vec3d& v) { return v.x() == 0 && v.y() == 0 && v.z() == 0; }

osg::Quat Rotation(const osg::Matrixd& m) { return m.getRotate(); }

}  // namespace

void FbxNodeTransform::Read(const FbxRecord& properties70) {
  static const struct {
    const char* name;
    osg::Vec3d FbxNodeTransform::*field;
  } kVectors[] = {
      {"Lcl Translation", &FbxNodeTransform::translation},
      {"Lcl Rotation", &FbxNodeTransform::rotation},
      {"Lcl Scaling", &FbxNodeTransform::scaling},
      {"RotationOffset", &FbxNodeTransform::rotationOffset},
      {"RotationPivot", &FbxNodeTransform::rotationPivot},
      {"ScalingOffset", &FbxNodeTransform::scalingOffset},
      {"ScalingPivot", &FbxNodeTransform::scalingPivot},
      {"PreRotation", &FbxNodeTransform::preRotation},
      {"PostRotation", &FbxNodeTransform::postRotation},
      {"GeometricTranslation", &FbxNodeTransform::geometricTranslation},
      {"GeometricRotation", &FbxNodeTransform::geometricRotation},
      {"GeometricScaling", &FbxNodeTransform::geometricScaling},
  };
  for (FbxRecord p : properties70.children()) {
    if (p.Name() != "P" || p.PropertyCount() < kFirstValue + 1) continue;
    const std::string_view name = p.Property(0).Text();
    const FbxProperty& value = p.Property(kFirstValue);
    if (name == "RotationOrder") rotationOrder = static_cast<int>(value.integer);
    if (name == "RotationActive") rotationActive = value.real != 0;
    if (name == "QuaternionInterpolate") quaternionInterpolate = value.real != 0;
    for (const auto& v : kVectors)
      if (name == v.name) this->*v.field = Vec3(p);
  }
  // Spheric XYZ (6) and any value outside 0 to 5 become XYZ.
  if (rotationOrder < kXYZ || rotationOrder > kSphericXYZ || rotationOrder == kSphericXYZ) rotationOrder = kXYZ;
}

void FbxNodeTransform::AxisOrder(int order, int axes[3]) {
  // Each row lists the axes in the order they turn: order 2 (YZX) gives Y, Z, X.
  static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
  const int o = order >= kXYZ && order <= kZYX ? order : kXYZ;
  for (int i = 0; i < 3; ++i) axes[i] = kOrders[o][i];
}

osg::Matrixd FbxNodeTransform::Euler(const osg::Vec3d& degrees, int order) {
  int axes[3];
  AxisOrder(order, axes);
  osg::Matrixd m;
  // A row vector meets the leftmost factor first, so order 4 (ZXY) builds Rz · Rx · Ry and a point
  // turns about Z first.
  for (int a : axes) m = m * osg::Matrixd::rotate(osg::DegreesToRadians(degrees[a]), kAxes[a]);
  return m;
}

osg::Matrixd FbxNodeTransform::Matrix() const {
  const int order = EffectiveOrder();
  // Read left to right, a row vector is moved by -Sp, scaled, and moved by Soff + Sp - Rp. It is
  // then rotated about the rotation pivot at the origin before the final translation by t + Roff +
  // Rp.
  osg::Matrixd m = osg::Matrixd::translate(-scalingPivot) * osg::Matrixd::scale(scaling) *
                   osg::Matrixd::translate(scalingOffset + scalingPivot - rotationPivot);
  if (rotationActive) m = m * Euler(postRotation, order);
  m = m * Euler(rotation, order);
  if (rotationActive) m = m * Euler(preRotation, order);
  return m * osg::Matrixd::translate(translation + rotationOffset + rotationPivot);
}

bool FbxNodeTransform::HasGeometric() const {
  // True unless every geometric vector holds its identity value: zero translation and rotation,
  // and unit scaling.
  return !IsZero(geometricTranslation) || !IsZero(geometricRotation) || geometricScaling != osg::Vec3d(1, 1, 1);
}

osg::Matrixd FbxNodeTransform::GeometricMatrix() const {
  // The geometric rotation always turns in XYZ order, whatever the model's RotationOrder.
  return osg::Matrixd::scale(geometricScaling) * Euler(geometricRotation, kXYZ) *
         osg::Matrixd::translate(geometricTranslation);
}

void FbxNodeTransform::FillStacked(osgAnimation::StackedTransform& stack, bool eulerAxes) const {
  using namespace osgAnimation;
  const int order = EffectiveOrder();
  // translate carries only t, while Roff + Rp get their own element, so a channel that drives
  // translate moves t alone.
  stack.push_back(new StackedTranslateElement(FbxNodeTransform::kTranslate, translation));
  // Pivot and pre/post elements that would be identity are left out; translate, the rotation and
  // scale are always present because the takes' channels name them.
  if (!IsZero(rotationOffset + rotationPivot))
    stack.push_back(new StackedTranslateElement("rotationPivot", rotationOffset + rotationPivot));
  if (rotationActive && !IsZero(preRotation))
    stack.push_back(new StackedQuaternionElement("preRotation", Rotation(Euler(preRotation, order))));
  if (eulerAxes) {
    static const char* kNames[3] = {"rotateX", "rotateY", "rotateZ"};
    int axes[3];
    AxisOrder(order, axes);
    // The axis that turns first is the innermost element, the last of the stack.
    for (int i = 2; i >= 0; --i)
      stack.push_back(
          new StackedRotateAxisElement(kNames[axes[i]], kAxes[axes[i]], osg::DegreesToRadians(rotation[axes[i]])));
  } else {
    // One quaternion element holds the whole Euler rotation when the channels drive a quaternion
    // instead of three axes.
    stack.push_back(new StackedQuaternionElement(FbxNodeTransform::kRotate, Rotation(Euler(rotation, order))));
  }
  if (rotationActive && !IsZero(postRotation))
    stack.push_back(new StackedQuaternionElement("postRotation", Rotation(Euler(postRotation, order))));
  if (!IsZero(scalingOffset + scalingPivot - rotationPivot))
    stack.push_back(new StackedTranslateElement("scalingPivot", scalingOffset + scalingPivot - rotationPivot));
  stack.push_back(new StackedScaleElement(FbxNodeTransform::kScale, scaling));
  // scalingPivotBack is the innermost element and matches the -Sp that Matrix() applies first.
  if (!IsZero(scalingPivot)) stack.push_back(new StackedTranslateElement("scalingPivotBack", -scalingPivot));
}
