// Finds the geometries of a loaded model that would make the scene library or the GL driver
// read past an array: a primitive that reaches beyond the vertex array (first + count, or an
// index), or a per-vertex array shorter than the vertices. Such a geometry ends the program in
// the first bound computation, pick or draw, whatever format the model came in, so it is left
// out of the model.
#pragma once

#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <string>
#include <vector>

class GeometryCheckVisitor : public osg::NodeVisitor {
 public:
  GeometryCheckVisitor();
  void apply(osg::Geometry& geometry) override;

  // What is wrong with one geometry, or "" when it fits.
  static std::string Problem(const osg::Geometry& geometry);

  // Removes every broken geometry found from each of its parents; returns how many went, and
  // the first one's problem.
  size_t LeaveOutBroken(std::string& firstProblem);

 private:
  struct Broken {
    osg::ref_ptr<osg::Geometry> geometry;
    std::string problem;
  };
  std::vector<Broken> broken_;
};
