// The effect script functions over a real Lua state and scene manager: how the optional
// arguments are read, the result shapes, and what a scene reset does to these components.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <osg/Texture2D>

#include "../SceneScriptTest.h"
#include "../SceneTestUtil.h"
#include "Scene/Animation/InterfaceForSkinAnimation.h"
#include "Scene/Animation/SkinAnimationManager.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Old/InterfaceForOLD.h"
#include "Scene/Particle/InterfaceForParticle.h"
#include "Scene/SceneClass.h"
#include "SkinFixture.h"
#include "lua/ManagerClass.h"

using testsupport::CaptureStdout;

namespace {

class EffectBindings : public SceneScriptTest {
 protected:
  // The character and the one-node file are written before the base SetUp. DIR is set after it,
  // once the Lua state exists.
  void SetUp() override {
    // The folder lives in an optional, so it is created here and removed with the fixture.
    temp.emplace("effects-bind");
    folder = temp->str();
    ASSERT_TRUE(skinfixture::WriteCharacter(folder + "/character.osgt"));
    // A transform named Inner, with an identity matrix and no children.
    std::ofstream(folder + "/unit.osg") << "MatrixTransform { name \"Inner\" Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 "
                                           "1 } num_children 0 }\n";
    SceneScriptTest::SetUp();
    lua_pushstring(lua->get(), folder.c_str());
    lua_setglobal(lua->get(), "DIR");
  }
  std::string Global(const char* name) { return lua->Global(name); }
  SkinAnimationManager* Manager(const std::string& object) {
    SkinAnimationManager* m = nullptr;
    // The manager lookup's printed output is captured and discarded.
    CaptureStdout([&] { m = ManagerClass::scene->SkinAnimation()->FindManager(object); });
    return m;
  }
  std::optional<testsupport::TempFolder> temp;
  std::string folder;
};

}  // namespace

TEST_F(EffectBindings, PlayReadsPriorityAndWeightOnlyWhenTheyAreNumbers) {
  // `math.type` tells a float result from an integer one. The load must return the float 1.0.
  Run("r = LoadSkinAnimation('a', DIR .. '/character.osgt') t = math.type(r)");
  EXPECT_EQ(Global("r"), "1.0");
  EXPECT_EQ(Global("t"), "float");
  // Priority is taken from an integer or a numeric string: 2, and '4' gives 4. Otherwise it is 0:
  // 'first', 1.9 and nil. Weight is taken from a number or a numeric string, and defaults to 1.0
  // for 'heavy' or when it is missing.
  struct Row {
    const char* args;
    int priority;
    float weight;
  } rows[] = {
      {"'a', 'lift'", 0, 1.0f},
      {"'a', 'lift', 2", 2, 1.0f},
      {"'a', 'lift', 2, 0.5", 2, 0.5f},
      {"'a', 'lift', 'first', 0.25", 0, 0.25f},
      {"'a', 'lift', 1.9, 0.5", 0, 0.5f},
      {"'a', 'lift', 3, 'heavy'", 3, 1.0f},
      {"'a', 'lift', nil, 0.75", 0, 0.75f},
      {"'a', 'lift', '4', '0.5'", 4, 0.5f},
  };
  SkinAnimationManager* m = Manager("a");
  ASSERT_NE(m, nullptr);
  osgAnimation::Animation* lift = m->FindAnimation("lift");
  for (const Row& row : rows) {
    Run(std::string("r = PlaySkinAnimation(") + row.args + ")");
    EXPECT_EQ(Global("r"), "333.0") << row.args;
    int priority = -1;
    // Priority is the playing layer that holds `lift`, found by pointer. It stays -1 if `lift` is
    // not playing.
    for (const auto& layer : m->Playing())
      for (const auto& a : layer.second)
        if (a.get() == lift) priority = layer.first;
    EXPECT_EQ(priority, row.priority) << row.args;
    EXPECT_FLOAT_EQ(lift->getWeight(), row.weight) << row.args;
  }
}

TEST_F(EffectBindings, GotoReadsTheOptionalWeight) {
  Run("LoadSkinAnimation('a', DIR .. '/character.osgt')");
  SkinAnimationManager* m = Manager("a");
  ASSERT_NE(m, nullptr);
  // Weight comes from the fourth argument when it is a number. Otherwise it is 1.0.
  for (auto [args, weight] : {std::pair<const char*, float>{"'a', 'wave', 1, 0.3", 0.3f},
                              {"'a', 'wave', 1", 1.0f},
                              {"'a', 'wave', 1, 'x'", 1.0f}}) {
    Run(std::string("r = GotoTimeSkinAnimation(") + args + ")");
    EXPECT_EQ(Global("r"), "333.0");
    // Advances the manager before the weight is read.
    m->update(5.0);
    EXPECT_FLOAT_EQ(m->FindAnimation("wave")->getWeight(), weight) << args;
  }
}

TEST_F(EffectBindings, ResultShapes) {
  Run("AddParticle('Smoke')\n"
      "n = select('#', ParticleSetRadius('Smoke', 1)) + select('#', AddParticle('Fire'))\n"
      "l = SetLightColor('Nowhere', 1, 1, 1) s = select('#', SetLightEnable('Nowhere', true))\n"
      "m = LoadSkinAnimation('x', DIR .. '/none.osgt') mt = math.type(m)\n"
      "o = NewOld3DObject('Crate', DIR .. '/unit.osg')");
  // ParticleSetRadius and AddParticle('Fire') return no values, so the count is 0.
  EXPECT_EQ(Global("n"), "0");
  EXPECT_EQ(Global("l"), "333.0");
  EXPECT_EQ(Global("s"), "1");
  // A missing file still returns a float, 0.0.
  EXPECT_EQ(Global("m"), "0.0");
  EXPECT_EQ(Global("mt"), "float");
  EXPECT_EQ(Global("o"), "333.0");
}

TEST_F(EffectBindings, OlderObjectsByNameAndReset) {
  const std::string out = Run("NewOld3DObject('Crate', DIR .. '/unit.osg')");
  // The exact text printed when the object is created.
  EXPECT_EQ(out, "Player: create OLD 3d object\nLoad file .. " + folder + "/unit.osg done.\n");
  Run("SetPosition('Crate', 1, 2, 3) SetScale('Crate', 2, 2, 2) SetVisible('Crate', false)");
  OLDObject* o = ManagerClass::scene->Old()->Find("Crate");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Transform()->getPosition(), osg::Vec3d(1, 2, 3));
  EXPECT_EQ(o->Transform()->getScale(), osg::Vec3d(2, 2, 2));
  // Hidden means a node mask of 0.
  EXPECT_EQ(o->Transform()->getNodeMask(), 0u);
  Run("r = SetRotate('Crate', 1.5707963, 0, 0, 1)");
  EXPECT_EQ(Global("r"), "333.0");
  // The arguments are an angle of π/2 about the z axis. The quaternion's z part is sin(π/4) = √0.5
  // ≈ 0.7071.
  EXPECT_NEAR(o->Transform()->getAttitude().z(), std::sqrt(0.5), 1e-6);

  // An unknown name prints a message and creates nothing.
  EXPECT_EQ(Run("SetPosition('Ghost', 1, 2, 3)"), "OLD object NOT found: Ghost\n");
  EXPECT_EQ(ManagerClass::scene->Old()->Find("Ghost"), nullptr);

  // The reference keeps the transform alive, so its parent count can be read after the object is
  // gone.
  osg::ref_ptr<osg::PositionAttitudeTransform> pat = o->Transform();
  const std::string reset = Run("RReset()");
  EXPECT_NE(reset.find(" delete .. Crate\n--- RESET SceneClass ---"), std::string::npos) << reset;
  EXPECT_EQ(ManagerClass::scene->Old()->Count(), 0u);
  EXPECT_EQ(pat->getNumParents(), 0u);
}

TEST_F(EffectBindings, ParticleTextureIsFoundThroughAWindowsPath) {
  std::filesystem::create_directories(folder + "/tex");
  // A binary PPM 2 pixels square: the header plus 12 bytes, 2 × 2 × 3.
  std::ofstream(folder + "/tex/spark.ppm", std::ios::binary) << "P6\n2 2\n255\n" << std::string(12, '\x7f');
  // Each `\\\\` in the C++ source becomes `\\` in the Lua source, which is one backslash. The path
  // also differs in case from the file written. The test expects the texture to be found anyway.
  Run("AddParticle('Smoke') ParticleSetDefaultAttributes('Smoke', DIR .. '\\\\TEX\\\\Spark.PPM', true, false)");
  osg::ref_ptr<BaseParticleObject> p;
  CaptureStdout([&] { p = ManagerClass::scene->Particles()->FindParticleObject("Smoke"); });
  const osg::StateSet* ss = p->System()->getStateSet();
  const auto* texture = dynamic_cast<const osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(texture->getImage(), nullptr);
  // A width of 2 shows the written image was loaded.
  EXPECT_EQ(texture->getImage()->s(), 2);
}
