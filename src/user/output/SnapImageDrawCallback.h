// Writes the camera's viewport to an image file after the next draw, once per request.
#pragma once

#include <mutex>
#include <osg/Camera>
#include <string>

class SnapImageDrawCallback : public osg::Camera::DrawCallback {
 public:
  void operator()(const osg::Camera& camera) const override;
  // Arms the next draw to write fileName; a second request before that draw replaces the name.
  void Arm(const std::string& fileName);
  bool Armed() const;

 private:
  // The request is armed on the main thread and served on the drawing thread.
  mutable std::mutex mutex_;
  mutable std::string fileName_;
  mutable bool armed_ = false;
};
