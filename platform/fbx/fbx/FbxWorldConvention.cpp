/*
 * Takes the axis and unit settings Assimp read from the file into a world convention. It builds a
 * signed permutation matrix, basis_, with its inverse, and every conversion uses that pair.
 * Matrices and rotations are conjugated by it. Points are multiplied by it and scaled by the unit.
 * Directions are only turned. When the basis is the identity and the unit is 1, each method
 * returns its input unchanged.
 */
#include "fbx/FbxWorldConvention.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Only the first entry with the key is looked at. Integer, float and double values are read as
// doubles; a value of any other type, or one with no data, fails.
bool MetaNumber(const aiMetadata* metadata, const char* key, double& out) {
  if (!metadata) return false;
  for (unsigned i = 0; i < metadata->mNumProperties; ++i) {
    if (std::string(metadata->mKeys[i].C_Str()) != key) continue;
    const aiMetadataEntry& e = metadata->mValues[i];
    if (!e.mData) return false;
    switch (e.mType) {
      case AI_INT32:
        out = *static_cast<const int32_t*>(e.mData);
        return true;
      case AI_UINT64:
        out = static_cast<double>(*static_cast<const uint64_t*>(e.mData));
        return true;
      case AI_FLOAT:
        out = *static_cast<const float*>(e.mData);
        return true;
      case AI_DOUBLE:
        out = *static_cast<const double*>(e.mData);
        return true;
      default:
        return false;
    }
  }
  return false;
}

// One of the file's axes: its index (0 x, 1 y, 2 z) and direction.
struct Axis {
  int index;
  double sign;
};

Axis ReadAxis(const aiMetadata* settings, const char* axis, const char* sign, Axis fallback) {
  double a = 0, s = 0;
  // An axis needs both its index and its sign, or the fallback is used. A sign of 0 counts as
  // positive.
  if (!MetaNumber(settings, axis, a) || !MetaNumber(settings, sign, s)) return fallback;
  return {static_cast<int>(a), s < 0 ? -1.0 : 1.0};
}

}  // namespace

FbxWorldConvention::FbxWorldConvention(const aiMetadata* settings) {
  Axis up = ReadAxis(settings, "UpAxis", "UpAxisSign", {1, 1});
  Axis front = ReadAxis(settings, "FrontAxis", "FrontAxisSign", {2, 1});
  Axis coord = ReadAxis(settings, "CoordAxis", "CoordAxisSign", {0, 1});
  const bool distinct = up.index != front.index && up.index != coord.index && front.index != coord.index;
  const bool inRange =
      std::min({up.index, front.index, coord.index}) >= 0 && std::max({up.index, front.index, coord.index}) <= 2;
  // Repeated or out-of-range indices replace all three axes with FBX's defaults, so basis_ stays
  // an invertible permutation.
  if (!distinct || !inRange) {
    up = {1, 1};
    front = {2, 1};
    coord = {0, 1};
  }
  // A missing, non-finite, zero or negative unit is taken as 1.
  if (!MetaNumber(settings, "UnitScaleFactor", unit_) || !std::isfinite(unit_) || unit_ <= 0.0) unit_ = 1.0;
  // Row vectors: row i says where the file's axis i goes.
  basis_.set(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  // With the defaults (coord x, up y, front z), file (x, y, z) goes to world (x, -z, y).
  basis_(coord.index, 0) = coord.sign;
  basis_(front.index, 1) = -front.sign;
  basis_(up.index, 2) = up.sign;
  inverse_ = osg::Matrixd::inverse(basis_);
  identity_ = basis_.isIdentity() && unit_ == 1.0;
}

osg::Matrixd FbxWorldConvention::Matrix(const osg::Matrixd& m) const {
  if (identity_) return m;
  osg::Matrixd r = inverse_ * m * basis_;
  // The unit scales only the translation, so rotation and scale stay as they were.
  r.setTrans(r.getTrans() * unit_);
  return r;
}

osg::Vec3 FbxWorldConvention::Point(const osg::Vec3& p) const {
  return identity_ ? p : osg::Vec3(osg::Vec3d(p) * basis_ * unit_);
}

osg::Vec3 FbxWorldConvention::Direction(const osg::Vec3& d) const {
  // The unit is not applied, so a normal keeps its length.
  return identity_ ? d : osg::Vec3(osg::Matrixd::transform3x3(osg::Vec3d(d), basis_));
}

osg::Quat FbxWorldConvention::Rotation(const osg::Quat& q) const {
  if (identity_) return q;
  return (inverse_ * osg::Matrixd::rotate(q) * basis_).getRotate();
}

osg::Vec3 FbxWorldConvention::Scale(const osg::Vec3& s) const {
  if (identity_) return s;
  const osg::Matrixd m = inverse_ * osg::Matrixd::scale(s) * basis_;
  // The conjugated scale is diagonal with its entries permuted. With the y-up defaults, (1, 2, 3)
  // becomes (1, 3, 2). Magnitudes are taken.
  return osg::Vec3(std::fabs(m(0, 0)), std::fabs(m(1, 1)), std::fabs(m(2, 2)));
}
