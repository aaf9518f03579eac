// What needs a graphics context: the HUD drawn over the 3D picture in window pixels, and the 3D
// test texture. Runs on a display; without one it starts a private X server.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <osg/Camera>
#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osg/TexGen>
#include <osg/Texture3D>
#include <osgDB/WriteFile>
#include <osgViewer/Viewer>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/HUD/InterfaceForHUD.h"
#include "SceneTestUtil.h"
#include "Xvfb.h"

namespace fs = std::filesystem;
using scenetest::Mt;
using testsupport::CaptureStdout;

namespace {

// Evaluated once at static initialisation, before any test runs. Each test asserts on it together
// with DISPLAY.
const bool kDisplayReady = testsupport::UsePrivateXvfb("1024x768x24");

// Unlit, so the colours read back equal the colours set.
osg::ref_ptr<osg::Geode> Box(const osg::Vec3& centre, float size, const osg::Vec4& colour) {
  osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(new osg::Box(centre, size));
  d->setColor(colour);
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(d.get());
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

// Runs after each frame is drawn and reads the listed window pixels. colours is mutable because
// the call is const, and it is cleared each time, so it holds the last frame only.
struct ReadPixels : public osg::Camera::DrawCallback {
  std::vector<std::pair<int, int>> points;
  mutable std::vector<std::array<unsigned char, 3>> colours;
  void operator()(osg::RenderInfo&) const override {
    colours.clear();
    for (auto [x, y] : points) {
      std::array<unsigned char, 3> c{};
      // glReadPixels counts from the window's lower left corner.
      glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, c.data());
      colours.push_back(c);
    }
  }
};

TEST(GlScene, HudDrawsOverTheSceneInWindowPixels) {
  ASSERT_TRUE(kDisplayReady && std::getenv("DISPLAY"));
  osg::ref_ptr<osg::Group> root = new osg::Group;
  // A box 50 units wide seen from 40 units away covers the whole view in green.
  root->addChild(Box({0, 0, 0}, 50, {0, 1, 0, 1}).get());  // fills the view
  // The HUD's 800 by 600 matches the window, so one HUD unit is one pixel.
  std::unique_ptr<InterfaceForHUD> hud(new InterfaceForHUD(root, 800, 600));
  // A red quad over pixels x 0..200, y 0..100.
  osg::ref_ptr<osg::Geode> quad = Box({100, 50, 0}, 1, {1, 0, 0, 1});
  // Reshaped to 200 by 100 centred at (100, 50), so it covers x 0..200 and y 0..100.
  static_cast<osg::ShapeDrawable*>(quad->getDrawable(0))->setShape(new osg::Box({100, 50, 0}, 200, 100, 1));
  hud->GetTransform()->addChild(quad.get());

  osgViewer::Viewer viewer;
  viewer.setUpViewInWindow(0, 0, 800, 600);
  viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
  viewer.setSceneData(root.get());
  viewer.setCameraManipulator(nullptr);
  viewer.getCamera()->setClearColor({0, 0, 1, 1});
  viewer.getCamera()->setViewMatrixAsLookAt({0, -40, 0}, {0, 0, 0}, {0, 0, 1});
  viewer.getCamera()->setProjectionMatrixAsPerspective(60, 800.0 / 600.0, 1, 1000);
  osg::ref_ptr<ReadPixels> read = new ReadPixels;
  // The first two points fall inside the red quad. The others are to its right, at the window
  // centre, and above it, all expected green.
  read->points = {{50, 50}, {190, 90}, {300, 50}, {400, 300}, {50, 150}};
  viewer.getCamera()->setFinalDrawCallback(read.get());
  viewer.realize();
  ASSERT_TRUE(viewer.isRealized());
  // Three frames ensure the callback has read pixels from complete frames.
  for (int i = 0; i < 3; ++i) viewer.frame();
  ASSERT_EQ(read->colours.size(), 5u);
  const std::array<unsigned char, 3> red{255, 0, 0}, green{0, 255, 0};
  EXPECT_EQ(read->colours[0], red);  // (0, 0) is the window's lower left corner
  EXPECT_EQ(read->colours[1], red);
  EXPECT_EQ(read->colours[2], green);
  EXPECT_EQ(read->colours[3], green);
  EXPECT_EQ(read->colours[4], green);

  // The transform is addressable by name, the camera is not; clearing empties the HUD only.
  FindNamedNodeVisitor::ClearCache();
  EXPECT_EQ(FindNamedNodeVisitor::FindFirst(root.get(), "HUD"), hud->GetTransform());
  EXPECT_EQ(CaptureStdout([&] { FindNamedNodeVisitor::FindFirst(root.get(), "__HUDCAMERA__"); }),
            "Find objects in Root - FALSE! __HUDCAMERA__\n");
  osg::Camera* camera = hud->GetCamera();
  // Mask 2, drawn after the main camera, clearing only depth and in absolute coordinates, so the
  // HUD draws over the 3D picture.
  EXPECT_EQ(camera->getNodeMask(), 2u);
  EXPECT_EQ(camera->getRenderOrder(), osg::Camera::POST_RENDER);
  EXPECT_EQ(camera->getClearMask(), static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT));
  EXPECT_EQ(camera->getReferenceFrame(), osg::Transform::ABSOLUTE_RF);
  // Clear removes the HUD's contents but not its camera.
  EXPECT_TRUE(hud->Clear());
  EXPECT_EQ(hud->GetTransform()->getNumChildren(), 0u);
  EXPECT_EQ(camera->getNumParents(), 1u);
  EXPECT_EQ(CaptureStdout([&] { hud.reset(); }), "Destructor InterfaceForHUD.\n");
  // Destroying the interface prints a message and leaves the camera attached to the scene.
  EXPECT_EQ(camera->getNumParents(), 1u);  // the camera stays in the scene
  FindNamedNodeVisitor::ClearCache();
}

class VolumeTexture : public ::testing::Test {
 protected:
  // The scene reads its sample images from a fresh temporary folder.
  void SetUp() override {
    ASSERT_TRUE(kDisplayReady && std::getenv("DISPLAY"));
    FindNamedNodeVisitor::ClearCache();
    temp.emplace("images");
    dir = temp->str();
    root = new osg::Group;
    CaptureStdout([&] { scene.reset(new GraphicSceneClass(root)); });
    scene->SetSampleImagesDir(dir);
    obj = Mt("Obj");
    // Lighting is switched off so the later checks can tell whether this state set was replaced.
    obj->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    root->addChild(obj.get());
  }
  void TearDown() override {
    CaptureStdout([&] { scene.reset(); });
    temp.reset();
    FindNamedNodeVisitor::ClearCache();
  }
  // Writes a square image of the given size with one layer, every byte set to 100.
  void Write(const std::string& file, GLenum format, int size) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(size, size, 1, format, GL_UNSIGNED_BYTE, 1);
    std::memset(image->data(), 100, image->getTotalSizeInBytes());
    ASSERT_TRUE(osgDB::writeImageFile(*image, dir + "/" + file)) << file;
  }
  // The four files have different sizes (16, 32, 8 and 16), yet the volume comes out 256 by 256
  // with one slice per file.
  void WriteAll() {
    Write("lz.rgb", GL_RGB, 16);
    Write("reflect.rgb", GL_RGB, 32);
    Write("tank.rgb", GL_RGB, 8);
    Write("skymap.jpg", GL_RGB, 16);
  }
  std::optional<testsupport::TempFolder> temp;
  std::string dir;
  osg::ref_ptr<osg::Group> root;
  std::unique_ptr<GraphicSceneClass> scene;
  osg::ref_ptr<osg::MatrixTransform> obj;
};

TEST_F(VolumeTexture, FourImagesMakeOneVolume) {
  WriteAll();
  // Success prints nothing.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->SetVolumeTexture("Obj")); }), "");
  osg::StateSet* ss = obj->getStateSet();
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->getMode(GL_LIGHTING), osg::StateAttribute::INHERIT);  // the old state set is replaced
  EXPECT_EQ(ss->getTextureMode(0, GL_TEXTURE_GEN_R), osg::StateAttribute::ON);
  auto* texture = dynamic_cast<osg::Texture3D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(ss->getTextureMode(0, GL_TEXTURE_3D), osg::StateAttribute::ON);
  EXPECT_EQ(texture->getFilter(osg::Texture::MIN_FILTER), osg::Texture::LINEAR);
  EXPECT_EQ(texture->getFilter(osg::Texture::MAG_FILTER), osg::Texture::LINEAR);
  EXPECT_EQ(texture->getWrap(osg::Texture::WRAP_R), osg::Texture::REPEAT);
  EXPECT_EQ(texture->getWrap(osg::Texture::WRAP_S), osg::Texture::CLAMP);
  EXPECT_EQ(texture->getWrap(osg::Texture::WRAP_T), osg::Texture::CLAMP);
  osg::Image* image = texture->getImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->s(), 256);
  EXPECT_EQ(image->t(), 256);
  EXPECT_EQ(image->r(), 4);
  // The last slice, 3, holds the written value 100 at its centre.
  EXPECT_EQ(image->data(128, 128, 3)[0], 100);
  auto* texgen = dynamic_cast<osg::TexGen*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
  ASSERT_NE(texgen, nullptr);
  EXPECT_EQ(texgen->getMode(), osg::TexGen::OBJECT_LINEAR);
  // The R plane is (0, 0, 0, 0.2).
  EXPECT_EQ(texgen->getPlane(osg::TexGen::R).asVec4(), osg::Vec4d(0, 0, 0, 0.2f));
}

TEST_F(VolumeTexture, MissingOrMismatchedImagesGiveAnEmptyStateSet) {
  struct Row {
    std::function<void()> prepare;
    std::string message;
  } rows[] = {
      {[&] { Write("lz.rgb", GL_RGB, 8); }, "Warning: could not open files.\n"},
      {[&] {
         WriteAll();
         // tank.rgb is rewritten as RGBA while the other three stay RGB, so the formats do not
         // match.
         Write("tank.rgb", GL_RGBA, 8);
       },
       "Warning: image pixel formats not compatible.\n"},
  };
  for (const Row& row : rows) {
    // The folder is emptied before each row so the rows do not share files.
    for (auto& f : fs::directory_iterator(dir)) fs::remove(f.path());
    row.prepare();
    obj->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // SetVolumeTexture returns true even when it fails. It leaves an empty state set: no modes, so
    // the lighting switched off just before is gone, and no texture attributes.
    EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->SetVolumeTexture("Obj")); }), row.message);
    ASSERT_NE(obj->getStateSet(), nullptr);
    EXPECT_EQ(obj->getStateSet()->getModeList().size(), 0u);
    EXPECT_EQ(obj->getStateSet()->getTextureAttributeList().size(), 0u);
  }
}

}  // namespace
