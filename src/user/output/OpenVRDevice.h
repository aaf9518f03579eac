// The headset device: starts the headset runtime, reads the eye geometry, owns one multisampled
// render target per eye and the desktop mirror image, polls the poses of the headset and the
// controllers once per frame, submits the eye images and shuts the runtime down. Without a
// runtime (or a headset) it exists but is not ready, and every pose and drawing operation
// returns at once.
#pragma once

#include <osg/Camera>
#include <osg/GraphicsContext>
#include <osg/Matrixd>
#include <osg/Matrixf>
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/State>
#include <osg/Vec2>
#include <osg/Vec3>
#include <osg/Vec4>
#include <osg/ref_ptr>
#include <vector>

namespace vr {
class IVRSystem;
class IVRCompositor;
class IVRRenderModels;
}  // namespace vr

struct ControllerState {
  bool menuPressed = false;
  bool triggerPressed = false;
  bool gripPressed = false;
  bool touchpadTouched = false;
  osg::Vec2 trackpad;
  osg::Vec2 trigger;
  osg::Vec2 joystick;
};

// One eye's render target: a multisampled colour and depth pair it renders into, resolved into
// a plain colour texture that goes to the compositor.
class OpenVRTextureBuffer : public osg::Referenced {
 public:
  OpenVRTextureBuffer(osg::State& state, int width, int height, int samples);

  void BindForRender(osg::State& state);
  void Resolve(osg::State& state);
  void ReleaseFramebuffers(osg::State& state);

  unsigned ResolveFramebuffer() const { return resolveFbo_; }
  unsigned ResolveTexture() const { return resolveTexture_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Samples() const { return samples_; }
  bool Complete() const { return complete_; }

 private:
  unsigned resolveFbo_ = 0, resolveTexture_ = 0;
  unsigned msFbo_ = 0, msColour_ = 0, msDepth_ = 0;
  int width_, height_, samples_;
  bool complete_ = false;
};

// The desktop window's picture: both eyes side by side.
class OpenVRMirrorTexture : public osg::Referenced {
 public:
  explicit OpenVRMirrorTexture(osg::State& state, int width = 800, int height = 450);

  void BlitEyes(osg::State& state, OpenVRTextureBuffer* left, OpenVRTextureBuffer* right);
  void ReleaseFramebuffer(osg::State& state);

  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  unsigned fbo_ = 0, texture_ = 0;
  int width_, height_;
};

class OpenVRDevice : public osg::Referenced {
 public:
  OpenVRDevice(float nearClip, float farClip, float worldUnitsPerMetre, int samples);

  // The runtime started and gave the system and render-model interfaces.
  bool IsReady() const { return system_ != nullptr && renderModels_ != nullptr; }
  // Traits of the mirror window; null without a windowing system.
  osg::ref_ptr<osg::GraphicsContext::Traits> WindowTraits() const;

  // On the rendering context, once.
  void PrepareEyeBuffers(osg::State& state);
  void ComputeEyeGeometry();

  osg::Matrixd CentreProjection() const;
  osg::Matrixd LeftProjectionOffset() const;
  osg::Matrixd RightProjectionOffset() const;
  osg::Matrixd LeftViewOffset() const;
  osg::Matrixd RightViewOffset() const;
  osg::ref_ptr<osg::Camera> MakeEyeCamera(int eye, osg::Transform::ReferenceFrame frame, const osg::Vec4& clearColour,
                                          osg::GraphicsContext* context);

  void PollDevices();
  std::vector<osg::Vec3> GetPositions() const { return positions_; }
  std::vector<osg::Quat> GetOrientations() const { return orientations_; }
  std::vector<ControllerState> GetControllerStates() const { return controllers_; }

  bool SubmitEyes();
  void ShowMirror(osg::GraphicsContext* context);
  void Shutdown(osg::GraphicsContext* context);

  OpenVRTextureBuffer* EyeBuffer(int eye) const { return eyes_[eye == 0 ? 0 : 1].get(); }
  OpenVRMirrorTexture* Mirror() const { return mirror_.get(); }
  const osg::Vec3& EyeOffset(int eye) const { return eyeOffset_[eye == 0 ? 0 : 1]; }
  const osg::Matrixf& EyeProjection(int eye) const { return projection_[eye == 0 ? 0 : 1]; }

 private:
  ~OpenVRDevice() override;
  static void RaiseProcessPriority();
  void StopRuntime();

  vr::IVRSystem* system_ = nullptr;
  vr::IVRRenderModels* renderModels_ = nullptr;
  vr::IVRCompositor* compositor_ = nullptr;
  float worldUnitsPerMetre_;
  osg::ref_ptr<OpenVRTextureBuffer> eyes_[2];
  osg::ref_ptr<OpenVRMirrorTexture> mirror_;
  osg::Matrixf projection_[2];
  osg::Vec3 eyeOffset_[2];
  std::vector<osg::Vec3> positions_;
  std::vector<osg::Quat> orientations_;
  static constexpr unsigned kDeviceSlots = 16;  // the runtime's tracked device indices
  osg::Vec3 lastPositions_[kDeviceSlots];       // per device: its last valid pose
  osg::Quat lastOrientations_[kDeviceSlots];
  std::vector<ControllerState> controllers_;
  float nearClip_, farClip_;
  int samples_;
  bool started_ = false;
};
