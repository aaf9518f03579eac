#include "user/output/SnapImageDrawCallback.h"

#include <iostream>
#include <osg/Image>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

void SnapImageDrawCallback::Arm(const std::string& fileName) {
  std::lock_guard<std::mutex> lock(mutex_);
  fileName_ = fileName;
  armed_ = true;
}

bool SnapImageDrawCallback::Armed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return armed_;
}

void SnapImageDrawCallback::operator()(const osg::Camera& camera) const {
  std::string fileName;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!armed_) return;
    armed_ = false;
    fileName = fileName_;
  }
  const osg::Viewport* viewport = camera.getViewport();
  if (!viewport) return;
  const int x = static_cast<int>(viewport->x()), y = static_cast<int>(viewport->y());
  const int w = static_cast<int>(viewport->width()), h = static_cast<int>(viewport->height());
  if (w <= 0 || h <= 0) return;
  osg::ref_ptr<osg::Image> image = new osg::Image;
  image->readPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, 1);
  if (osgDB::writeImageFile(*image, fileName, osgDB::Registry::instance()->getOptions()))
    std::cout << "Saved screen image to `" << fileName << "`" << std::endl;
}
