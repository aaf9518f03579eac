/*
 * Builds the HUD camera and its transform, and attaches the camera to the parent only when a
 * parent is given. Clear empties the transform, and the destructor calls it too.
 */
#include "Scene/HUD/InterfaceForHUD.h"

#include <iostream>

InterfaceForHUD::InterfaceForHUD(osg::ref_ptr<osg::Group> parent, int width, int height) : parent_(parent) {
  camera_ = new osg::Camera;
  camera_->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  // Only depth is cleared, so the HUD draws over the scene's colours without being hidden by its
  // geometry.
  camera_->setClearMask(GL_DEPTH_BUFFER_BIT);
  camera_->setRenderOrder(osg::Camera::POST_RENDER, 0);
  camera_->setAllowEventFocus(false);
  camera_->setProjectionMatrix(osg::Matrixd::ortho2D(0, width, 0, height));
  camera_->setName("__HUDCAMERA__");
  // PROTECTED keeps lighting off even when a state set above overrides it.
  camera_->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
  camera_->setViewMatrix(osg::Matrixd::identity());
  if (parent_) parent_->addChild(camera_.get());
  transform_ = new osg::MatrixTransform;
  transform_->setName("HUD");
  camera_->addChild(transform_.get());
  camera_->setNodeMask(2);
}

InterfaceForHUD::~InterfaceForHUD() {
  std::cout << "Destructor InterfaceForHUD." << std::endl;
  Clear();
  transform_ = nullptr;
  camera_ = nullptr;
  parent_ = nullptr;
}

bool InterfaceForHUD::Clear() {
  if (transform_ && transform_->getNumChildren() > 0) transform_->removeChildren(0, transform_->getNumChildren());
  return true;
}
