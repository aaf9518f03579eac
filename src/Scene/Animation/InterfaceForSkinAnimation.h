// The scene's component for skinned models and their animations; it arrives with its own work.
#pragma once

#include <osg/Group>
#include <osg/ref_ptr>

class InterfaceForSkinAnimation {
 public:
  explicit InterfaceForSkinAnimation(osg::ref_ptr<osg::Group> root) : root_(root) {}

 private:
  osg::ref_ptr<osg::Group> root_;
};
