#include "vr/Vr.h"

namespace vr {
namespace {

// No headset runtime is installed on this machine: nothing is present and nothing starts.
class AbsentRuntime : public Runtime {
 public:
  bool IsHmdPresent() override { return false; }
  uint32_t Init(EVRInitError* error, EVRApplicationType) override {
    if (error) *error = VRInitError_Init_HmdNotFoundPresenceFailed;
    return 0;
  }
  bool IsInterfaceVersionValid(const char*) override { return false; }
  void* GetGenericInterface(const char*, EVRInitError* error) override {
    if (error) *error = VRInitError_Init_InterfaceNotFound;
    return nullptr;
  }
  void Shutdown() override {}
};

std::unique_ptr<Runtime>& Slot() {
  static std::unique_ptr<Runtime> runtime(new AbsentRuntime);
  return runtime;
}

}  // namespace

Runtime& CurrentRuntime() { return *Slot(); }
void InstallRuntime(std::unique_ptr<Runtime> runtime) {
  if (runtime) Slot() = std::move(runtime);
}

bool VR_IsHmdPresent() { return CurrentRuntime().IsHmdPresent(); }
uint32_t VR_InitInternal(EVRInitError* error, EVRApplicationType type) { return CurrentRuntime().Init(error, type); }
bool VR_IsInterfaceVersionValid(const char* version) { return CurrentRuntime().IsInterfaceVersionValid(version); }
void* VR_GetGenericInterface(const char* version, EVRInitError* error) {
  return CurrentRuntime().GetGenericInterface(version, error);
}
void VR_ShutdownInternal() { CurrentRuntime().Shutdown(); }

const char* VR_GetVRInitErrorAsEnglishDescription(EVRInitError error) {
  switch (error) {
    case VRInitError_None:
      return "No Error (0)";
    case VRInitError_Init_InterfaceNotFound:
      return "Interface Not Found (105)";
    case VRInitError_Init_HmdNotFoundPresenceFailed:
      return "Hmd Not Found Presence Failed (110)";
  }
  return "Unknown error";
}

}  // namespace vr
