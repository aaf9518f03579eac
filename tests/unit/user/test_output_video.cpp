// The video output on a real X server: windows, display settings, stereo, threading,
// screenshots, the debug label and the projection.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <osg/DisplaySettings>
#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgDB/ReadFile>
#include <osgViewer/Renderer>
#include <thread>

#include "TempFolder.h"
#include "TestSupport.h"
#include "os/DesktopDisplay.h"
#include "user/output/OutputVideoClass.h"

namespace {
// Window lines shared by most tests: a 640 x 480 window at 100, 50. Make() puts them in front of
// each test's extra lines; the tests that want full screen build their config without them.
const char* const kWindowed = "#windowed 1\n#window.left 100\n#window.top 50\n#window.width 640\n#window.height 480\n";

// Each test gets a fresh OutputVideoClass. Its settings land in the process-wide
// osg::DisplaySettings singleton, so they must be undone between tests.
struct VideoTest : ::testing::Test {
  // The video is destroyed before the defaults are restored. Loop tests also call this themselves
  // between cases, so a stereo mode or eye separation from one case cannot leak into the next.
  void TearDown() override {
    video.reset();
    osg::DisplaySettings::instance()->setDefaults();
  }
  // Stdout is captured only while the constructor runs. That way `out` holds just what
  // construction prints, such as the library banner, the "DPI = " lines and the headset messages.
  void Make(const std::string& extra) {
    config = TestSupport::Config(std::string(kWindowed) + extra);
    testing::internal::CaptureStdout();
    video.reset(new OutputVideoClass(config.get(), nullptr));
    out = testing::internal::GetCapturedStdout();
  }
  std::unique_ptr<ConfigureClass> config;
  std::unique_ptr<OutputVideoClass> video;
  std::string out;
};

// Width and height of a PNG file from its header.
bool PngSize(const std::string& path, int& w, int& h) {
  // A missing or short file fails the read below, so the function returns false and leaves w and h
  // untouched.
  std::ifstream f(path, std::ios::binary);
  unsigned char b[24];
  if (!f.read(reinterpret_cast<char*>(b), 24)) return false;
  // PNG keeps the IHDR width big-endian at bytes 16 to 19 and the height at 20 to 23. For example,
  // 640 is stored as 00 00 02 80, which gives (2 << 8) | 0x80 = 640.
  w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
  h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
  return true;
}
// A drawable that takes its time to draw: drawn on the drawing thread after the overlay's
// dynamic text, so the main thread's frame() has returned long before the frame is done.
class SlowDraw : public osg::Drawable::DrawCallback {
 public:
  // The 100 ms sleep runs on whichever thread draws. Under a threaded model, the main thread's
  // frame() returns before this finishes, so the next screenshot request arrives while the
  // previous frame is still being drawn.
  void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    drawable->drawImplementation(info);
  }
};

// Wraps the slow box in a camera of its own so it draws after the rest of the scene. Clear mask 0
// keeps it from wiping what is already in the frame buffer.
osg::ref_ptr<osg::Camera> SlowOverlay() {
  osg::ref_ptr<osg::ShapeDrawable> box = new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 1.0f));
  box->setDrawCallback(new SlowDraw);
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(box.get());
  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  camera->setRenderOrder(osg::Camera::POST_RENDER, 1);  // after the overlay's text
  camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  camera->setClearMask(0);
  camera->addChild(geode.get());
  return camera;
}
}  // namespace

TEST_F(VideoTest, WindowedGivesTheConfiguredWindow) {
  Make("");
  // rfind with position 0 matches only at the start, so this checks that the output begins with
  // the banner.
  EXPECT_EQ(out.rfind("OutputVideoClass constructor.. OpenSceneGraph Library 3.6", 0), 0u) << out;
  EXPECT_EQ(video->GetWindowWidth(), 640);
  EXPECT_EQ(video->GetWindowHeight(), 480);
  osgViewer::Viewer* viewer = video->GetViewer().get();
  EXPECT_EQ(viewer->getCamera()->getName(), "__MAINCAMERA__");
  EXPECT_EQ(viewer->getThreadingModel(), osgViewer::ViewerBase::SingleThreaded);
  EXPECT_EQ(viewer->getKeyEventSetsDone(), 0);
  EXPECT_TRUE(viewer->isRealized());
  EXPECT_TRUE(viewer->getDatabasePager()->getDoPreCompile());
  // The main camera's post-draw callback is the screenshot camera's own callback object, so
  // screenshots are taken as part of drawing the main camera.
  EXPECT_EQ(viewer->getCamera()->getPostDrawCallback(), video->ScreenshotCamera()->getPostDrawCallback());
}

TEST_F(VideoTest, PseudoFullScreenIsABorderlessWorkAreaWindow) {
  Make("#pseudofullscreen ON\n");
  EXPECT_NE(out.find("DPI = 96"), std::string::npos);
  EXPECT_EQ(video->GetWindowWidth(), 1280);
  EXPECT_EQ(video->GetWindowHeight(), 1024);
  osgViewer::ViewerBase::Windows windows;
  video->GetViewer()->getWindows(windows);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_FALSE(windows[0]->getTraits()->windowDecoration);
}

TEST_F(VideoTest, FullScreenAcrossAllScreensAtUnscaledDpi) {
  // This config has no window lines, so size and position come only from full-screen mode. At 96
  // DPI the window covers the 1280 x 1024 screen.
  config = TestSupport::Config("#windowed 0\n");
  testing::internal::CaptureStdout();
  video.reset(new OutputVideoClass(config.get(), nullptr));
  out = testing::internal::GetCapturedStdout();
  // At 96 DPI these two lines follow the DPI line. In the scaled case below, they must not appear
  // at all.
  EXPECT_NE(out.find("DPI = 96\n1bbb\n3bbb\n"), std::string::npos) << out;
  EXPECT_EQ(video->GetWindowWidth(), 1280);
  EXPECT_EQ(video->GetWindowHeight(), 1024);
}

TEST_F(VideoTest, ScaledDesktopTakesTheScaledWorkAreaWindow) {
  // At 120 DPI the desktop is 1280 x 1024 physical pixels shown as 1024 x 819.2 scaled ones;
  // without panels the work area is the whole screen.
  DesktopDisplay::SetDpiOverride(120);
  config = TestSupport::Config("#windowed 0\n");
  testing::internal::CaptureStdout();
  video.reset(new OutputVideoClass(config.get(), nullptr));
  out = testing::internal::GetCapturedStdout();
  // The override is cleared straight after construction so that the 120 DPI value cannot reach
  // later tests.
  DesktopDisplay::SetDpiOverride(0);
  EXPECT_NE(out.find("DPI = 120\nDPI = 120\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("1bbb"), std::string::npos);
  EXPECT_EQ(video->GetWindowWidth(), 1024);
  EXPECT_EQ(video->GetWindowHeight(), 1023);
}

TEST_F(VideoTest, SettingsReachTheDisplaySettings) {
  Make(
      "#Stereo ON\n#StereoMode ANAGLYPHIC_QUAD_BUFFER\n#EyeSeparation 0.07\n#DisplayType MONITOR+POWERWALL\n"
      "#ScreenWidth 1.5\n#ScreenHeight 0.9\n#ScreenDistance 2.5\n");
  const osg::DisplaySettings* ds = osg::DisplaySettings::instance().get();
  EXPECT_TRUE(ds->getStereo());
  // The config says ANAGLYPHIC_QUAD_BUFFER and MONITOR+POWERWALL. The singleton ends up holding
  // ANAGLYPHIC and POWERWALL.
  EXPECT_EQ(ds->getStereoMode(), osg::DisplaySettings::ANAGLYPHIC);
  EXPECT_FLOAT_EQ(ds->getEyeSeparation(), 0.07f);
  EXPECT_EQ(ds->getDisplayType(), osg::DisplaySettings::POWERWALL);
  EXPECT_FLOAT_EQ(ds->getScreenWidth(), 1.5f);
  EXPECT_FLOAT_EQ(ds->getScreenHeight(), 0.9f);
  EXPECT_FLOAT_EQ(ds->getScreenDistance(), 2.5f);
  const osg::Camera* camera = video->GetViewer()->getCamera();
  // The left eye culls with mask 1 and the right eye with mask 2. A node with mask 1 is therefore
  // drawn for the left eye only, as the cull-mask test further down relies on.
  EXPECT_EQ(camera->getCullMaskLeft(), 1u);
  EXPECT_EQ(camera->getCullMaskRight(), 2u);
  EXPECT_NE(camera->getGraphicsContext(), nullptr);  // the window stays on the main camera
}

TEST_F(VideoTest, StereoNeedsExactlyOnAndAKnownMode) {
  // Lowercase "on" leaves stereo off. An unknown mode name keeps ANAGLYPHIC, the mode the restored
  // defaults hold.
  const struct {
    const char* cfg;
    bool stereo;
    int mode;
  } cases[] = {
      {"#Stereo on\n", false, osg::DisplaySettings::ANAGLYPHIC},
      {"#Stereo ON\n#StereoMode HORIZONTAL_SPLIT\n", true, osg::DisplaySettings::HORIZONTAL_SPLIT},
      {"#Stereo ON\n#StereoMode NONE_OF_THEM\n", true, osg::DisplaySettings::ANAGLYPHIC},
  };
  for (const auto& c : cases) {
    Make(c.cfg);
    EXPECT_EQ(osg::DisplaySettings::instance()->getStereo(), c.stereo) << c.cfg;
    EXPECT_EQ(osg::DisplaySettings::instance()->getStereoMode(), c.mode) << c.cfg;
    // This resets the singleton so each case starts from the defaults.
    TearDown();
  }
}

TEST_F(VideoTest, SphericalDisplaysAddTheirWindowAndSlaves) {
  const struct {
    const char* type;
    unsigned slaves;
  } cases[] = {{"3DSphericalDisplay", 7}, {"PanoramicSphericalDisplay", 2}, {"WoWVxDisplay", 0}};
  for (const auto& c : cases) {
    Make(std::string("#SpecialDisplayType ") + c.type + "\n");
    // 3DSphericalDisplay adds 7 slave cameras, PanoramicSphericalDisplay adds 2 and WoWVxDisplay
    // adds none. The extra window appears only when there are slaves, so the expected window count
    // is 2 with slaves and 1 without.
    EXPECT_EQ(video->GetViewer()->getNumSlaves(), c.slaves) << c.type;
    osgViewer::ViewerBase::Windows windows;
    video->GetViewer()->getWindows(windows);
    EXPECT_EQ(windows.size(), c.slaves ? 2u : 1u) << c.type;
    TearDown();
  }
}

TEST_F(VideoTest, ThreadingModelByName) {
  // Realizing resolves AutomaticSelection into a threaded model.
  const struct {
    const char* value;
    bool threaded;
  } cases[] = {{"MyAutomaticSelectionPlease", true}, {"Automatic", false}};
  for (const auto& c : cases) {
    Make(std::string("#ThreadingModel ") + c.value + "\n");
    // A value containing the whole word AutomaticSelection gives a threaded model, while plain
    // "Automatic" stays SingleThreaded. Only "threaded or not" is compared, because the exact
    // model chosen depends on the machine.
    EXPECT_EQ(video->GetViewer()->getThreadingModel() != osgViewer::ViewerBase::SingleThreaded, c.threaded) << c.value;
    TearDown();
  }
}

TEST_F(VideoTest, HeadsetModeWithoutHeadsetRunsSingleThreadedInItsMirrorWindow) {
  testing::internal::CaptureStderr();
  Make("#HTC_VIVE_ON ON\n#ThreadingModel AutomaticSelection\n");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("HTC VIVE !!!!\n"), std::string::npos);
  EXPECT_NE(out.find("HTC VIVE 1\nError: No valid HMD present!\nExit if we fail to initialize the HMD device\n"),
            std::string::npos)
      << out;
  EXPECT_NE(err.find("Reason: "), std::string::npos);
  // Even though AutomaticSelection was asked for, failing to find a headset leaves the viewer
  // single-threaded. The window is the 800 x 450 mirror size, not the configured 640 x 480.
  EXPECT_EQ(video->GetViewer()->getThreadingModel(), osgViewer::ViewerBase::SingleThreaded);
  EXPECT_EQ(video->GetWindowWidth(), 800);
  EXPECT_EQ(video->GetWindowHeight(), 450);
  // An HMD device object exists even though initialisation failed. SetFocus must then leave the
  // projection exactly as it was.
  EXPECT_NE(video->GetHMDDevice(), nullptr);
  const osg::Matrixd before = video->GetViewer()->getCamera()->getProjectionMatrix();
  video->SetFocus(20);
  EXPECT_EQ(video->GetViewer()->getCamera()->getProjectionMatrix(), before);
}

TEST_F(VideoTest, FocusSetsThePerspective) {
  Make("");
  video->SetFocus(45);
  double fovy, aspect, zNear, zFar;
  video->GetViewer()->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
  EXPECT_NEAR(fovy, 45, 1e-6);
  EXPECT_NEAR(aspect, 640.0 / 480.0, 1e-6);
  // The near plane is a float widened to double, about 0.30000001, so it is compared to the same
  // cast rather than to 0.3.
  EXPECT_NEAR(zNear, static_cast<double>(0.3f), 1e-6);
  EXPECT_NEAR(zFar, 5000, 1e-3);
}

TEST_F(VideoTest, ScreenshotWritesTheViewportOncePerRequest) {
  Make("");
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  video->SetSceneData(scene.get());
  const testsupport::TempFolder temp("shot");
  const std::string folder = temp.str();
  const std::string first = folder + "/first.png", second = folder + "/second.png";
  testing::internal::CaptureStdout();
  // Two requests before any frame: only the later one is kept. So first.png is never written and
  // second.png is written by the first frame.
  video->MakeScreenShot(first);
  video->MakeScreenShot(second);
  video->GetViewer()->frame();
  // The second frame has no pending request and writes nothing.
  video->GetViewer()->frame();
  video->MakeScreenShot(folder + "/missing/folder/shot.png");
  video->GetViewer()->frame();
  const std::string shotOut = testing::internal::GetCapturedStdout();
  struct stat st;
  EXPECT_NE(stat(first.c_str(), &st), 0);
  int w = 0, h = 0;
  ASSERT_TRUE(PngSize(second, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // Each request prints "make screenshot" at once, and the save line appears only when the frame
  // writes the file. The request into a folder that does not exist prints no save line.
  EXPECT_EQ(shotOut, "make screenshot\nmake screenshot\nSaved screen image to `" + second + "`\nmake screenshot\n");
}

TEST_F(VideoTest, ScreenshotFromADrawingThread) {
  Make("#ThreadingModel AutomaticSelection\n");
  // Asserted because the test means nothing single-threaded: the overlapping frames need a drawing
  // thread.
  ASSERT_NE(video->GetViewer()->getThreadingModel(), osgViewer::ViewerBase::SingleThreaded);
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  video->SetSceneData(scene.get());
  // Each request follows the frame() that is to serve it, which the drawing thread has not
  // finished then: a request must not take the place of the one before it.
  scene->addChild(SlowOverlay().get());
  const testsupport::TempFolder temp("shot");
  const std::string folder = temp.str();
  testing::internal::CaptureStdout();
  for (int i = 0; i < 6; ++i) {
    // Names alternate between shot0.png and shot1.png, so each file is requested three times. Both
    // must exist at the end, which fails if a later request replaces an earlier one before it is
    // served.
    video->MakeScreenShot(folder + "/shot" + std::to_string(i % 2) + ".png");
    video->GetViewer()->frame();
  }
  // Joining the drawing threads lets the last slow frame finish writing before the files are read.
  video->GetViewer()->stopThreading();
  testing::internal::GetCapturedStdout();
  for (const char* name : {"/shot0.png", "/shot1.png"}) {
    int w = 0, h = 0;
    ASSERT_TRUE(PngSize(folder + name, w, h)) << name;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
  }
}

TEST_F(VideoTest, DebugCameraAndLabel) {
  Make("");
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  video->SetSceneData(scene.get());
  // The group starts empty, so its one child must be the debug camera that SetSceneData put into
  // it.
  ASSERT_EQ(scene->getNumChildren(), 1u);
  osg::Camera* camera = scene->getChild(0)->asCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->getName(), "__DEBUG_CAMERA__");
  EXPECT_EQ(camera->getReferenceFrame(), osg::Transform::ABSOLUTE_RF);
  EXPECT_EQ(camera->getRenderOrder(), osg::Camera::POST_RENDER);
  EXPECT_EQ(camera->getClearMask(), static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT));
  EXPECT_EQ(camera->getChild(0)->getName(), "The text label");
  video->SetDebugText("hello");
  EXPECT_EQ(video->DebugText()->getText().createUTF8EncodedString(), "hello");
  // The character height scales with the window height. For a 480-pixel window, 480 * 28 / 1200 =
  // 11.2.
  EXPECT_FLOAT_EQ(video->DebugText()->getCharacterHeight(), 480 * 28.0f / 1200);
  // The viewer is given the group itself; the debug camera sits inside it rather than wrapping it.
  EXPECT_EQ(video->GetViewer()->getSceneData(), scene.get());
  // These calls are only run through one more frame; nothing is checked after them.
  video->FullCompileScene(false);
  video->FullCompileScene(true);
  video->CompileOnNextDraw();
  video->GetViewer()->frame();
}

// The label is drawn in one pass: the depth-only pass osgText adds by default writes nothing with
// the label's depth test off, so leaving it out must not change a pixel. Over a white box and over
// the black clear, with the overlay's own kind of text.
TEST_F(VideoTest, DebugLabelLooksTheSameWithoutTheDepthPass) {
  Make("");
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  osg::ref_ptr<osg::ShapeDrawable> box =
      new osg::ShapeDrawable(new osg::Box(osg::Vec3(0.5f, -2 / 3.0f, -10), 1, 2 / 3.0f, 1));
  box->setColor(osg::Vec4(1, 1, 1, 1));
  geode->addDrawable(box.get());
  geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  scene->addChild(geode.get());
  video->SetSceneData(scene.get());
  osg::Camera* camera = video->GetViewer()->getCamera();
  camera->setClearColor(osg::Vec4(0, 0, 0, 1));
  camera->setViewMatrix(osg::Matrixd::identity());
  // The near plane at 1 and far plane at 100 keep the box at z -10 inside the view volume.
  camera->setProjectionMatrix(osg::Matrixd::ortho(-1, 1, -1, 1, 1, 100));
  video->SetDebugText(
      "\n\nDEVELOP MODE\n\nfps: 71\nx: 0 y: 0 z: 30\nHeadX: 90 HeadY: 0 HeadZ: 0\nobject: \nparent: Sphere01\n"
      "CASHE size=      : 00000003\nUserInput_T      : 0012.500\n");
  // The player's screenshot is taken before the overlay is drawn; read the finished frame instead.
  struct Grab : osg::Camera::DrawCallback {
    // Reads the whole 640 x 480 window as RGB. As a final draw callback it runs after every
    // camera, the debug overlay included.
    osg::ref_ptr<osg::Image> image = new osg::Image;
    void operator()(osg::RenderInfo&) const override { image->readPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE); }
  };
  auto shot = [&](bool depthPass) {
    video->DebugText()->setEnableDepthWrites(depthPass);
    osg::ref_ptr<Grab> grab = new Grab;
    // The callback is set for one frame only and removed afterwards, so each call of shot() grabs
    // exactly the frame it draws.
    camera->setFinalDrawCallback(grab.get());
    video->GetViewer()->frame();
    camera->setFinalDrawCallback(nullptr);
    return grab->image;
  };
  // The label's current setting is the one OutputVideoClass chose. Comparing it against a forced
  // two-pass draw shows the choice changes no pixel.
  osg::ref_ptr<osg::Image> ours = shot(video->DebugText()->getEnableDepthWrites());
  osg::ref_ptr<osg::Image> twoPass = shot(true);
  ASSERT_TRUE(ours->data() && twoPass->data());
  ASSERT_EQ(ours->getTotalSizeInBytes(), twoPass->getTotalSizeInBytes());
  EXPECT_EQ(std::memcmp(ours->data(), twoPass->data(), ours->getTotalSizeInBytes()), 0);
  // The text is there: red pixels in the label's column, over the box (the lowest third of the
  // window) and over the clear colour above it.
  int overBox = 0, overClear = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 448; x < 640; ++x) {
      const osg::Vec4 c = ours->getColor(x, y);
      // Rows below 160 lie over the white box and rows above over the black clear. Red text shows
      // as high red with low green and blue, for example r 0.9, g 0.1, b 0.1.
      if (c.r() > 0.5f && c.g() < 0.3f && c.b() < 0.3f) ++(y < 160 ? overBox : overClear);
    }
  EXPECT_GT(overBox, 20);
  EXPECT_GT(overClear, 20);
}

TEST_F(VideoTest, StereoCullMasksShowAnObjectToOneEyeOnly) {
  // A white unlit box in front of the eyes, visible to the left eye only (cull mask bit 0).
  const struct {
    const char* mode;
    osg::Vec3 leftHalf, rightHalf;  // expected colour of each half, 0 or 1 per channel
  } cases[] = {{"HORIZONTAL_SPLIT", {1, 1, 1}, {0, 0, 0}}, {"ANAGLYPHIC", {1, 0, 0}, {1, 0, 0}}};
  for (const auto& c : cases) {
    Make(std::string("#Stereo ON\n#StereoMode ") + c.mode + "\n");
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    // At z -10, a 200 x 200 box fills the whole view of both eyes.
    osg::ref_ptr<osg::ShapeDrawable> box = new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, -10), 200, 200, 1));
    box->setColor(osg::Vec4(1, 1, 1, 1));
    geode->addDrawable(box.get());
    geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // Mask 1 matches only the left eye's cull mask. Split mode shows white on the left half only;
    // anaglyph draws the left eye in red across the whole window.
    geode->setNodeMask(1);
    scene->addChild(geode.get());
    video->SetSceneData(scene.get());
    osg::Camera* camera = video->GetViewer()->getCamera();
    camera->setClearColor(osg::Vec4(0, 0, 0, 1));
    camera->setViewMatrix(osg::Matrixd::identity());
    video->SetFocus(60);
    const testsupport::TempFolder temp("stereo");
    const std::string shot = temp.File("stereo.png");
    testing::internal::CaptureStdout();
    // The first frame settles the view. The screenshot requested afterwards is written by the
    // following frame.
    video->GetViewer()->frame();
    video->MakeScreenShot(shot);
    video->GetViewer()->frame();
    testing::internal::GetCapturedStdout();
    osg::ref_ptr<osg::Image> image = osgDB::readImageFile(shot);
    ASSERT_TRUE(image.valid()) << c.mode;
    // Samples the middle row at x 160 and x 480, the centres of the left and right halves, within
    // 0.1 per channel.
    for (const auto& [x, expected] : {std::make_pair(160, c.leftHalf), std::make_pair(480, c.rightHalf)}) {
      const osg::Vec4 colour = image->getColor(x, 240);
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(colour[ch], expected[ch], 0.1) << c.mode << " x " << x << " ch " << ch;
    }
    TearDown();
  }
}

TEST(VideoNoWindow, QuadBufferWithoutAStereoVisualEndsWithAReport) {
  // A death test: the construction runs in a child process, which must exit with code 3. The empty
  // pattern accepts any stderr text.
  EXPECT_EXIT(
      {
        auto config = TestSupport::Config(std::string(kWindowed) + "#Stereo ON\n#StereoMode QUAD_BUFFER\n");
        OutputVideoClass video(config.get(), nullptr);
      },
      ::testing::ExitedWithCode(3), "");
}
