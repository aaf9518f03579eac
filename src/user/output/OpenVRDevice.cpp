#include "user/output/OpenVRDevice.h"

#include <osg/Notify>

#include "vr/Vr.h"

namespace {
const char* const kSystemVersion = "IVRSystem_012";
const char* const kCompositorVersion = "IVRCompositor_016";
const char* const kRenderModelsVersion = "IVRRenderModels_005";
}  // namespace

OpenVRDevice::OpenVRDevice(float nearClip, float farClip, float worldUnitsPerMetre, int samples)
    : nearClip_(nearClip), farClip_(farClip), worldUnitsPerMetre_(worldUnitsPerMetre), samples_(samples) {
  vr::EVRInitError error = vr::VRInitError_None;
  vr::VR_InitInternal(&error, vr::VRApplication_Scene);
  if (error == vr::VRInitError_None) {
    started_ = true;
    if (vr::VR_IsInterfaceVersionValid(kSystemVersion)) {
      system_ = vr::VR_GetGenericInterface(kSystemVersion, &error);
    } else {
      vr::VR_ShutdownInternal();
      started_ = false;
      error = vr::VRInitError_Init_InterfaceNotFound;
    }
  }
  if (error != vr::VRInitError_None) {
    system_ = nullptr;
    OSG_WARN << "Error: Unable to initialize the OpenVR library.\n"
             << "Reason: " << vr::VR_GetVRInitErrorAsEnglishDescription(error) << std::endl;
    return;
  }
  if (!vr::VR_GetGenericInterface(kCompositorVersion, &error)) {
    system_ = nullptr;
    vr::VR_ShutdownInternal();
    started_ = false;
    OSG_WARN << "Error: Compositor initialization failed" << std::endl;
    return;
  }
  renderModels_ = vr::VR_GetGenericInterface(kRenderModelsVersion, &error);
  if (!renderModels_) {
    system_ = nullptr;
    vr::VR_ShutdownInternal();
    started_ = false;
    OSG_WARN << "Error: Unable to get render model interface!\n"
             << "Reason: " << vr::VR_GetVRInitErrorAsEnglishDescription(error) << std::endl;
  }
}

OpenVRDevice::~OpenVRDevice() = default;

osg::ref_ptr<osg::GraphicsContext::Traits> OpenVRDevice::WindowTraits() const {
  if (!osg::GraphicsContext::getWindowingSystemInterface()) {
    OSG_NOTICE << "Error, no WindowSystemInterface available, cannot create windows." << std::endl;
    return nullptr;
  }
  osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
  traits->readDISPLAY();
  traits->setUndefinedScreenDetailsToDefaultScreen();
  if (traits->displayNum < 0) traits->displayNum = 0;
  if (traits->screenNum < 0) traits->screenNum = 0;
  traits->windowDecoration = true;
  traits->x = 50;
  traits->y = 50;
  traits->width = 800;
  traits->height = 450;
  traits->doubleBuffer = true;
  traits->sharedContext = nullptr;
  traits->vsync = false;
  return traits;
}

void OpenVRDevice::Shutdown(osg::GraphicsContext*) {
  positions_.clear();
  orientations_.clear();
  controllers_.clear();
  if (started_) vr::VR_ShutdownInternal();
  started_ = false;
  system_ = renderModels_ = nullptr;
}
