/*
 * Picks and holds the process's headset runtime and forwards every VR_ call to it. The runtime is
 * made on the first call from kSimulationVariable: a readable description file gives the simulated
 * headset, and anything else gives the absent runtime. InstallRuntime can replace it at any time,
 * and later calls then go to the new one.
 */
#include "vr/Vr.h"

#include <sys/resource.h>

#include <cstdlib>

namespace vr {

const char* const kSimulationVariable = "DRAVIK_VR_SIMULATION";

namespace {

// No headset runtime is installed on this machine: nothing is present and nothing starts.
class AbsentRuntime : public Runtime {
 public:
  bool IsHmdPresent() override { return false; }
  uint32_t Init(EVRInitError* error, EVRApplicationType) override {
    // Init always fails, so no session starts and no interface can be obtained.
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

std::unique_ptr<Runtime> MakeDefaultRuntime() {
  const char* path = std::getenv(kSimulationVariable);
  // An unset or empty variable, or a file that cannot be read, falls back to the absent runtime.
  if (path && *path) {
    std::unique_ptr<Runtime> simulated = MakeSimulatedRuntime(path);
    if (simulated) return simulated;
  }
  return MakeAbsentRuntime();
}

// A function-local static, so the runtime is held from its first use until the process ends.
std::unique_ptr<Runtime>& Slot() {
  static std::unique_ptr<Runtime> runtime;
  return runtime;
}

}  // namespace

std::unique_ptr<Runtime> MakeAbsentRuntime() { return std::unique_ptr<Runtime>(new AbsentRuntime); }

Runtime& CurrentRuntime() {
  if (!Slot()) Slot() = MakeDefaultRuntime();
  return *Slot();
}

void InstallRuntime(std::unique_ptr<Runtime> runtime) {
  // A null runtime is ignored, and the current one stays.
  if (runtime) Slot() = std::move(runtime);
}

// Asks for niceness -10. It returns false when the system refuses, for example when the user lacks
// the privilege to lower niceness.
bool RaiseProcessPriority() { return setpriority(PRIO_PROCESS, 0, -10) == 0; }

bool VR_IsHmdPresent() { return CurrentRuntime().IsHmdPresent(); }
uint32_t VR_InitInternal(EVRInitError* error, EVRApplicationType type) { return CurrentRuntime().Init(error, type); }
bool VR_IsInterfaceVersionValid(const char* version) { return CurrentRuntime().IsInterfaceVersionValid(version); }
void* VR_GetGenericInterface(const char* version, EVRInitError* error) {
  return CurrentRuntime().GetGenericInterface(version, error);
}
void VR_ShutdownInternal() { CurrentRuntime().Shutdown(); }

// Codes other than the five listed get "Unknown error".
const char* VR_GetVRInitErrorAsEnglishDescription(EVRInitError error) {
  switch (error) {
    case VRInitError_None:
      return "No Error (0)";
    case VRInitError_Unknown:
      return "Unknown (1)";
    case VRInitError_Init_InterfaceNotFound:
      return "Interface Not Found (105)";
    case VRInitError_Init_HmdNotFound:
      return "Hmd Not Found (108)";
    case VRInitError_Init_HmdNotFoundPresenceFailed:
      return "Hmd Not Found Presence Failed (110)";
  }
  return "Unknown error";
}

}  // namespace vr
