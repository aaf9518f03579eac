// The intersection visitor of the trainee's rays (the foot's ground and wall tests, the hands'
// picking): the scene graph's own visitor, leaving out the subtrees of the given names and, when
// asked, the cameras that draw in window coordinates.
#pragma once

#include <osg/Billboard>
#include <osg/Camera>
#include <osg/Geode>
#include <osg/Group>
#include <osg/LOD>
#include <osg/PagedLOD>
#include <osg/Projection>
#include <osg/Transform>
#include <osgUtil/IntersectionVisitor>
#include <string>
#include <vector>

// Whether a hit object is air to the trainee: a name holding "AIR" is walked through by the foot
// and never picked by the hands.
inline bool IsAirName(const std::string& name) { return name.find("AIR") != std::string::npos; }

class TraineeRayVisitor : public osgUtil::IntersectionVisitor {
 public:
  TraineeRayVisitor(osgUtil::Intersector* intersector, std::vector<std::string> skippedNames, bool skipOverlays);

  void apply(osg::Node& node) override { Visit(node); }
  void apply(osg::Geode& node) override { Visit(node); }
  void apply(osg::Billboard& node) override { Visit(node); }
  void apply(osg::Group& node) override { Visit(node); }
  void apply(osg::LOD& node) override { Visit(node); }
  void apply(osg::PagedLOD& node) override { Visit(node); }
  void apply(osg::Transform& node) override { Visit(node); }
  void apply(osg::Projection& node) override { Visit(node); }
  void apply(osg::Camera& camera) override;

 private:
  bool Skipped(const osg::Node& node) const;
  template <class T>
  void Visit(T& node) {
    if (!Skipped(node)) osgUtil::IntersectionVisitor::apply(node);
  }

  std::vector<std::string> skippedNames_;
  bool skipOverlays_;
};
