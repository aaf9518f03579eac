// The scene manager over a real simulation folder and a real configuration store: the system
// objects, the settings it reads, the reset, the destruction order and the paged test node.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <osg/Camera>
#include <osg/PagedLOD>
#include <osg/Texture2D>
#include <osgDB/ReadFile>

#include "Scene/Audio/AudioSceneClass.h"
#include "Scene/Effects/InterfaceForShaders.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/HUD/InterfaceForHUD.h"
#include "Scene/SceneClass.h"
#include "SceneTestUtil.h"
#include "base/ConfigureClass.h"

namespace fs = std::filesystem;
using scenetest::Mt;
using testsupport::CaptureStdout;

namespace {

// Each test works inside a fresh copy of the simulation fixture folder as the working folder. Make
// builds the store and then the scene, and Clean destroys them and restores the old folder.
class SceneManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved so Clean can step out of the temporary folder before that folder is deleted.
    oldDir = fs::current_path();
    Fresh();
  }
  void TearDown() override { Clean(); }

  // A new simulation folder as the working folder.
  void Fresh() {
    // The name cache is static and outlives each scene; clearing it keeps entries from an earlier
    // scene out of the next one.
    FindNamedNodeVisitor::ClearCache();
    temp.emplace("scene");
    dir = temp->str();
    fs::copy(testsupport::Source("tests/fixtures/sim"), dir, fs::copy_options::recursive);
    fs::current_path(dir);
  }
  void Clean() {
    CaptureStdout([&] {
      // The scene goes first, then the store it was built from, and their destructor output is
      // discarded.
      scene.reset();
      config.reset();
    });
    // Leaves the folder before temp.reset() removes it.
    fs::current_path(oldDir);
    temp.reset();
    FindNamedNodeVisitor::ClearCache();
  }

  // Makes the store from a configuration file with these lines, then the scene; returns what
  // the scene's construction printed.
  std::string Make(const std::string& cfg = "") {
    // Overwrites the configuration file each time; an empty cfg gives an empty file.
    std::ofstream(dir + "/configure.cfg") << cfg;
    CaptureStdout([&] { config.reset(new ConfigureClass(dir + "/configure.cfg", dir)); });
    return CaptureStdout([&] { scene.reset(new SceneClass(config.get())); });
  }

  // Lists the root's direct children as "className:name", in order.
  std::vector<std::string> Children() const {
    std::vector<std::string> r;
    osg::Group* root = scene->GetRootGroup();
    for (unsigned i = 0; i < root->getNumChildren(); ++i)
      r.push_back(std::string(root->getChild(i)->className()) + ":" + root->getChild(i)->getName());
    return r;
  }

  fs::path oldDir;
  std::optional<testsupport::TempFolder> temp;
  std::string dir;
  std::unique_ptr<ConfigureClass> config;
  std::unique_ptr<SceneClass> scene;
};

// Three builds: with all files, without ppu/dummy.osg (no Placeholder), and without Cursor.osg (no
// __CURSOR__). Each missing file prints its own line, and HUD3D is present every time.
TEST_F(SceneManager, BuildsTheSystemObjectsFromTheFolder) {
  struct Row {
    const char* what;
    const char* removeFile;
    std::vector<std::string> children;
    std::string message;
  } rows[] = {
      {"all files",
       nullptr,
       {"MatrixTransform:Placeholder", "MatrixTransform:HUD3D", "MatrixTransform:__CURSOR__"},
       ""},
      {"no dummy", "ppu/dummy.osg", {"MatrixTransform:HUD3D", "MatrixTransform:__CURSOR__"}, "dummy.osg not found\n"},
      {"no cursor", "Cursor.osg", {"MatrixTransform:Placeholder", "MatrixTransform:HUD3D"}, "Cursor.osg not load.\n"},
  };
  for (const Row& row : rows) {
    // Clean, then Fresh, so each row starts from an untouched copy of the fixture folder.
    Clean();
    Fresh();
    if (row.removeFile) fs::remove(dir + "/" + row.removeFile);
    const std::string out = Make();
    EXPECT_EQ(Children(), row.children) << row.what;
    // rfind at position 0 checks that the output begins with the constructor line.
    EXPECT_EQ(out.rfind("SceneClass constructor ...\n", 0), 0u) << out;
    if (!row.message.empty()) {
      EXPECT_NE(out.find(row.message), std::string::npos) << out;
    }
    // The fixture has no usable HandCursor.fbx, so this line appears in every row.
    EXPECT_NE(out.find("HandCursor.fbx not load.\n"), std::string::npos);
    osg::ref_ptr<osg::Group> top = scene->GetTopGroup();
    ASSERT_EQ(top->getNumChildren(), 1u);
    // The top group has exactly one child, the root group.
    EXPECT_EQ(top->getChild(0), scene->GetRootGroup());
    // The scene installs its shaders interface as the graphic scene's observer, so every loaded
    // model is reported to it.
    EXPECT_EQ(scene->Graphic()->GetObserver(), scene->Shaders());
  }
}

// The cursor's state set turns lighting off and sets the depth test to exactly OVERRIDE, without
// the ON bit. It puts the cursor in render bin 200 with override details, so it draws after the
// scene.
TEST_F(SceneManager, CursorDrawsOverEverythingUnlit) {
  Make();
  osg::Node* cursor = FindNamedNodeVisitor::FindFirst(scene->GetRootGroup(), "__CURSOR__");
  ASSERT_NE(cursor, nullptr);
  osg::StateSet* ss = cursor->getStateSet();
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
  EXPECT_EQ(ss->getMode(GL_DEPTH_TEST), osg::StateAttribute::OVERRIDE);
  EXPECT_EQ(ss->getBinNumber(), 200);
  EXPECT_EQ(ss->getBinName(), "RenderBin");
  EXPECT_EQ(ss->getRenderBinMode(), osg::StateSet::OVERRIDE_RENDERBIN_DETAILS);
  // The hands' sphere below the cursor is addressable.
  EXPECT_NE(FindNamedNodeVisitor::FindFirst(scene->GetRootGroup(), "Sphere01"), nullptr);
}

TEST_F(SceneManager, SettingsForAudioAndShaders) {
  // "#MasterVolume" values that are zero or do not parse ("abc") disable audio. Only an enabled
  // audio prints the constructor's "ok." line.
  const std::pair<std::string, bool> volumes[] = {
      {"0", true}, {"0.0", true}, {"abc", true}, {"50", false}, {"0.1", false}};
  for (const auto& [value, disabled] : volumes) {
    Clean();
    Fresh();
    const std::string out = Make("#MasterVolume " + value + "\n");
    EXPECT_EQ(scene->Audio()->IsDisabled(), disabled) << value;
    EXPECT_EQ(out.find("AudioSceneClass constructor ...  ok.\n") != std::string::npos, !disabled) << value;
  }
  // Only the exact "ON" enables bump mapping; "on" does not, so the match is case-sensitive.
  const std::pair<std::string, bool> shaders[] = {{"ON", true}, {"on", false}, {"OFF", false}};
  for (const auto& [value, bump] : shaders) {
    Clean();
    Fresh();
    Make("#Shaders " + value + "\n");
    EXPECT_EQ(scene->Shaders()->BumpEnabled(), bump) << value;
  }
}

// Reset walks the root's children from last to first: 12 children but only 11 "delete" lines, so
// index 0 (Placeholder) is never visited. It keeps 6 system children and leaves 7.
TEST_F(SceneManager, ResetKeepsSystemObjectsOnly) {
  Make();
  CaptureStdout([&] { scene->CreateHUD(800, 600); });
  osg::Group* root = scene->GetRootGroup();
  auto named = [](osg::Node* n, const std::string& name) {
    n->setName(name);
    return n;
  };
  // addChild takes its own reference, so the temporary ref_ptr from Mt can end right after this
  // call.
  root->addChild(Mt("__NullPlane__").get());
  root->addChild(named(new osg::Group, "__CURSOR__"));
  osg::ref_ptr<osg::MatrixTransform> deep = Mt("Deep");
  // Deep is removed even though it holds a __CURSOR__, so only direct children are judged.
  deep->addChild(Mt("__CURSOR__").get());
  root->addChild(deep.get());
  root->addChild(named(new osg::Camera, "__DEBUG_CAMERA__"));
  root->addChild(named(new osg::Camera, "Other"));
  root->addChild(Mt("CURSOR_AIR").get());
  root->addChild(Mt("__CURSORFORHUD__AIR").get());
  root->addChild(named(new osg::Node, "plain"));
  scene->HUD()->GetTransform()->addChild(Mt("OnHud").get());
  // One cache entry, so the reset can be seen to empty the cache.
  CaptureStdout([&] { FindNamedNodeVisitor::FindFirst(root, "Deep"); });
  ASSERT_EQ(FindNamedNodeVisitor::GetCacheSize(), 1);

  // The plain Node named __CURSOR__ is removed while the MatrixTransform of that name is kept, so
  // the kept set depends on the node's type as well as its name. Likewise HUD3D is removed.
  const std::string out = CaptureStdout([&] { EXPECT_TRUE(scene->Reset()); });
  EXPECT_EQ(out,
            "Lights NOT found\n"
            "AudioSceneClass::Reset()\n"
            "--- RESET SceneClass ---\n"
            "Object in root: 12\n"
            "delete Node: plain .. removed ok.\n"
            "delete MatrixTransform: __CURSORFORHUD__AIR is system object!\n"
            "delete MatrixTransform: CURSOR_AIR is system object!\n"
            "delete Camera: Other .. removed ok.\n"
            "delete Camera: __DEBUG_CAMERA__ is system object!\n"
            "delete MatrixTransform: Deep .. removed ok.\n"
            "delete Node: __CURSOR__ .. removed ok.\n"
            "delete MatrixTransform: __NullPlane__ is system object!\n"
            "delete Camera: __HUDCAMERA__ is system object!\n"
            "delete MatrixTransform: __CURSOR__ is system object!\n"
            "delete MatrixTransform: HUD3D .. removed ok.\n"
            "FindNamedNodeVisitor::ClearCache()\n"
            "Audio->CheckCache();\n"
            "Object in root: 7\n"
            "--- RESET SceneClass Completed ---\n");
  EXPECT_EQ(FindNamedNodeVisitor::GetCacheSize(), 0);
  // Reset also empties the HUD's transform, which held OnHud.
  EXPECT_EQ(scene->HUD()->GetTransform()->getNumChildren(), 0u);
  EXPECT_EQ(root->getChild(0)->getName(), "Placeholder");
  EXPECT_NE(FindNamedNodeVisitor::FindFirst(root, "HUD"), nullptr);
}

// Destroying the scene first runs a full reset, taking 4 root children down to 3. It then destroys
// the interfaces in this order, with the graphic and audio scenes last. The audio destructor
// resets once more.
TEST_F(SceneManager, DestructionOrder) {
  Make();
  CaptureStdout([&] { scene->CreateHUD(640, 480); });
  const std::string out = CaptureStdout([&] { scene.reset(); });
  EXPECT_EQ(out,
            "Destructor SceneClass.\n"
            "Lights NOT found\n"
            "AudioSceneClass::Reset()\n"
            "--- RESET SceneClass ---\n"
            "Object in root: 4\n"
            "delete Camera: __HUDCAMERA__ is system object!\n"
            "delete MatrixTransform: __CURSOR__ is system object!\n"
            "delete MatrixTransform: HUD3D .. removed ok.\n"
            "FindNamedNodeVisitor::ClearCache()\n"
            "Audio->CheckCache();\n"
            "Object in root: 3\n"
            "--- RESET SceneClass Completed ---\n"
            "Destructor InterfaceForHUD.\n"
            "Destructor InterfaceForOLD.\n"
            "Destructor InterfaceForText.\n"
            "Destructor InterfaceForLight.\n"
            "Lights NOT found\n"
            "Destructor InterfaceForShaders.\n"
            "Destructor InterfaceForVideo.\n"
            "Destructor InterfaceForParticle.\n"
            "Destructor GraphicSceneClass.\n"
            "Destructor AudioSceneClass.\n"
            "AudioSceneClass::Reset()\n");
}

TEST_F(SceneManager, UnloadAndUpdate) {
  Make();
  scene->GetRootGroup()->addChild(Mt("Thing").get());
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->UnloadObject("Thing")); }), "Unload Object: Thing\n");
  // Thing is gone, leaving the three children the scene built.
  EXPECT_EQ(Children().size(), 3u);
  EXPECT_TRUE(scene->Update(1, 2, 3));
}

// "#CustomGeometryDir" chooses the output folder. The saved graph's last root child is a PagedLOD
// whose four files, 1.osg to 4.osg, lie in that folder. Their eye-distance ranges are 0–100,
// 100–200, 200–300 and 300–1000.
TEST_F(SceneManager, PagedTestNodeIsWrittenToTheSettingFolder) {
  const std::string out = dir + "/geometry";
  fs::create_directory(out);
  Make("#CustomGeometryDir " + out + "\n");
  EXPECT_TRUE(scene->CreateCustomGeometry());
  osg::ref_ptr<osg::Node> saved = osgDB::readRefNodeFile(out + "/saved.osg");
  ASSERT_TRUE(saved);
  osg::Group* root = saved->asGroup();
  ASSERT_NE(root, nullptr);
  osg::PagedLOD* plod = dynamic_cast<osg::PagedLOD*>(root->getChild(root->getNumChildren() - 1));
  ASSERT_NE(plod, nullptr);
  EXPECT_EQ(plod->getName(), "plod for ");
  ASSERT_EQ(plod->getNumFileNames(), 4u);
  const float ranges[4][2] = {{0, 100}, {100, 200}, {200, 300}, {300, 1000}};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(plod->getFileName(i), out + "/" + std::to_string(i + 1) + ".osg");
    EXPECT_EQ(plod->getMinRange(i), ranges[i][0]);
    EXPECT_EQ(plod->getMaxRange(i), ranges[i][1]);
  }
  EXPECT_EQ(plod->getRangeMode(), osg::LOD::DISTANCE_FROM_EYE_POINT);
}

// A model named with backslashes and different letter case ("models\\PANEL.osg" for
// Models/Panel.osg) still loads, and so does the texture the model names the same way. A name that
// matches no file stays a miss.
TEST_F(SceneManager, ContentWrittenOnWindowsIsFound) {
  Make();
  fs::create_directories(dir + "/Models/Textures");
  fs::copy(testsupport::Source("tests/fixtures/scene/panel.osg"), dir + "/Models/Panel.osg");
  fs::copy(testsupport::Source("tests/fixtures/scene/textures/red.ppm"), dir + "/Models/Textures/red.ppm");
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->Graphic()->Add3DObject("models\\PANEL.osg")); }), "");
  osg::Node* panel = FindNamedNodeVisitor::FindFirst(scene->GetRootGroup(), "Panel");
  ASSERT_NE(panel, nullptr);
  osg::Geometry* g = panel->asGroup()->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
  auto* tex = dynamic_cast<osg::Texture2D*>(g->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  ASSERT_NE(tex, nullptr);
  ASSERT_NE(tex->getImage(), nullptr);  // "Textures\RED.ppm" inside the model
  // A first byte of 255 shows the image data was actually read from red.ppm.
  EXPECT_EQ(tex->getImage()->data()[0], 255);
  // A name that matches nothing stays a miss.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->Graphic()->Add3DObject("models\\none.osg")); }),
            "models\\none.osg: No data loaded.\n");
}

}  // namespace
