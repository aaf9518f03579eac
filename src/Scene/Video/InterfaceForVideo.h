// The scene's component for video objects played on planes; it arrives with its own work.
#pragma once

#include <osg/Group>
#include <osg/ref_ptr>

class InterfaceForVideo {
 public:
  explicit InterfaceForVideo(osg::ref_ptr<osg::Group> root) : root_(root) {}

  bool Reset() { return true; }

 private:
  osg::ref_ptr<osg::Group> root_;
};
