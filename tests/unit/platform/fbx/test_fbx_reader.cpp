// The scene graph's FBX reader on small models made by Assimp's own exporter from hand-written
// Collada (tests/e2e/fbxfixtures.py): node names and matrices, geometry, materials and texture
// lookup, the file's axes and unit kept as stored, skeletons, influences and takes, names, and
// hostile or too old files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Notify>
#include <osg/Texture2D>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Bone>
#include <osgAnimation/RigGeometry>
#include <osgAnimation/Skeleton>
#include <osgAnimation/UpdateBone>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgUtil/UpdateVisitor>
#include <random>
#include <set>

#include "../../Scene/SceneTestUtil.h"
#include "Scene/ContentFileFinder.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/PluginFolder.h"

namespace {

// Every notification line (the reader's warnings, osgDB's read errors), instead of standard error.
class NotifyCapture : public osg::NotifyHandler {
 public:
  void notify(osg::NotifySeverity, const char* message) override { text += message; }
  std::string text;
};

class FbxReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = testsupport::TempFolder::ForProgram("fbx").str();
    if (std::system("which assimp > /dev/null 2>&1") != 0) return;
    const std::string cmd = "python3 " + testsupport::Source("tests/e2e/fbxfixtures.py") + " " + dir_ + " && python3 " +
                            testsupport::Source("tests/e2e/fbx6fixtures.py") + " " + dir_;
    made_ = std::system(cmd.c_str()) == 0;
    ContentFileFinder::Install();
    UsePluginFolder();
  }
  void SetUp() override {
    if (!made_) GTEST_SKIP() << "the assimp command line (Debian package assimp-utils) is not installed";
    capture_ = new NotifyCapture;
    osg::setNotifyHandler(capture_.get());
  }
  void TearDown() override { osg::setNotifyHandler(new osg::StandardNotifyHandler); }

  static std::string Path(const std::string& name) { return dir_ + "/" + name; }
  static osg::ref_ptr<osg::Node> Read(const std::string& name) {
    return osgDB::readRefNodeFile(Path(name), osgDB::Registry::instance()->getOptions());
  }
  // The name search's process-wide cache would answer from an earlier model.
  static osg::MatrixTransform* Find(osg::Node* root, const std::string& name) {
    FindNamedNodeVisitor::ClearCache();
    FindNamedNodeVisitor v(name);
    root->accept(v);
    return v.Found().empty() ? nullptr : dynamic_cast<osg::MatrixTransform*>(v.Found().front().get());
  }
  static osg::Geometry* FirstGeometry(osg::Node* node) {
    osg::Group* group = node ? node->asGroup() : nullptr;
    if (!group) return nullptr;
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
      if (osg::Geode* geode = group->getChild(i)->asGeode())
        if (geode->getNumDrawables() > 0) return geode->getDrawable(0)->asGeometry();
      if (osg::Geometry* g = FirstGeometry(group->getChild(i))) return g;
    }
    return nullptr;
  }
  static osg::Vec3d WorldPosition(osg::Node* node) { return osg::Vec3d() * node->getWorldMatrices().front(); }

  static std::string dir_;
  static bool made_;
  osg::ref_ptr<NotifyCapture> capture_;
};

std::string FbxReader::dir_;
bool FbxReader::made_ = false;

void ExpectNear(const osg::Vec3d& a, const osg::Vec3d& b, double tolerance = 1e-4) {
  EXPECT_NEAR(a.x(), b.x(), tolerance);
  EXPECT_NEAR(a.y(), b.y(), tolerance);
  EXPECT_NEAR(a.z(), b.z(), tolerance);
}

void ExpectColour(const osg::Vec4& c, float r, float g, float b, float a = 1.0f) {
  EXPECT_NEAR(c.r(), r, 1e-5);
  EXPECT_NEAR(c.g(), g, 1e-5);
  EXPECT_NEAR(c.b(), b, 1e-5);
  EXPECT_NEAR(c.a(), a, 1e-5);
}

// ASCII and binary FBX give the same graph: named transforms with the file's own matrices under a
// top transform named after the file as the reader was given it, a quad of four shared vertices
// with two UV channels and colours.
TEST_F(FbxReader, NodesMeshesAndChannelsOfAsciiAndBinaryFiles) {
  for (const char* file : {"quad.fbx", "quad-binary.fbx"}) {
    SCOPED_TRACE(file);
    osg::ref_ptr<osg::Node> model = Read(file);
    ASSERT_TRUE(model);
    auto* top = dynamic_cast<osg::MatrixTransform*>(model.get());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->getName(), Path(file));
    EXPECT_TRUE(top->getMatrix().isIdentity());
    osg::MatrixTransform* outer = Find(model.get(), "Model");
    osg::MatrixTransform* inner = Find(model.get(), "Inner");
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->getParent(0), top);
    EXPECT_EQ(inner->getParent(0), outer);
    EXPECT_FALSE(Find(model.get(), "RootNode"));
    EXPECT_TRUE(outer->getMatrix().isIdentity());
    ExpectNear(inner->getMatrix().getTrans(), {10, 20, 30});
    EXPECT_TRUE(inner->getMatrix().getRotate().zeroRotation());
    osg::Geometry* quad = FirstGeometry(inner);
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->getVertexArray()->getNumElements(), 4u);
    ASSERT_EQ(quad->getNumPrimitiveSets(), 1u);
    EXPECT_EQ(quad->getPrimitiveSet(0)->getMode(), static_cast<GLenum>(GL_TRIANGLES));
    EXPECT_EQ(quad->getPrimitiveSet(0)->getNumIndices(), 6u);
    ASSERT_TRUE(quad->getNormalArray());
    ASSERT_TRUE(quad->getColorArray());
    EXPECT_EQ(quad->getColorArray()->getBinding(), osg::Array::BIND_PER_VERTEX);
    auto* uv0 = dynamic_cast<osg::Vec2Array*>(quad->getTexCoordArray(0));
    auto* uv1 = dynamic_cast<osg::Vec2Array*>(quad->getTexCoordArray(1));
    ASSERT_TRUE(uv0 && uv1);
    // The second channel is the first turned half round.
    for (unsigned i = 0; i < uv0->size(); ++i) {
      EXPECT_NEAR((*uv0)[i].x() + (*uv1)[i].x(), 1.0f, 1e-5);
      EXPECT_NEAR((*uv0)[i].y() + (*uv1)[i].y(), 1.0f, 1e-5);
    }
    // The quad keeps the file's x-y plane, facing +z.
    const osg::BoundingBox box = quad->getBoundingBox();
    ExpectNear(box._min, {0, 0, 0});
    ExpectNear(box._max, {2, 2, 0});
    ExpectNear(osg::Vec3d((*static_cast<osg::Vec3Array*>(quad->getNormalArray()))[0]), {0, 0, 1});
  }
}

TEST_F(FbxReader, MaterialColoursShininessAndTheDiffuseMapOnUnitZero) {
  osg::ref_ptr<osg::Node> model = Read("quad.fbx");
  ASSERT_TRUE(model);
  osg::Geometry* quad = FirstGeometry(Find(model.get(), "Inner"));
  ASSERT_TRUE(quad && quad->getStateSet());
  osg::StateSet* ss = quad->getStateSet();
  EXPECT_EQ(ss->getName(), "QuadMat");
  auto* m = dynamic_cast<osg::Material*>(ss->getAttribute(osg::StateAttribute::MATERIAL));
  ASSERT_TRUE(m);
  const auto front = osg::Material::FRONT;
  ExpectColour(m->getDiffuse(front), 1, 1, 1);
  ExpectColour(m->getAmbient(front), 0.4f, 0.5f, 0.6f);
  ExpectColour(m->getSpecular(front), 0.7f, 0.8f, 0.9f);
  ExpectColour(m->getEmission(front), 0.1f, 0.2f, 0.3f);
  EXPECT_FLOAT_EQ(m->getShininess(front), 20.0f);
  EXPECT_EQ(ss->getRenderingHint(), osg::StateSet::DEFAULT_BIN);
  auto* texture = dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  ASSERT_TRUE(texture && texture->getImage());
  EXPECT_EQ(ss->getTextureMode(0, GL_TEXTURE_2D), osg::StateAttribute::ON);
  const osg::Image* image = texture->getImage();
  EXPECT_EQ(image->s(), 64);
  // The picture's top left quarter is red (images are stored bottom row first).
  const unsigned char* topLeft = image->data(8, 56);
  EXPECT_EQ(topLeft[0], 255);
  EXPECT_EQ(topLeft[1], 0);
  EXPECT_EQ(topLeft[2], 0);
  EXPECT_TRUE(capture_->text.empty()) << capture_->text;
}

TEST_F(FbxReader, OpacityBelowOneMakesTheStateTransparent) {
  osg::ref_ptr<osg::Node> model = Read("quad-glass.fbx");
  ASSERT_TRUE(model);
  osg::StateSet* ss = FirstGeometry(model.get())->getStateSet();
  auto* m = dynamic_cast<osg::Material*>(ss->getAttribute(osg::StateAttribute::MATERIAL));
  ASSERT_TRUE(m);
  EXPECT_FLOAT_EQ(m->getDiffuse(osg::Material::FRONT).a(), 0.5f);
  EXPECT_EQ(ss->getRenderingHint(), osg::StateSet::TRANSPARENT_BIN);
  EXPECT_EQ(ss->getMode(GL_BLEND) & osg::StateAttribute::ON, osg::StateAttribute::ON);
  EXPECT_TRUE(ss->getAttribute(osg::StateAttribute::BLENDFUNC));
}

// Where the picture comes from, by how the model names it.
TEST_F(FbxReader, TexturesAreFoundAsWindowsContentIsOrComeFromInsideTheFile) {
  struct Case {
    const char* model;
    bool found;
    const char* warning;  // the one line printed, if any
  } cases[] = {
      {"windows/quad.fbx", true, ""},              // "Textures\TEX.PNG": "\" and another case, below the model's folder
      {"quad-artist.fbx", true, ""},               // "D:\Artist\Work\tex.png": the bare name beside the model
      {"quad-packed.fbx", true, ""},               // embedded, under a name no file has
      {"quad-broken-packed.fbx", true, ""},        // embedded but broken: the file of that name beside the model
      {"quad-unnamed-map.fbx", false, ""},         // a map without a file name: nothing to look for
      {"quad-missing.fbx", false, "nowhere.png"},  // one line, and the model still loads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    capture_->text.clear();
    osg::ref_ptr<osg::Node> model = Read(c.model);
    ASSERT_TRUE(model);
    osg::StateSet* ss = FirstGeometry(model.get())->getStateSet();
    auto* texture = dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    EXPECT_EQ(texture != nullptr, c.found);
    if (c.found && texture) {
      ASSERT_TRUE(texture->getImage());
      EXPECT_EQ(texture->getImage()->t(), 64);
    }
    if (*c.warning)
      EXPECT_EQ(capture_->text,
                "Warning: texture \"" + std::string(c.warning) + "\" of " + Path(c.model) + " not found\n");
    else
      EXPECT_TRUE(capture_->text.empty()) << capture_->text;
  }
}

// A y-up right-handed file is used as stored; any other axis system puts one matrix on the top
// node that takes the file's up to +y (a left-handed file's z negated). Every node below keeps the
// file's matrix, the vertices theirs, and no unit is ever scaled.
TEST_F(FbxReader, TheAxisSystemGoesOnTheTopNodeOnlyAndUnitsAreNeverScaled) {
  struct Case {
    const char* model;
    osg::Vec3d world;  // of the inner node, stored at (10, 20, 30)
  } cases[] = {
      {"quad.fbx", {10, 20, 30}},          // y up, right-handed: as stored
      {"quad-metres.fbx", {10, 20, 30}},   // UnitScaleFactor 100
      {"quad-inches.fbx", {10, 20, 30}},   // 2.54
      {"quad-zup.fbx", {10, 30, -20}},     // (x, z, -y)
      {"quad-xup.fbx", {-20, 10, 30}},     // (-y, x, z)
      {"quad-ydown.fbx", {10, -20, -30}},  // (x, -y, -z)
      {"quad-zdown.fbx", {10, -30, 20}},   // (x, -z, y)
      {"quad-xdown.fbx", {20, -10, 30}},   // (y, -x, z)
      {"quad-left.fbx", {10, 20, -30}},    // y up, left-handed
      // FBX 6.1 files as FBX 7 ones
      {"quad61.fbx", {10, 20, 30}},
      {"quad61-metres.fbx", {10, 20, 30}},
      {"quad61-zup.fbx", {10, 30, -20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    osg::ref_ptr<osg::Node> model = Read(c.model);
    ASSERT_TRUE(model);
    osg::MatrixTransform* outer = Find(model.get(), "Model");
    osg::MatrixTransform* inner = Find(model.get(), "Inner");
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->getParent(0), model.get());
    EXPECT_TRUE(outer->getMatrix().isIdentity());
    EXPECT_EQ(inner->getMatrix(), osg::Matrixd::translate(10, 20, 30));
    const osg::BoundingBox box = FirstGeometry(inner)->getBoundingBox();
    ExpectNear(box._min, {0, 0, 0});
    ExpectNear(box._max, {2, 2, 0});
    ExpectNear(WorldPosition(inner), c.world);
  }
}

// Scaled nodes scale their normals: the model's top renormalises them, so they are lit right.
TEST_F(FbxReader, NormalsAreRescaledAtTheTop) {
  osg::ref_ptr<osg::Node> model = Read("quad.fbx");
  ASSERT_TRUE(model && model->getStateSet());
  EXPECT_EQ(model->getStateSet()->getMode(GL_RESCALE_NORMAL), osg::StateAttribute::ON);
  EXPECT_EQ(model->getStateSet()->getMode(GL_NORMALIZE), osg::StateAttribute::ON);
}

// Names as the binary file gives them: ASCII escapes decoded.
TEST_F(FbxReader, AsciiEscapesInNamesAreDecoded) {
  for (const char* file : {"quoted.fbx", "quoted-binary.fbx"}) {
    SCOPED_TRACE(file);
    osg::ref_ptr<osg::Node> model = Read(file);
    ASSERT_TRUE(model);
    EXPECT_TRUE(Find(model.get(), "Say \"hi\""));
    EXPECT_FALSE(Find(model.get(), "Say &quot;hi&quot;"));
  }
}

// FBX before 6.0, and 7.0: one line naming the file's version and the ones read.
TEST_F(FbxReader, FilesBeforeFbx60AndFbx70AreRefusedNamingTheirVersion) {
  const struct {
    const char* file;
    const char* line;
  } cases[] = {
      {"quad-fbx5000.fbx", "FBX 5.0 (version 5000) is not read: the oldest FBX read is 6.0 (FBX 2006)"},
      {"quad-fbx5000-binary.fbx", "FBX 5.0 (version 5000) is not read: the oldest FBX read is 6.0 (FBX 2006)"},
      {"quad-fbx7000.fbx", "FBX 7.0 (version 7000) is not read: FBX 6.0 to 6.1 and 7.1 (FBX 2011) and later are read"},
      {"quad-fbx7000-binary.fbx",
       "FBX 7.0 (version 7000) is not read: FBX 6.0 to 6.1 and 7.1 (FBX 2011) and later are read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    capture_->text.clear();
    EXPECT_FALSE(Read(c.file));
    EXPECT_NE(capture_->text.find(c.line), std::string::npos) << capture_->text;
  }
}

// An FBX 6.1 mesh of two materials picked per polygon and two UV sets: one drawable per
// material, each with both UV channels.
TEST_F(FbxReader, Fbx61PolygonMaterialsAndUvSets) {
  for (const char* file : {"two-materials61.fbx", "two-materials61-binary.fbx"}) {
    SCOPED_TRACE(file);
    osg::ref_ptr<osg::Node> model = Read(file);
    ASSERT_TRUE(model) << capture_->text;
    osg::MatrixTransform* square = Find(model.get(), "Square");
    ASSERT_TRUE(square);
    osg::Geode* geode = nullptr;
    for (unsigned i = 0; i < square->getNumChildren() && !geode; ++i) geode = square->getChild(i)->asGeode();
    ASSERT_TRUE(geode);
    ASSERT_EQ(geode->getNumDrawables(), 2u);
    std::set<std::string> colours;
    for (unsigned d = 0; d < 2; ++d) {
      osg::Geometry* g = geode->getDrawable(d)->asGeometry();
      ASSERT_TRUE(g && g->getTexCoordArray(0) && g->getTexCoordArray(1));
      EXPECT_EQ(g->getPrimitiveSet(0)->getNumIndices(), 3u);
      auto* m = dynamic_cast<osg::Material*>(g->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
      ASSERT_TRUE(m);
      const osg::Vec4 c = m->getDiffuse(osg::Material::FRONT);
      colours.insert(c.r() > 0.5f ? "red" : c.g() > 0.5f ? "green" : "other");
      // The second set is the first turned half round.
      auto* uv0 = dynamic_cast<osg::Vec2Array*>(g->getTexCoordArray(0));
      auto* uv1 = dynamic_cast<osg::Vec2Array*>(g->getTexCoordArray(1));
      ASSERT_TRUE(uv0 && uv1);
      for (unsigned i = 0; i < uv0->size(); ++i) EXPECT_NEAR((*uv0)[i].x() + (*uv1)[i].x(), 1.0f, 1e-5);
    }
    EXPECT_EQ(colours, (std::set<std::string>{"red", "green"}));
  }
}

class SkinnedFbx : public FbxReader {
 protected:
  void Frame(osg::Node* root, double t) {
    osg::ref_ptr<osg::FrameStamp> fs = new osg::FrameStamp;
    fs->setSimulationTime(t);
    fs->setReferenceTime(t);
    fs->setFrameNumber(++frame_);
    osgUtil::UpdateVisitor uv;
    uv.setFrameStamp(fs.get());
    uv.setTraversalNumber(frame_);
    root->accept(uv);
  }
  unsigned frame_ = 0;
};

TEST_F(SkinnedFbx, BonesUnderASkeletonRiggedMeshAndOneAnimationPerTake) {
  for (const char* file : {"skinned.fbx", "skinned-binary.fbx"}) {
    SCOPED_TRACE(file);
    osg::ref_ptr<osg::Node> model = Read(file);
    ASSERT_TRUE(model);
    auto* skeleton = dynamic_cast<osgAnimation::Skeleton*>(Find(model.get(), "Character"));
    auto* bone1 = dynamic_cast<osgAnimation::Bone*>(Find(model.get(), "Bone1"));
    auto* bone2 = dynamic_cast<osgAnimation::Bone*>(Find(model.get(), "Bone2"));
    ASSERT_TRUE(skeleton && bone1 && bone2);
    EXPECT_EQ(bone1->getParent(0), skeleton);
    EXPECT_EQ(bone2->getParent(0), bone1);
    EXPECT_TRUE(dynamic_cast<osgAnimation::UpdateBone*>(bone2->getUpdateCallback()));
    auto* rig = dynamic_cast<osgAnimation::RigGeometry*>(FirstGeometry(Find(model.get(), "Strip")));
    ASSERT_TRUE(rig && rig->getInfluenceMap());
    const osgAnimation::VertexInfluenceMap& influences = *rig->getInfluenceMap();
    ASSERT_EQ(influences.size(), 2u);
    EXPECT_EQ(influences.begin()->first, "Bone1");
    EXPECT_EQ(influences.rbegin()->first, "Bone2");
    std::map<unsigned, float> sums;
    for (const auto& [bone, list] : influences)
      for (const auto& [vertex, weight] : list) sums[vertex] += weight;
    EXPECT_EQ(sums.size(), rig->getSourceGeometry()->getVertexArray()->getNumElements());
    for (const auto& [vertex, sum] : sums) EXPECT_NEAR(sum, 1.0f, 1e-5) << "vertex " << vertex;

    auto* manager = dynamic_cast<osgAnimation::BasicAnimationManager*>(model->getUpdateCallback());
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->getAnimationList().size(), 1u);
    osgAnimation::Animation* wave = manager->getAnimationList().front().get();
    EXPECT_EQ(wave->getName(), "Wave");
    EXPECT_NEAR(wave->getDuration(), 2.0, 1e-6);
  }
}

// The rig takes its source geometry's state set when it first deforms: the material is there, so
// the strip keeps its colour.
TEST_F(SkinnedFbx, ASkinnedMeshKeepsItsMaterialOnceItDeforms) {
  for (const char* file : {"skinned.fbx", "skinned-binary.fbx"}) {
    SCOPED_TRACE(file);
    osg::ref_ptr<osg::Node> model = Read(file);
    ASSERT_TRUE(model);
    auto* rig = dynamic_cast<osgAnimation::RigGeometry*>(FirstGeometry(Find(model.get(), "Strip")));
    ASSERT_TRUE(rig);
    Frame(model.get(), 0.0);
    Frame(model.get(), 0.1);
    ASSERT_TRUE(rig->getStateSet());
    auto* m = dynamic_cast<osg::Material*>(rig->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
    ASSERT_TRUE(m);
    ExpectColour(m->getDiffuse(osg::Material::FRONT), 1, 0, 0);
  }
}

// A second into the take the first bone has turned by 45 degrees about the file's z (its keys: 0
// at 0 s, 90 at 2 s): the second bone and the strip's top end follow it. A take whose timeline
// runs on past its last key (4 s), or starts after its first one (1 s), plays its keys at their
// own times all the same.
TEST_F(SkinnedFbx, PlayingTheTakeShowsEachKeyAtItsOwnTime) {
  for (const char* file : {"skinned-binary.fbx", "skinned-long.fbx", "skinned-late.fbx", "skinned-late-binary.fbx"}) {
    SCOPED_TRACE(file);
    osg::ref_ptr<osg::Node> model = Read(file);
    ASSERT_TRUE(model);
    auto* manager = dynamic_cast<osgAnimation::BasicAnimationManager*>(model->getUpdateCallback());
    auto* bone2 = dynamic_cast<osgAnimation::Bone*>(Find(model.get(), "Bone2"));
    auto* rig = dynamic_cast<osgAnimation::RigGeometry*>(FirstGeometry(Find(model.get(), "Strip")));
    ASSERT_TRUE(manager && bone2 && rig);
    EXPECT_NEAR(manager->getAnimationList().front()->getDuration(), 2.0, 1e-6);
    Frame(model.get(), 0.0);
    ExpectNear(bone2->getMatrixInSkeletonSpace().getTrans(), {0, 1, 0});
    manager->playAnimation(manager->getAnimationList().front().get());
    Frame(model.get(), 0.0);
    Frame(model.get(), 1.0);
    const double h = std::sqrt(0.5);
    ExpectNear(bone2->getMatrixInSkeletonSpace().getTrans(), {-h, h, 0}, 1e-3);
    auto* skin = dynamic_cast<osg::Vec3Array*>(rig->getVertexArray());
    ASSERT_TRUE(skin);
    // The strip's tip, (0, 2, 0) at rest, swings with the bones.
    bool tipFound = false;
    for (const osg::Vec3& v : *skin) tipFound |= (v - osg::Vec3(-2 * h, 2 * h, 0)).length() < 1e-3;
    EXPECT_TRUE(tipFound);
  }
}

// The headset's hand cursor: the hand nodes are plain transforms that the player moves (the first
// hand is its finger's skeleton), the finger bones are bones it can turn.
TEST_F(SkinnedFbx, HandCursorNodesAndFingerBones) {
  osg::ref_ptr<osg::Node> model = Read("HandCursor.fbx");
  ASSERT_TRUE(model);
  osg::MatrixTransform* hand1 = Find(model.get(), "__Hand1__AIR_");
  osg::MatrixTransform* tip = Find(model.get(), "PALEZ_AIR");
  osg::MatrixTransform* hand2 = Find(model.get(), "__Hand2__AIR_");
  ASSERT_TRUE(hand1 && tip && hand2);
  EXPECT_FALSE(dynamic_cast<osgAnimation::Bone*>(hand1));
  EXPECT_TRUE(dynamic_cast<osgAnimation::Skeleton*>(hand1));
  EXPECT_EQ(tip->getParent(0), hand1);
  // The fingertip keeps its stored offset from the hand.
  EXPECT_EQ(tip->getMatrix(), osg::Matrixd::translate(0, 3, 0));
  for (const char* name : {"ValveBiped_Bip01_L_Finger4", "ValveBiped_Bip01_L_Finger41"}) {
    auto* bone = dynamic_cast<osgAnimation::Bone*>(Find(model.get(), name));
    ASSERT_TRUE(bone) << name;
    EXPECT_TRUE(dynamic_cast<osgAnimation::UpdateBone*>(bone->getUpdateCallback())) << name;
  }
  // Moving the hand moves what it holds.
  hand1->setMatrix(osg::Matrixd::translate(100, 0, 0));
  EXPECT_NEAR(WorldPosition(tip).x(), 100.0, 1e-4);
}

// Files that are not FBX, or broken ones: no model and a message from the reader, never a crash
// (each is read in a child process, so a crash shows as one).
TEST_F(FbxReader, HostileFilesGiveNoModelAndNoCrash) {
  std::ifstream in(Path("quad-binary.fbx"), std::ios::binary);
  const std::string binary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ifstream ain(Path("quad.fbx"), std::ios::binary);
  const std::string ascii((std::istreambuf_iterator<char>(ain)), std::istreambuf_iterator<char>());
  std::mt19937 random(16);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // Nested far deeper than any real file: Assimp's readers would overflow the stack.
  const int deep = 200000;
  std::string deepText = "; FBX 7.4.0 project file\n";
  for (int i = 0; i < deep; ++i) deepText += "A: {";
  deepText += std::string(deep, '}');
  std::string deepBinary = binary.substr(0, 23) + std::string("\xe8\x1c\0\0", 4);  // version 7400
  {
    const uint32_t start = static_cast<uint32_t>(deepBinary.size());
    const uint32_t null = 13;
    // Record i starts at start + 14 i and ends after its child's end and its own null record.
    std::vector<uint32_t> ends(deep + 1);
    ends[deep] = start + 14 * deep + 14;
    for (int i = deep - 1; i >= 0; --i) ends[i] = ends[i + 1] + null;
    for (int i = 0; i <= deep; ++i) {
      char head[14] = {};
      std::memcpy(head, &ends[i], 4);
      head[12] = 1;
      head[13] = 'A';
      deepBinary.append(head, 14);
    }
    deepBinary.append(std::string(13 * (deep + 1), '\0'));
  }
  struct Case {
    const char* name;
    std::string content;
    const char* message;  // part of the reason given
  } cases[] = {
      {"empty.fbx", "", "empty file"},
      {"half-binary.fbx", binary.substr(0, binary.size() / 2), "Error reading file"},
      {"header-only.fbx", binary.substr(0, 27), "Error reading file"},
      {"half-ascii.fbx", ascii.substr(0, ascii.size() / 2), "Error reading file"},
      {"noise.fbx", noise, "Error reading file"},
      {"noise-header.fbx", binary.substr(0, 27) + noise, "Error reading file"},
      {"deep-ascii.fbx", deepText, "records nested deeper than 64 levels"},
      {"deep-binary.fbx", deepBinary, "records nested deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(Path(c.name), std::ios::binary) << c.content;
    const testsupport::ChildResult r = testsupport::RunInChild([&] {
      osg::ref_ptr<osg::Node> node = Read(c.name);
      std::cout << (node ? "loaded" : "refused") << "\n" << capture_->text << std::endl;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("refused\n", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

}  // namespace
