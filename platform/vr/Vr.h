// The head-mounted display runtime calls the player makes. The runtime behind them is chosen
// once per process: the simulated headset when DRAVIK_VR_SIMULATION names a description file,
// otherwise the absent runtime (no headset present).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vr {

enum EVRInitError : int32_t {
  VRInitError_None = 0,
  VRInitError_Unknown = 1,
  VRInitError_Init_InterfaceNotFound = 105,
  VRInitError_Init_HmdNotFound = 108,
  VRInitError_Init_HmdNotFoundPresenceFailed = 110,
};

enum EVRApplicationType : int32_t { VRApplication_Scene = 1 };

const uint32_t kMaxTrackedDeviceCount = 16;

enum ETrackedDeviceClass : int32_t {
  TrackedDeviceClass_Invalid = 0,
  TrackedDeviceClass_HMD = 1,
  TrackedDeviceClass_Controller = 2,
  TrackedDeviceClass_Tracker = 3,
};

enum ETrackedDeviceProperty : int32_t {
  Prop_TrackingSystemName_String = 1000,
  Prop_SerialNumber_String = 1002,
  Prop_Axis0Type_Int32 = 3002,
};

enum EVRControllerAxisType : int32_t {
  ControllerAxis_None = 0,
  ControllerAxis_TrackPad = 1,
  ControllerAxis_Joystick = 2,
  ControllerAxis_Trigger = 3,
};

enum EVREye : int32_t { Eye_Left = 0, Eye_Right = 1 };
enum ETrackingUniverseOrigin : int32_t { TrackingUniverseSeated = 0, TrackingUniverseStanding = 1 };
enum ETextureType : int32_t { TextureType_OpenGL = 1 };
enum EColorSpace : int32_t { ColorSpace_Auto = 0, ColorSpace_Gamma = 1 };
enum EVRCompositorError : int32_t { VRCompositorError_None = 0, VRCompositorError_InvalidTexture = 107 };

// Row-major matrices acting on column vectors; translation in the last column.
struct HmdMatrix34 {
  float m[3][4];
};
struct HmdMatrix44 {
  float m[4][4];
};

struct TrackedDevicePose {
  HmdMatrix34 deviceToAbsoluteTracking;
  bool poseIsValid;
  bool deviceIsConnected;
};

struct ControllerAxis {
  float x, y;
};

const int kControllerAxisCount = 5;

struct VRControllerState {
  uint32_t packetNum;
  uint64_t buttonPressed;  // bit n: button n
  uint64_t buttonTouched;
  ControllerAxis axis[kControllerAxisCount];
};

struct Texture {
  uintptr_t handle;  // the GL texture name
  ETextureType type;
  EColorSpace colorSpace;
};

// The interface versions the player asks the runtime for (VR_GetGenericInterface).
inline const char* const IVRSystem_Version = "IVRSystem_012";
inline const char* const IVRCompositor_Version = "IVRCompositor_016";
inline const char* const IVRRenderModels_Version = "IVRRenderModels_005";

class IVRSystem {
 public:
  virtual ~IVRSystem() = default;
  virtual void GetRecommendedRenderTargetSize(uint32_t* width, uint32_t* height) = 0;
  virtual HmdMatrix44 GetProjectionMatrix(EVREye eye, float nearZ, float farZ) = 0;
  virtual HmdMatrix34 GetEyeToHeadTransform(EVREye eye) = 0;
  virtual ETrackedDeviceClass GetTrackedDeviceClass(uint32_t device) = 0;
  // Copies the text with its terminating zero when it fits; returns the size it needs
  // (0 for an unknown property).
  virtual uint32_t GetStringTrackedDeviceProperty(uint32_t device, ETrackedDeviceProperty prop, char* buffer,
                                                  uint32_t size) = 0;
  virtual int32_t GetInt32TrackedDeviceProperty(uint32_t device, ETrackedDeviceProperty prop) = 0;
  virtual bool GetControllerState(uint32_t device, VRControllerState* state, uint32_t stateSize) = 0;
};

class IVRCompositor {
 public:
  virtual ~IVRCompositor() = default;
  virtual void SetTrackingSpace(ETrackingUniverseOrigin origin) = 0;
  // Blocks until the next frame is due, then fills the render poses.
  virtual EVRCompositorError WaitGetPoses(TrackedDevicePose* renderPoses, uint32_t renderCount,
                                          TrackedDevicePose* gamePoses, uint32_t gameCount) = 0;
  virtual EVRCompositorError Submit(EVREye eye, const Texture* texture) = 0;
};

class IVRRenderModels {
 public:
  virtual ~IVRRenderModels() = default;
};

// One headset runtime. Interfaces are handed back by name and version.
class Runtime {
 public:
  virtual ~Runtime() = default;
  virtual bool IsHmdPresent() = 0;
  virtual uint32_t Init(EVRInitError* error, EVRApplicationType type) = 0;
  virtual bool IsInterfaceVersionValid(const char* version) = 0;
  virtual void* GetGenericInterface(const char* version, EVRInitError* error) = 0;
  virtual void Shutdown() = 0;
};

// The environment value naming the simulated headset's description file.
extern const char* const kSimulationVariable;

// The runtime every call below goes to (made on first use), and a way to replace it.
Runtime& CurrentRuntime();
void InstallRuntime(std::unique_ptr<Runtime> runtime);
std::unique_ptr<Runtime> MakeAbsentRuntime();
// The simulated headset described by the file at path; null (with a printed reason) when the
// file cannot be read.
std::unique_ptr<Runtime> MakeSimulatedRuntime(const std::string& path);

// The process's scheduling priority raised as far as this user may (the headset's frame pacing
// wants it); false when the system refuses.
bool RaiseProcessPriority();

bool VR_IsHmdPresent();
uint32_t VR_InitInternal(EVRInitError* error, EVRApplicationType type);
bool VR_IsInterfaceVersionValid(const char* version);
void* VR_GetGenericInterface(const char* version, EVRInitError* error);
void VR_ShutdownInternal();
const char* VR_GetVRInitErrorAsEnglishDescription(EVRInitError error);

}  // namespace vr
