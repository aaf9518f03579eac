// The scene's component for particle systems; it arrives with its own work.
#pragma once

#include <osg/Group>
#include <osg/ref_ptr>

class InterfaceForParticle {
 public:
  explicit InterfaceForParticle(osg::ref_ptr<osg::Group> root) : root_(root) {}

  bool Reset() { return true; }

 private:
  osg::ref_ptr<osg::Group> root_;
};
