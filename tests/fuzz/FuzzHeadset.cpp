// The simulated headset's description file: read, then (unless it names a log, which the
// runtime would create) started and asked for what it describes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFile.h"
#include "vr/Vr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzz::AsFile(data, size, ".txt");
  std::unique_ptr<vr::Runtime> runtime = vr::MakeSimulatedRuntime(path);
  // No runtime, or one that reports no headset, ends the input before Init is tried.
  if (!runtime || !runtime->IsHmdPresent()) return 0;
  // Any input containing "log" anywhere in its bytes is skipped, not only one whose log entry is
  // named.
  if (std::string(reinterpret_cast<const char*>(data), size).find("log") != std::string::npos) return 0;
  vr::EVRInitError error = vr::VRInitError_None;
  if (!runtime->Init(&error, vr::VRApplication_Scene)) return 0;
  // A null interface skips the queries, but Shutdown still runs because Init succeeded.
  auto* system = static_cast<vr::IVRSystem*>(runtime->GetGenericInterface("IVRSystem_012", &error));
  if (system) {
    uint32_t width = 0, height = 0;
    system->GetRecommendedRenderTargetSize(&width, &height);
    (void)system->GetProjectionMatrix(vr::Eye_Left, 0.1f, 100.0f);
    (void)system->GetEyeToHeadTransform(vr::Eye_Right);
    // Every device index up to the maximum is asked, so indexes with no device are exercised too.
    for (uint32_t device = 0; device < vr::kMaxTrackedDeviceCount; ++device) {
      (void)system->GetTrackedDeviceClass(device);
      char text[64];
      (void)system->GetStringTrackedDeviceProperty(device, vr::Prop_TrackingSystemName_String, text, sizeof text);
      vr::VRControllerState state;
      (void)system->GetControllerState(device, &state, sizeof state);
    }
  }
  // Reached on every path after a successful Init, pairing each Init with one Shutdown.
  runtime->Shutdown();
  return 0;
}
