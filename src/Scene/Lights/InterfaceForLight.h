// The scene's component for the scene's lights; it arrives with its own work.
#pragma once

#include <osg/Group>
#include <osg/ref_ptr>

class InterfaceForLight {
 public:
  explicit InterfaceForLight(osg::ref_ptr<osg::Group> root) : root_(root) {}

  bool Reset() { return true; }

 private:
  osg::ref_ptr<osg::Group> root_;
};
