// Skinned characters: loading (renaming, managers, bounds), playing, posing and turning bones,
// and the quiet failures.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <osgAnimation/StackedRotateAxisElement>
#include <osgAnimation/UpdateBone>
#include <osgUtil/UpdateVisitor>

#include "../SceneTestUtil.h"
#include "Scene/Animation/InterfaceForSkinAnimation.h"
#include "Scene/Animation/SkinAnimationManager.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "SkinFixture.h"

using testsupport::CaptureStdout;

namespace {

// Setup stops the test if the character file cannot be written into the fresh temporary folder.
// The interface is built over an empty root, so the first load becomes root child 0.
struct SkinScene : ::testing::Test {
  void SetUp() override {
    FindNamedNodeVisitor::ClearCache();
    temp.emplace("skin");
    folder = temp->str();
    file = folder + "/character.osgt";
    ASSERT_TRUE(skinfixture::WriteCharacter(file));
    root = new osg::Group;
    skin.reset(new InterfaceForSkinAnimation(root));
  }
  void TearDown() override { FindNamedNodeVisitor::ClearCache(); }
  // Animations and bone callbacks run in the update traversal, so one UpdateVisitor pass at time t
  // is one frame. The frame number rises with each call so that no pass is skipped as a repeat.
  void Frame(double t) {
    osg::ref_ptr<osg::FrameStamp> fs = new osg::FrameStamp;
    fs->setSimulationTime(t);
    fs->setReferenceTime(t);
    fs->setFrameNumber(++frame);
    osgUtil::UpdateVisitor uv;
    uv.setFrameStamp(fs.get());
    uv.setTraversalNumber(frame);
    root->accept(uv);
  }
  // FindBone prints while it searches, and that output is captured and dropped. A missing bone
  // comes back as null.
  osgAnimation::Bone* Bone(const std::string& name) {
    osgAnimation::Bone* b = nullptr;
    CaptureStdout([&] { b = skin->FindBone(name); });
    return b;
  }
  // The bone's turn about z, in radians, from its matrix.
  double ArmAngle(const std::string& object) {
    const osg::Matrixd m = Bone(object + "_Arm")->getMatrix();
    const osg::Vec3d x = osg::Vec3d(1, 0, 0) * osg::Matrixd(m.getRotate());
    return std::atan2(x.y(), x.x());
  }
  std::optional<testsupport::TempFolder> temp;
  std::string folder, file;
  osg::ref_ptr<osg::Group> root;
  std::unique_ptr<InterfaceForSkinAnimation> skin;
  unsigned frame = 0;
};

}  // namespace

// Every loaded name gets the object's name and an underscore in front: bones, skeleton a_Skel and
// geode a_Body. The top group CharacterRoot keeps its own name. Each load has its own manager with
// both animations. The influence map keys come back in key order, and each entry's name matches
// its key. The bounding box callback takes the bare prefix without an underscore.
TEST_F(SkinScene, LoadingTwiceGivesEachCharacterItsOwnBonesAndManager) {
  ASSERT_TRUE(skin->LoadSkinAnimation("a", file));
  ASSERT_TRUE(skin->LoadSkinAnimation("b", file));
  ASSERT_EQ(root->getNumChildren(), 2u);
  for (const std::string o : {"a", "b"}) {
    EXPECT_NE(Bone(o + "_Hip"), nullptr);
    EXPECT_NE(Bone(o + "_Arm"), nullptr);
    SkinAnimationManager* m = nullptr;
    CaptureStdout([&] { m = skin->FindManager(o); });
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->FindAnimation("wave"), nullptr);
    EXPECT_NE(m->FindAnimation("lift"), nullptr);
  }
  EXPECT_NE(skin->FindManager("a"), skin->FindManager("b"));
  // Skeleton, geode and the influence maps carry the prefix; the bones' callbacks keep theirs.
  auto* transform = dynamic_cast<osg::MatrixTransform*>(root->getChild(0));
  auto* model = transform->getChild(0)->asGroup();
  auto* skeleton = dynamic_cast<osgAnimation::Skeleton*>(model->getChild(0));
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->getName(), "a_Skel");
  EXPECT_EQ(model->getName(), "CharacterRoot");
  osg::Geode* body = nullptr;
  for (unsigned i = 0; i < skeleton->getNumChildren(); ++i)
    if (skeleton->getChild(i)->asGeode()) body = skeleton->getChild(i)->asGeode();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->getName(), "a_Body");
  auto* rig = dynamic_cast<osgAnimation::RigGeometry*>(body->getDrawable(0));
  ASSERT_NE(rig, nullptr);
  std::vector<std::string> keys;
  for (const auto& e : *rig->getInfluenceMap()) {
    keys.push_back(e.first);
    EXPECT_EQ(e.second.getName(), e.first);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a_Arm", "a_Hip"}));
  auto* box = dynamic_cast<RigComputeBoundingBoxCallback*>(rig->getComputeBoundingBoxCallback());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getName(), "aRigComputeBoundingBoxCallback");
}

TEST_F(SkinScene, PlayMovesTheBonesOfThatCharacterOnly) {
  ASSERT_TRUE(skin->LoadSkinAnimation("a", file));
  ASSERT_TRUE(skin->LoadSkinAnimation("b", file));
  // The first frame comes before Play so the animation has a current time to start from. After one
  // second of playing, a's arm is at π/4 while b's stays at 0.
  Frame(0.0);
  CaptureStdout([&] { skin->PlaySkinAnimation("a", "wave", 0, 1.0f); });
  Frame(0.0);
  Frame(1.0);
  EXPECT_NEAR(ArmAngle("a"), osg::PI_4, 1e-3);
  EXPECT_NEAR(ArmAngle("b"), 0.0, 1e-6);
  CaptureStdout([&] { skin->StopSkinAnimation("a", "wave"); });
  // Stopping does not reset the bones: the pose from the last played frame stays.
  Frame(1.5);
  EXPECT_NEAR(ArmAngle("a"), osg::PI_4, 1e-3);  // a stopped animation leaves the last pose
}

// GotoTimeSkinAnimation only queues the request. The next update applies it and empties the queue,
// whatever that frame's own time is; here the frame time is 10. The pose then shown is the one at
// 1.5 s, 0.75 · π/2, and the animation is not left playing.
TEST_F(SkinScene, GotoShowsThePoseAtTheTimeOnTheNextFrame) {
  ASSERT_TRUE(skin->LoadSkinAnimation("a", file));
  Frame(0.0);
  SkinAnimationManager* m = nullptr;
  CaptureStdout([&] {
    m = skin->FindManager("a");
    skin->GotoTimeSkinAnimation("a", "wave", 1.5f, 1.0f);
  });
  EXPECT_EQ(m->PendingGotos(), 1u);
  Frame(10.0);
  EXPECT_EQ(m->PendingGotos(), 0u);
  EXPECT_NEAR(ArmAngle("a"), 0.75 * osg::PI_2, 1e-3);
  EXPECT_FALSE(m->isPlaying("wave"));
}

// When the named element exists, its angle and axis are changed in place and the stack size stays
// the same. Only a's arm changes, and b's "rotate" stays at 0. A missing name, such as "bend" on
// the hip, is appended at the back; the second call finds it, so the hip holds two elements and
// the angle 0.7.
TEST_F(SkinScene, RotateSkinBoneChangesOrAddsARotationElement) {
  ASSERT_TRUE(skin->LoadSkinAnimation("a", file));
  ASSERT_TRUE(skin->LoadSkinAnimation("b", file));
  auto stack = [&](const std::string& bone) -> osgAnimation::StackedTransform& {
    return dynamic_cast<osgAnimation::UpdateBone*>(Bone(bone)->getUpdateCallback())->getStackedTransforms();
  };
  const size_t armElements = stack("a_Arm").size();
  CaptureStdout([&] { skin->RotateSkinBone("a", "Arm", "rotate", osg::Vec3f(1, 0, 0), 0.5f); });
  auto* rotate = dynamic_cast<osgAnimation::StackedRotateAxisElement*>(
      InterfaceForSkinAnimation::FindStackedElement(stack("a_Arm"), "rotate"));
  ASSERT_NE(rotate, nullptr);
  EXPECT_DOUBLE_EQ(rotate->getAngle(), 0.5);
  EXPECT_EQ(rotate->getAxis(), osg::Vec3(1, 0, 0));
  EXPECT_EQ(dynamic_cast<osgAnimation::StackedRotateAxisElement*>(
                InterfaceForSkinAnimation::FindStackedElement(stack("b_Arm"), "rotate"))
                ->getAngle(),
            0.0);

  for (float angle : {0.3f, 0.7f})
    CaptureStdout([&] { skin->RotateSkinBone("a", "Hip", "bend", osg::Vec3f(0, 1, 0), angle); });
  osgAnimation::StackedTransform& hip = stack("a_Hip");
  auto* bend = dynamic_cast<osgAnimation::StackedRotateAxisElement*>(hip.back().get());
  ASSERT_NE(bend, nullptr);
  EXPECT_EQ(bend->getName(), "bend");
  EXPECT_FLOAT_EQ(static_cast<float>(bend->getAngle()), 0.7f);
  EXPECT_EQ(hip.size(), 2u);
  EXPECT_EQ(stack("a_Arm").size(), armElements);

  EXPECT_EQ(CaptureStdout([&] { skin->RotateSkinBone("a", "Arm", "position", osg::Vec3f(0, 0, 1), 1); }),
            "is not StackedRotateAxisElement: position bone: a_Arm\n");
  // A bone turned by hand shows on the next update.
  Frame(0.0);
  // A turn of 0.7 about y gives a quaternion y component of sin(0.7 / 2) = sin(0.35).
  EXPECT_NEAR(Bone("a_Hip")->getMatrix().getRotate().y(), std::sin(0.35), 1e-4);
}

// Every case has a non-finite angle or axis component. Each is refused with the same message,
// whether the element exists or not. The existing element keeps 0.5 about x, "fresh" is never
// added, and the next update leaves the bone matrix all finite.
TEST_F(SkinScene, RotateSkinBoneRefusesAnglesAndAxesThatAreNotFinite) {
  ASSERT_TRUE(skin->LoadSkinAnimation("a", file));
  CaptureStdout([&] { skin->RotateSkinBone("a", "Arm", "rotate", osg::Vec3f(1, 0, 0), 0.5f); });
  const struct {
    osg::Vec3f axis;
    float angle;
  } cases[] = {{{1, 0, 0}, NAN}, {{1, 0, 0}, INFINITY}, {{NAN, 0, 0}, 1}, {{0, -INFINITY, 1}, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(CaptureStdout([&] { skin->RotateSkinBone("a", "Arm", "rotate", c.axis, c.angle); }),
              "RotateSkinBone: a_Arm: angle and axis must be finite numbers\n");
    EXPECT_EQ(CaptureStdout([&] { skin->RotateSkinBone("a", "Arm", "fresh", c.axis, c.angle); }),
              "RotateSkinBone: a_Arm: angle and axis must be finite numbers\n");
  }
  auto& stack = dynamic_cast<osgAnimation::UpdateBone*>(Bone("a_Arm")->getUpdateCallback())->getStackedTransforms();
  auto* rotate = dynamic_cast<osgAnimation::StackedRotateAxisElement*>(
      InterfaceForSkinAnimation::FindStackedElement(stack, "rotate"));
  ASSERT_NE(rotate, nullptr);
  EXPECT_DOUBLE_EQ(rotate->getAngle(), 0.5);
  EXPECT_EQ(rotate->getAxis(), osg::Vec3(1, 0, 0));
  EXPECT_EQ(InterfaceForSkinAnimation::FindStackedElement(stack, "fresh"), nullptr);
  Frame(0.0);
  const osg::Matrix m = Bone("a_Arm")->getMatrix();
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(m.ptr()[i]));
}

TEST_F(SkinScene, QuietFailures) {
  const std::string plain = folder + "/plain.osg";
  std::ofstream(plain) << "Group { name \"Plain\" num_children 1 MatrixTransform { name \"Stick\" "
                          "Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } num_children 0 } }\n";
  const std::string single = folder + "/single.osg";
  std::ofstream(single) << "MatrixTransform { name \"Lone\" Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } "
                           "num_children 0 }\n";
  bool ok = true;
  // A file that cannot be read prints a message and returns false.
  EXPECT_EQ(CaptureStdout([&] { ok = skin->LoadSkinAnimation("x", folder + "/none.osgt"); }),
            "Couldn't read skin animation: " + folder + "/none.osgt\n");
  EXPECT_FALSE(ok);
  // A readable file without an animation manager still counts as loaded: it prints a message,
  // returns true and is added to the root.
  EXPECT_EQ(CaptureStdout([&] { ok = skin->LoadSkinAnimation("p", plain); }),
            "Couldn't find osgAnimation::AnimationManagerBase: " + plain + "\n");
  EXPECT_TRUE(ok);
  EXPECT_EQ(root->getNumChildren(), 1u);
  // A model whose top node is a transform is still a group.
  CaptureStdout([&] { EXPECT_TRUE(skin->LoadSkinAnimation("s", single)); });
  ASSERT_TRUE(skin->LoadSkinAnimation("a", file));

  struct Case {
    std::function<void()> call;
    std::string out;
  } cases[] = {
      {[&] { skin->PlaySkinAnimation("p", "wave", 0, 1); }, ""},
      {[&] { skin->GotoTimeSkinAnimation("p", "wave", 1, 1); }, ""},
      {[&] { skin->RotateSkinBone("p", "Stick", "r", osg::Vec3f(0, 0, 1), 1); },
       "Find objects in Root - FALSE! p_Stick\n"},
      {[&] { skin->PlaySkinAnimation("nobody", "wave", 0, 1); }, "Find objects in Root - FALSE! nobody\n"},
      {[&] { skin->PlaySkinAnimation("a", "dance", 0, 1); }, "couldn't find animation: dance\n"},
      {[&] { skin->StopSkinAnimation("a", "dance"); }, "couldn't find animation: dance\n"},
      {[&] { skin->RotateSkinBone("a", "Tail", "r", osg::Vec3f(0, 0, 1), 1); },
       "Find objects in Root - FALSE! a_Tail\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CaptureStdout(c.call), c.out);
}

// The callback is built with 100. An empty geometry gives an invalid box. The first valid box is
// then grown about its centre: the points (0,0,0) and (1,2,0) give a centre of (0.5,1,0) and half
// extents of (0.5,1,0), which grow to (50,100,0). That yields x from −49.5 to 50.5 and y up to
// 101.
TEST(RigBoundingBox, GrowsTheFirstValidBoxOnceAboutItsCentre) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  g->setVertexArray(v.get());
  osg::ref_ptr<osg::DrawArrays> points = new osg::DrawArrays(GL_POINTS, 0, 0);
  g->addPrimitiveSet(points.get());
  osg::ref_ptr<RigComputeBoundingBoxCallback> cb = new RigComputeBoundingBoxCallback(100.0);
  EXPECT_FALSE(cb->computeBound(*g).valid());
  v->push_back({0, 0, 0});
  v->push_back({1, 2, 0});
  points->setCount(2);
  const osg::BoundingBox b = cb->computeBound(*g);
  EXPECT_FLOAT_EQ(b.xMin(), -49.5f);
  EXPECT_FLOAT_EQ(b.xMax(), 50.5f);
  EXPECT_FLOAT_EQ(b.yMax(), 101.0f);
  v->push_back({500, 0, 0});
  points->setCount(3);
  // The box is kept after the first valid result, so the point at x = 500 does not move it.
  EXPECT_FLOAT_EQ(cb->computeBound(*g).xMax(), 50.5f);  // computed once
  // Once an initial bound is set, the result becomes that bound, with xMax 1 and no growth.
  g->setInitialBound(osg::BoundingBox(0, 0, 0, 1, 1, 1));
  EXPECT_FLOAT_EQ(cb->computeBound(*g).xMax(), 1.0f);
}
