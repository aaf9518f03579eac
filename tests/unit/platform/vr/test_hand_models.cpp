// The controllers' hands: shown only with valid poses, placed relative to the eye, fingers bent
// by the second trigger through their bones' rotate element, the fingertip as the pointer and
// the first trigger as its button.
#include <osg/MatrixTransform>
#include <osgAnimation/Bone>
#include <osgAnimation/StackedRotateAxisElement>
#include <osgAnimation/StackedTranslateElement>
#include <osgAnimation/UpdateBone>

#include "../../user/SceneFixtures.h"
#include "../../user/TestSupport.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "user/UserHandModels.h"
#include "user/UserHandsClass.h"
#include "user/output/OutputVideoClass.h"

namespace {
using TestSupport::kWindow;
using TestSupport::Named;

// Makes a bone whose update callback is named after it. Passing null leaves the callback with an
// empty transform stack, which lets the test see an element added by the hand code.
osg::ref_ptr<osgAnimation::Bone> Bone(const std::string& name, osgAnimation::StackedTransformElement* element) {
  osg::ref_ptr<osgAnimation::Bone> bone = new osgAnimation::Bone(name);
  osg::ref_ptr<osgAnimation::UpdateBone> callback = new osgAnimation::UpdateBone(name);
  if (element) callback->getStackedTransforms().push_back(element);
  bone->setUpdateCallback(callback.get());
  return bone;
}

// Looks up the named node and returns its update callback's transform stack by reference, so later
// updates can be checked through the same stack. The dynamic_cast assumes the node found has an
// UpdateBone callback.
osgAnimation::StackedTransform& Stack(osg::Node* root, const std::string& name) {
  FindNamedNodeVisitor v(name, true);
  root->accept(v);
  EXPECT_FALSE(v.Found().empty()) << name;
  return dynamic_cast<osgAnimation::UpdateBone*>(v.Found().front()->getUpdateCallback())->getStackedTransforms();
}

struct HandModelsTest : ::testing::Test {
  // Clears the visitor's cache so a lookup can't return nodes from an earlier test's scene graph.
  void SetUp() override { FindNamedNodeVisitor::ClearCache(); }
  // Builds a scene with the HUD node, a cursor around a unit sphere and, optionally, two hands.
  // The first hand has a palm node, one bone with an empty stack and one whose "rotate" element is
  // a translation. The second hand has one bone with an X-axis rotate element. The hands object is
  // made before SetSceneData. The camera looks from (0,-100,0) at the origin, and one frame is
  // drawn so the pointer projection uses these matrices.
  void Build(bool withHands) {
    config = TestSupport::Config(kWindow);
    testing::internal::CaptureStdout();
    video.reset(new OutputVideoClass(config.get(), nullptr));
    root = new osg::Group;
    root->addChild(Named("HUD3D"));
    osg::ref_ptr<osg::MatrixTransform> cursor = Named("__CURSOR__");
    cursor->addChild(SceneFixtures::Box("Sphere01", -1, -1, -1, 1, 1, 1));
    root->addChild(cursor.get());
    if (withHands) {
      osg::ref_ptr<osg::MatrixTransform> hand1 = Named("__Hand1__AIR_");
      hand1->addChild(Named("PALEZ_AIR"));
      hand1->addChild(Bone(kFingerBones[0], nullptr));  // no rotate element yet
      hand1->addChild(Bone(kFingerBones[1], new osgAnimation::StackedTranslateElement("rotate")));
      osg::ref_ptr<osg::MatrixTransform> hand2 = Named("__Hand2__AIR_");
      hand2->addChild(Bone(kFingerBones[14], new osgAnimation::StackedRotateAxisElement("rotate", osg::X_AXIS, 0)));
      root->addChild(hand1.get());
      root->addChild(hand2.get());
    }
    hands.reset(new UserHandsClass(root, video->GetViewer(), false));
    video->SetSceneData(root.get());
    // Keeps the stdout printed while the hands were built, for the missing-hand check.
    out = testing::internal::GetCapturedStdout();
    osg::Camera* camera = video->GetViewer()->getCamera();
    camera->setViewMatrixAsLookAt(osg::Vec3d(0, -100, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    camera->setProjectionMatrixAsPerspective(60, 800.0 / 600.0, 1, 1000);
    video->GetViewer()->frame();
  }
  // Valid poses: the first controller 2 m ahead and 0.6 m above the eye's height in the
  // runtime's axes (y up, -z ahead), which puts its hand on the line of sight.
  static VRPoses Poses(bool trigger = false, float secondTrigger = 0) {
    VRPoses p;
    p.valid = true;
    p.first.position.set(0, 0.6f, -2);
    p.firstState.triggerPressed = trigger;
    p.secondState.trigger.set(secondTrigger, 0);
    return p;
  }
  // The eye position passed here matches the camera set in Build.
  void Update(const VRPoses& p) { hands->UpdateHandModels(p, 0, -100, 0); }
  // Drops the hands before the video, since the hands were built on the video's viewer.
  void TearDown() override {
    hands.reset();
    video.reset();
  }
  std::unique_ptr<ConfigureClass> config;
  std::unique_ptr<OutputVideoClass> video;
  osg::ref_ptr<osg::Group> root;
  std::unique_ptr<UserHandsClass> hands;
  std::string out;
};
}  // namespace

// A valid pose with the trigger held shows both hands (mask 0xFFFFFF) and reports the press (0). A
// default, invalid VRPoses hides them (mask 0) and reports no button (-1).
TEST_F(HandModelsTest, HandsShowOnlyWhileThePosesAreValid) {
  Build(true);
  Update(Poses(true));
  EXPECT_TRUE(hands->VRActive());
  EXPECT_EQ(hands->Hand(1)->getNodeMask(), 0xFFFFFFu);
  EXPECT_EQ(hands->Hand(2)->getNodeMask(), 0xFFFFFFu);
  EXPECT_EQ(hands->GetVRButton(), 0);
  Update(VRPoses());
  EXPECT_FALSE(hands->VRActive());
  EXPECT_EQ(hands->Hand(1)->getNodeMask(), 0u);
  EXPECT_EQ(hands->Hand(2)->getNodeMask(), 0u);
  EXPECT_EQ(hands->GetVRButton(), -1);
}

// Codes are -1 idle, 0 press, 1 held (drag) and 2 release. A release is reported once, and the
// next idle pass returns -1. Each index of pressed is one update.
TEST_F(HandModelsTest, TriggerGivesOnePressDragsWhileHeldAndOneRelease) {
  Build(true);
  const bool pressed[] = {false, true, true, true, false, false, true, false};
  const int codes[] = {-1, 0, 1, 1, 2, -1, 0, 2};
  for (size_t i = 0; i < sizeof pressed; ++i) {
    Update(Poses(pressed[i]));
    EXPECT_EQ(hands->GetVRButton(), codes[i]) << "pass " << i;
  }
}

TEST_F(HandModelsTest, HandsFollowTheControllersRelativeToTheEye) {
  Build(true);
  VRPoses p = Poses();
  p.first.position.set(1, 2, 3);
  const double s = std::sqrt(0.5);
  p.second.quat.set(0, s, 0, s);  // 90 degrees about the runtime's up axis
  // Eye at (10,20,30). The first hand at runtime (1,2,3) maps to x 1×25, y -3×25, z 2×25 - 15
  // added to the eye. The second hand at the origin only gets the -15 on z.
  hands->UpdateHandModels(p, 10, 20, 30);
  const osg::Matrixd tilt = osg::Matrixd::rotate(-1.57, osg::X_AXIS);
  const osg::Matrixd first = tilt * osg::Matrixd::translate(10 + 25, 20 - 75, 30 + 50 - 15);
  // A 90° turn about the runtime's up axis becomes a rotation about -z in scene axes. Both hands
  // also get the fixed tilt of -1.57 about X.
  const osg::Matrixd second = tilt * osg::Matrixd::rotate(osg::Quat(0, 0, -s, s)) * osg::Matrixd::translate(10, 20, 15);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(hands->Hand(1)->getMatrix()(r, c), first(r, c), 1e-6) << r << c;
      EXPECT_NEAR(hands->Hand(2)->getMatrix()(r, c), second(r, c), 1e-6) << r << c;
    }
}

// The default pose puts the fingertip on the line of sight, the middle of the 800 × 600 window.
// Far-off positions must clamp to its edges.
TEST_F(HandModelsTest, FingertipIsThePointerClampedToTheWindow) {
  Build(true);
  Update(Poses());
  EXPECT_NEAR(hands->GetVRPointer().x(), 400, 0.5);
  EXPECT_NEAR(hands->GetVRPointer().y(), 300, 0.5);
  struct Case {
    osg::Vec3 position;
    float x, y;
  } cases[] = {
      {{40, 0.6f, -2}, 800, 300},  // far to the right
      {{-40, 0.6f, -2}, 0, 300},   // far to the left
      {{0, 40, -2}, 400, 600},     // far above
      {{0, -40, -2}, 400, 0},      // far below
  };
  for (const Case& c : cases) {
    VRPoses p = Poses();
    p.first.position = c.position;
    Update(p);
    EXPECT_NEAR(hands->GetVRPointer().x(), c.x, 0.5) << c.position.x() << " " << c.position.y();
    EXPECT_NEAR(hands->GetVRPointer().y(), c.y, 0.5) << c.position.x() << " " << c.position.y();
  }
  // Behind the eye: still a finite point inside the window.
  VRPoses p = Poses();
  p.first.position.set(0, 0.6f, 6);
  Update(p);
  EXPECT_TRUE(std::isfinite(hands->GetVRPointer().x()) && std::isfinite(hands->GetVRPointer().y()));
  EXPECT_GE(hands->GetVRPointer().x(), 0);
  EXPECT_LE(hands->GetVRPointer().x(), 800);
}

// A second trigger of 0.75 must set each finger bone's rotate angle to -0.75 about z, on either
// hand.
TEST_F(HandModelsTest, SecondTriggerBendsTheFingerBonesOfEitherHand) {
  Build(true);
  testing::internal::CaptureStdout();
  Update(Poses(false, 0.75f));
  const std::string printed = testing::internal::GetCapturedStdout();
  // A bone without a rotate element gets one.
  osgAnimation::StackedTransform& first = Stack(root.get(), kFingerBones[0]);
  ASSERT_EQ(first.size(), 1u);
  auto* added = dynamic_cast<osgAnimation::StackedRotateAxisElement*>(first[0].get());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->getName(), "rotate");
  // The added element's angle is minus the second trigger's x value.
  EXPECT_FLOAT_EQ(added->getAngle(), -0.75);
  EXPECT_EQ(added->getAxis(), osg::Vec3(0, 0, 1));
  // The second hand's bone is set in place, axis and all.
  osgAnimation::StackedTransform& last = Stack(root.get(), kFingerBones[14]);
  ASSERT_EQ(last.size(), 1u);
  auto* rotate = static_cast<osgAnimation::StackedRotateAxisElement*>(last[0].get());
  EXPECT_FLOAT_EQ(rotate->getAngle(), -0.75);
  // The X axis given in Build is replaced by z.
  EXPECT_EQ(rotate->getAxis(), osg::Vec3(0, 0, 1));
  // A rotate element of another kind is reported and left alone.
  EXPECT_NE(printed.find("Hand is not StackedRotateAxisElement: rotate bone: \n"), std::string::npos) << printed;
  // The translate element named "rotate" stays the only entry of its stack.
  EXPECT_EQ(Stack(root.get(), kFingerBones[1]).size(), 1u);
  // A second update reuses the added element instead of adding another: the stack still has one
  // entry and its angle follows the new 0.25.
  Update(Poses(false, 0.25f));
  EXPECT_EQ(first.size(), 1u);
  EXPECT_FLOAT_EQ(added->getAngle(), -0.25);
}

// Without hands the build prints the missing-hand message. Hand(1) is still created, so the pose
// and button logic keep working, while Hand(2) stays null.
TEST_F(HandModelsTest, MissingFirstHandIsPrintedAndTheHandsDoNothingVisible) {
  Build(false);
  EXPECT_NE(out.find("__Hand1__AIR_ not find in HandCursor.fbx !!!\n"), std::string::npos);
  ASSERT_NE(hands->Hand(1), nullptr);
  EXPECT_EQ(hands->Hand(2), nullptr);
  Update(Poses(true, 1));
  EXPECT_TRUE(hands->VRActive());
  EXPECT_EQ(hands->GetVRButton(), 0);
  // No fingertip: the world origin, straight ahead of this eye.
  EXPECT_NEAR(hands->GetVRPointer().x(), 400, 0.5);
  EXPECT_NEAR(hands->GetVRPointer().y(), 300, 0.5);
}

// The lookup compares whole names, so "rotateX" and "rot" don't match. With two elements named
// "rotate" it returns the first, index 1. A null callback returns null.
TEST(FindStackedTransformElement, MatchesTheWholeNameOnly) {
  osg::ref_ptr<osgAnimation::UpdateBone> callback = new osgAnimation::UpdateBone("b");
  callback->getStackedTransforms().push_back(new osgAnimation::StackedTranslateElement("rotateX"));
  callback->getStackedTransforms().push_back(new osgAnimation::StackedRotateAxisElement("rotate", osg::Z_AXIS, 0));
  callback->getStackedTransforms().push_back(new osgAnimation::StackedRotateAxisElement("rotate", osg::X_AXIS, 0));
  EXPECT_EQ(FindStackedTransformElement(callback.get(), "rotate"), callback->getStackedTransforms()[1].get());
  EXPECT_EQ(FindStackedTransformElement(callback.get(), "rot"), nullptr);
  EXPECT_EQ(FindStackedTransformElement(nullptr, "rotate"), nullptr);
}
