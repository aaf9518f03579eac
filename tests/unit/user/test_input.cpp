// Headset angles from quaternions, and the input aggregate without a headset.
#include <cmath>
#include <osgViewer/Viewer>

#include "TestSupport.h"
#include "user/UserInputClass.h"

// QuatToEuler returns heading, attitude and bank in radians as x, y and z. At the poles x*y + z*w
// reaches ±0.5: 0.25 + 0.25 gives attitude π/2 and -0.25 - 0.25 gives -π/2, with heading π/2 and
// bank 0 in both cases.
TEST(QuatToEuler, AxesAndPoles) {
  const double h = std::sqrt(0.5);
  const struct {
    double x, y, z, w;
    double heading, attitude, bank;
  } cases[] = {
      {0, 0, 0, 1, 0, 0, 0},
      {h, 0, 0, h, 0, 0, M_PI / 2},                    // a quarter turn about x
      {0, h, 0, h, M_PI / 2, 0, 0},                    // about y
      {0.5, 0.5, 0.5, 0.5, M_PI / 2, M_PI / 2, 0},     // test = 0.5: north pole
      {-0.5, 0.5, -0.5, 0.5, M_PI / 2, -M_PI / 2, 0},  // test = -0.5: south pole
  };
  for (const auto& c : cases) {
    const osg::Vec3d e = QuatToEuler(c.x, c.y, c.z, c.w);
    EXPECT_NEAR(e.x(), c.heading, 1e-9) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(e.y(), c.attitude, 1e-9);
    EXPECT_NEAR(e.z(), c.bank, 1e-9);
  }
  // A quarter turn about z sits on the pole test (x*y + z*w = 0.5) once exact.
  const osg::Vec3d z = QuatToEuler(0, 0, h, h);
  // The looser 1e-6 allows for h * h rounding just off 0.5.
  EXPECT_NEAR(z.y(), M_PI / 2, 1e-6);
}

// Without a headset three event handlers are registered; after Update, SetLookAngles(90, 10, 5)
// gives z = 90 and x = 10 while y stays 0, and a second read returns the same angles.
TEST(UserInputClass, WithoutHeadsetPosesAreInvalidAndLookFollowsTheMouse) {
  auto config = TestSupport::Config("");
  osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
  UserInputClass input(viewer, config.get());
  EXPECT_EQ(viewer->getEventHandlers().size(), 3u);
  EXPECT_FALSE(input.GetVRPoses().valid);
  input.SetLookAngles(90, 10, 5);
  input.Update();
  const HeadAngles a = input.GetHeadAngles();
  EXPECT_FLOAT_EQ(a.z, 90);
  EXPECT_FLOAT_EQ(a.x, 10);
  EXPECT_FLOAT_EQ(a.y, 0);
  const HeadAngles b = input.GetHeadAngles();
  EXPECT_EQ(b.z, a.z);
  EXPECT_EQ(b.x, a.x);
  // The movement command reports kind 1 even with no input.
  EXPECT_EQ(input.GetMovementCommand().kind, 1);
  EXPECT_TRUE(input.TakeKeyRecords().empty());
}

TEST(UserInputClass, HeadsetModeWithoutRuntimeKeepsInvalidPoses) {
  auto config = TestSupport::Config("");
  osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
  UserInputClass input(viewer, config.get());
  testing::internal::CaptureStderr();
  // Without a runtime the device prints an error carrying "(110)" to standard error and is not
  // ready, yet attaching it still turns headset mode on, with invalid poses and zero angles.
  osg::ref_ptr<OpenVRDevice> device = new OpenVRDevice(0.3f, 5000, 18, 4);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error: Unable to initialize the OpenVR library."), std::string::npos);
  EXPECT_NE(err.find("(110)"), std::string::npos);
  EXPECT_FALSE(device->IsReady());
  input.SetVRDevice(device);
  EXPECT_TRUE(input.VROn());
  input.Update();
  EXPECT_FALSE(input.GetVRPoses().valid);
  const HeadAngles a = input.GetHeadAngles();
  EXPECT_EQ(a.z, 0);
  EXPECT_EQ(a.x, 0);
  device->Shutdown(nullptr);
}
