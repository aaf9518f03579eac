// The head-up display: an orthographic camera over the scene whose units are window pixels,
// (0, 0) at the lower left, with one transform "HUD" for whatever scripts put on it.
#pragma once

#include <osg/Camera>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

class InterfaceForHUD {
 public:
  InterfaceForHUD(osg::ref_ptr<osg::Group> parent, int width, int height);
  ~InterfaceForHUD();

  // Removes everything under "HUD"; the camera and the transform stay.
  bool Clear();
  bool Reset() { return Clear(); }

  osg::Camera* GetCamera() const { return camera_.get(); }
  osg::MatrixTransform* GetTransform() const { return transform_.get(); }

 private:
  osg::ref_ptr<osg::Group> parent_;
  osg::ref_ptr<osg::Camera> camera_;
  osg::ref_ptr<osg::MatrixTransform> transform_;
};
