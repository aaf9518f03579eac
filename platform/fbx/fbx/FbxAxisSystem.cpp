/*
 * Reads the three axes and their signs from Assimp's global settings metadata and falls back to y
 * up, z front and x coord when a value is missing or the axes do not form a unit basis. It then
 * fills root_ row by row: each file axis is turned by UpToY and, for a left-handed set, has its z
 * negated.
 */
#include "fbx/FbxAxisSystem.h"

#include <assimp/scene.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Finds the first entry whose key matches and turns an integer or real value into a double; false
// for a missing key, empty data or any other type.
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

// One of the file's axes as a unit vector.
osg::Vec3d ReadAxis(const aiMetadata* settings, const char* axis, const char* sign, int fallback) {
  double a = fallback, s = 1;
  // Either number missing resets both, so a lone sign never flips the fallback axis.
  if (!MetaNumber(settings, axis, a) || !MetaNumber(settings, sign, s)) {
    a = fallback;
    s = 1;
  }
  const int index = static_cast<int>(a);
  osg::Vec3d v;
  // An index outside 0..2 leaves the zero vector, which the basis test in the constructor rejects.
  if (index >= 0 && index <= 2) v[index] = s < 0 ? -1.0 : 1.0;
  return v;
}

// Where the file's up direction takes a point (x, y, z), before handedness.
osg::Vec3d UpToY(const osg::Vec3d& up, const osg::Vec3d& p) {
  const double x = p.x(), y = p.y(), z = p.z();
  // Each case turns the up vector onto +y: for up +z, (0,0,1) goes to (0,1,0) and (0,1,0) goes to
  // (0,0,-1).
  if (up.y() < 0) return {x, -y, -z};
  if (up.z() > 0) return {x, z, -y};
  if (up.z() < 0) return {x, -z, y};
  if (up.x() > 0) return {-y, x, z};
  if (up.x() < 0) return {y, -x, z};
  return p;
}

}  // namespace

FbxAxisSystem::FbxAxisSystem(const aiMetadata* settings) {
  osg::Vec3d up = ReadAxis(settings, "UpAxis", "UpAxisSign", 1);
  osg::Vec3d front = ReadAxis(settings, "FrontAxis", "FrontAxisSign", 2);
  osg::Vec3d coord = ReadAxis(settings, "CoordAxis", "CoordAxisSign", 0);
  // Axes that do not make a basis are taken as the defaults.
  if (std::abs((coord ^ up) * front) != 1.0) {
    up.set(0, 1, 0);
    front.set(0, 0, 1);
    coord.set(1, 0, 0);
  }
  // With the defaults, (1,0,0)^(0,1,0) is (0,0,1), and its dot with a front of (0,0,1) is 1, so
  // right-handed; a front of -z gives -1.
  const bool leftHanded = (coord ^ up) * front < 0;
  // Row i: where the file's axis i goes.
  for (int i = 0; i < 3; ++i) {
    osg::Vec3d axis;
    axis[i] = 1;
    osg::Vec3d to = UpToY(up, axis);
    if (leftHanded) to.z() = -to.z();
    for (int j = 0; j < 3; ++j) root_(i, j) = to[j];
  }
}
