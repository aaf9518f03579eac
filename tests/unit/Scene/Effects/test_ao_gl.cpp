// The ambient occlusion effect drawn on a small scene in a real window: every program of every
// mode compiles and links on this GL without errors, a crease at the foot of a box comes out
// darker than open ground, and the effect follows the window and the camera.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <osg/Program>
#include <osg/ShapeDrawable>
#include <osgViewer/Viewer>
#include <sstream>
#include <thread>

#include "Scene/Effects/AO/SSAO.h"
#include "Xvfb.h"

namespace {

// Without a display, a private X server for the whole program.
const bool kXvfbRegistered = testsupport::UsePrivateXvfb();

// Collects what the scene graph library reports at warning level or above: GL errors and
// failed compiles and links.
struct Problems : public osg::NotifyHandler {
  // Accumulates every message at warning severity or worse. Tests compare the whole text with an
  // empty string at their end, so a single warning from any frame fails them.
  std::ostringstream text;
  void notify(osg::NotifySeverity severity, const char* message) override {
    // Severity values grow toward the less severe levels, so `<= osg::WARN` keeps warnings and
    // anything worse, and drops notices, info and debug output.
    if (severity <= osg::WARN) text << message;
  }
};

// After each frame: the linked state of the given programs and the picture at the given points.
struct AfterDraw : public osg::Camera::DrawCallback {
  // Stage::WatchPrograms fills this after the first frame, and each later frame checks every
  // entry's linked state.
  std::vector<osg::ref_ptr<osg::Program>> programs;
  std::vector<std::pair<int, int>> points;
  // These are mutable because `operator()` must be const to override the draw callback, yet it
  // records each frame's results here.
  mutable std::vector<std::string> unlinked;
  mutable std::vector<std::array<unsigned char, 3>> colours;
  mutable GLenum error = GL_NO_ERROR;
  void operator()(osg::RenderInfo& info) const override {
    // Each call clears the results, so after `frame()` returns they describe only the last frame
    // drawn.
    unlinked.clear();
    for (const auto& p : programs) {
      osg::Program::PerContextProgram* pcp = p->getPCP(*info.getState());
      // A missing per-context program means the program was never applied in this context. It is
      // reported the same way as a failed link.
      if (!pcp || !pcp->isLinked()) {
        std::string log;
        p->getGlProgramInfoLog(info.getContextID(), log);
        // The program is named by the first 120 characters of its last shader's source, followed
        // by the GL info log for this context.
        unlinked.push_back(p->getShader(p->getNumShaders() - 1)->getShaderSource().substr(0, 120) + "\n" + log);
      }
    }
    colours.clear();
    for (auto [x, y] : points) {
      std::array<unsigned char, 3> c{};
      // Reads one pixel from the read buffer, in window coordinates with the origin at the bottom
      // left. Stage::Pixel returns points in the same coordinates.
      glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, c.data());
      colours.push_back(c);
    }
    // Read after the pixel reads, so an error from `glReadPixels` or one still pending from the
    // frame's drawing lands here.
    error = glGetError();
  }
};

// White boxes let the grey read back depend only on lighting and on the effect.
osg::ref_ptr<osg::Geode> Box(const osg::Vec3& centre, const osg::Vec3& size) {
  osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(new osg::Box(centre, size.x(), size.y(), size.z()));
  d->setColor({1, 1, 1, 1});
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(d.get());
  return g;
}

// A server busy with the rest of the suite may refuse a first connection; tries again briefly.
osg::ref_ptr<osg::GraphicsContext> MakeContext(osg::GraphicsContext::Traits* traits) {
  osg::ref_ptr<osg::GraphicsContext> gc;
  // Makes at most three attempts, with 200 ms pauses before the second and third. If all three
  // fail it returns null.
  for (int attempt = 0; attempt < 3 && !gc; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    gc = osg::GraphicsContext::createGraphicsContext(traits);
  }
  return gc;
}

// A window of exactly this size on the main camera. The viewer's own set-up falls back to a
// window across the whole screen when its context cannot be made at realize, so the context is
// made here, from traits, and a failure is a failure rather than a window of another size.
bool OpenWindow(osgViewer::Viewer& viewer, int width, int height) {
  osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
  // Takes the display from the DISPLAY variable, which the fixture's SetUp requires to be set.
  traits->readDISPLAY();
  traits->x = 0;
  traits->y = 0;
  traits->width = width;
  traits->height = height;
  // Without decoration the drawable area is exactly width by height, which the viewport and pixel
  // positions below rely on.
  traits->windowDecoration = false;
  traits->doubleBuffer = true;
  osg::ref_ptr<osg::GraphicsContext> gc = MakeContext(traits.get());
  if (!gc) return false;
  osg::Camera* camera = viewer.getCamera();
  camera->setGraphicsContext(gc.get());
  // The viewport covers the whole window, so Stage::Pixel's window matrix maps onto real window
  // pixels.
  camera->setViewport(new osg::Viewport(0, 0, width, height));
  // Drawing and reading both use the back buffer, so the final draw callback reads the frame just
  // drawn, before the swap.
  camera->setDrawBuffer(GL_BACK);
  camera->setReadBuffer(GL_BACK);
  return true;
}

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A box standing on a wide floor, seen from above at an angle; the effect (or nothing) above it.
struct Stage {
  osgViewer::Viewer viewer;
  // The same transform is both the effect's child and its `model` member. Without the effect it is
  // the scene root on its own.
  osg::ref_ptr<osg::MatrixTransform> model = new osg::MatrixTransform;
  osg::ref_ptr<osgFX::SSAO> effect;
  osg::ref_ptr<AfterDraw> after = new AfterDraw;
  // Look uses this eye. Tests move it and call Look again to move the camera.
  osg::Vec3 eye{0, -9, 7};

  // With `withEffect` false the model is drawn alone, with the same window, light and camera.
  // Tests use this as the baseline.
  explicit Stage(int mode, bool withEffect = true, int width = kWidth, int height = kHeight,
                 osg::DisplaySettings* display = nullptr) {
    model->addChild(Box({0, 0, -0.5f}, {40, 40, 1}).get());
    model->addChild(Box({0, 0, 1}, {2, 2, 2}).get());
    osg::ref_ptr<osg::Node> root = model.get();
    if (withEffect) {
      effect = new osgFX::SSAO;
      effect->model = model;
      effect->mode = mode;
      effect->addChild(model.get());
      root = effect.get();
    }
    // A failed window is recorded as a failure, but construction goes on, so later checks in the
    // test report the consequences.
    const bool opened = OpenWindow(viewer, width, height);
    EXPECT_TRUE(opened) << "no " << width << " x " << height << " window";
    // Single-threaded, so cull, draw and the final draw callback all run inside `frame()` on this
    // thread. Results can be read as soon as it returns.
    viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
    if (display) viewer.setDisplaySettings(display);
    viewer.setSceneData(root.get());
    // With no manipulator, nothing overwrites the view matrix that Look sets.
    viewer.setCameraManipulator(nullptr);
    viewer.setLightingMode(osg::View::HEADLIGHT);
    osg::Camera* camera = viewer.getCamera();
    camera->setClearColor({0, 0, 0, 1});
    // With near/far computation off, the projection keeps the near 1 and far 60 set next, instead
    // of being refitted to the scene every cull.
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    // The aspect is the window's own: 320 / 240 ≈ 1.333 for the default size.
    camera->setProjectionMatrixAsPerspective(40, double(width) / height, 1, 60);
    Look();
    // Set as the final draw callback, so it runs after everything in the frame, including the
    // effect's composition.
    camera->setFinalDrawCallback(after.get());
    viewer.realize();
  }
  void Look() { viewer.getCamera()->setViewMatrixAsLookAt(eye, {0, 0, 0}, {0, 0, 1}); }
  // The window pixel of a world point.
  std::pair<int, int> Pixel(const osg::Vec3& p) {
    osg::Camera* c = viewer.getCamera();
    // The point goes through view, projection and window matrices. Multiplying a Vec3 by a matrix
    // divides by w. For example, the look-at centre (0,0,0) lands at (160,120) in a 320 x 240
    // window. The result is truncated to whole pixels.
    const osg::Vec3 w = p * c->getViewMatrix() * c->getProjectionMatrix() * c->getViewport()->computeWindowMatrix();
    return {static_cast<int>(w.x()), static_cast<int>(w.y())};
  }
  DefaultTechnique* Technique() {
    // Returns null without an effect, before the effect has a technique, or when the first
    // technique is not a DefaultTechnique.
    return effect && effect->getNumTechniques() ? dynamic_cast<DefaultTechnique*>(effect->getTechnique(0)) : nullptr;
  }
  // Every program the effect draws with: the composition and those of the passes.
  void WatchPrograms() {
    // Only state sets that carry a program attribute add an entry. A null pass state set is
    // skipped.
    DefaultTechnique* t = Technique();
    // A failed ASSERT here returns only from WatchPrograms, and the calling test carries on.
    ASSERT_NE(t, nullptr);
    auto add = [&](osg::StateSet* ss) {
      if (!ss) return;
      if (auto* p = dynamic_cast<osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM)))
        after->programs.push_back(p);
    };
    add(effect->getStateSet());
    for (int i = 0; i < t->getNumPasses(); ++i) add(t->getPassStateSet(i));
  }
};

// Averages the three channels, each 0 to 255. For example, (30, 36, 42) gives 36.
float Grey(const std::array<unsigned char, 3>& c) { return (c[0] + c[1] + c[2]) / 3.0f; }

class AoGl : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fails each test at once when no private server was registered or DISPLAY is unset, instead
    // of failing later in window creation.
    ASSERT_TRUE(kXvfbRegistered && std::getenv("DISPLAY"));
    problems = new Problems;
    // A fresh handler for each test, so its text holds only that test's messages.
    osg::setNotifyHandler(problems.get());
    // Tuning() is shared state returned by reference, and tests change fields such as
    // `subSampling` and `shownShadowChild`. It is saved here and restored in TearDown.
    tuning = osgFX::SSAO::Tuning();
  }
  void TearDown() override {
    osgFX::SSAO::Tuning() = tuning;
    // Puts back the standard handler, so nothing writes to the fixture's handler once it is
    // released.
    osg::setNotifyHandler(new osg::StandardNotifyHandler);
  }
  osg::ref_ptr<Problems> problems;
  AOTuning tuning;
};

TEST_F(AoGl, EveryModeCompilesLinksAndDrawsWithoutGlErrors) {
  // Every mode from 0 to 3 gets its own window and effect.
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Stage stage(mode);
    ASSERT_TRUE(stage.viewer.isRealized());
    // The state checks for GL errors after each applied attribute. Any error then arrives as a
    // warning in `problems`.
    stage.viewer.getCamera()->getGraphicsContext()->getState()->setCheckForGLErrors(osg::State::ONCE_PER_ATTRIBUTE);
    stage.viewer.frame();  // defines the technique
    stage.WatchPrograms();
    EXPECT_EQ(stage.after->programs.size(), 3u);  // composition, depth, occlusion
    // A floor point to the right of and in front of the box, clear of its walls.
    stage.after->points = {stage.Pixel({2.5f, -3, 0})};
    // Three more frames after the programs are found, so the link and error checks cover frames
    // drawn with all three programs.
    for (int i = 0; i < 3; ++i) stage.viewer.frame();
    for (const std::string& u : stage.after->unlinked) ADD_FAILURE() << "not linked: " << u;
    EXPECT_EQ(stage.after->error, static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_EQ(stage.after->colours.size(), 1u);
    // The clear colour is black, so a grey above 10 means the floor was drawn under the effect.
    EXPECT_GT(Grey(stage.after->colours[0]), 10.0f) << "the floor is drawn";
  }
  EXPECT_EQ(problems->text.str(), "");
}

TEST_F(AoGl, SplitShadowMapsOfTheShadowImageCompileAndDrawWithoutGlErrors) {
  // For each child index, the test expects the technique's shadow switch to have that child on
  // after three frames.
  for (unsigned int child : {2u, 5u}) {
    SCOPED_TRACE("shadow child " + std::to_string(child));
    osgFX::SSAO::Tuning().shownShadowChild = child;
    osg::ref_ptr<osg::LightSource> light = new osg::LightSource;
    light->getLight()->setPosition({0.3f, -0.4f, 1, 0});
    // The window and camera are built without an effect. The effect, holding the light source, is
    // then made the scene with the light beside it. `stage.effect` is assigned so that
    // Stage::Technique finds it.
    Stage stage(2, false);
    stage.effect = new osgFX::SSAO;
    stage.effect->model = stage.model;
    stage.effect->lightSource = light;
    stage.effect->addChild(stage.model.get());
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(light.get());
    root->addChild(stage.effect.get());
    stage.viewer.setSceneData(root.get());
    stage.viewer.getCamera()->getGraphicsContext()->getState()->setCheckForGLErrors(osg::State::ONCE_PER_ATTRIBUTE);
    for (int i = 0; i < 3; ++i) stage.viewer.frame();
    EXPECT_EQ(stage.after->error, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(stage.Technique()->ShadowSwitch()->getValue(child));
  }
  EXPECT_EQ(problems->text.str(), "");
}

// The technique's output on standard output while fn runs.
std::string Printed(const std::function<void()>& fn) {
  ::testing::internal::CaptureStdout();
  fn();
  return ::testing::internal::GetCapturedStdout();
}

TEST_F(AoGl, TargetsFollowTheWindowSizeAndTheSubsamplingFactor) {
  // Each row gives a window size, a subsampling factor, the text printed during the first three
  // frames, and the expected size of every target. For example, 320 x 240 with factor 2 gives 160
  // x 120 targets. The 768 x 768 row prints no size-change message.
  struct Row {
    int width, height;
    float factor;
    std::string printed;
    int targetWidth, targetHeight;
  } rows[] = {
      {768, 768, 1.0f, "2\n", 768, 768},
      {320, 240, 1.0f, "2\nrender window size or subsampling factor has changed.\n>>320:240:1\n", 320, 240},
      {320, 240, 2.0f, "2\nrender window size or subsampling factor has changed.\n>>320:240:2\n", 160, 120},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    // Each row starts from the saved tuning, so one row's factor does not carry into the next.
    osgFX::SSAO::Tuning() = tuning;
    Stage stage(2, true, row.width, row.height);
    // Set after the window exists but before the first frame, so the first frames see this factor.
    osgFX::SSAO::Tuning().subSampling = row.factor;
    EXPECT_EQ(Printed([&] {
                for (int i = 0; i < 3; ++i) stage.viewer.frame();
              }),
              row.printed);
    DefaultTechnique* t = stage.Technique();
    ASSERT_NE(t, nullptr);
    for (int target : {1, 2, 3}) {
      EXPECT_EQ(t->TargetTexture(target)->getTextureWidth(), row.targetWidth);
      EXPECT_EQ(t->TargetTexture(target)->getTextureHeight(), row.targetHeight);
    }
    // The composition samples the current targets.
    osg::StateSet* ss = stage.effect->getStateSet();
    // The composition's texture units 4, 2 and 3 must hold the very texture objects of targets 1,
    // 2 and 3, compared as pointers.
    EXPECT_EQ(ss->getTextureAttribute(4, osg::StateAttribute::TEXTURE), t->TargetTexture(1));
    EXPECT_EQ(ss->getTextureAttribute(2, osg::StateAttribute::TEXTURE), t->TargetTexture(2));
    EXPECT_EQ(ss->getTextureAttribute(3, osg::StateAttribute::TEXTURE), t->TargetTexture(3));
    osg::Vec2 size;
    // Holds the target size, not the window size: (160, 120) in the last row.
    t->GetUniform("textureSizeUniform")->get(size);
    EXPECT_EQ(size, osg::Vec2(row.targetWidth, row.targetHeight));
    float factor = 0;
    t->GetUniform("textureSubSamplingFactorUniform")->get(factor);
    EXPECT_EQ(factor, row.factor);
  }
}

TEST_F(AoGl, CameraMovedShowsOneTraversalLate) {
  Stage stage(2);
  // Output is captured only to keep it out of the test log.
  Printed([&] {
    for (int i = 0; i < 3; ++i) stage.viewer.frame();
  });
  DefaultTechnique* t = stage.Technique();
  ASSERT_NE(t, nullptr);
  auto moved = [&] {
    float v = -1;
    t->GetUniform("algPESSAO_CamMoveAOUniform")->get(v);
    return v;
  };
  // After three frames with a still camera, the flag reads 0.
  EXPECT_EQ(moved(), 0.0f);  // still for the last two frames
  stage.eye += osg::Vec3(0.5f, 0, 0);
  stage.Look();
  stage.viewer.frame();
  EXPECT_EQ(moved(), 0.0f);  // the move is seen in this cull, shown from the next
  // The shared tuning records the move in the same frame, while the uniform shows it one frame
  // later.
  EXPECT_EQ(osgFX::SSAO::Tuning().cameraMoved, 1.0f);
  stage.viewer.frame();
  // The flag stays at 1 for exactly one frame, then drops back to 0 while the camera is still.
  EXPECT_EQ(moved(), 1.0f);
  stage.viewer.frame();
  EXPECT_EQ(moved(), 0.0f);
  // The camera uniforms follow the view.
  osg::Vec3 dir, pos;
  t->GetUniform("camDirUniform")->get(dir);
  t->GetUniform("camPosUniform")->get(pos);
  // The expected direction is from the eye toward the look-at centre at the origin. For the moved
  // eye (0.5, -9, 7) that is -(0.5, -9, 7) / √130.25 ≈ -(0.5, -9, 7) / 11.41.
  osg::Vec3 expected = -stage.eye;
  expected.normalize();
  EXPECT_NEAR((dir - expected).length(), 0.0f, 1e-5f);
  EXPECT_NEAR((pos - stage.eye).length(), 0.0f, 1e-5f);
  float zNear = 0, zFar = 0;
  t->GetUniform("nearUniform")->get(zNear);
  t->GetUniform("farUniform")->get(zFar);
  // Checked against fixed values, 0.5 and 120, not against the 1 and 60 given to the projection.
  EXPECT_NEAR(zNear, 0.5f, 1e-4f);
  EXPECT_NEAR(zFar, 120.0f, 1e-2f);
}

TEST_F(AoGl, TheFootOfABoxIsDarkerThanOpenFloor) {
  // Floor just in front of the box, and floor far from it; the head light lights both alike.
  const osg::Vec3 crease{0, -1.1f, 0}, open{4, -1.1f, 0};
  auto measure = [&](int mode, bool withEffect) {
    Stage stage(mode, withEffect);
    // Pixels come from the stage's own camera after construction, so both runs read the same
    // points.
    stage.after->points = {stage.Pixel(crease), stage.Pixel(open)};
    for (int i = 0; i < 4; ++i) stage.viewer.frame();
    EXPECT_EQ(stage.after->colours.size(), 2u);
    return std::make_pair(Grey(stage.after->colours[0]), Grey(stage.after->colours[1]));
  };
  // Baseline without the effect: the two points must match within 5%, so any darkening seen later
  // comes from the effect.
  const auto [plainCrease, plainOpen] = measure(2, false);
  ASSERT_GT(plainOpen, 20.0f);
  EXPECT_NEAR(plainCrease / plainOpen, 1.0f, 0.05f) << plainCrease << " " << plainOpen;
  for (int mode : {2, 3}) {  // depth only, and depth with rebuilt normals
    SCOPED_TRACE("mode " + std::to_string(mode));
    const auto [aoCrease, aoOpen] = measure(mode, true);
    ASSERT_GT(aoOpen, 20.0f);
    // For example, a crease of 45 against open floor of 60 gives 0.75, which passes.
    EXPECT_LT(aoCrease / aoOpen, 0.9f) << aoCrease << " " << aoOpen;
  }
  EXPECT_EQ(problems->text.str(), "");
}

}  // namespace

namespace {

// Returns -1 when `get` fails, for example when the uniform holds another type.
float UniformFloat(DefaultTechnique* t, const char* name) {
  float v = -1;
  t->GetUniform(name)->get(v);
  return v;
}

}  // namespace

TEST_F(AoGl, OrthographicCameraKeepsTheLastPerspectiveDepthRange) {
  Stage stage(2);
  Printed([&] {
    for (int i = 0; i < 2; ++i) stage.viewer.frame();
  });
  DefaultTechnique* t = stage.Technique();
  ASSERT_NE(t, nullptr);
  // Same near and far as before, but orthographic. The test expects the depth-related uniforms to
  // keep their perspective values.
  stage.viewer.getCamera()->setProjectionMatrixAsOrtho(-10, 10, -8, 8, 1, 60);
  Printed([&] {
    for (int i = 0; i < 2; ++i) stage.viewer.frame();
  });
  EXPECT_NEAR(UniformFloat(t, "nearUniform"), 0.5f, 1e-4f);
  EXPECT_NEAR(UniformFloat(t, "farUniform"), 120.0f, 1e-2f);
  // 320 / 240 ≈ 1.3333.
  EXPECT_NEAR(UniformFloat(t, "camAspectRatioUniform"), float(kWidth) / kHeight, 1e-4f);
  osg::Vec2 metric;
  t->GetUniform("metricNearFarPlanePixelResolutionUniform")->get(metric);
  // Both values must be finite and positive, and the second must exceed the first.
  EXPECT_TRUE(std::isfinite(metric.x()) && std::isfinite(metric.y()) && metric.x() > 0 && metric.y() > metric.x());
}

TEST_F(AoGl, SlaveCameraSizesTheEffectAndGivesItsMatrices) {
  // As with several screens or stereo: the view's master has no viewport, the slave draws.
  osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
  traits->readDISPLAY();
  // Unset screen details fall back to the default screen. No window position is given.
  traits->setUndefinedScreenDetailsToDefaultScreen();
  traits->width = 200;
  traits->height = 150;
  traits->doubleBuffer = true;
  traits->windowDecoration = false;
  osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits.get());
  ASSERT_NE(gc, nullptr);
  osg::ref_ptr<osg::MatrixTransform> model = new osg::MatrixTransform;
  model->addChild(Box({0, 0, -0.5f}, {40, 40, 1}).get());
  model->addChild(Box({0, 0, 1}, {2, 2, 2}).get());
  osg::ref_ptr<osgFX::SSAO> effect = new osgFX::SSAO;
  effect->model = model;
  effect->mode = 2;
  effect->addChild(model.get());
  osgViewer::Viewer viewer;
  viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
  viewer.setSceneData(effect.get());
  viewer.setCameraManipulator(nullptr);
  osg::ref_ptr<osg::Camera> slave = new osg::Camera;
  slave->setGraphicsContext(gc.get());
  slave->setViewport(new osg::Viewport(0, 0, 200, 150));
  slave->setDrawBuffer(GL_BACK);
  slave->setReadBuffer(GL_BACK);
  // Identity offsets, so the slave draws with the master's projection and view unchanged.
  viewer.addSlave(slave.get(), osg::Matrixd(), osg::Matrixd());
  viewer.getCamera()->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  viewer.getCamera()->setProjectionMatrixAsPerspective(40, 200.0 / 150, 1, 60);
  const osg::Vec3 eye(0, -9, 7);
  viewer.getCamera()->setViewMatrixAsLookAt(eye, {0, 0, 0}, {0, 0, 1});
  viewer.realize();
  // Precondition: the master has no viewport, so only the slave can give the effect its size.
  ASSERT_EQ(viewer.getCamera()->getViewport(), nullptr);
  const std::string printed = Printed([&] {
    for (int i = 0; i < 3; ++i) viewer.frame();
  });
  EXPECT_EQ(printed.find("SSAO: no usable viewport"), std::string::npos) << printed;
  auto* t = dynamic_cast<DefaultTechnique*>(effect->getTechnique(0));
  ASSERT_NE(t, nullptr);
  // The render size is the slave's viewport size, 200 x 150.
  EXPECT_EQ(t->RenderWidth(), 200);
  EXPECT_EQ(t->RenderHeight(), 150);
  EXPECT_EQ(t->TargetTexture(1)->getTextureWidth(), 200);
  osg::Vec3 pos;
  t->GetUniform("camPosUniform")->get(pos);
  EXPECT_NEAR((pos - eye).length(), 0.0f, 1e-4f);
  EXPECT_NEAR(UniformFloat(t, "farUniform"), 120.0f, 1e-2f);
}

namespace {

// A 320 x 240 window drawn by two slave cameras side by side (the view's master has no
// viewport), each widths[i] wide, with the effect over the box and the floor.
struct TwoSlaves {
  osgViewer::Viewer viewer;
  osg::ref_ptr<osg::MatrixTransform> model = new osg::MatrixTransform;
  // The effect is always created but enters the scene only when `withEffect` is true.
  osg::ref_ptr<osgFX::SSAO> effect = new osgFX::SSAO;
  osg::ref_ptr<AfterDraw> after = new AfterDraw;

  TwoSlaves(int left, int right, bool withEffect = true) {
    model->addChild(Box({0, 0, -0.5f}, {40, 40, 1}).get());
    model->addChild(Box({0, 0, 1}, {2, 2, 2}).get());
    effect->model = model;
    effect->mode = 2;
    effect->addChild(model.get());
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->readDISPLAY();
    traits->setUndefinedScreenDetailsToDefaultScreen();
    // One window spans both halves. For example, 200 + 120 = 320 wide.
    traits->width = left + right;
    traits->height = kHeight;
    traits->doubleBuffer = true;
    traits->windowDecoration = false;
    osg::ref_ptr<osg::GraphicsContext> gc = MakeContext(traits.get());
    EXPECT_NE(gc, nullptr);
    viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
    if (withEffect)
      viewer.setSceneData(effect.get());
    else
      viewer.setSceneData(model.get());
    viewer.setCameraManipulator(nullptr);
    viewer.setLightingMode(osg::View::HEADLIGHT);
    int x = 0;
    for (int width : {left, right}) {
      osg::ref_ptr<osg::Camera> slave = new osg::Camera;
      slave->setGraphicsContext(gc.get());
      // Viewports sit side by side. With (200, 120), the left covers x 0 to 199 and the right x
      // 200 to 319.
      slave->setViewport(new osg::Viewport(x, 0, width, kHeight));
      slave->setClearColor({0, 0, 0, 1});
      slave->setDrawBuffer(GL_BACK);
      slave->setReadBuffer(GL_BACK);
      // Each half shows the whole view, squeezed to its width.
      viewer.addSlave(slave.get(), osg::Matrixd(), osg::Matrixd());
      x += width;
    }
    // The callback is on the second slave, so pixels are read when that slave finishes drawing.
    viewer.getSlave(1)._camera->setFinalDrawCallback(after.get());
    viewer.getCamera()->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    // The aspect is that of the full window, not of either half.
    viewer.getCamera()->setProjectionMatrixAsPerspective(40, double(kWidth) / kHeight, 1, 60);
    viewer.getCamera()->setViewMatrixAsLookAt({0, -9, 7}, {0, 0, 0}, {0, 0, 1});
    viewer.realize();
  }
  DefaultTechnique* Technique() { return dynamic_cast<DefaultTechnique*>(effect->getTechnique(0)); }
};

}  // namespace

TEST_F(AoGl, WithoutTheEffectTwoSlavesDrawBothHalves) {
  TwoSlaves stage(kWidth / 2, kWidth / 2, false);
  // Quarter and three-quarter width, 40 rows up: x = 80 and x = 240 for a 320 wide window.
  stage.after->points = {{kWidth / 4, 40}, {3 * kWidth / 4, 40}};
  for (int i = 0; i < 4; ++i) stage.viewer.frame();
  ASSERT_EQ(stage.after->colours.size(), 2u);
  EXPECT_GT(Grey(stage.after->colours[0]), 10.0f);
  EXPECT_GT(Grey(stage.after->colours[1]), 10.0f);
}

TEST_F(AoGl, EachOfTwoSlaveCamerasDrawsWithTargetsOfItsOwn) {
  TwoSlaves stage(kWidth / 2, kWidth / 2);
  // The floor in front of the box, in each half.
  stage.after->points = {{kWidth / 4, 40}, {3 * kWidth / 4, 40}};
  const std::string printed = Printed([&] {
    for (int i = 0; i < 4; ++i) stage.viewer.frame();
  });
  ASSERT_NE(stage.Technique(), nullptr);
  // One set of targets per slave camera.
  EXPECT_EQ(stage.Technique()->CameraCount(), 2u);
  ASSERT_EQ(stage.after->colours.size(), 2u);
  const float left = Grey(stage.after->colours[0]), right = Grey(stage.after->colours[1]);
  EXPECT_GT(left, 10.0f) << printed;
  EXPECT_GT(right, 10.0f) << "the second slave is drawn too";
  // The two halves show the same view, so their greys must agree within 8 levels.
  EXPECT_NEAR(left, right, 8.0f);
}

TEST_F(AoGl, SlavesOfDifferentSizesSayTheirSizeOnceAndKeepTheirTargets) {
  TwoSlaves stage(200, 120);
  const std::string printed = Printed([&] {
    for (int i = 0; i < 6; ++i) stage.viewer.frame();
  });
  // Expected output: a "2" line once, then one size message per slave (200:240 and 120:240), and
  // none during the later frames.
  EXPECT_EQ(printed,
            "2\nrender window size or subsampling factor has changed.\n>>200:240:1\n"
            "render window size or subsampling factor has changed.\n>>120:240:1\n");
  DefaultTechnique* t = stage.Technique();
  ASSERT_NE(t, nullptr);
  // Reports the first slave's width, 200, not the second's 120.
  EXPECT_EQ(t->RenderWidth(), 200);
  EXPECT_EQ(t->TargetTexture(1)->getTextureWidth(), 200);
  // The same targets frame after frame.
  osg::ref_ptr<osg::Texture2D> kept = t->TargetTexture(1);
  stage.viewer.frame();
  EXPECT_EQ(t->TargetTexture(1), kept.get());
}

TEST_F(AoGl, ANestedCameraThatInheritsItsViewportUpdatesTheEffect) {
  Stage stage(2, false);
  stage.effect = new osgFX::SSAO;
  stage.effect->model = stage.model;
  stage.effect->mode = 2;
  stage.effect->addChild(stage.model.get());
  // Drawn after the main view into the same window, with the view's matrices and viewport.
  osg::ref_ptr<osg::Camera> nested = new osg::Camera;
  // Drawn after the main camera. The relative reference frame makes it inherit the view and
  // projection. Clearing only depth keeps the colour already drawn.
  nested->setRenderOrder(osg::Camera::POST_RENDER);
  nested->setReferenceFrame(osg::Transform::RELATIVE_RF);
  nested->setClearMask(GL_DEPTH_BUFFER_BIT);
  nested->addChild(stage.effect.get());
  stage.viewer.setSceneData(nested.get());
  const std::string printed = Printed([&] {
    for (int i = 0; i < 3; ++i) stage.viewer.frame();
  });
  EXPECT_EQ(printed.find("no usable viewport"), std::string::npos) << printed;
  ASSERT_NE(stage.Technique(), nullptr);
  // Equals the window width, taken from the viewport the nested camera inherits.
  EXPECT_EQ(stage.Technique()->RenderWidth(), kWidth);
  osg::Vec3 pos;
  stage.Technique()->GetUniform("camPosUniform")->get(pos);
  EXPECT_NEAR((pos - stage.eye).length(), 0.0f, 1e-4f);
}

TEST_F(AoGl, BothEyesOfAHorizontalSplitGetTheEffectAlsoAfterAResize) {
  // The scene graph's one-camera stereo culls the same camera once per eye, each eye into its
  // half of the window.
  osg::ref_ptr<osg::DisplaySettings> display = new osg::DisplaySettings;
  // One camera, culled once per eye, each eye into its half of the window.
  display->setStereo(true);
  display->setStereoMode(osg::DisplaySettings::HORIZONTAL_SPLIT);
  for (bool withEffect : {false, true}) {
    SCOPED_TRACE(withEffect ? "with the effect" : "without it");
    Stage stage(2, withEffect, kWidth, kHeight, display.get());
    // Grows the window, then returns it to its first size. This checks both eyes after each
    // change.
    for (auto [width, height] : {std::pair{kWidth, kHeight}, std::pair{400, 300}, std::pair{kWidth, kHeight}}) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
      // Reports the new size to the context, as a window system resize would. Cameras on the
      // context get their viewports adjusted.
      stage.viewer.getCamera()->getGraphicsContext()->resized(0, 0, width, height);
      // The floor in front of the box, in each half.
      stage.after->points = {{width / 4, 40}, {3 * width / 4, 40}};
      Printed([&] {
        for (int i = 0; i < 4; ++i) stage.viewer.frame();
      });
      ASSERT_EQ(stage.after->colours.size(), 2u);
      const float left = Grey(stage.after->colours[0]), right = Grey(stage.after->colours[1]);
      EXPECT_GT(left, 10.0f) << "the left eye";
      EXPECT_GT(right, 10.0f) << "the right eye";
      EXPECT_NEAR(left, right, 8.0f);
      // With the effect, each eye must have its own set of targets.
      if (withEffect) EXPECT_EQ(stage.Technique()->CameraCount(), 2u) << "targets of its own for each eye";
    }
  }
}
