// Assimp's value types as the scene graph's. Assimp writes matrices for column vectors (the
// translation in the last column); the scene graph multiplies row vectors, so every matrix is
// transposed on the way.
#pragma once

#include <assimp/types.h>

#include <osg/Matrixd>
#include <osg/Quat>
#include <osg/Vec3>
#include <osg/Vec4>
#include <string>

namespace fbx {

inline osg::Matrixd ToOsg(const aiMatrix4x4& m) {
  return osg::Matrixd(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

inline osg::Vec3 ToOsg(const aiVector3D& v) { return osg::Vec3(v.x, v.y, v.z); }

inline osg::Quat ToOsg(const aiQuaternion& q) { return osg::Quat(q.x, q.y, q.z, q.w); }

inline osg::Vec4 ToOsg(const aiColor4D& c) { return osg::Vec4(c.r, c.g, c.b, c.a); }

inline std::string ToOsg(const aiString& s) { return std::string(s.C_Str(), s.length); }

}  // namespace fbx
