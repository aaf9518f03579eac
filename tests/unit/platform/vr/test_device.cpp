// The headset device against the simulated and the absent runtime: start-up failures, the pose
// and controller lists of a poll, and the eye geometry handed to the viewer.
#include <cmath>
#include <osg/ref_ptr>

#include "HeadsetSupport.h"
#include "user/UserInputClass.h"
#include "user/output/OpenVRDevice.h"

using HeadsetSupport::Simulate;

namespace {

osg::ref_ptr<OpenVRDevice> Device(std::string* out = nullptr, std::string* err = nullptr) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  osg::ref_ptr<OpenVRDevice> device = new OpenVRDevice(0.3f, 5000.0f, 18.0f, 4);
  const std::string o = testing::internal::GetCapturedStdout(), e = testing::internal::GetCapturedStderr();
  if (out) *out = o;
  if (err) *err = e;
  return device;
}

// Installs the description and throws away what the simulation prints while reading it. It then
// requires a ready device and polls once, so the getters return the first frame's lists.
osg::ref_ptr<OpenVRDevice> PolledDevice(const std::string& description) {
  testing::internal::CaptureStdout();
  Simulate(description);
  testing::internal::GetCapturedStdout();
  osg::ref_ptr<OpenVRDevice> device = Device();
  EXPECT_TRUE(device->IsReady());
  device->PollDevices();
  return device;
}

}  // namespace

// Each case is a start-up step that fails. The printed reason must appear on stderr, the device
// must stay unusable, and the runtime log must show a shutdown only when initialisation itself had
// succeeded.
TEST(HeadsetDevice, StartUpFailuresArePrintedAndLeaveTheDeviceNotReady) {
  struct Case {
    const char* description;  // null: the absent runtime
    const char* message;
    bool shutsDown;
  } cases[] = {
      {nullptr, "Error: Unable to initialize the OpenVR library.\nReason: Hmd Not Found Presence Failed (110)\n",
       false},
      {"fail init 108\n", "Error: Unable to initialize the OpenVR library.\nReason: Hmd Not Found (108)\n", false},
      {"fail system\n", "Error: Unable to initialize the OpenVR library.\nReason: Interface Not Found (105)\n", true},
      {"fail compositor\n", "Error: Compositor initialization failed\n", true},
      {"fail render_models\n", "Error: Unable to get render model interface!\nReason: Interface Not Found (105)\n",
       true},
  };
  // The `log run.log` prefix makes the simulation record its calls in the temp folder. The absent
  // runtime writes no log, so its case skips the log check.
  for (const Case& c : cases) {
    std::string folder;
    testing::internal::CaptureStdout();
    if (c.description)
      folder = Simulate(std::string("log run.log\n") + c.description);
    else
      vr::InstallRuntime(vr::MakeAbsentRuntime());
    testing::internal::GetCapturedStdout();
    std::string out, err;
    osg::ref_ptr<OpenVRDevice> device = Device(&out, &err);
    EXPECT_FALSE(device->IsReady()) << c.message;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // The driver name is printed only on a successful start, so it must not appear here.
    EXPECT_EQ(out.find("HMD driver name"), std::string::npos);
    // Nothing to poll or submit, and the runtime was stopped where it had started.
    device->PollDevices();
    EXPECT_TRUE(device->GetPositions().empty());
    EXPECT_FALSE(device->SubmitEyes());
    device->Shutdown(nullptr);
    // Init failures (the null and 108 cases) never started the runtime, so zero shutdowns are
    // expected; later failures (system, compositor, render models) expect exactly one.
    if (c.description) {
      const std::vector<std::string> log = HeadsetSupport::Lines(folder + "/run.log");
      EXPECT_EQ(HeadsetSupport::Count(log, "shutdown"), c.shutsDown ? 1 : 0) << c.description;
    }
  }
}

// The `serial` statement has no value, so the printed serial line ends right after the colon and
// space.
TEST(HeadsetDevice, ReadyDevicePrintsTheHeadsetsNameAndSerialAndShutsDownOnce) {
  testing::internal::CaptureStdout();
  const std::string folder = Simulate("log run.log\ndriver Bench Rig\nserial\n");
  testing::internal::GetCapturedStdout();
  std::string out;
  osg::ref_ptr<OpenVRDevice> device = Device(&out);
  ASSERT_TRUE(device->IsReady());
  EXPECT_NE(out.find("HMD driver name: Bench Rig\nHMD device serial number: \n"), std::string::npos) << out;
  // A second Shutdown must not reach the runtime again: the log holds one init and one shutdown.
  device->Shutdown(nullptr);
  device->Shutdown(nullptr);
  EXPECT_FALSE(device->IsReady());
  EXPECT_EQ(HeadsetSupport::Lines(folder + "/run.log"), (std::vector<std::string>{"init", "shutdown"}));
}

// With no `device` statements only device 0, the headset, exists. Its position comes straight from
// the pose's x y z.
TEST(HeadsetDevice, HeadsetAloneGivesOnePoseAndNoControllers) {
  osg::ref_ptr<OpenVRDevice> device = PolledDevice("pose 0 0.5 1.6 -0.25\n");
  ASSERT_EQ(device->GetPositions().size(), 1u);
  EXPECT_EQ(device->GetPositions()[0], osg::Vec3(0.5f, 1.6f, -0.25f));
  EXPECT_EQ(device->GetOrientations().size(), 1u);
  EXPECT_TRUE(device->GetControllerStates().empty());
}

// Devices 1, 2 and 4 are controllers and 3 is a tracker, so the lists hold the headset plus three
// controllers, in device order.
TEST(HeadsetDevice, PosesAndStatesOfEveryHeadsetAndController) {
  osg::ref_ptr<OpenVRDevice> device = PolledDevice(
      "device 1 controller\ndevice 2 controller\ndevice 3 tracker\ndevice 4 controller\n"
      "pose 0 0 0 0\npose 2 2 0 0\npose 3 3 0 0\npose 4 4 0 0\n"
      "buttons 1 menu\nbuttons 2 trigger\noff 4\nbuttons 4 menu trigger grip touchpad\n");
  // Device 1 has had no pose yet: it holds its place at the rest pose, so device 2 stays the
  // second controller. The tracker is neither headset nor controller.
  ASSERT_EQ(device->GetPositions().size(), 4u);
  // Index 1 is device 1, which has no pose, so it gets a zero position and the identity
  // quaternion.
  EXPECT_EQ(device->GetPositions()[1], osg::Vec3(0, 0, 0));
  EXPECT_EQ(device->GetOrientations()[1], osg::Quat());
  // Index 2 is device 2 and index 3 is device 4, because the tracker at device 3 takes no place.
  EXPECT_EQ(device->GetPositions()[2], osg::Vec3(2, 0, 0));
  EXPECT_EQ(device->GetPositions()[3], osg::Vec3(4, 0, 0));
  // One state per controller, in the same order: device 1 (menu), device 2 (trigger), device 4
  // (switched off).
  const std::vector<ControllerState> states = device->GetControllerStates();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_TRUE(states[0].menuPressed);
  EXPECT_FALSE(states[0].triggerPressed);
  EXPECT_TRUE(states[1].triggerPressed);
  // A controller whose state cannot be read (switched off) reports nothing pressed.
  EXPECT_FALSE(states[2].menuPressed || states[2].triggerPressed || states[2].gripPressed || states[2].touchpadTouched);
}

// Frame 1 has a turned head and three controllers. Frame 2 loses the head and device 1 while
// device 3 moves up. Frame 3 moves device 1 up. PolledDevice has already consumed frame 1.
TEST(HeadsetDevice, ALostPoseKeepsTheDevicesLastPoseAndPlace) {
  osg::ref_ptr<OpenVRDevice> device = PolledDevice(
      "device 1 controller\ndevice 2 controller\ndevice 3 controller\n"
      "pose 0 0 1.6 0 0 0.258819 0 0.965926\npose 1 1 0 0\npose 2 2 0 0\npose 3 3 0 0\n"
      "frame\nlost 0\nlost 1\npose 3 3 1 0\n"
      "frame\npose 1 1 1 0\n");
  // Kept so the later check can compare against the exact quaternion from frame 1.
  const osg::Quat turned = device->GetOrientations()[0];
  // Second poll, frame 2: poses 0 and 1 are invalid.
  device->PollDevices();
  // The head stays where it was, the first controller's hand in place, the others move on.
  std::vector<osg::Vec3> positions = device->GetPositions();
  ASSERT_EQ(positions.size(), 4u);
  EXPECT_EQ(positions[0], osg::Vec3(0, 1.6f, 0));
  EXPECT_EQ(device->GetOrientations()[0], turned);
  EXPECT_EQ(positions[1], osg::Vec3(1, 0, 0));
  EXPECT_EQ(positions[2], osg::Vec3(2, 0, 0));
  EXPECT_EQ(positions[3], osg::Vec3(3, 1, 0));
  // Third poll, frame 3: the head is still lost because frames carry state forward, and device 1
  // has a valid pose again at (1,1,0).
  device->PollDevices();
  positions = device->GetPositions();
  EXPECT_EQ(positions[0], osg::Vec3(0, 1.6f, 0));
  EXPECT_EQ(positions[1], osg::Vec3(1, 1, 0));
}

// Axis types follow the runtime's numbering: 1 track pad, 2 joystick, 3 trigger. Axis 4 has no
// axis_type statement, so its 7 7 goes nowhere.
TEST(HeadsetDevice, ButtonsAndAxesGoWhereTheirBitsAndAxisTypesSay) {
  osg::ref_ptr<OpenVRDevice> device = PolledDevice(
      "device 1 controller\n"
      "axis_type 1 0 1\naxis_type 1 1 3\naxis_type 1 2 2\naxis_type 1 3 1\n"
      "axis 1 0 0.1 0.2\naxis 1 1 0.9 0\naxis 1 2 -0.5 0.5\naxis 1 3 0.3 -0.4\naxis 1 4 7 7\n"
      "buttons 1 grip touchpad\n");
  const std::vector<ControllerState> states = device->GetControllerStates();
  ASSERT_EQ(states.size(), 1u);
  const ControllerState& s = states[0];
  // Axes 0 and 3 are both track pads. Axis 3 is read later and overwrites axis 0's (0.1, 0.2).
  EXPECT_EQ(s.trackpad, osg::Vec2(0.3f, -0.4f));  // the later track pad axis wins
  EXPECT_EQ(s.trigger, osg::Vec2(0.9f, 0));
  EXPECT_EQ(s.joystick, osg::Vec2(-0.5f, 0.5f));
  EXPECT_TRUE(s.gripPressed);
  EXPECT_TRUE(s.touchpadTouched);
  EXPECT_FALSE(s.menuPressed);
  EXPECT_FALSE(s.triggerPressed);
}

// The half angle builds the quaternion (0, sin 15°, 0, cos 15°), a 30° rotation about the
// runtime's y axis. This is a left turn, and QuatToEuler must report it as yaw -30° in its x
// component.
TEST(HeadsetDevice, TurningTheHeadLeftGivesANegativeYaw) {
  const double half = 15.0 * M_PI / 180.0;  // 30 degrees about the runtime's up axis
  osg::ref_ptr<OpenVRDevice> device =
      PolledDevice("pose 0 0 0 0 0 " + std::to_string(std::sin(half)) + " 0 " + std::to_string(std::cos(half)) + "\n");
  ASSERT_EQ(device->GetOrientations().size(), 1u);
  const osg::Quat q = device->GetOrientations()[0];
  const osg::Vec3d angles = QuatToEuler(q.x(), q.y(), q.z(), q.w());
  EXPECT_NEAR(angles.x() * 180.0 / M_PI, -30.0, 1e-3);
  // A pure turn must leave the other two angles at zero.
  EXPECT_NEAR(angles.y(), 0.0, 1e-6);
  EXPECT_NEAR(angles.z(), 0.0, 1e-6);
}

// The left eye sits at -0.032 m and the right at +0.032 m. The left projection has l=-1.2, r=0.8,
// b=-1, t=1, and the right eye keeps the simulation's default.
TEST(HeadsetDevice, EyeGeometryScalesTheOffsetsAndSplitsTheProjections) {
  testing::internal::CaptureStdout();
  Simulate("eye left -0.032 0 0\neye right 0.032 0 0\nprojection left -1.2 0.8 -1 1\n");
  testing::internal::GetCapturedStdout();
  osg::ref_ptr<OpenVRDevice> device = Device();
  // The IPD line goes to stderr during ComputeEyeGeometry, not during construction. 0.064 m
  // between the eyes prints as 64 mm.
  testing::internal::CaptureStderr();
  device->ComputeEyeGeometry();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Interpupillary Distance (IPD): 64 mm\n"), std::string::npos);
  // Eye offsets are scaled by the device's 18: 0.032 × 18 = 0.576.
  EXPECT_NEAR(device->EyeOffset(0).x(), -0.576f, 1e-5);
  EXPECT_NEAR(device->EyeOffset(1).x(), 0.576f, 1e-5);
  // View offsets move the world against the eye, so the left one translates by +0.576 and the
  // right by -0.576.
  EXPECT_NEAR(device->LeftViewOffset().getTrans().x(), 0.576, 1e-5);
  EXPECT_NEAR(device->RightViewOffset().getTrans().x(), -0.576, 1e-5);
  // The left eye's frustum is shifted: (r + l) / (r - l) = -0.2.
  EXPECT_NEAR(device->EyeProjection(0)(2, 0), -0.2, 1e-6);
  // The projection offset undoes the eye's frustum shift: left 0.2 against its -0.2, while the
  // right eye's shift of zero leaves its offset at 0.
  EXPECT_NEAR(device->LeftProjectionOffset().getTrans().x(), 0.2, 1e-6);
  EXPECT_NEAR(device->RightProjectionOffset().getTrans().x(), 0.0, 1e-6);
  // The centre projection is checked against the two eyes: (2,0) = (-0.2 + 0) / 2 = -0.1, and
  // (0,0) = 2 / (r - l) = 2 / 2 = 1 for the left frustum. Its (2,3) of -1 is the usual perspective
  // w row.
  const osg::Matrixd centre = device->CentreProjection();
  EXPECT_NEAR(centre(2, 0), -0.1, 1e-6);
  EXPECT_NEAR(centre(0, 0), 1.0, 1e-6);
  EXPECT_NEAR(centre(2, 3), -1.0, 1e-6);
  // Near and far clip as created: -2 f n / (f - n).
  EXPECT_NEAR(centre(3, 2), -2.0 * 5000 * 0.3 / (5000 - 0.3), 1e-4);
  device->Shutdown(nullptr);
}
