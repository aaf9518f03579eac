// Walking with an injected clock of 0.05 s per pass: speed, ground following, ledges, walls,
// "AIR" objects, falling, overlays, step events, jump and crouch.
#include <osgUtil/LineSegmentIntersector>

#include "SceneFixtures.h"
#include "TestSupport.h"
#include "user/UserFootClass.h"

using SceneFixtures::Box;

namespace {
// Eye height of every foot here; the jump and crouch tests derive their limits from it, 18.5 up
// and 9.25 down.
const float kEye = 37.0f;

struct Walker {
  // now is declared before foot, so it already holds 0 when foot is constructed with the lambda
  // that reads it.
  explicit Walker(osg::Group* root) : foot(root, kEye, nullptr, [this] { return now; }) {
    foot.SetPosition(0, 0, kEye);
    Pass(MovementCommand());  // starts the step timers (the first dt is 0)
  }
  // Each pass advances the clock by 0.05 s before moving, so every pass is a 0.05 s step; only the
  // head's yaw is set, in degrees.
  void Pass(const MovementCommand& c, float yaw = 90) {
    now += 0.05;
    HeadAngles head;
    head.z = yaw;
    foot.Move(c, head);
  }
  // Twenty passes make one second, so Walk(20) at speed 1 covers 60 units on open floor.
  void Walk(int passes, float forward = 1, float yaw = 90) {
    MovementCommand c;
    c.forward = forward;
    for (int i = 0; i < passes; ++i) Pass(c, yaw);
  }
  double now = 0;
  UserFootClass foot;
};

// The floor's top is at z = 0 and it spans 500 units each way from the origin, so every walk here
// stays over it and the eye stays at kEye.
osg::ref_ptr<osg::Group> FloorScene() {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(Box("Floor", -500, -500, -10, 500, 500, 0));
  return root;
}
}  // namespace

// Yaw 90 walks along +x, yaw 0 along +y and yaw 180 along -y; forward 2 doubles the speed to 120
// units a second, and -1 walks backwards.
TEST(UserFoot, WalksSixtyUnitsASecondAlongTheYaw) {
  const struct {
    float forward, yaw, x, y;
  } cases[] = {{1, 90, 60, 0}, {1, 0, 0, 60}, {2, 90, 120, 0}, {-1, 90, -60, 0}, {1, 180, 0, -60}};
  for (const auto& c : cases) {
    osg::ref_ptr<osg::Group> root = FloorScene();
    Walker w(root.get());
    w.Walk(20, c.forward, c.yaw);
    EXPECT_NEAR(w.foot.X(), c.x, 1e-3) << c.forward << " " << c.yaw;
    EXPECT_NEAR(w.foot.Y(), c.y, 1e-3) << c.forward << " " << c.yaw;
    EXPECT_FLOAT_EQ(w.foot.Z(), kEye);
  }
}

// With yaw 0 facing +y, sideways 1 moves along +x, so right is a quarter turn clockwise seen from
// above.
TEST(UserFoot, SidewaysRightIsAQuarterTurnFromTheYaw) {
  osg::ref_ptr<osg::Group> root = FloorScene();
  Walker w(root.get());
  MovementCommand c;
  c.sideways = 1;
  for (int i = 0; i < 20; ++i) w.Pass(c, 0);
  EXPECT_NEAR(w.foot.X(), 60, 1e-3);
  EXPECT_NEAR(w.foot.Y(), 0, 1e-3);
}

// The ledge starts at x = 10 and ten passes cover 30 units; at height 9 the foot climbs and the
// eye rises to 37 + 9 = 46, while at height 10 it stops short of x = 10 with no bob.
TEST(UserFoot, ClimbsLowLedgesAndRefusesHighOnes) {
  const struct {
    float height;
    bool climbed;
  } cases[] = {{9, true}, {10, false}};
  for (const auto& c : cases) {
    osg::ref_ptr<osg::Group> root = FloorScene();
    root->addChild(Box("Ledge", 10, -50, 0, 300, 50, c.height));
    Walker w(root.get());
    w.Walk(10);
    if (c.climbed) {
      EXPECT_NEAR(w.foot.X(), 30, 1e-3);
      EXPECT_FLOAT_EQ(w.foot.Z(), kEye + c.height);
    } else {
      EXPECT_LT(w.foot.X(), 10.0f);
      EXPECT_FLOAT_EQ(w.foot.Z(), kEye);
      EXPECT_EQ(w.foot.Bob(), 0);
    }
  }
}

// The wall's face is at x = 101.5 and the foot stops at 90, 11.5 units short of it; 40 passes (120
// units) carry it through the same box when it is named with "_AIR".
TEST(UserFoot, StopsBeforeAWallAndWalksThroughAirObjects) {
  const struct {
    const char* name;
    float x;
  } cases[] = {{"Wall", 90}, {"Wall_AIR", 120}};
  for (const auto& c : cases) {
    osg::ref_ptr<osg::Group> root = FloorScene();
    root->addChild(Box(c.name, 101.5f, -50, 0, 110, 50, 200));
    Walker w(root.get());
    w.Walk(40);
    EXPECT_NEAR(w.foot.X(), c.x, 1e-3) << c.name;
  }
}

// With nothing below, the foot drops 5 units a pass, from 37 to 32 to 27, and raises no step
// event.
TEST(UserFoot, FallsWithoutGroundAndThroughAirOnlyGroundStillStepping) {
  osg::ref_ptr<osg::Group> empty = new osg::Group;
  Walker w(empty.get());
  w.Pass(MovementCommand());
  EXPECT_FLOAT_EQ(w.foot.Z(), kEye - 5);
  w.Pass(MovementCommand());
  EXPECT_FLOAT_EQ(w.foot.Z(), kEye - 10);
  EXPECT_TRUE(w.foot.GetEvents().empty());

  osg::ref_ptr<osg::Group> pad = new osg::Group;
  // Thin slabs all the way down, so every pass's ground ray meets one while falling.
  for (int top = 0; top > -1000; top -= 40) pad->addChild(Box("Pad_AIR", -50, -50, top - 1.0f, 50, 50, top));
  // The slabs are "_AIR", so the foot falls past them, yet after 15 passes they have still raised
  // a Pad_AIR_STEP event.
  Walker p(pad.get());
  for (int i = 0; i < 3; ++i) p.Pass(MovementCommand());
  EXPECT_LT(p.foot.Z(), kEye - 10);
  for (int i = 0; i < 12; ++i) p.Pass(MovementCommand());
  const UserLuaEventList events = p.foot.GetEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].function, "Pad_AIR_STEP");
}

// If the label box under the window camera counted as ground, it would lift the eye to 37 + 20;
// the eye stays at kEye.
TEST(UserFoot, OverlayContentIsNotGround) {
  osg::ref_ptr<osg::Group> root = FloorScene();
  osg::ref_ptr<osg::Camera> hud = SceneFixtures::WindowCamera();
  hud->addChild(Box("Label", -100, -100, 0, 100, 100, 20));
  root->addChild(hud.get());
  Walker w(root.get());
  w.Walk(5);
  EXPECT_FLOAT_EQ(w.foot.Z(), kEye);
}

// The tablet sits 9 to 11 units ahead and 11 to 13 below the eye, and the tray sits 29 to 31 below
// it, 6 to 8 above the floor; the foot must still walk the full 60 units at floor height.
TEST(UserFoot, ContentThatFollowsTheHeadIsNeitherGroundNorWall) {
  const struct {
    const char* what;
    float x0, z0, x1, z1;  // relative to the eye; yaw 90 walks along +x
  } cases[] = {{"a tablet ahead", 9, -13, 11, -11}, {"a tray below", -5, -31, 5, -29}};
  for (const auto& c : cases) {
    osg::ref_ptr<osg::Group> root = FloorScene();
    osg::ref_ptr<osg::MatrixTransform> hud3d = new osg::MatrixTransform;
    hud3d->setName("HUD3D");
    hud3d->addChild(Box("Tablet", c.x0, -5, c.z0, c.x1, 5, c.z1));
    root->addChild(hud3d.get());
    Walker w(root.get());
    MovementCommand forward;
    forward.forward = 1;
    for (int i = 0; i < 20; ++i) {
      // The rig keeps "HUD3D" at the eye each pass.
      hud3d->setMatrix(osg::Matrixd::translate(w.foot.X(), w.foot.Y(), w.foot.GetEyeZ()));
      w.Pass(forward);
    }
    EXPECT_NEAR(w.foot.X(), 60, 1e-3) << c.what;
    EXPECT_FLOAT_EQ(w.foot.Z(), kEye) << c.what;
  }
}

// The 45 passes span 2.25 s after the constructor's pass, and one step about every half second
// gives 4 events, each named after the floor plus "_STEP" and carrying no numbers.
TEST(UserFoot, StandingOnANamedObjectStepsAboutEveryHalfSecond) {
  osg::ref_ptr<osg::Group> root = FloorScene();
  Walker w(root.get());
  for (int i = 0; i < 45; ++i) w.Pass(MovementCommand());
  const UserLuaEventList events = w.foot.GetEvents();
  ASSERT_EQ(events.size(), 4u);
  for (const UserLuaEvent& e : events) {
    EXPECT_EQ(e.function, "Floor_STEP");
    EXPECT_TRUE(e.numbers.empty());
  }
  // GetEvents hands the list over and empties it, so a second call right away returns nothing.
  EXPECT_TRUE(w.foot.GetEvents().empty());
}

// Eight passes of jump input (0.4 s) reach a peak offset of 37 * 0.5 = 18.5, and 40 passes without
// input (2 s) bring it back to exactly 0.
TEST(UserFoot, JumpRisesToHalfTheEyeHeightAndComesBack) {
  osg::ref_ptr<osg::Group> root = FloorScene();
  Walker w(root.get());
  MovementCommand jump;
  jump.vertical = 1;
  float top = 0;
  for (int i = 0; i < 8; ++i) {
    w.Pass(jump);
    top = std::max(top, w.foot.VerticalOffset());
  }
  EXPECT_FLOAT_EQ(top, kEye * 0.5f);
  for (int i = 0; i < 40; ++i) w.Pass(MovementCommand());
  EXPECT_EQ(w.foot.VerticalOffset(), 0);
}

// Ten passes of crouch input (0.5 s) settle at -9.25, and ten passes without input return it to
// exactly 0.
TEST(UserFoot, CrouchSinksAQuarterOfTheEyeHeightAndReturns) {
  osg::ref_ptr<osg::Group> root = FloorScene();
  Walker w(root.get());
  MovementCommand crouch;
  crouch.vertical = -1;
  for (int i = 0; i < 10; ++i) w.Pass(crouch);
  EXPECT_FLOAT_EQ(w.foot.VerticalOffset(), -0.25f * kEye);
  for (int i = 0; i < 10; ++i) w.Pass(MovementCommand());
  EXPECT_EQ(w.foot.VerticalOffset(), 0);
}

// Holding zoom for 20 passes ends at 3.0; walking while it is still held pulls it back 0.3 a pass,
// so three passes take it from 3.0 to 2.1.
TEST(UserFoot, ZoomGrowsWhileHeldAndWalkingCancelsIt) {
  osg::ref_ptr<osg::Group> root = FloorScene();
  Walker w(root.get());
  MovementCommand zoom;
  zoom.zHeld = true;
  for (int i = 0; i < 20; ++i) w.Pass(zoom);
  EXPECT_FLOAT_EQ(w.foot.GetZoom(), 3.0f);
  zoom.forward = 1;
  for (int i = 0; i < 3; ++i) w.Pass(zoom);
  EXPECT_NEAR(w.foot.GetZoom(), 2.1f, 1e-5);
}

// The foot is built with no scene and no clock; a height of 0 still places the eye at kEye over
// the given x and y.
TEST(UserFoot, SetPositionAtZeroPutsTheEyeAtEyeHeight) {
  UserFootClass foot(nullptr, kEye, nullptr);
  foot.SetPosition(5, 6, 0);
  EXPECT_EQ(foot.X(), 5);
  EXPECT_EQ(foot.Y(), 6);
  EXPECT_EQ(foot.Z(), kEye);
}

// The crate's geode has no name, so an unnamed parent leaves the transform's name "Crate", while a
// parent named "HUD" gives its own name; the ray runs straight down through the box from z = 10 to
// z = -10.
TEST(HitObjectName, NamesComeFromTheGeodeTheTransformOrItsParent) {
  const struct {
    const char* parent;
    const char* expected;
  } cases[] = {{"", "Crate"}, {"HUD", "HUD"}};
  for (const auto& c : cases) {
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::ref_ptr<osg::Group> parent = new osg::Group;
    parent->setName(c.parent);
    root->addChild(parent.get());
    parent->addChild(Box("Crate", -1, -1, -1, 1, 1, 1));
    osg::ref_ptr<osgUtil::LineSegmentIntersector> ray =
        new osgUtil::LineSegmentIntersector(osgUtil::Intersector::MODEL, osg::Vec3d(0, 0, 10), osg::Vec3d(0, 0, -10));
    osgUtil::IntersectionVisitor v(ray.get());
    root->accept(v);
    ASSERT_TRUE(ray->containsIntersections());
    EXPECT_EQ(HitObjectName(*ray->getIntersections().begin()), c.expected) << c.parent;
  }
}
