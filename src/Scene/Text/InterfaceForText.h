// The scene's component for text objects in the scene and on the HUD; it arrives with its own work.
#pragma once

#include <osg/Group>
#include <osg/ref_ptr>

class InterfaceForText {
 public:
  explicit InterfaceForText(osg::ref_ptr<osg::Group> root) : root_(root) {}

  bool Reset() { return true; }

 private:
  osg::ref_ptr<osg::Group> root_;
};
