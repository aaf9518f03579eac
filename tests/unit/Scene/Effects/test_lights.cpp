// Lights below named objects: colour, scene-wide switch, lighting override, and the messages.
#include <gtest/gtest.h>

#include <osg/LightSource>

#include "../SceneTestUtil.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Lights/InterfaceForLight.h"

using scenetest::Mt;
using testsupport::CaptureStdout;

namespace {

// Builds a light source with the given light number and a fixed ambient of 0.1 grey. The tests use
// that ambient to check that a colour change leaves it alone, and use the number to find each
// light's slot in the root state set.
osg::ref_ptr<osg::LightSource> Lamp(int number) {
  osg::ref_ptr<osg::LightSource> ls = new osg::LightSource;
  ls->getLight()->setLightNum(number);
  ls->getLight()->setAmbient(osg::Vec4(0.1f, 0.1f, 0.1f, 1));
  return ls;
}

// The fixture scene is root → Room → (lamp a, number 0; Hidden → lamp b, number 1), plus root →
// Plain, which has no lights. Plain is there so the failure cases have an existing object with
// nothing below it.
struct LightScene : ::testing::Test {
  void SetUp() override {
    // The name cache is cleared on both sides of each test so that a name never resolves to a node
    // left over from another test's scene.
    FindNamedNodeVisitor::ClearCache();
    root = new osg::Group;
    room = Mt("Room");
    hidden = Mt("Hidden");
    // A node mask of zero hides Hidden from ordinary traversals, yet the tests expect lamp b below
    // it to be reached all the same.
    hidden->setNodeMask(0);
    a = Lamp(0);
    b = Lamp(1);
    hidden->addChild(b.get());
    room->addChild(a.get());
    room->addChild(hidden.get());
    root->addChild(room.get());
    plain = Mt("Plain");
    root->addChild(plain.get());
  }
  void TearDown() override { FindNamedNodeVisitor::ClearCache(); }
  osg::ref_ptr<osg::Group> root;
  osg::ref_ptr<osg::MatrixTransform> room, hidden, plain;
  osg::ref_ptr<osg::LightSource> a, b;
};

}  // namespace

// SetLightColor writes only the diffuse colour, with alpha 1, into every light under Room. The
// ambient of 0.1 set by Lamp must survive the change.
TEST_F(LightScene, ColourReachesEveryLightBelowTheObjectHiddenOnesToo) {
  InterfaceForLight lights(root);
  EXPECT_TRUE(lights.SetLightColor("Room", 0.2f, 0.4f, 0.6f));
  for (osg::LightSource* ls : {a.get(), b.get()}) {
    EXPECT_EQ(ls->getLight()->getDiffuse(), osg::Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(ls->getLight()->getAmbient(), osg::Vec4(0.1f, 0.1f, 0.1f, 1));
  }
  CaptureStdout([&] { (void)lights.Init(); });
}

// SetLightEnable does not write into Room's state set; it writes into the root's. For each lamp it
// stores that lamp's own osg::Light at its light number and sets GL_LIGHT0 + number. For example,
// lamp b, number 1, lands on GL_LIGHT1 as OFF|OVERRIDE.
TEST_F(LightScene, EnableSetsTheLightsOnTheRootWithOverride) {
  InterfaceForLight lights(root);
  EXPECT_TRUE(lights.SetLightEnable("Room", false));
  osg::StateSet* ss = root->getStateSet();
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(room->getStateSet(), nullptr);
  for (osg::LightSource* ls : {a.get(), b.get()}) {
    EXPECT_EQ(ss->getAttribute(osg::StateAttribute::LIGHT, ls->getLight()->getLightNum()), ls->getLight());
    EXPECT_EQ(ss->getMode(GL_LIGHT0 + ls->getLight()->getLightNum()),
              osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  }
  // Turning the lights back on reuses the same root state set and flips the mode to ON|OVERRIDE.
  // Here it is checked on GL_LIGHT0, which is lamp a.
  EXPECT_TRUE(lights.SetLightEnable("Room", true));
  EXPECT_EQ(ss->getMode(GL_LIGHT0), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
  CaptureStdout([&] { (void)lights.Init(); });
}

// Unlike the light switch, the lighting switch goes on the named object's own state set, and the
// root stays without one.
TEST_F(LightScene, LightingOverrideOnTheNamedObjectOnly) {
  InterfaceForLight lights(root);
  EXPECT_TRUE(lights.SetLightingEnable("Plain", false));
  EXPECT_EQ(plain->getStateSet()->getMode(GL_LIGHTING), osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
  EXPECT_TRUE(lights.SetLightingEnable("Plain", true));
  EXPECT_EQ(plain->getStateSet()->getMode(GL_LIGHTING), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
  EXPECT_EQ(root->getStateSet(), nullptr);
  CaptureStdout([&] { (void)lights.Init(); });
}

// Each failure returns false and prints exactly one line. An existing object with no lights below
// it prints "Lights NOT found", and an unknown name prints the name search's message.
TEST_F(LightScene, FailuresPrintAndReturnFalse) {
  InterfaceForLight lights(root);
  struct Case {
    std::function<bool()> call;
    std::string out;
  } cases[] = {
      {[&] { return lights.SetLightColor("Plain", 1, 1, 1); }, "Lights NOT found\n"},
      {[&] { return lights.SetLightEnable("Plain", true); }, "Lights NOT found\n"},
      {[&] { return lights.SetLightColor("Nowhere", 1, 1, 1); }, "Find objects in Root - FALSE! Nowhere\n"},
      {[&] { return lights.SetLightEnable("Nowhere", true); }, "Find objects in Root - FALSE! Nowhere\n"},
      {[&] { return lights.SetLightingEnable("Nowhere", true); }, "Find objects in Root - FALSE! Nowhere\n"},
  };
  for (const Case& c : cases) {
    bool ok = true;
    // ok starts true, so a case that returns true cannot pass by accident.
    EXPECT_EQ(CaptureStdout([&] { ok = c.call(); }), c.out);
    EXPECT_FALSE(ok);
  }
  // No failed call may leave behind a root state set.
  EXPECT_EQ(root->getStateSet(), nullptr);
  CaptureStdout([&] { (void)lights.Init(); });
}

// With no light in the scene, Init prints the not-found line and returns false, and the destructor
// prints its own line followed by the not-found line again. Once a lamp sits directly under the
// root, Init succeeds and only the destructor line remains.
TEST(Lights, InitAndDestructorReportASceneWithoutLights) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(Mt("Box").get());
  std::string out = CaptureStdout([&] {
    InterfaceForLight lights(root);
    EXPECT_FALSE(lights.Init());
  });
  EXPECT_EQ(out, "Lights NOT found\nDestructor InterfaceForLight.\nLights NOT found\n");
  root->addChild(Lamp(2).get());
  out = CaptureStdout([&] {
    InterfaceForLight lights(root);
    EXPECT_TRUE(lights.Init());
  });
  EXPECT_EQ(out, "Destructor InterfaceForLight.\n");
}
