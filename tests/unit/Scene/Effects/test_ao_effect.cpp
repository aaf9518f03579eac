// The ambient occlusion effect without a graphics context: its prototype in the effect
// registry, copies, the passes and uniforms each mode builds, the render targets before the
// first cull, and the shadow maps' fragment shader text.
#include <gtest/gtest.h>

#include <osgFX/Registry>
#include <osgShadow/ShadowedScene>

#include "Scene/Effects/AO/FragmentShaderGeneratorPSSM.h"
#include "Scene/Effects/AO/SSAO.h"

namespace {

// The registry is keyed by the description-style name, and the registered prototype must carry
// mode 2.
TEST(AoEffect, ThePrototypeIsRegisteredUnderTheEffectName) {
  const auto& effects = osgFX::Registry::instance()->getEffectMap();
  auto it = effects.find("Screen Space Ambient Occlusion");
  ASSERT_NE(it, effects.end());
  const osgFX::Effect* e = it->second.get();
  EXPECT_STREQ(e->className(), "SSAO");
  EXPECT_STREQ(e->libraryName(), "osgFX");
  EXPECT_STREQ(e->effectDescription(), "SSAO : test implementation");
  EXPECT_NE(dynamic_cast<const osgFX::SSAO*>(e), nullptr);
  EXPECT_EQ(static_cast<const osgFX::SSAO*>(e)->mode, 2);
}

TEST(AoEffect, ACopyStartsWithTheDefaultSettings) {
  osg::ref_ptr<osgFX::SSAO> e = new osgFX::SSAO;
  e->mode = 3;
  e->model = new osg::MatrixTransform;
  e->lightTextureFile = "light.png";
  e->setName("fx");
  // Both a shallow clone and cloneType must start from the default settings (mode 2, no model, no
  // light source, empty texture file) instead of copying mode 3 and the model. The name is the one
  // thing that carries over.
  for (osg::ref_ptr<osg::Object> copy :
       {osg::ref_ptr<osg::Object>(e->clone(osg::CopyOp::SHALLOW_COPY)), osg::ref_ptr<osg::Object>(e->cloneType())}) {
    auto* c = dynamic_cast<osgFX::SSAO*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mode, 2);
    EXPECT_EQ(c->model, nullptr);
    EXPECT_EQ(c->lightSource, nullptr);
    EXPECT_EQ(c->lightTextureFile, "");
    EXPECT_TRUE(e->isSameKindAs(c));
  }
  osg::ref_ptr<osg::Object> named = e->clone(osg::CopyOp::SHALLOW_COPY);
  EXPECT_EQ(named->getName(), "fx");
}

// Defines the effect's technique and passes with a plain traversal, returning what it printed.
std::string Define(osgFX::SSAO* e) {
  // Technique 0 is selected before the traversal, and accepting a plain visitor makes the effect
  // define its passes. During that step the effect prints its mode and a newline, which is why
  // stdout is captured.
  e->selectTechnique(0);
  osg::NodeVisitor nv(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
  ::testing::internal::CaptureStdout();
  e->accept(nv);
  return ::testing::internal::GetCapturedStdout();
}

// Returns null when technique 0 is not a DefaultTechnique; callers assert on that.
DefaultTechnique* TechniqueOf(osgFX::SSAO* e) { return dynamic_cast<DefaultTechnique*>(e->getTechnique(0)); }

// A missing state set counts as a missing uniform.
bool Has(osg::StateSet* ss, const char* uniform) { return ss && ss->getUniform(uniform) != nullptr; }

TEST(AoEffect, PassesAndUniformsByMode) {
  struct Row {
    int mode;
    int passes;
    bool occlusionHasLoopMax;     // the spline modes' tuning
    bool occlusionHasRadiusStep;  // modes 1 to 3
    bool compositionHasVertex;    // the lit composition
  } rows[] = {{0, 4, false, false, false},
              {1, 4, false, true, false},
              {2, 4, true, true, true},
              {3, 4, true, true, true},
              {5, 3, false, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE("mode " + std::to_string(row.mode));
    osg::ref_ptr<osgFX::SSAO> e = new osgFX::SSAO;
    e->model = new osg::MatrixTransform;
    e->mode = row.mode;
    EXPECT_EQ(Define(e.get()), std::to_string(row.mode) + "\n");
    DefaultTechnique* t = TechniqueOf(e.get());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getNumPasses(), row.passes);
    // Pass 0 must carry the scene sampler and the camera uniforms in every mode.
    osg::StateSet* depth = t->getPassStateSet(0);
    for (const char* u : {"samplerText", "nearUniform", "farUniform", "camDirUniform", "imagePlaneLeftUniform"})
      EXPECT_TRUE(Has(depth, u)) << u;
    if (row.passes == 4) {
      osg::StateSet* occ = t->getPassStateSet(1);
      int unit = -1;
      ASSERT_TRUE(Has(occ, "samplerNormalDepth"));
      // The occlusion pass reads the normal-depth target from texture unit 0.
      occ->getUniform("samplerNormalDepth")->get(unit);
      EXPECT_EQ(unit, 0);
      EXPECT_EQ(Has(occ, "algPESSAO_LoopMaxUniform"), row.occlusionHasLoopMax);
      EXPECT_EQ(Has(occ, "algPESSAO_RadiusScaleStepFactorUniform"), row.occlusionHasRadiusStep);
      // The colour blend uniform lives on the effect's own state set, checked further down, not on
      // the occlusion pass.
      EXPECT_FALSE(Has(occ, "algPESSAO_COLOR_BLENDUniform"));
      EXPECT_TRUE(Has(occ, "contrastUniform"));
    }
    // The last two passes carry no state: the last one draws the children with the composition.
    EXPECT_EQ(t->getPassStateSet(row.passes - 1)->getUniformList().size(), 0u);
    // The composition program sits on the effect's state set. Only modes 2 and 3 add a vertex
    // shader to it.
    auto* program = dynamic_cast<osg::Program*>(e->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->getNumShaders(), row.compositionHasVertex ? 2u : 1u);
    for (const char* u : {"samplerText0", "samplerLightHDR", "algPESSAO_COLOR_BLENDUniform", "textureSizeUniform",
                          "algPESSAO_CamMoveAOUniform"})
      EXPECT_TRUE(Has(e->getStateSet(), u)) << u;
  }
}

TEST(AoEffect, TuningUniformsTargetsAndShadowSwitchBeforeTheFirstCull) {
  osg::ref_ptr<osgFX::SSAO> e = new osgFX::SSAO;
  e->model = new osg::MatrixTransform;
  Define(e.get());
  DefaultTechnique* t = TechniqueOf(e.get());
  ASSERT_NE(t, nullptr);
  // Yields -1 and records a failure when the technique lacks the uniform, so a missing name cannot
  // pass as a value.
  auto value = [&](const char* name) {
    float v = -1;
    EXPECT_NE(t->GetUniform(name), nullptr) << name;
    if (t->GetUniform(name)) t->GetUniform(name)->get(v);
    return v;
  };
  EXPECT_FLOAT_EQ(value("algPESSAO_LoopMaxUniform"), 30.0f);
  EXPECT_FLOAT_EQ(value("algPESSAO_DEPTH_OFFSETUniform"), 1e-9f);
  EXPECT_FLOAT_EQ(value("algPESSAO_contrastUniformNB"), 0.2f);
  EXPECT_NEAR(value("contrastUniform"), 0.5946f, 1e-4f);
  EXPECT_FLOAT_EQ(value("phiStepUniform"), 90.0f);
  EXPECT_FLOAT_EQ(value("radiusMaxUniform"), 3.0f);
  EXPECT_FLOAT_EQ(value("algPESSAO_CamMoveAOUniform"), 0.0f);
  // A changed tuning value reaches its uniform at the next traversal.
  const AOTuning saved = osgFX::SSAO::Tuning();
  osgFX::SSAO::Tuning().loopMax = 12.0f;
  Define(e.get());
  EXPECT_FLOAT_EQ(value("algPESSAO_LoopMaxUniform"), 12.0f);
  osgFX::SSAO::Tuning() = saved;

  // Before the first cull the render size is 768 by 768.
  EXPECT_EQ(t->RenderWidth(), 768);
  EXPECT_EQ(t->RenderHeight(), 768);
  for (int target : {1, 2, 3}) {
    osg::Texture2D* tex = t->TargetTexture(target);
    EXPECT_EQ(tex->getTextureWidth(), 768);
    EXPECT_EQ(tex->getInternalFormat(), GL_RGBA32F_ARB);
    // Target 1 samples with NEAREST and targets 2 and 3 with LINEAR; all three use 32-bit float
    // RGBA.
    EXPECT_EQ(tex->getFilter(osg::Texture::MIN_FILTER), target == 1 ? osg::Texture::NEAREST : osg::Texture::LINEAR);
  }
  osg::Switch* sw = t->ShadowSwitch();
  // Child 0 is an empty geode and is the only one switched on. Children 1 to 5 are shadowed
  // scenes, switched off, each receiving shadows under mask 0x1, casting under 0x2, and holding
  // the effect's model as its first child.
  ASSERT_EQ(sw->getNumChildren(), 6u);
  EXPECT_TRUE(sw->getValue(0));
  EXPECT_EQ(sw->getChild(0)->asGeode()->getNumDrawables(), 0u);
  for (unsigned int i = 1; i < 6; ++i) {
    EXPECT_FALSE(sw->getValue(i));
    auto* scene = dynamic_cast<osgShadow::ShadowedScene*>(sw->getChild(i));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getReceivesShadowTraversalMask(), 0x1u);
    EXPECT_EQ(scene->getCastsShadowTraversalMask(), 0x2u);
    EXPECT_EQ(scene->getChild(0), e->model.get());
  }
}

TEST(AoEffect, SplitShadowShaderText) {
  FragmentShaderGeneratorPSSM g;
  struct Row {
    bool debug, filtered;
    unsigned int splits;
    bool colourMix;
  } rows[] = {{false, true, 3, false}, {true, true, 3, true}, {true, false, 6, true}, {true, true, 7, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.splits) + " splits");
    const std::string text = g.generateGLSL_FragmentShader_BaseTex(row.debug, 0, 2048, row.filtered, row.splits, 2);
    for (unsigned int i = 0; i < row.splits; ++i) {
      EXPECT_NE(text.find("uniform sampler2DShadow shadowTexture" + std::to_string(i) + "; "), std::string::npos);
      // Split i reads texture coordinate 2 + i, matching the last argument of 2 passed to the
      // generator.
      EXPECT_NE(text.find("gl_TexCoord[" + std::to_string(2 + i) + "]"), std::string::npos);
    }
    EXPECT_EQ(text.find("color = 0.75 * color") != std::string::npos, row.colourMix);
    EXPECT_EQ(text.find("fZOffSet = -0.002954") != std::string::npos, row.filtered);
    EXPECT_EQ(text.find("step(0.25, shadow2D") != std::string::npos, !row.filtered);
  }
}

}  // namespace
