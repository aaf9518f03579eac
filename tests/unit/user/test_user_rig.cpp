// The user rig in a real window: first view, view matrix from the head angles, the view
// uniforms, key events with the "_USE" event, and the diagnostics text.
#include <functional>
#include <osg/MatrixTransform>
#include <osgViewer/GraphicsWindow>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "SceneFixtures.h"
#include "TestSupport.h"
#include "user/UserClass.h"
#include "user/UserFootClass.h"

namespace {
// Full-screen sized window at the origin, with MasterVolume 0.
const char* const kConfig =
    "#windowed 1\n#window.left 0\n#window.top 0\n#window.width 800\n#window.height 600\n#MasterVolume 0\n";

struct RigTest : ::testing::Test {
  void SetUp() override {
    // The finder's cache is static, so it is cleared to keep nodes from a previous test's scene
    // from being found.
    FindNamedNodeVisitor::ClearCache();
    config = TestSupport::Config(kConfig);
    testing::internal::CaptureStdout();
    user.reset(new UserClass(config.get()));
    top = new osg::Group;
    osg::ref_ptr<osg::MatrixTransform> hud3d = new osg::MatrixTransform;
    hud3d->setName("HUD3D");
    top->addChild(hud3d.get());
    // The scene holds a HUD3D transform and a box named Sphere01. The diagnostics text later
    // reports "parent: Sphere01" for a scene like this.
    top->addChild(SceneFixtures::Box("Sphere01", -1, -1, -1, 1, 1, 1));
    user->SetSceneRoot(top);
    user->SetUserFocus(60);
    user->SetUserHold(true, true, false);
    user->SetUserPositionAndRotation(0, 0, 30, 90, 0, 0);
    // The setup's own output is captured and discarded.
    testing::internal::GetCapturedStdout();
  }
  // The translation of the inverse view matrix is the eye position in world coordinates.
  osg::Vec3d Eye() const { return user->GetViewer()->getCamera()->getInverseViewMatrix().getTrans(); }
  osg::Vec3d Forward() const {
    const osg::Matrixd inv = user->GetViewer()->getCamera()->getInverseViewMatrix();
    // OSG cameras look down -Z in eye space, so rotating -Z by the inverse view gives the world
    // direction of sight.
    return osg::Matrixd::transform3x3(osg::Vec3d(0, 0, -1), inv);
  }
  osgGA::EventQueue* WindowQueue() {
    osgViewer::ViewerBase::Windows windows;
    user->GetViewer()->getWindows(windows);
    // Events are pushed into the first window's queue, as real key presses would arrive.
    return windows.at(0)->getEventQueue();
  }
  std::unique_ptr<ConfigureClass> config;
  std::unique_ptr<UserClass> user;
  osg::ref_ptr<osg::Group> top;
};

void ExpectNear(const osg::Vec3d& a, const osg::Vec3d& b, double eps, const std::string& what) {
  EXPECT_NEAR(a.x(), b.x(), eps) << what;
  EXPECT_NEAR(a.y(), b.y(), eps) << what;
  EXPECT_NEAR(a.z(), b.z(), eps) << what;
}
}  // namespace

TEST_F(RigTest, FirstViewIgnoresThePoseThenThePoseApplies) {
  EXPECT_EQ(user->GetWindowWidth(), 800);
  EXPECT_EQ(user->GetWindowHeight(), 600);
  // The first Update ignores the pose set in SetUp and places the eye at (0, -1000, 0) looking
  // along +Y.
  user->Update();
  ExpectNear(Eye(), osg::Vec3d(0, -1000, 0), 1e-2, "first eye");
  ExpectNear(Forward(), osg::Vec3d(0, 1, 0), 1e-3, "first forward");
  const struct {
    float yaw, pitch;
    osg::Vec3d forward;
  } cases[] = {{0, 0, {0, 1, 0}}, {90, 0, {1, 0, 0}}, {180, 0, {0, -1, 0}}, {-90, 0, {-1, 0, 0}}};
  for (const auto& c : cases) {
    user->SetUserPositionAndRotation(5, 6, 30, c.yaw, c.pitch, 0);
    user->Update();
    ExpectNear(Eye(), osg::Vec3d(5, 6, 30), 1e-3, "eye");
    ExpectNear(Forward(), c.forward, 2e-3, "yaw " + std::to_string(c.yaw));
    EXPECT_FLOAT_EQ(user->HeadYaw(), c.yaw);
  }
  user->SetUserPositionAndRotation(0, 0, 30, 0, 30, 0);
  user->Update();
  // With a pitch of 30 degrees the sight rises by sin 30 = 0.5, so z must exceed 0.4.
  EXPECT_GT(Forward().z(), 0.4);
}

TEST_F(RigTest, ViewUniformsHoldTheViewMatrixRows) {
  user->Update();
  user->Update();
  osg::StateSet* ss = user->GetViewer()->getSceneData()->getStateSet();
  ASSERT_NE(ss, nullptr);
  const osg::Matrixd& view = user->GetViewer()->getCamera()->getViewMatrix();
  for (int row = 0; row < 4; ++row) {
    const std::string name = "matrix_view" + std::to_string(row);
    const osg::StateSet::RefUniformPair* pair = ss->getUniformPair(name);
    ASSERT_NE(pair, nullptr) << name;
    // Each uniform carries the OVERRIDE flag. Element col of matrix_view<row> must equal view(row,
    // col).
    EXPECT_TRUE(pair->second & osg::StateAttribute::OVERRIDE);
    osg::Vec4f v;
    pair->first->get(v);
    for (int col = 0; col < 4; ++col) EXPECT_NEAR(v[col], view(row, col), 1e-3) << name << col;
  }
}

TEST_F(RigTest, UseKeyQueuesTheObjectEventBeforeTheKeyPush) {
  user->Update();
  WindowQueue()->keyPress('e');
  WindowQueue()->keyRelease('e');
  user->Frame();
  testing::internal::CaptureStdout();
  const UserLuaEventList events = user->GetKeyEvents();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(events.size(), 3u);
  // The "_USE" event for the held object comes before the key's own events and carries no numbers.
  EXPECT_EQ(events[0].function, "not using hands_USE");
  EXPECT_TRUE(events[0].numbers.empty());
  EXPECT_EQ(events[1].function, "KEY_PUSH");
  // 69 is 'E' and 101 is 'e'. The fourth number is 0 here because no modifier is held.
  EXPECT_EQ(events[1].numbers, (std::vector<double>{69, 0, 0, 0, 101}));
  EXPECT_EQ(events[2].function, "KEY_RELEASE");
  EXPECT_EQ(events[2].numbers, (std::vector<double>{69, 0, 0, 0, 101}));
}

TEST_F(RigTest, DiagnosticsTextAndShiftPauseHidesIt) {
  // With development mode on, the block is built from the current pose and hold state, and the
  // given stats text is appended.
  EXPECT_EQ(user->UpdateDiagnosticsText("STATS\n", true),
            "\n\nDEVELOP MODE\n\nfps: 0\nx: 0 y: 0 z: 31\nHeadX: 90 HeadY: 0 HeadZ: 0\n"
            "object: not using hands\nparent: not using hands\nSTATS\n");
  user->Update();
  osgGA::GUIEventAdapter* pause = WindowQueue()->keyPress(0xFF13);
  pause->setModKeyMask(osgGA::GUIEventAdapter::MODKEY_LEFT_SHIFT);
  user->Frame();
  const UserLuaEventList events = user->GetKeyEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].function, "KEY_PUSH");
  // Pause (0xFF13) held with left shift gives a 1 in the fourth number. This press hides the text;
  // the next one shows it again.
  EXPECT_EQ(events[0].numbers, (std::vector<double>{0xFF13, 0, 0, 1, 0xFF13}));
  EXPECT_EQ(user->UpdateDiagnosticsText("STATS\n", true), "");
  pause = WindowQueue()->keyPress(0xFF13);
  pause->setModKeyMask(osgGA::GUIEventAdapter::MODKEY_LEFT_SHIFT);
  user->Frame();
  user->GetKeyEvents();
  EXPECT_NE(user->UpdateDiagnosticsText("STATS\n", true), "");
}

TEST_F(RigTest, ZoomNarrowsTheViewAndItsEndRestoresTheConfiguredFocus) {
  user->SetUserHold(true, true, true);
  user->Update();
  // Reads the vertical field of view back from the projection.
  auto fovy = [this] {
    double f, aspect, n, far;
    user->GetViewer()->getCamera()->getProjectionMatrixAsPerspective(f, aspect, n, far);
    return f;
  };
  auto passUntil = [this](const std::function<bool()>& done) {
    const osg::Timer_t start = osg::Timer::instance()->tick();
    // Keeps updating for at most 5 seconds of wall time, so a zoom that never arrives fails the
    // test instead of hanging it.
    while (!done() && osg::Timer::instance()->delta_s(start, osg::Timer::instance()->tick()) < 5) {
      user->Update();
      user->Frame();
    }
    return done();
  };
  WindowQueue()->keyPress('z');
  ASSERT_TRUE(passUntil([&] { return fovy() < 40; }));
  user->SetUserFocus(45);
  WindowQueue()->keyRelease('z');
  // The 45 set during the zoom is not what comes back: after the zoom ends, the field of view is
  // 60 again.
  ASSERT_TRUE(passUntil([&] { return user->Foot()->GetZoom() == 1.0f; }));
  user->Update();
  EXPECT_NEAR(fovy(), 60, 1e-6);
}

TEST_F(RigTest, FallingBelowTheWorldRestoresTheStartPose) {
  user->SetUserHold(true, true, true);
  user->SetUserPositionAndRotation(7, 8, 30, 45, 0, 0);
  user->Update();
  float lowest = 30;
  bool restored = false;
  const osg::Timer_t start = osg::Timer::instance()->tick();
  // The user falls while the loop runs. Z must never drop below 10, and the loop ends once a fall
  // below 25 has been followed by Z being exactly 30 again.
  while (!restored && osg::Timer::instance()->delta_s(start, osg::Timer::instance()->tick()) < 5) {
    user->Update();
    user->Frame();
    EXPECT_GE(user->Z(), 10.0f);
    if (user->Z() < lowest) lowest = user->Z();
    restored = lowest < 25 && user->Z() == 30.0f;
  }
  EXPECT_TRUE(restored);
  // The start pose comes back in full: 7, 8 and a yaw of 45.
  EXPECT_EQ(user->X(), 7);
  EXPECT_EQ(user->Y(), 8);
  EXPECT_EQ(user->HeadYaw(), 45);
}
