// The scene script functions over a real Lua state and scene manager: how arguments are read
// and what reaches the scene.
#include <gtest/gtest.h>

#include <memory>
#include <osg/Texture2D>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/SceneClass.h"
#include "SceneScriptTest.h"
#include "SceneTestUtil.h"
#include "lua/ManagerClass.h"

using scenetest::Mt;
using testsupport::CaptureStdout;

namespace {

// Each test starts with a transform named "Obj" under the root group of the manager's scene.
class Bindings : public SceneScriptTest {
 protected:
  void SetUp() override {
    SceneScriptTest::SetUp();
    obj = Mt("Obj");
    ManagerClass::scene->GetRootGroup()->addChild(obj.get());
  }
  osg::ref_ptr<osg::MatrixTransform> obj;
};

// Lua numbers are reduced modulo 2^32. 4294967298 is 2^32 + 2, so it gives 2. 2.9 and -2.5 are cut
// toward zero, so -2 wraps to 0xFFFFFFFE. NaN from 0/0 gives 0, and the string '3' is converted to
// 3.
TEST_F(Bindings, ShadowMaskIsTakenModulo2To32) {
  const std::pair<const char*, unsigned> rows[] = {
      {"-1", 0xFFFFFFFFu}, {"4294967295", 0xFFFFFFFFu}, {"4294967298", 2u},
      {"2.9", 2u},         {"-2.5", 0xFFFFFFFEu},       {"0/0", 0u},
      {"'3'", 3u},
  };
  for (auto [arg, mask] : rows) {
    Run(std::string("SetShadowMask('Obj', ") + arg + ")");
    EXPECT_EQ(obj->getNodeMask(), mask) << arg;
  }
}

TEST_F(Bindings, OptionalTextureUnitDefaultsToZero) {
  osg::Geometry* g = nullptr;
  obj->addChild(scenetest::QuadGeode(&g).get());
  osg::ref_ptr<osg::Image> image = new osg::Image;
  image->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
  std::fill(image->data(), image->data() + 12, 0);
  g->getStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(image.get()));
  // With no unit given, drawing uses unit 0. It returns 333, and pixel (1, 1) becomes 255.
  Run("assert(RTextureDraw('Obj', 1, 1, 1, 0, 0, 1, true) == 333)");
  EXPECT_EQ(image->data(1, 1)[0], 255);
  // RSetTexturePosition returns no values. It offsets the coordinates, so the first one moves from
  // (0, 0) to (0.5, 0).
  Run("assert(select('#', RSetTexturePosition('Obj', 0.5, 0)) == 0)");
  EXPECT_EQ((*dynamic_cast<osg::Vec2Array*>(g->getTexCoordArray(0)))[0], osg::Vec2(0.5f, 0));
  // Unit 1 has no texture, so the call prints "texture NOT find", which Run returns.
  EXPECT_EQ(Run("RTextureDraw('Obj', 0, 0, 1, 1, 1, 1, true, 1)"), "texture NOT find");
}

// The translation ends at (3, 0, 4): the second RSetPosition adds (1, 0, 0) to (2, 0, 4), and
// scale and rotate leave the translation alone.
TEST_F(Bindings, TransformsAndResults) {
  Run("RSetPosition('Obj', 2, 0, 4) RSetScale('Obj', 2, 2, 2) RSetRotate('Obj', 0, 0, math.pi / 2)"
      " RSetPosition('Obj', 1, 0, 0)");
  const osg::Vec3d t = obj->getMatrix().getTrans();
  EXPECT_NEAR(t.x(), 3, 1e-5);
  EXPECT_NEAR(t.y(), 0, 1e-5);
  EXPECT_NEAR(t.z(), 4, 1e-5);
  // RGetPosition returns three floats and a fourth value, 333. RGetRotate returns five values.
  EXPECT_EQ(Run("local x, y, z, d = RGetPosition('Obj') print(math.type(x), d, select('#', RGetRotate('Obj')))"),
            "float\t333.0\t5\n");
  // An unknown name prints the lookup failure and still returns zeros followed by 333.
  EXPECT_EQ(Run("print(RGetPosition('Nobody'))"), "Find objects in Root - FALSE! Nobody\n0.0\t0.0\t0.0\t333.0\n");
  // Resetting gives the identity matrix, and hiding sets the node mask to 0.
  Run("RResetObject('Obj', true, true, true) RSetVisible('Obj', false)");
  EXPECT_TRUE(obj->getMatrix().isIdentity());
  EXPECT_EQ(obj->getNodeMask(), 0u);
}

}  // namespace
