// The simulated headset's description file: what each statement gives the runtime calls, and
// the reasons bad lines are refused.
#include <malloc.h>

#include "HeadsetSupport.h"

using HeadsetSupport::Simulate;

namespace {

vr::IVRSystem* StartSystem() {
  vr::EVRInitError error = vr::VRInitError_Unknown;
  vr::VR_InitInternal(&error, vr::VRApplication_Scene);
  EXPECT_EQ(error, vr::VRInitError_None);
  return static_cast<vr::IVRSystem*>(vr::VR_GetGenericInterface("IVRSystem_012", &error));
}

}  // namespace

TEST(SimulatedRuntime, BadLinesAreReportedWithTheirNumberAndIgnored) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"teleport 1", "unknown statement teleport"},
      {"pose 16 0 0 0", "pose needs a device number 0..15"},
      {"pose 1 0 0", "needs 3 numbers"},
      {"pose 1 0 0 0 0 0 0 0", "pose needs a non-zero quaternion"},
      {"pose 1 0 nan 0", "needs 3 numbers"},
      {"render_size 0 10", "render_size needs two sizes 1..8192"},
      {"projection left 1 -1 -1 1", "projection needs left < right and bottom < top"},
      {"eye middle 0 0 0", "eye needs left or right"},
      {"buttons 1 trigger jump", "unknown button jump"},
      {"axis 1 5 0 0", "axis needs an axis 0..4"},
      {"axis_type 1 0 7", "axis_type needs an axis 0..4 and a type 0..3"},
      {"device 2 toaster", "device needs hmd, controller, tracker or none"},
      {"lost 1 2", "unexpected 2"},
      {"fail everything", "fail needs init, system, compositor or render_models"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    // The folder path returned by Simulate is part of the expected warning text.
    const std::string folder = Simulate(std::string("# first\n\n") + c.line + "\n");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: headset simulation " + folder + "/headset.txt line 3: " + c.reason + " (ignored)"),
              std::string::npos)
        << c.line << "\n"
        << out;
  }
}

// An unreadable file gives no runtime at all, only a warning.
TEST(SimulatedRuntime, UnreadableFileLeavesNoRuntime) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(vr::MakeSimulatedRuntime("/nonexistent/headset.txt"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "Warning: headset simulation file /nonexistent/headset.txt cannot be read; no headset"),
            std::string::npos);
}

// Three frames are described. Frame 1 has the head at (1,2,3) and the trigger held. Frame 2 moves
// the head and keeps the trigger. Frame 3 releases the buttons. Each WaitGetPoses call advances
// one frame, and the fourth call repeats frame 3.
TEST(SimulatedRuntime, FramesCarryTheirStateForwardAndTheLastOneHolds) {
  testing::internal::CaptureStdout();
  Simulate(
      "device 1 controller\n"
      "pose 0 1 2 3\n"
      "buttons 1 trigger\n"
      "frame\n"
      "pose 0 4 5 6\n"
      "frame\n"
      "buttons 1 none\n");
  testing::internal::GetCapturedStdout();
  vr::IVRSystem* system = StartSystem();
  auto* compositor = static_cast<vr::IVRCompositor*>(vr::VR_GetGenericInterface("IVRCompositor_016", nullptr));
  ASSERT_TRUE(system && compositor);
  // Each row is the expected x, y and z of the head's translation column, followed by whether the
  // trigger bit is set.
  const float expected[][4] = {{1, 2, 3, 1}, {4, 5, 6, 1}, {4, 5, 6, 0}, {4, 5, 6, 0}};
  for (const auto& e : expected) {
    vr::TrackedDevicePose poses[vr::kMaxTrackedDeviceCount] = {};
    compositor->WaitGetPoses(poses, vr::kMaxTrackedDeviceCount, nullptr, 0);
    ASSERT_TRUE(poses[0].poseIsValid);
    // Device 1 is a controller but never had a pose, so its pose stays invalid in every frame.
    EXPECT_FALSE(poses[1].poseIsValid);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(poses[0].deviceToAbsoluteTracking.m[i][3], e[i]);
    vr::VRControllerState state = {};
    ASSERT_TRUE(system->GetControllerState(1, &state, sizeof state));
    // Bit 33 is the runtime's trigger button bit, the one set by `buttons 1 trigger`.
    EXPECT_EQ((state.buttonPressed >> 33) & 1, e[3] == 1);
  }
  vr::VR_ShutdownInternal();
}

// Text from # to the end of the line is dropped, and the spaces before it are trimmed. That gives
// "Test Rig" without trailing spaces and "SN-42" even with no space before the #. The single frame
// statement makes 2 frames, and no warnings are printed.
TEST(SimulatedRuntime, AHashStartsACommentAnywhereOnTheLine) {
  testing::internal::CaptureStdout();
  Simulate(
      "driver Test Rig   # the name the player prints\n"
      "serial SN-42#no space needed\n"
      "device 1 controller          # a controller\n"
      "pose 1 0.5 1 0 # position only\n"
      "buttons 1 trigger  # pressed\n"
      "frame   # the next frame\n"
      "lost 1 # gone\n");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  EXPECT_NE(out.find(": 2 frame(s)"), std::string::npos) << out;
  vr::IVRSystem* system = StartSystem();
  auto* compositor = static_cast<vr::IVRCompositor*>(vr::VR_GetGenericInterface("IVRCompositor_016", nullptr));
  ASSERT_TRUE(system && compositor);
  char text[32];
  system->GetStringTrackedDeviceProperty(0, vr::Prop_TrackingSystemName_String, text, sizeof text);
  EXPECT_STREQ(text, "Test Rig");
  system->GetStringTrackedDeviceProperty(0, vr::Prop_SerialNumber_String, text, sizeof text);
  EXPECT_STREQ(text, "SN-42");
  EXPECT_EQ(system->GetTrackedDeviceClass(1), vr::TrackedDeviceClass_Controller);
  // In frame 1 device 1's pose is valid. In frame 2 `lost 1` makes it invalid but keeps its
  // position of 0.5. The trigger carries over into both frames.
  for (bool valid : {true, false}) {
    vr::TrackedDevicePose poses[vr::kMaxTrackedDeviceCount] = {};
    compositor->WaitGetPoses(poses, vr::kMaxTrackedDeviceCount, nullptr, 0);
    EXPECT_EQ(poses[1].poseIsValid, valid);
    EXPECT_FLOAT_EQ(poses[1].deviceToAbsoluteTracking.m[0][3], 0.5f);
    vr::VRControllerState state = {};
    ASSERT_TRUE(system->GetControllerState(1, &state, sizeof state));
    EXPECT_EQ((state.buttonPressed >> 33) & 1, 1u);
  }
  vr::VR_ShutdownInternal();
}

TEST(SimulatedRuntime, ManyFramesCostMemoryInProportionToTheFile) {
  std::string text = "device 1 controller\n";
  // Every one of the 30000 passes adds a frame statement, so the file describes 30001 frames. A
  // pose is written only on even passes.
  for (int i = 0; i < 30000; ++i) text += i % 2 ? "frame\n" : "pose 1 0 1.5 0\nframe\n";
  // glibc's mallinfo2 is sampled around the load: uordblks counts bytes in use from the heap, and
  // hblkhd counts bytes in mmap'd blocks.
  const struct mallinfo2 before = mallinfo2();
  testing::internal::CaptureStdout();
  const testsupport::TempFolder temp("headset");
  const std::string folder = temp.str();
  std::ofstream(folder + "/headset.txt") << text;
  std::unique_ptr<vr::Runtime> runtime = vr::MakeSimulatedRuntime(folder + "/headset.txt");
  const std::string out = testing::internal::GetCapturedStdout();
  const struct mallinfo2 after = mallinfo2();
  ASSERT_NE(runtime, nullptr);
  EXPECT_NE(out.find(": 30001 frame(s)"), std::string::npos) << out;
  const double used = double(after.uordblks + after.hblkhd) - double(before.uordblks + before.hblkhd);
  // Loading may use at most ten bytes per byte of the file, so frames can't each store a full copy
  // of every device's state.
  EXPECT_LT(used, 10.0 * text.size()) << used << " bytes for a file of " << text.size();
}

TEST(SimulatedRuntime, StringPropertiesAskForTheirLengthFirst) {
  testing::internal::CaptureStdout();
  Simulate("driver My Headset 2\n");
  testing::internal::GetCapturedStdout();
  vr::IVRSystem* system = StartSystem();
  ASSERT_TRUE(system);
  // "My Headset 2" has 12 characters, so every call reports 13 including the terminator, whether
  // or not a buffer is given.
  EXPECT_EQ(system->GetStringTrackedDeviceProperty(0, vr::Prop_TrackingSystemName_String, nullptr, 0), 13u);
  char small[4] = "xyz";
  EXPECT_EQ(system->GetStringTrackedDeviceProperty(0, vr::Prop_TrackingSystemName_String, small, sizeof small), 13u);
  // A buffer too small for the value is left untouched.
  EXPECT_STREQ(small, "xyz");
  char text[13];
  system->GetStringTrackedDeviceProperty(0, vr::Prop_TrackingSystemName_String, text, sizeof text);
  EXPECT_STREQ(text, "My Headset 2");
  // A property with no value reports length 0.
  EXPECT_EQ(system->GetStringTrackedDeviceProperty(1, vr::Prop_SerialNumber_String, nullptr, 0), 0u);
  vr::VR_ShutdownInternal();
}

TEST(SimulatedRuntime, InterfacesOnlyAfterStartAndUnderTheirOwnVersion) {
  testing::internal::CaptureStdout();
  Simulate("");
  testing::internal::GetCapturedStdout();
  // Before init, interface lookups fail with InterfaceNotFound.
  vr::EVRInitError error = vr::VRInitError_None;
  EXPECT_EQ(vr::VR_GetGenericInterface("IVRSystem_012", &error), nullptr);
  EXPECT_EQ(error, vr::VRInitError_Init_InterfaceNotFound);
  StartSystem();
  EXPECT_TRUE(vr::VR_IsInterfaceVersionValid("IVRSystem_012"));
  // Only the exact version strings are accepted: system 012, compositor 016 (015 is refused) and
  // render models 005.
  EXPECT_FALSE(vr::VR_IsInterfaceVersionValid("IVRSystem_011"));
  EXPECT_EQ(vr::VR_GetGenericInterface("IVRCompositor_015", &error), nullptr);
  EXPECT_NE(vr::VR_GetGenericInterface("IVRRenderModels_005", &error), nullptr);
  vr::VR_ShutdownInternal();
}
