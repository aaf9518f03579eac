// The headset in the viewer: a realize operation that prepares the device's GL resources on
// the rendering context, a group node above the scene that replaces the main camera by two
// eye cameras once that has happened, the per-eye slave update (poll, place the eye), the swap
// callback (submit, mirror, swap) and the eye cameras' draw callbacks.
#pragma once

#include <OpenThreads/Mutex>
#include <osg/Camera>
#include <osg/GraphicsThread>
#include <osg/Group>
#include <osg/View>
#include <osg/observer_ptr>
#include <osgViewer/View>

#include "user/output/OpenVRDevice.h"

class OpenVRRealizeOperation : public osg::GraphicsOperation {
 public:
  explicit OpenVRRealizeOperation(osg::ref_ptr<OpenVRDevice> device);
  void operator()(osg::GraphicsContext* context) override;
  bool IsRealized() const;

 private:
  mutable OpenThreads::Mutex mutex_;
  osg::observer_ptr<OpenVRDevice> device_;
  bool realized_ = false;
};

class OpenVRViewer : public osg::Group {
 public:
  OpenVRViewer(osgViewer::View* view, osg::ref_ptr<OpenVRDevice> device,
               osg::ref_ptr<OpenVRRealizeOperation> realizeOperation);

  void traverse(osg::NodeVisitor& nv) override;
  virtual void configure();
  bool IsConfigured() const { return configured_; }

 private:
  osg::observer_ptr<osgViewer::View> view_;
  osg::observer_ptr<osg::Camera> leftCamera_, rightCamera_;
  osg::observer_ptr<OpenVRDevice> device_;
  osg::observer_ptr<OpenVRRealizeOperation> realizeOperation_;
  bool configured_ = false;
};

class OpenVRSwapCallback : public osg::GraphicsContext::SwapCallback {
 public:
  explicit OpenVRSwapCallback(osg::ref_ptr<OpenVRDevice> device) : device_(device) {}
  void swapBuffersImplementation(osg::GraphicsContext* context) override;

 private:
  osg::observer_ptr<OpenVRDevice> device_;
};

class OpenVRUpdateSlaveCallback : public osg::View::Slave::UpdateSlaveCallback {
 public:
  OpenVRUpdateSlaveCallback(int eye, osg::ref_ptr<OpenVRDevice> device, osg::ref_ptr<OpenVRSwapCallback> swap)
      : eye_(eye), device_(device), swapCallback_(swap) {}
  void updateSlave(osg::View& view, osg::View::Slave& slave) override;

 private:
  int eye_;
  osg::ref_ptr<OpenVRDevice> device_;
  osg::ref_ptr<OpenVRSwapCallback> swapCallback_;
};

struct OpenVRInitialDrawCallback : public osg::Camera::DrawCallback {
  void operator()(osg::RenderInfo& renderInfo) const override;
};

struct OpenVRPreDrawCallback : public osg::Camera::DrawCallback {
  OpenVRPreDrawCallback(osg::Camera* camera, OpenVRTextureBuffer* buffer) : camera_(camera), buffer_(buffer) {}
  void operator()(osg::RenderInfo& renderInfo) const override;
  osg::Camera* camera_;
  OpenVRTextureBuffer* buffer_;
};

struct OpenVRPostDrawCallback : public osg::Camera::DrawCallback {
  OpenVRPostDrawCallback(osg::Camera* camera, OpenVRTextureBuffer* buffer) : camera_(camera), buffer_(buffer) {}
  void operator()(osg::RenderInfo& renderInfo) const override;
  osg::Camera* camera_;
  OpenVRTextureBuffer* buffer_;
};
