// Particle effects: the graph they build, their defaults, what each setter changes, emission
// and the fatal refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <osg/Geode>
#include <osgParticle/RandomRateCounter>

#include "../SceneTestUtil.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Particle/InterfaceForParticle.h"
#include "Scene/Particle/LivingParticleCounter.h"

using testsupport::CaptureStdout;
using testsupport::RunInChild;

namespace {

// The root starts with one named transform, "Model". The fatal cases use it both for a name clash
// and for an object that is not a particle effect.
struct ParticleScene : ::testing::Test {
  void SetUp() override {
    FindNamedNodeVisitor::ClearCache();
    root = new osg::Group;
    root->addChild(scenetest::Mt("Model").get());
    particles.reset(new InterfaceForParticle(root));
  }
  // Destructors print, so both the interface reset and the detaching of every child run under
  // capture.
  void TearDown() override {
    CaptureStdout([&] {
      particles.reset();
      root->removeChildren(0, root->getNumChildren());
    });
    FindNamedNodeVisitor::ClearCache();
  }
  // The local ref_ptr is released on return. The raw pointer stays valid because the object is
  // also a child of the root, as the graph test shows.
  BaseParticleObject* Add(const std::string& name) {
    EXPECT_TRUE(particles->AddParticle(name));
    osg::ref_ptr<BaseParticleObject> p = particles->FindParticleObject(name);
    return p.get();
  }
  // Emitters and updaters do their work when the cull traversal reaches them: runs such a
  // traversal over the root at the given simulation times.
  void Frames(std::initializer_list<double> times) {
    // Each time gets a fresh FrameStamp and a larger frame number, so every pass counts as a new
    // frame. Simulation and reference time are both set to t, so emission follows the given times.
    for (double t : times) {
      osg::ref_ptr<osg::FrameStamp> fs = new osg::FrameStamp;
      fs->setSimulationTime(t);
      fs->setReferenceTime(t);
      fs->setFrameNumber(++frame);
      osg::NodeVisitor cull(osg::NodeVisitor::CULL_VISITOR, osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
      cull.setFrameStamp(fs.get());
      cull.setTraversalNumber(frame);
      root->accept(cull);
    }
  }
  osg::ref_ptr<osg::Group> root;
  std::unique_ptr<InterfaceForParticle> particles;
  unsigned frame = 0;
};

}  // namespace

// Add appends two children after Model. The first is "<name>_emitter", an identity transform over
// a Geode whose only drawable is the particle system. The second is the object itself, whose
// children are the updater followed by the emitter. The emitter works in RELATIVE_RF and is wired
// to the object's own system, shooter, placer and counter.
TEST_F(ParticleScene, AddBuildsEmitterTransformThenTheObject) {
  BaseParticleObject* p = Add("Smoke");
  ASSERT_EQ(root->getNumChildren(), 3u);
  EXPECT_EQ(root->getChild(1), p->EmitterTransform());
  EXPECT_EQ(root->getChild(2), p);
  EXPECT_EQ(p->EmitterTransform()->getName(), "Smoke_emitter");
  EXPECT_TRUE(p->EmitterTransform()->getMatrix().isIdentity());
  auto* geode = dynamic_cast<osg::Geode*>(p->EmitterTransform()->getChild(0));
  ASSERT_NE(geode, nullptr);
  ASSERT_EQ(geode->getNumDrawables(), 1u);
  EXPECT_EQ(geode->getDrawable(0), p->System());
  ASSERT_EQ(p->getNumChildren(), 2u);
  EXPECT_EQ(p->getChild(0), p->Updater());
  EXPECT_EQ(p->getChild(1), p->Emitter());
  EXPECT_EQ(p->Emitter()->getReferenceFrame(), osgParticle::ParticleProcessor::RELATIVE_RF);
  EXPECT_EQ(p->Emitter()->getParticleSystem(), p->System());
  EXPECT_EQ(p->Emitter()->getShooter(), p->Shooter());
  EXPECT_EQ(p->Emitter()->getPlacer(), p->Placer());
  EXPECT_EQ(p->Emitter()->getCounter(), p->Counter());
  EXPECT_EQ(p->Updater()->getNumParticleSystems(), 1u);
  // Both transforms can be found by name.
  EXPECT_NE(FindNamedNodeVisitor::FindFirst(root.get(), "Smoke_emitter"), nullptr);
}

// The mass of 0.05 gives an inverse of 1 / 0.05 = 20. The counter is a RandomRateCounter at 20 to
// 30 particles a second. The system's state set has no texture in unit 0 and lighting not on.
TEST_F(ParticleScene, Defaults) {
  BaseParticleObject* p = Add("Smoke");
  const osgParticle::Particle& t = p->System()->getDefaultParticleTemplate();
  EXPECT_DOUBLE_EQ(t.getLifeTime(), 3.0);
  EXPECT_EQ(t.getSizeRange().minimum, 0.75f);
  EXPECT_EQ(t.getSizeRange().maximum, 3.0f);
  EXPECT_EQ(t.getAlphaRange().minimum, 0.0f);
  EXPECT_EQ(t.getAlphaRange().maximum, 1.5f);
  EXPECT_EQ(t.getColorRange().minimum, osg::Vec4(1.0f, 0.5f, 0.3f, 1.5f));
  EXPECT_EQ(t.getColorRange().maximum, osg::Vec4(0, 0, 0, 0));
  EXPECT_EQ(t.getRadius(), 0.05f);
  EXPECT_EQ(t.getMass(), 0.05f);
  EXPECT_FLOAT_EQ(t.getMassInv(), 20.0f);
  EXPECT_EQ(p->Shooter()->getThetaRange().minimum, -0.2f);
  EXPECT_EQ(p->Shooter()->getThetaRange().maximum, 0.2f);
  EXPECT_EQ(p->Shooter()->getPhiRange().minimum, -3.2f);
  EXPECT_EQ(p->Shooter()->getPhiRange().maximum, 3.2f);
  EXPECT_EQ(p->Shooter()->getInitialSpeedRange().minimum, 10.0f);
  EXPECT_EQ(p->Shooter()->getInitialSpeedRange().maximum, 10.0f);
  EXPECT_EQ(p->Shooter()->getInitialRotationalSpeedRange().maximum, osg::Vec3(0, 0, 0));
  EXPECT_EQ(p->Placer()->getCenter(), osg::Vec3(0, 0, 0));
  EXPECT_EQ(p->Placer()->getRadiusRange().minimum, 0.1f);
  EXPECT_EQ(p->Placer()->getRadiusRange().maximum, 0.2f);
  EXPECT_FLOAT_EQ(p->Placer()->getPhiRange().maximum, 2 * osg::PIf);
  auto* rate = dynamic_cast<osgParticle::RandomRateCounter*>(p->Counter());
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->getRateRange().minimum, 20.0f);
  EXPECT_EQ(rate->getRateRange().maximum, 30.0f);
  const osg::StateSet* ss = p->System()->getStateSet();
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);
  EXPECT_EQ(ss->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
}

// Every setter is called once and then every value is read back, so a setter that writes into
// another setting shows up. A mass of 0.5 gives an inverse of 2.
TEST_F(ParticleScene, SettersChangeTheirOwnSetting) {
  BaseParticleObject* p = Add("Fountain");
  const std::string n = "Fountain";
  particles->ParticleSetLifeTime(n, 1.0f);
  particles->ParticleSetSizeRange(n, 0.1f, 0.2f);
  particles->ParticleSetAlphaRange(n, 0.3f, 0.4f);
  particles->ParticleSetColorRange(n, 1, 2, 3, 4, 5, 6, 7, 8);
  particles->ParticleSetRadius(n, 0.5f);
  particles->ParticleSetMass(n, 0.5f);
  particles->ParticleSetAngle(n, 0.1f, 0.2f, 0.3f);
  // The first pair, 0 to 6.28, becomes the phi range and the second pair, 0 to 0.3, the theta
  // range.
  particles->ParticleSetEmitterAngle(n, 0.0f, 6.28f, 0.0f, 0.3f);
  particles->ParticleSetSpeed(n, 3, 4);
  particles->ParticleSetEmitterRadius(n, 1, 2);
  particles->ParticleSetRateRange(n, 5, 6);
  const osgParticle::Particle& t = p->System()->getDefaultParticleTemplate();
  EXPECT_DOUBLE_EQ(t.getLifeTime(), 1.0);
  EXPECT_EQ(t.getSizeRange().maximum, 0.2f);
  EXPECT_EQ(t.getAlphaRange().minimum, 0.3f);
  EXPECT_EQ(t.getColorRange().minimum, osg::Vec4(1, 2, 3, 4));
  EXPECT_EQ(t.getColorRange().maximum, osg::Vec4(5, 6, 7, 8));
  EXPECT_EQ(t.getRadius(), 0.5f);
  EXPECT_EQ(t.getMass(), 0.5f);
  EXPECT_FLOAT_EQ(t.getMassInv(), 2.0f);
  EXPECT_EQ(t.getAngle(), osg::Vec3(0.1f, 0.2f, 0.3f));
  // Phi first, then theta.
  EXPECT_EQ(p->Shooter()->getPhiRange().minimum, 0.0f);
  EXPECT_EQ(p->Shooter()->getPhiRange().maximum, 6.28f);
  EXPECT_EQ(p->Shooter()->getThetaRange().minimum, 0.0f);
  EXPECT_EQ(p->Shooter()->getThetaRange().maximum, 0.3f);
  EXPECT_EQ(p->Shooter()->getInitialSpeedRange().minimum, 3.0f);
  EXPECT_EQ(p->Placer()->getRadiusRange().maximum, 2.0f);
  EXPECT_EQ(dynamic_cast<osgParticle::RandomRateCounter*>(p->Counter())->getRateRange().maximum, 6.0f);
}

// Both +0 and −0 compare equal to zero, so each is refused with the same message, and the template
// keeps the mass 0.5 and inverse 2 set just before.
TEST_F(ParticleScene, MassZeroIsRefusedAndTheTemplateKept) {
  BaseParticleObject* p = Add("Fountain");
  particles->ParticleSetMass("Fountain", 0.5f);
  for (float zero : {0.0f, -0.0f}) {
    EXPECT_EQ(CaptureStdout([&] { particles->ParticleSetMass("Fountain", zero); }),
              "ParticleSetMass: mass 0 refused: Fountain\n");
    const osgParticle::Particle& t = p->System()->getDefaultParticleTemplate();
    EXPECT_EQ(t.getMass(), 0.5f);
    EXPECT_FLOAT_EQ(t.getMassInv(), 2.0f);
  }
}

// At a rate of 1e6 a second, two seconds would make two million particles, and with a life time of
// 3 none of them dies before the end. The living count stops at kMaxLivingParticles, and the
// message naming 100000 appears only once across the five frames.
TEST_F(ParticleScene, LivingParticlesStopAtTheBoundAndItIsSaidOnce) {
  BaseParticleObject* p = Add("Storm");
  p->System()->setFreezeOnCull(false);
  particles->ParticleSetRateRange("Storm", 1e6f, 1e6f);
  const std::string said = CaptureStdout([&] { Frames({0.0, 0.5, 1.0, 1.5, 2.0}); });
  const int living = p->System()->numParticles() - p->System()->numDeadParticles();
  EXPECT_EQ(living, kMaxLivingParticles);
  EXPECT_EQ(said, "Particle: Storm holds 100000 living particles, no more are made\n");
  // The room the scene library reserves follows the same bound, and none for a life time
  // below zero.
  EXPECT_EQ(p->Counter()->getEstimatedMaxNumOfParticles(3.0), kMaxLivingParticles);
  // A negative life time gives an estimate of zero particles.
  EXPECT_EQ(p->Counter()->getEstimatedMaxNumOfParticles(-1.0), 0);
}

// Each refused value leaves the template at its defaults. A mass of 1e-45 is positive, but 1 /
// 1e-45 exceeds the float maximum of about 3.4e38 and becomes infinite, so it is refused as well.
TEST_F(ParticleScene, ValuesNoParticleLivesByAreRefusedAndTheTemplateKept) {
  BaseParticleObject* p = Add("Fountain");
  const float nan = std::nanf(""), inf = INFINITY;
  const struct {
    std::function<void()> call;
    std::string said;
  } cases[] = {
      {[&] { particles->ParticleSetLifeTime("Fountain", -1.0f); },
       "ParticleSetLifeTime: negative or not finite life time refused: Fountain\n"},
      {[&] { particles->ParticleSetLifeTime("Fountain", nan); },
       "ParticleSetLifeTime: negative or not finite life time refused: Fountain\n"},
      {[&] { particles->ParticleSetMass("Fountain", 1e-45f); },
       "ParticleSetMass: mass without a finite inverse refused: Fountain\n"},
      {[&] { particles->ParticleSetRateRange("Fountain", -1.0f, 5.0f); },
       "ParticleSetRateRange: negative or not finite rate refused: Fountain\n"},
      {[&] { particles->ParticleSetRateRange("Fountain", 5.0f, inf); },
       "ParticleSetRateRange: negative or not finite rate refused: Fountain\n"},
  };
  // Each case's captured output must be exactly its one message.
  for (const auto& c : cases) EXPECT_EQ(CaptureStdout(c.call), c.said);
  const osgParticle::Particle& t = p->System()->getDefaultParticleTemplate();
  EXPECT_DOUBLE_EQ(t.getLifeTime(), 3.0);
  EXPECT_FLOAT_EQ(t.getMassInv(), 20.0f);
  EXPECT_EQ(dynamic_cast<osgParticle::RandomRateCounter*>(p->Counter())->getRateRange().maximum, 30.0f);
  // Zero is a life that never ends, and stays allowed.
  EXPECT_EQ(CaptureStdout([&] { particles->ParticleSetLifeTime("Fountain", 0.0f); }), "");
}

TEST_F(ParticleScene, DefaultAttributesTakeTheFlags) {
  BaseParticleObject* p = Add("Spark");
  // With an empty texture name and both flags true, the system's lighting mode ends up on, unlike
  // the default.
  particles->ParticleSetDefaultAttributes("Spark", "", true, true);
  EXPECT_NE(p->System()->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
}

// After one second at 20 to 30 particles a second, the check allows 19 to 31, one either side.
// Each particle carries the template's life time of 3 and the shooter's fixed speed of 10.
TEST_F(ParticleScene, EmitsNewParticlesFromTheTemplateOfTheirTime) {
  BaseParticleObject* p = Add("Smoke");
  // Nothing draws here, so the system must not wait for a cull traversal to run.
  p->System()->setFreezeOnCull(false);
  Frames({0.0, 0.5, 1.0});
  // One second at 20 to 30 particles a second.
  const int before = p->System()->numParticles();
  EXPECT_GE(before, 19);
  EXPECT_LE(before, 31);
  for (int i = 0; i < before; ++i) {
    const osgParticle::Particle* q = p->System()->getParticle(i);
    EXPECT_DOUBLE_EQ(q->getLifeTime(), 3.0);
    EXPECT_NEAR(q->getVelocity().length(), 10.0, 1e-3);
  }
  // The new life time reaches only particles emitted afterwards. None has died by 1.5 s, so the
  // first `before` slots still hold the old particles with life time 3, and the later slots must
  // include some with life time 1.
  particles->ParticleSetLifeTime("Smoke", 1.0f);
  Frames({1.5});
  int newer = 0;
  for (int i = 0; i < p->System()->numParticles(); ++i) {
    const osgParticle::Particle* q = p->System()->getParticle(i);
    if (i < before) EXPECT_DOUBLE_EQ(q->getLifeTime(), 3.0);
    if (i >= before && q->getLifeTime() == 1.0) ++newer;
  }
  EXPECT_GT(newer, 0);
}

// Each fatal case ends its process with status 3, so it runs through RunInChild. The report must
// carry the description, function, file and line fields. The parent's root must still have only
// Model afterwards.
TEST_F(ParticleScene, FatalCases) {
  struct Case {
    std::function<void()> call;
    std::string description;
    std::string function;
    int line;
  } cases[] = {
      {[&] { particles->AddParticle("Model"); }, "Add new Particle: Name already use: Model",
       "InterfaceForParticle::AddParticle", 45},
      {[&] { particles->ParticleSetSpeed("Model", 1, 2); }, "Object - NOT particle! Model",
       "InterfaceForParticle::FindParticleObject", 156},
      {[&] { particles->ParticleSetMass("Nothing", 1); }, "Find objects in Root - FALSE!  Nothing",
       "InterfaceForParticle::FindParticleObject", 160},
  };
  for (const Case& c : cases) {
    testsupport::ChildResult r = RunInChild(c.call);
    EXPECT_EQ(r.status, 3) << c.description;
    EXPECT_NE(r.output.find("description: " + c.description + "\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("function: " + c.function + "\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("file: src\\Scene\\Particle\\InterfaceForParticle\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("line: " + std::to_string(c.line) + "\n"), std::string::npos) << r.output;
  }
  EXPECT_EQ(root->getNumChildren(), 1u);
}

// The messages come in order: the interface first, then the particle object once the root has
// dropped it and the name cache has released its last reference.
TEST_F(ParticleScene, DestructorsAnnounceThemselves) {
  Add("Dust");
  const std::string out = CaptureStdout([&] {
    particles.reset();
    root->removeChildren(0, root->getNumChildren());
    FindNamedNodeVisitor::ClearCache();  // the name cache holds the last reference
  });
  EXPECT_EQ(out, "Destructor InterfaceForParticle.\nDestructor BaseParticleObject: Dust\n");
}
