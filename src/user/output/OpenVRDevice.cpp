/*
 * Drives a headset through the OpenVR runtime. OpenVRDevice starts the runtime, takes its system,
 * compositor and render-model interfaces, and on a GL context builds two multisampled eye buffers
 * and a mirror texture. It derives each eye's offset and projection, and MakeEyeCamera gives each
 * eye an FBO camera whose callbacks receive that eye's buffer. PollDevices fills pose and
 * controller lists. OpenVRTextureBuffer::Resolve blits the multisample image to a single-sample
 * texture, which SubmitEyes hands to the compositor and ShowMirror draws side by side into the
 * window. Shutdown frees the GL names on their context and stops the runtime.
 */
#include "user/output/OpenVRDevice.h"

#include <osg/FrameBufferObject>
#include <osg/GLExtensions>
#include <osg/Notify>
#include <osg/Texture2DMultisample>

#include "os/Os.h"
#include "user/output/OpenVRViewer.h"
#include "vr/Vr.h"

#ifndef GL_TEXTURE_2D_MULTISAMPLE
#define GL_TEXTURE_2D_MULTISAMPLE 0x9100
#endif

namespace {
// The process priority is raised only with more than three logical CPUs; the mirror size is also
// the desktop window's size in WindowTraits.
const unsigned kPriorityProcessorCount = 3;
const int kMirrorWidth = 800, kMirrorHeight = 450;

// Fetches, creating it if needed, the GL extension table of the state's context; every GL call
// here acts on whatever context is current.
osg::GLExtensions* Extensions(osg::State& state) { return osg::GLExtensions::Get(state.getContextID(), true); }

// The runtime's row-major matrix acting on column vectors, as the scene graph's row-vector matrix.
osg::Matrixd ToMatrix(const vr::HmdMatrix34& m) {
  // The 3x4 matrix's first three columns become rows, and its fourth column, the translation,
  // becomes the last row, padded with 0,0,0,1.
  return osg::Matrixd(m.m[0][0], m.m[1][0], m.m[2][0], 0.0, m.m[0][1], m.m[1][1], m.m[2][1], 0.0, m.m[0][2], m.m[1][2],
                      m.m[2][2], 0.0, m.m[0][3], m.m[1][3], m.m[2][3], 1.0);
}

osg::Matrixf ToMatrix(const vr::HmdMatrix44& m) {
  // The full 4x4 transpose, used for the projection matrices.
  return osg::Matrixf(m.m[0][0], m.m[1][0], m.m[2][0], m.m[3][0], m.m[0][1], m.m[1][1], m.m[2][1], m.m[3][1], m.m[0][2],
                      m.m[1][2], m.m[2][2], m.m[3][2], m.m[0][3], m.m[1][3], m.m[2][3], m.m[3][3]);
}

// Leaves the new texture bound, so the caller's following parameter and storage calls apply to it;
// a maximum level of 0 makes it complete without mipmaps.
GLuint NewTexture(GLenum target) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(target, name);
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
  return name;
}

std::string DeviceString(vr::IVRSystem* system, vr::ETrackedDeviceProperty prop) {
  // The first call, with no buffer, returns the length including the terminator; a length of 0
  // gives an empty string. Device 0 is the headset.
  const uint32_t length = system->GetStringTrackedDeviceProperty(0, prop, nullptr, 0);
  if (length == 0) return "";
  std::vector<char> buffer(length);
  system->GetStringTrackedDeviceProperty(0, prop, buffer.data(), length);
  return std::string(buffer.data());
}
}  // namespace

OpenVRTextureBuffer::OpenVRTextureBuffer(osg::State& state, int width, int height, int samples)
    : width_(width), height_(height), samples_(samples) {
  osg::GLExtensions* ext = Extensions(state);
  // The resolve target is a single-sample RGBA8 texture on its own framebuffer; it is the texture
  // later submitted and mirrored.
  ext->glGenFramebuffers(1, &resolveFbo_);
  resolveTexture_ = NewTexture(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);

  ext->glGenFramebuffers(1, &msFbo_);
  msColour_ = NewTexture(GL_TEXTURE_2D_MULTISAMPLE);
  // Without glTexImage2DMultisample the multisample textures get no storage, so the framebuffer
  // cannot be complete and the warning below follows.
  if (ext->glTexImage2DMultisample)
    ext->glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, width, height, GL_FALSE);
  msDepth_ = NewTexture(GL_TEXTURE_2D_MULTISAMPLE);
  if (ext->glTexImage2DMultisample)
    ext->glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_DEPTH_COMPONENT24, width, height, GL_FALSE);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);

  // BindForRender leaves the multisample framebuffer bound, so this status check tests it; the
  // resolve framebuffer is checked next, and both must pass.
  BindForRender(state);
  complete_ = ext->glCheckFramebufferStatus(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
  ext->glBindFramebuffer(GL_FRAMEBUFFER_EXT, resolveFbo_);
  ext->glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, resolveTexture_, 0);
  complete_ = complete_ && ext->glCheckFramebufferStatus(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
  ext->glBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
  if (!complete_) OSG_WARN << "Error setting up frame buffer object." << std::endl;
}

void OpenVRTextureBuffer::BindForRender(osg::State& state) {
  osg::GLExtensions* ext = Extensions(state);
  ext->glBindFramebuffer(GL_FRAMEBUFFER_EXT, msFbo_);
  ext->glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D_MULTISAMPLE, msColour_, 0);
  ext->glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D_MULTISAMPLE, msDepth_, 0);
}

void OpenVRTextureBuffer::Resolve(osg::State& state) {
  osg::GLExtensions* ext = Extensions(state);
  // Copies only colour, at the same size, from the multisample texture to the resolve texture;
  // depth is detached on both sides.
  ext->glBindFramebuffer(GL_READ_FRAMEBUFFER_EXT, msFbo_);
  ext->glFramebufferTexture2D(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D_MULTISAMPLE, msColour_,
                              0);
  ext->glFramebufferTexture2D(GL_READ_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D_MULTISAMPLE, 0, 0);
  ext->glBindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, resolveFbo_);
  ext->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, resolveTexture_, 0);
  ext->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
  ext->glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Ends with the window's framebuffer bound for both reading and drawing.
  ext->glBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

void OpenVRTextureBuffer::ReleaseFramebuffers(osg::State& state) {
  osg::GLExtensions* ext = Extensions(state);
  ext->glDeleteFramebuffers(1, &resolveFbo_);
  ext->glDeleteFramebuffers(1, &msFbo_);
  // The textures go with their framebuffers: nothing else holds them.
  const GLuint textures[] = {resolveTexture_, msColour_, msDepth_};
  glDeleteTextures(3, textures);
  // Zeroed names make a second release delete name 0, which GL ignores.
  resolveFbo_ = msFbo_ = resolveTexture_ = msColour_ = msDepth_ = 0;
}

OpenVRMirrorTexture::OpenVRMirrorTexture(osg::State& state, int width, int height) : width_(width), height_(height) {
  osg::GLExtensions* ext = Extensions(state);
  ext->glGenFramebuffers(1, &fbo_);
  // The texture is attached through the read target here; BlitEyes attaches it again on the draw
  // target before drawing.
  ext->glBindFramebuffer(GL_READ_FRAMEBUFFER_EXT, fbo_);
  texture_ = NewTexture(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  ext->glFramebufferTexture2D(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture_, 0);
  ext->glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
  ext->glBindFramebuffer(GL_READ_FRAMEBUFFER_EXT, 0);
}

void OpenVRMirrorTexture::BlitEyes(osg::State& state, OpenVRTextureBuffer* left, OpenVRTextureBuffer* right) {
  osg::GLExtensions* ext = Extensions(state);
  ext->glBindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, fbo_);
  ext->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture_, 0);
  ext->glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
  // Red shows through wherever an eye is missing.
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (left) {
    ext->glBindFramebuffer(GL_READ_FRAMEBUFFER_EXT, left->ResolveFramebuffer());
    // Each eye's whole resolve image is scaled into its half: with the mirror 800 wide, the left
    // eye fills x 0 to 400 and the right 400 to 800. The images are those of the last Resolve.
    ext->glBlitFramebuffer(0, 0, left->Width(), left->Height(), 0, 0, width_ / 2, height_, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
  }
  if (right) {
    ext->glBindFramebuffer(GL_READ_FRAMEBUFFER_EXT, right->ResolveFramebuffer());
    ext->glBlitFramebuffer(0, 0, right->Width(), right->Height(), width_ / 2, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
  }
  // The finished mirror is then copied one to one into the window's framebuffer, from its bottom
  // left corner.
  ext->glBindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, 0);
  ext->glBindFramebuffer(GL_READ_FRAMEBUFFER_EXT, fbo_);
  ext->glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  ext->glBindFramebuffer(GL_READ_FRAMEBUFFER_EXT, 0);
}

void OpenVRMirrorTexture::ReleaseFramebuffer(osg::State& state) {
  Extensions(state)->glDeleteFramebuffers(1, &fbo_);
  glDeleteTextures(1, &texture_);
  fbo_ = texture_ = 0;
}

OpenVRDevice::OpenVRDevice(float nearClip, float farClip, float worldUnitsPerMetre, int samples)
    : worldUnitsPerMetre_(worldUnitsPerMetre), nearClip_(nearClip), farClip_(farClip), samples_(samples) {
  RaiseProcessPriority();
  vr::EVRInitError error = vr::VRInitError_None;
  // started_ records that the runtime is up, so StopRuntime shuts it down at most once.
  vr::VR_InitInternal(&error, vr::VRApplication_Scene);
  if (error == vr::VRInitError_None) {
    started_ = true;
    // If the runtime rejects the interface version, it is stopped at once and the interface is
    // reported as not found.
    if (vr::VR_IsInterfaceVersionValid(vr::IVRSystem_Version)) {
      system_ = static_cast<vr::IVRSystem*>(vr::VR_GetGenericInterface(vr::IVRSystem_Version, &error));
      if (!system_ && error == vr::VRInitError_None) error = vr::VRInitError_Init_InterfaceNotFound;
    } else {
      StopRuntime();
      error = vr::VRInitError_Init_InterfaceNotFound;
    }
  }
  // On any start failure system_ is null and the constructor returns before taking the other
  // interfaces.
  if (error != vr::VRInitError_None) {
    system_ = nullptr;
    OSG_WARN << "Error: Unable to initialize the OpenVR library.\n"
             << "Reason: " << vr::VR_GetVRInitErrorAsEnglishDescription(error) << std::endl;
    return;
  }
  // A missing compositor or render-model interface also stops the runtime and clears the
  // interfaces taken so far.
  compositor_ = static_cast<vr::IVRCompositor*>(vr::VR_GetGenericInterface(vr::IVRCompositor_Version, &error));
  if (!compositor_) {
    system_ = nullptr;
    StopRuntime();
    OSG_WARN << "Error: Compositor initialization failed" << std::endl;
    return;
  }
  renderModels_ = static_cast<vr::IVRRenderModels*>(vr::VR_GetGenericInterface(vr::IVRRenderModels_Version, &error));
  if (!renderModels_) {
    system_ = nullptr;
    compositor_ = nullptr;
    StopRuntime();
    OSG_WARN << "Error: Unable to get render model interface!\n"
             << "Reason: " << vr::VR_GetVRInitErrorAsEnglishDescription(error) << std::endl;
    return;
  }
  OSG_NOTICE << "HMD driver name: " << DeviceString(system_, vr::Prop_TrackingSystemName_String) << std::endl;
  OSG_NOTICE << "HMD device serial number: " << DeviceString(system_, vr::Prop_SerialNumber_String) << std::endl;
}

OpenVRDevice::~OpenVRDevice() = default;

void OpenVRDevice::RaiseProcessPriority() {
  if (Platform::LogicalCpuCount() > kPriorityProcessorCount) vr::RaiseProcessPriority();
}

void OpenVRDevice::StopRuntime() {
  if (started_) vr::VR_ShutdownInternal();
  started_ = false;
}

osg::ref_ptr<osg::GraphicsContext::Traits> OpenVRDevice::WindowTraits() const {
  // Without a windowing interface no window can be made, and the caller gets null.
  if (!osg::GraphicsContext::getWindowingSystemInterface()) {
    OSG_NOTICE << "Error, no WindowSystemInterface available, cannot create windows." << std::endl;
    return nullptr;
  }
  osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
  traits->readDISPLAY();
  traits->setUndefinedScreenDetailsToDefaultScreen();
  if (traits->displayNum < 0) {
    OSG_INFO << "Couldn't get display number, setting to 0" << std::endl;
    traits->displayNum = 0;
  }
  if (traits->screenNum < 0) {
    OSG_INFO << "Couldn't get screen number, setting to 0" << std::endl;
    traits->screenNum = 0;
  }
  // A decorated, double-buffered window at 50,50, the mirror's size, with vsync off.
  traits->windowDecoration = true;
  traits->x = 50;
  traits->y = 50;
  traits->width = kMirrorWidth;
  traits->height = kMirrorHeight;
  traits->doubleBuffer = true;
  traits->sharedContext = nullptr;
  traits->vsync = false;
  return traits;
}

void OpenVRDevice::PrepareEyeBuffers(osg::State& state) {
  if (!IsReady()) return;
  uint32_t width = 0, height = 0;
  // Both eyes use the runtime's recommended size and the device's sample count. The GL context of
  // state must be current, because the buffer constructors issue GL calls directly.
  system_->GetRecommendedRenderTargetSize(&width, &height);
  for (int eye = 0; eye < 2; ++eye)
    eyes_[eye] = new OpenVRTextureBuffer(state, static_cast<int>(width), static_cast<int>(height), samples_);
  mirror_ = new OpenVRMirrorTexture(state, kMirrorWidth, kMirrorHeight);
}

void OpenVRDevice::ComputeEyeGeometry() {
  if (!IsReady()) return;
  const vr::EVREye eyes[2] = {vr::Eye_Left, vr::Eye_Right};
  // The eye-to-head translations come in metres, so their distance times 1000 is the IPD in
  // millimetres: offsets of ±0.032 print 64 mm. Only after printing are they scaled to world units
  // for the view offsets.
  for (int e = 0; e < 2; ++e) eyeOffset_[e] = ToMatrix(system_->GetEyeToHeadTransform(eyes[e])).getTrans();
  OSG_ALWAYS << "Interpupillary Distance (IPD): " << (eyeOffset_[1] - eyeOffset_[0]).length() * 1000.0f << " mm"
             << std::endl;
  for (int e = 0; e < 2; ++e) {
    eyeOffset_[e] *= worldUnitsPerMetre_;
    projection_[e] = ToMatrix(system_->GetProjectionMatrix(eyes[e], nearClip_, farClip_));
  }
}

osg::Matrixd OpenVRDevice::CentreProjection() const {
  osg::Matrixd centre;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) centre(r, c) = 0.5 * projection_[0](r, c) + 0.5 * projection_[1](r, c);
  return centre;
}

osg::Matrixd OpenVRDevice::LeftProjectionOffset() const {
  // Translates x by minus the left projection's row 2, column 0 element; the right offset below
  // does the same with the right projection.
  return osg::Matrixd::translate(-projection_[0](2, 0), 0.0, 0.0);
}

osg::Matrixd OpenVRDevice::RightProjectionOffset() const {
  return osg::Matrixd::translate(-projection_[1](2, 0), 0.0, 0.0);
}

// The negated eye offset, in world units once ComputeEyeGeometry has run.
osg::Matrixd OpenVRDevice::LeftViewOffset() const { return osg::Matrixd::translate(-eyeOffset_[0]); }

osg::Matrixd OpenVRDevice::RightViewOffset() const { return osg::Matrixd::translate(-eyeOffset_[1]); }

osg::ref_ptr<osg::Camera> OpenVRDevice::MakeEyeCamera(int eye, osg::Transform::ReferenceFrame frame,
                                                      const osg::Vec4& clearColour, osg::GraphicsContext* context) {
  OpenVRTextureBuffer* buffer = EyeBuffer(eye);
  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  camera->setClearColor(clearColour);
  camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
  // Renders before the main camera, the left eye (order 0) before the right (order 1). Near and
  // far are not computed from the scene, so the camera's projection keeps its own clip planes.
  camera->setRenderOrder(osg::Camera::PRE_RENDER, eye);
  camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  camera->setAllowEventFocus(false);
  camera->setReferenceFrame(frame);
  // With no buffer, that is before PrepareEyeBuffers, the viewport has zero size.
  camera->setViewport(0, 0, buffer ? buffer->Width() : 0, buffer ? buffer->Height() : 0);
  camera->setGraphicsContext(context);
  camera->setInitialDrawCallback(new OpenVRInitialDrawCallback);
  camera->setPreDrawCallback(new OpenVRPreDrawCallback(camera.get(), buffer));
  camera->setFinalDrawCallback(new OpenVRPostDrawCallback(camera.get(), buffer));
  return camera;
}

void OpenVRDevice::PollDevices() {
  if (!IsReady() || !compositor_) return;
  // Poses are requested in the seated tracking space on every poll.
  compositor_->SetTrackingSpace(vr::TrackingUniverseSeated);
  // Every entry starts invalid, so a device the runtime leaves untouched counts as lost and keeps
  // its last pose.
  vr::TrackedDevicePose poses[vr::kMaxTrackedDeviceCount] = {};
  for (vr::TrackedDevicePose& p : poses) p.poseIsValid = false;
  compositor_->WaitGetPoses(poses, vr::kMaxTrackedDeviceCount, nullptr, 0);

  // Every headset and controller keeps its place in the lists, and a device whose pose is not
  // valid in this poll (tracking lost) keeps its last valid one (the rest pose before its
  // first): skipping it would hand its place, the head's or a hand's, to the next device.
  static_assert(kDeviceSlots == vr::kMaxTrackedDeviceCount, "one remembered pose per device");
  positions_.clear();
  orientations_.clear();
  for (uint32_t i = 0; i < vr::kMaxTrackedDeviceCount; ++i) {
    const vr::ETrackedDeviceClass kind = system_->GetTrackedDeviceClass(i);
    // Only headsets and controllers are listed, in device index order.
    if (kind != vr::TrackedDeviceClass_HMD && kind != vr::TrackedDeviceClass_Controller) continue;
    if (poses[i].poseIsValid) {
      const osg::Matrixd m = ToMatrix(poses[i].deviceToAbsoluteTracking);
      lastPositions_[i] = m.getTrans();
      // The position is the device matrix's translation, and the orientation is the rotation of
      // its inverse.
      lastOrientations_[i] = osg::Matrixd::inverse(m).getRotate();
    }
    positions_.push_back(lastPositions_[i]);
    orientations_.push_back(lastOrientations_[i]);
  }

  controllers_.clear();
  for (uint32_t i = 0; i < vr::kMaxTrackedDeviceCount; ++i) {
    if (system_->GetTrackedDeviceClass(i) != vr::TrackedDeviceClass_Controller) continue;
    ControllerState c;
    vr::VRControllerState raw = {};
    // Each flag is one bit of the pressed or touched mask. A controller whose state cannot be read
    // still adds a default entry, so entries stay in controller index order.
    if (system_->GetControllerState(i, &raw, sizeof raw)) {
      c.menuPressed = (raw.buttonPressed >> 1) & 1;
      c.triggerPressed = (raw.buttonPressed >> 33) & 1;
      c.gripPressed = (raw.buttonPressed >> 2) & 1;
      c.touchpadTouched = (raw.buttonTouched >> 32) & 1;
      for (int axis = 0; axis < vr::kControllerAxisCount; ++axis) {
        const osg::Vec2 xy(raw.axis[axis].x, raw.axis[axis].y);
        // Each axis's kind comes from the device's per-axis type property; a trackpad, trigger or
        // joystick axis fills that field, and other axes are ignored.
        const int32_t type = system_->GetInt32TrackedDeviceProperty(
            i, static_cast<vr::ETrackedDeviceProperty>(vr::Prop_Axis0Type_Int32 + axis));
        if (type == vr::ControllerAxis_TrackPad) c.trackpad = xy;
        if (type == vr::ControllerAxis_Trigger) c.trigger = xy;
        if (type == vr::ControllerAxis_Joystick) c.joystick = xy;
      }
    }
    controllers_.push_back(c);
  }
}

bool OpenVRDevice::SubmitEyes() {
  if (!IsReady() || !compositor_ || !eyes_[0] || !eyes_[1]) return false;
  bool ok = true;
  const vr::EVREye sides[2] = {vr::Eye_Left, vr::Eye_Right};
  for (int e = 0; e < 2; ++e) {
    const vr::Texture texture = {eyes_[e]->ResolveTexture(), vr::TextureType_OpenGL, vr::ColorSpace_Gamma};
    // Submit is on the left of &&, so the right eye is submitted even when the left failed; the
    // result is true only when both succeed.
    ok = compositor_->Submit(sides[e], &texture) == vr::VRCompositorError_None && ok;
  }
  return ok;
}

void OpenVRDevice::ShowMirror(osg::GraphicsContext* context) {
  // Nothing happens without a mirror or a context state. An eye buffer may be null, and BlitEyes
  // then leaves that half red.
  if (!mirror_ || !context || !context->getState()) return;
  mirror_->BlitEyes(*context->getState(), eyes_[0].get(), eyes_[1].get());
}

void OpenVRDevice::Shutdown(osg::GraphicsContext* context) {
  // GL names can only be deleted on their own context; without it they go with the context.
  const bool current =
      context && context->valid() && context->getState() && (mirror_ || eyes_[0] || eyes_[1]) && context->makeCurrent();
  if (mirror_) {
    if (current) mirror_->ReleaseFramebuffer(*context->getState());
    mirror_ = nullptr;
  }
  for (osg::ref_ptr<OpenVRTextureBuffer>& eye : eyes_) {
    if (!eye) continue;
    if (current) eye->ReleaseFramebuffers(*context->getState());
    eye = nullptr;
  }
  // Released only if it was made current here.
  if (current) context->releaseContext();
  positions_.clear();
  orientations_.clear();
  controllers_.clear();
  // The pose lists are emptied before this; with started_ false afterwards, a second Shutdown does
  // not stop the runtime again.
  StopRuntime();
  system_ = nullptr;
  renderModels_ = nullptr;
  compositor_ = nullptr;
}
