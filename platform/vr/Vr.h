// The head-mounted display runtime calls the player makes. The runtime behind them is chosen
// once per process; the default is the absent runtime (no headset present).
#pragma once

#include <cstdint>
#include <memory>

namespace vr {

enum EVRInitError {
  VRInitError_None = 0,
  VRInitError_Init_InterfaceNotFound = 105,
  VRInitError_Init_HmdNotFoundPresenceFailed = 110,
};

enum EVRApplicationType { VRApplication_Scene = 1 };

// One headset runtime. Interfaces are opaque pointers handed back by name and version.
class Runtime {
 public:
  virtual ~Runtime() = default;
  virtual bool IsHmdPresent() = 0;
  virtual uint32_t Init(EVRInitError* error, EVRApplicationType type) = 0;
  virtual bool IsInterfaceVersionValid(const char* version) = 0;
  virtual void* GetGenericInterface(const char* version, EVRInitError* error) = 0;
  virtual void Shutdown() = 0;
};

// The runtime every call below goes to; the absent one unless another was installed.
Runtime& CurrentRuntime();
void InstallRuntime(std::unique_ptr<Runtime> runtime);

bool VR_IsHmdPresent();
uint32_t VR_InitInternal(EVRInitError* error, EVRApplicationType type);
bool VR_IsInterfaceVersionValid(const char* version);
void* VR_GetGenericInterface(const char* version, EVRInitError* error);
void VR_ShutdownInternal();
const char* VR_GetVRInitErrorAsEnglishDescription(EVRInitError error);

}  // namespace vr
