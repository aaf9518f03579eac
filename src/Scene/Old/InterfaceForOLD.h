// The scene's component for the older object API's objects, kept by name; it arrives with its own work.
#pragma once

#include <osg/Group>
#include <osg/ref_ptr>

class InterfaceForOLD {
 public:
  explicit InterfaceForOLD(osg::ref_ptr<osg::Group> root) : root_(root) {}

  bool Reset() { return true; }

 private:
  osg::ref_ptr<osg::Group> root_;
};
