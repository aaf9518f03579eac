// The file's axes and unit taken to the world's: z up, and one world unit per centimetre, FBX's
// own reference unit (a file in metres is scaled by 100). The file's right axis goes to x, its up
// axis to z and its front (towards the viewer) to -y, so that a front view in the authoring tool
// is what the trainee sees looking along +y.
//
// The change is made on every node, vertex, bone and key rather than by one transform above the
// model: each node's matrix is then in world axes, so that a script or the headset hands setting
// a node's matrix place it where they mean.
#pragma once

#include <osg/Matrixd>
#include <osg/Quat>
#include <osg/Vec3>

struct aiMetadata;

class FbxWorldConvention {
 public:
  // From the file's global settings; FBX's defaults (y up, centimetres) where they are missing.
  explicit FbxWorldConvention(const aiMetadata* settings);

  osg::Matrixd Matrix(const osg::Matrixd& m) const;  // a node's local matrix, a bone offset
  osg::Vec3 Point(const osg::Vec3& p) const;
  osg::Vec3 Direction(const osg::Vec3& d) const;  // normals: turned, not scaled
  osg::Quat Rotation(const osg::Quat& q) const;
  osg::Vec3 Scale(const osg::Vec3& s) const;
  bool Identity() const { return identity_; }

 private:
  osg::Matrixd basis_;  // a signed permutation of the axes
  osg::Matrixd inverse_;
  double unit_ = 1.0;
  bool identity_ = false;
};
