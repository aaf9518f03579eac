// Picking and pointer events of the hands in a real 800 x 600 window: scene and HUD hits,
// "AIR" objects, presses, drags, releases, the cursor, and the missing system nodes.
#include <osg/MatrixTransform>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "SceneFixtures.h"
#include "TestSupport.h"
#include "user/UserHandsClass.h"
#include "user/output/OutputVideoClass.h"

using SceneFixtures::Box;

namespace {
using TestSupport::kWindow;
using TestSupport::Named;

// The system nodes the scene manager provides: "HUD3D" and the cursor model with "Sphere01".
void AddSystemNodes(osg::Group* root, bool hud3d = true, bool sphere = true) {
  // Each flag leaves out one node, as the missing-node test needs.
  if (hud3d) root->addChild(Named("HUD3D"));
  if (sphere) {
    osg::ref_ptr<osg::MatrixTransform> cursor = Named("__CURSOR__");
    cursor->addChild(Box("Sphere01", -1, -1, -1, 1, 1, 1));
    root->addChild(cursor.get());
  }
}

struct HandsTest : ::testing::Test {
  // The camera looks from y = -100 toward the origin, so a pick at the window centre (400, 300)
  // meets the crate's face at y = -10, 90 units away; whatever the video and hands print while
  // they are built is captured and dropped.
  void SetUp() override {
    // Clearing the node cache first makes each test's lookups start fresh.
    FindNamedNodeVisitor::ClearCache();
    config = TestSupport::Config(kWindow);
    testing::internal::CaptureStdout();
    video.reset(new OutputVideoClass(config.get(), nullptr));
    root = new osg::Group;
    AddSystemNodes(root.get());
    root->addChild(Box("Crate", -10, -10, -10, 10, 10, 10));
    hudCamera = SceneFixtures::WindowCamera();
    hudCamera->setProjectionMatrix(osg::Matrixd::ortho2D(0, 800, 0, 600));
    root->addChild(hudCamera.get());
    hands.reset(new UserHandsClass(root, video->GetViewer(), false));
    video->SetSceneData(root.get());
    testing::internal::GetCapturedStdout();
    osg::Camera* camera = video->GetViewer()->getCamera();
    camera->setViewMatrixAsLookAt(osg::Vec3d(0, -100, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    camera->setProjectionMatrixAsPerspective(60, 800.0 / 600.0, 1, 1000);
    // One frame runs before any test picks.
    video->GetViewer()->frame();
  }
  // active = 1 marks the pointer as active; a default-built batch is inactive and releases any
  // held object.
  MouseEventBatch Batch(std::initializer_list<MouseEvent> events) {
    MouseEventBatch b;
    b.active = 1;
    b.events = events;
    return b;
  }
  // The tests use kind 0 for a move, 1 for a press, 2 for a drag, 3 for a release and 4 for a use.
  static MouseEvent Ev(int kind, float x, float y) {
    MouseEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
  }
  // Reading the events drains them, so each call sees only what happened since the last one.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const UserLuaEvent& e : hands->GetEvents()) names.push_back(e.function);
    return names;
  }
  std::unique_ptr<ConfigureClass> config;
  std::unique_ptr<OutputVideoClass> video;
  osg::ref_ptr<osg::Group> root;
  osg::ref_ptr<osg::Camera> hudCamera;
  std::unique_ptr<UserHandsClass> hands;
};
}  // namespace

// Before any pick the object name reads "not using hands"; the HUD arrow starts hidden (mask 0) at
// the window centre and z -89000, under a camera with mask 2.
TEST_F(HandsTest, BuildsTheCursorCamera) {
  EXPECT_EQ(hands->GetCurrentObjectName(), "not using hands");
  EXPECT_EQ(hands->HudArrow()->getName(), "__CURSORFORHUD__AIR");
  EXPECT_EQ(hands->HudArrow()->getNodeMask(), 0u);
  osg::Camera* cursorCamera = hands->HudArrow()->getParent(0)->asCamera();
  ASSERT_NE(cursorCamera, nullptr);
  EXPECT_EQ(cursorCamera->getName(), "__CURSOR_CAMERA__");
  EXPECT_EQ(cursorCamera->getNodeMask(), 2u);
  EXPECT_EQ(hands->HudArrow()->getMatrix().getTrans(), osg::Vec3d(400, 300, -89000));
  osg::Geode* arrow = hands->HudArrow()->getChild(0)->asGeode();
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->getNumDrawables(), 2u);
}

// Each event comes twice, once for the object and once with an empty object name. The drag numbers
// are the position relative to the centre over half the window, (600 - 400) / 400 = 0.5 and (450 -
// 300) / 300 = 0.5, followed by the previous position, which is 0, 0 for the press at the centre.
// The release at (5, 5) still goes to the crate.
TEST_F(HandsTest, PressDragReleaseFollowThePressedObject) {
  hands->Interact(Batch({Ev(1, 400, 300)}));
  hands->Interact(Batch({Ev(2, 600, 450), Ev(2, 200, 150)}));
  hands->Interact(Batch({Ev(3, 5, 5)}));
  const UserLuaEventList events = hands->GetEvents();
  std::vector<std::string> names;
  for (const auto& e : events) names.push_back(e.function);
  EXPECT_EQ(names, (std::vector<std::string>{"Crate_PUSH", "_PUSH", "Crate_DRAG", "_DRAG", "Crate_DRAG", "_DRAG",
                                             "Crate_RELEASE", "_RELEASE"}));
  EXPECT_TRUE(events[0].numbers.empty());
  EXPECT_EQ(events[2].numbers, (std::vector<double>{0.5, 0.5, 0, 0}));
  EXPECT_EQ(events[4].numbers, (std::vector<double>{-0.5, -0.5, 0.5, 0.5}));
  EXPECT_TRUE(events[6].numbers.empty());
}

// A press over nothing still yields two "_PUSH" events; the inactive batch then releases the
// crate, resets both names and hides the 3D cursor.
TEST_F(HandsTest, PressOnEmptySpaceAndInactivePointerReleasesTheHeldObject) {
  hands->Interact(Batch({Ev(1, 5, 5)}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"_PUSH", "_PUSH"}));
  hands->Interact(Batch({Ev(1, 400, 300), Ev(4, 400, 300)}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Crate_PUSH", "_PUSH", "Crate_USE", "_USE"}));
  hands->Interact(MouseEventBatch());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Crate_RELEASE", "_RELEASE"}));
  EXPECT_EQ(hands->GetCurrentObjectName(), "not using hands");
  EXPECT_EQ(hands->GetParentName(), "not using hands");
  EXPECT_EQ(hands->Cursor3D()->getNodeMask(), 0u);
}

// The glass box lies between the eye and the crate, but as "_AIR" it is passed over; the crate's
// transform is the identity, so the world and local hits agree at y = -10.
TEST_F(HandsTest, AirObjectsAreNotPickedAndHitsAreKept) {
  root->addChild(Box("Glass_AIR", -50, -50, -50, 50, -20, 50));
  hands->Pick(400, 300);
  EXPECT_EQ(hands->GetCurrentObjectName(), "Crate");
  EXPECT_EQ(hands->GetParentName(), "Crate");
  EXPECT_NEAR(hands->GetWorldHitPoint().y(), -10, 1e-3);
  EXPECT_NEAR(hands->GetLocalHitPoint().y(), -10, 1e-3);
}

// The button covers window pixels 350 to 450 by 250 to 350 under the HUD camera, so at the centre
// it wins over the crate behind it; a parent named "HUD" is reported instead of "Button". The
// children are removed so the next case starts empty.
TEST_F(HandsTest, HudObjectsWinAndLeavingThemHidesTheArrow) {
  const struct {
    const char* group;
    const char* expected;
  } cases[] = {{"", "Button"}, {"HUD", "HUD"}};
  for (const auto& c : cases) {
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->setName(c.group);
    group->addChild(Box("Button", 350, 250, -100010, 450, 350, -99990));
    hudCamera->addChild(group.get());
    hands->Pick(400, 300);
    EXPECT_EQ(hands->GetCurrentObjectName(), c.expected);
    EXPECT_TRUE(hands->OverHUD());
    EXPECT_EQ(hands->HudArrow()->getNodeMask(), 0xFFFFFFu);
    hands->Pick(100, 100);
    EXPECT_FALSE(hands->OverHUD());
    EXPECT_EQ(hands->HudArrow()->getNodeMask(), 0u);
    hudCamera->removeChildren(0, hudCamera->getNumChildren());
  }
}

// Over empty space the name is empty and the marker stays above z = -1000, far from the button's
// depth near -100000; "Glint" inside the marker is never returned as a hit.
TEST_F(HandsTest, TheCursorModelIsNeverPickedAndTheMarkerNeverGoesToTheHud) {
  // A named part inside the marker, as cursor models carry, and a HUD button in the centre.
  hands->Cursor3D()->addChild(Box("Glint", -1, -1, -1, 1, 1, 1));
  hudCamera->addChild(Box("Button", 350, 250, -100010, 450, 350, -99990));
  hands->Interact(Batch({Ev(0, 400, 300)}));
  ASSERT_EQ(hands->GetCurrentObjectName(), "Button");
  // Off the button, over empty space: the marker stays out of the HUD's depth range.
  for (int pass = 0; pass < 4; ++pass) {
    hands->Interact(Batch({Ev(0, 100, 100)}));
    EXPECT_EQ(hands->GetCurrentObjectName(), "") << pass;
    EXPECT_FALSE(hands->OverHUD()) << pass;
    EXPECT_GT(hands->Cursor3D()->getMatrix().getTrans().z(), -1000) << pass;
  }
  hands->Interact(Batch({Ev(1, 100, 100), Ev(3, 100, 100)}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"_PUSH", "_PUSH", "_RELEASE", "_RELEASE"}));
  // On the crate the marker sits at the hit, in front of the crate: the ray passes through it.
  hudCamera->removeChildren(0, hudCamera->getNumChildren());
  for (int pass = 0; pass < 3; ++pass) {
    hands->Interact(Batch({Ev(0, 400, 300)}));
    EXPECT_EQ(hands->GetCurrentObjectName(), "Crate") << pass;
    EXPECT_NEAR(hands->GetWorldHitPoint().y(), -10, 1e-3) << pass;
  }
}

// The label sits 600 * 20 / 1024 = 11.72 pixels right of the pointer, about 411.72 at the centre;
// at x = 799 a long label is pulled back inside the window. Colour components are clamped to 0 to
// 1, so 2 and -1 become 1 and 0.
TEST_F(HandsTest, MarkerKeepsItsSizeAndTheLabelStaysInTheWindow) {
  hands->Interact(Batch({Ev(0, 400, 300)}));
  // The hit is 90 units from the eye: the marker grows by 90 / 40.
  const osg::Matrixd m = hands->Cursor3D()->getMatrix();
  EXPECT_NEAR(m.getScale().x(), 90.0 / 40.0, 1e-3);
  EXPECT_NEAR(m.getTrans().y(), -10, 1e-3);
  EXPECT_EQ(hands->CursorTextTransform()->getNodeMask(), 0xFFFFFFu);
  EXPECT_NEAR(hands->CursorTextTransform()->getMatrix().getTrans().x(), 400 + 600 * 20.0 / 1024, 1e-3);
  hands->SetCursorText("a long label for the right edge");
  hands->Interact(Batch({Ev(0, 799, 300)}));
  EXPECT_LT(hands->CursorTextTransform()->getMatrix().getTrans().x(), 799);
  hands->SetCursorTextColor(2, -1, 0.5f, 1);
  EXPECT_EQ(hands->CursorText()->getColor(), osg::Vec4(1, 0, 0.5f, 1));
}

// EXPECT_EXIT runs each body in a child process; with either node left out, building the hands
// ends that process with code 6.
TEST(HandsMissingNodes, EndWithCodeSix) {
  const struct {
    bool hud3d, sphere;
    const char* description;
  } cases[] = {{false, true, "HUD3D not find in root !!!"}, {true, false, "Cursor not find in root !!!"}};
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          FindNamedNodeVisitor::ClearCache();
          auto config = TestSupport::Config(kWindow);
          OutputVideoClass video(config.get(), nullptr);
          osg::ref_ptr<osg::Group> root = new osg::Group;
          AddSystemNodes(root.get(), c.hud3d, c.sphere);
          UserHandsClass hands(root, video.GetViewer(), false);
        },
        ::testing::ExitedWithCode(6), "");
  }
}
