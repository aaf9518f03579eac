// The headset device: starts the headset runtime and hands out its poses and the mirror
// window's traits. Without a runtime (or a headset) it exists but is not ready, and every
// pose and drawing operation returns at once.
#pragma once

#include <osg/GraphicsContext>
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec2>
#include <osg/Vec3>
#include <vector>

struct ControllerState {
  bool menuPressed = false;
  bool triggerPressed = false;
  bool gripPressed = false;
  bool touchpadTouched = false;
  osg::Vec2 trackpad;
  osg::Vec2 trigger;
  osg::Vec2 joystick;
};

class OpenVRDevice : public osg::Referenced {
 public:
  OpenVRDevice(float nearClip, float farClip, float worldUnitsPerMetre, int samples);

  // The runtime started and gave the system and render-model interfaces.
  bool IsReady() const { return system_ != nullptr && renderModels_ != nullptr; }
  // Traits of the mirror window; null without a windowing system.
  osg::ref_ptr<osg::GraphicsContext::Traits> WindowTraits() const;
  void Shutdown(osg::GraphicsContext* context);

  const std::vector<osg::Vec3>& Positions() const { return positions_; }
  const std::vector<osg::Quat>& Orientations() const { return orientations_; }
  const std::vector<ControllerState>& Controllers() const { return controllers_; }

 private:
  ~OpenVRDevice() override;

  float nearClip_, farClip_, worldUnitsPerMetre_;
  int samples_;
  void* system_ = nullptr;
  void* renderModels_ = nullptr;
  bool started_ = false;
  std::vector<osg::Vec3> positions_;
  std::vector<osg::Quat> orientations_;
  std::vector<ControllerState> controllers_;
};
