// The box of a node in its own frame, as the selection marker draws it: the node's own matrix
// is left out, every matrix transform met below it is collected in traversal order. Hidden
// nodes are skipped.
#pragma once

#include <osg/Billboard>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Matrixd>
#include <osg/NodeVisitor>

class CcalculateBoundingBox : public osg::NodeVisitor {
 public:
  CcalculateBoundingBox();
  void apply(osg::MatrixTransform& node) override;
  void apply(osg::Geode& geode) override;
  void apply(osg::Billboard& node) override;

  bool Valid() const { return box_[3] >= box_[0] && box_[4] >= box_[1] && box_[5] >= box_[2]; }
  // Minimum x, y, z, then maximum x, y, z (meaningful when Valid).
  const float* Box() const { return box_; }

 private:
  float box_[6];
  osg::Matrixd current_;  // the matrices met so far below the measured node
  bool skipFirst_ = true;
};
