// The file's axis system as the scene graph's own FBX reader took it: a file that is y up and
// right-handed (the OpenGL axes, FBX's default) is used as stored; any other gets one matrix on
// the model's root that takes its up direction to +y (and, for a left-handed file, negates z).
// Nothing below the root changes, so node matrices, vertices and keys keep the file's numbers:
// content made for the original platform moves nodes along those axes. The unit is never
// changed (UnitScaleFactor is ignored, as that reader ignored it).
#pragma once

#include <osg/Matrixd>

struct aiMetadata;

class FbxAxisSystem {
 public:
  // From the file's global settings; FBX's defaults (y up, right-handed) where they are missing.
  explicit FbxAxisSystem(const aiMetadata* settings);

  // The matrix for the model's root (row vectors: a point of the file times it).
  const osg::Matrixd& RootMatrix() const { return root_; }
  bool Identity() const { return root_.isIdentity(); }

 private:
  osg::Matrixd root_;
};
