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

  bool Valid() const { return box[3] >= box[0] && box[4] >= box[1] && box[5] >= box[2]; }

  float box[6];  // minimum x, y, z, maximum x, y, z
  osg::Matrixd current;
  bool skipFirst = true;
};
