#include "user/output/OutputVideoClass.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <osg/DisplaySettings>
#include <osg/Geode>
#include <osg/Version>
#include <osgDB/DatabasePager>
#include <osgUtil/GLObjectsVisitor>
#include <osgViewer/GraphicsWindow>
#include <osgViewer/Renderer>
#include <osgViewer/ViewerEventHandlers>
#include <vector>

#include "base/ConfigureClass.h"
#include "base/Fatal.h"
#include "os/DesktopDisplay.h"
#include "os/Os.h"
#include "user/output/InterlacedEyes.h"
#include "vr/Vr.h"

namespace {
const char* const kNotFound = "not found";
const char* const kDebugFont = "fonts/verdana.ttf";
const char* const kMirrorTitle = "Veltrona Player";
const int kUnscaledDpi = 96;
const int kDefaultWidth = 800, kDefaultHeight = 600;
const int kMaxWindowSide = 32767;  // X11 keeps window sizes in 16 bits
const unsigned kStereoStencilBits = 8;
const float kNearClip = 0.3f;
const double kFarClip = 5000.0;
const float kHeadsetUnitsPerMetre = 18.0f;
// How long a screenshot request waits for the drawing thread to write the one before it.
const std::chrono::seconds kScreenshotHandOver(5);

bool Contains(const std::string& value, const char* name) { return value.find(name) != std::string::npos; }

// Truncated towards zero and held inside int, NaN as 0: a configured size such as 1e10 must not
// become an undefined conversion.
int Truncated(float v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

void AtExitRestore() { DesktopDisplay::RestoreMode(); }

// The player's icon, 32 x 32: a white V on a dark blue tile.
std::vector<unsigned long> PlayerIcon() {
  const int n = 32;
  std::vector<unsigned long> pixels(n * n, 0xFF1A2A5Aul);
  for (int y = 6; y < 26; ++y) {
    const int offset = (y - 6) / 2;
    for (int x : {6 + offset, 7 + offset, 24 - offset, 25 - offset}) pixels[y * n + x] = 0xFFFFFFFFul;
  }
  return pixels;
}

struct NamedMode {
  const char* name;
  int value;
};
const NamedMode kStereoModes[] = {
    {"ANAGLYPHIC", osg::DisplaySettings::ANAGLYPHIC},
    {"CHECKERBOARD", osg::DisplaySettings::CHECKERBOARD},
    {"HORIZONTAL_INTERLACE", osg::DisplaySettings::HORIZONTAL_INTERLACE},
    {"HORIZONTAL_SPLIT", osg::DisplaySettings::HORIZONTAL_SPLIT},
    {"QUAD_BUFFER", osg::DisplaySettings::QUAD_BUFFER},
    {"VERTICAL_INTERLACE", osg::DisplaySettings::VERTICAL_INTERLACE},
    {"VERTICAL_SPLIT", osg::DisplaySettings::VERTICAL_SPLIT},
};
const NamedMode kDisplayTypes[] = {
    {"MONITOR", osg::DisplaySettings::MONITOR},
    {"POWERWALL", osg::DisplaySettings::POWERWALL},
    {"REALITY_CENTER", osg::DisplaySettings::REALITY_CENTER},
    {"HEAD_MOUNTED_DISPLAY", osg::DisplaySettings::HEAD_MOUNTED_DISPLAY},
};

osg::ref_ptr<osg::GraphicsContext::Traits> NewTraits() {
  osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
  // Hand-made traits would otherwise name ":0.0" whatever DISPLAY says.
  traits->readDISPLAY();
  traits->setUndefinedScreenDetailsToDefaultScreen();
  // The buffers the stereo mode draws with, as the scene graph's own windows ask for them:
  // interlaced and checkerboard stereo mask each eye's rows, columns or pixels in the stencil
  // buffer (without one both eyes cover every pixel), quad-buffer stereo needs a stereo visual.
  const osg::DisplaySettings* ds = osg::DisplaySettings::instance().get();
  traits->stencil = std::max(traits->stencil, ds->getMinimumNumStencilBits());
  if (ds->getStereo()) {
    switch (ds->getStereoMode()) {
      case osg::DisplaySettings::QUAD_BUFFER:
        traits->quadBufferStereo = true;
        break;
      case osg::DisplaySettings::HORIZONTAL_INTERLACE:
      case osg::DisplaySettings::VERTICAL_INTERLACE:
      case osg::DisplaySettings::CHECKERBOARD:
        traits->stencil = std::max(traits->stencil, kStereoStencilBits);
        break;
      default:
        break;
    }
  }
  return traits;
}

// True when a window at (left, top) of width x height would show no pixel of the screen, or
// has a position the window system cannot hold (it keeps positions in 16 bits and wraps the
// rest: 70000 becomes 4464).
bool WhollyOffScreen(int left, int top, int width, int height, unsigned screenWidth, unsigned screenHeight) {
  const long long l = left, t = top;
  if (l < -kMaxWindowSide - 1 || l > kMaxWindowSide || t < -kMaxWindowSide - 1 || t > kMaxWindowSide) return true;
  return l >= screenWidth || t >= screenHeight || l + width <= 0 || t + height <= 0;
}

// The scene graph would pick the CPUs of the viewer's threads itself (the main thread on the
// first CPU in the single-threaded model, the others spread over every CPU), so the players
// on one machine shared one core and a CPU set the player was given was lost. Every thread the
// viewer runs or starts keeps the set the player started with; the traits are changed in
// place as the viewer's own affinity set-up does.
void KeepStartingCpuSet(osgViewer::Viewer& viewer) {
  OpenThreads::Affinity cpus;
  for (unsigned cpu : Platform::ThreadCpuSet()) cpus.add(cpu);
  viewer.setUseConfigureAffinity(false);
  viewer.setProcessorAffinity(cpus);
  osgViewer::ViewerBase::Cameras cameras;
  viewer.getCameras(cameras);
  for (osg::Camera* camera : cameras) camera->setProcessorAffinity(cpus);
  osgViewer::ViewerBase::Contexts contexts;
  viewer.getContexts(contexts);
  for (osg::GraphicsContext* gc : contexts)
    if (gc->getTraits()) const_cast<osg::GraphicsContext::Traits*>(gc->getTraits())->affinity = cpus;
  if (osgDB::DatabasePager* pager = viewer.getDatabasePager()) pager->setProcessorAffinity(cpus);
}

// The screen a window on screen 0 of the display goes to; false without a windowing system.
bool ScreenSize(unsigned& width, unsigned& height) {
  width = height = 0;
  osg::GraphicsContext::WindowingSystemInterface* wsi = osg::GraphicsContext::getWindowingSystemInterface();
  if (!wsi) return false;
  osg::GraphicsContext::ScreenIdentifier screen(0);
  screen.readDISPLAY();
  screen.setUndefinedScreenDetailsToDefaultScreen();
  wsi->getScreenResolution(screen, width, height);
  return width > 0 && height > 0;
}
}  // namespace

bool OutputVideoClass::FirstWindowRect(osgViewer::ViewerBase* viewer, int& x, int& y, int& width, int& height) {
  x = y = width = height = 0;
  if (!viewer) return false;
  osgViewer::ViewerBase::Windows windows;
  viewer->getWindows(windows, true);
  for (osgViewer::GraphicsWindow* win : windows) {
    if (!win || !win->valid()) continue;
    win->getWindowRectangle(x, y, width, height);
    return true;
  }
  return false;
}

OutputVideoClass::OutputVideoClass(ConfigureClass* config, osg::ref_ptr<osgViewer::Viewer> viewer) : config_(config) {
  std::cout << "OutputVideoClass constructor.. " << osgGetLibraryName() << " " << osgGetVersion() << std::endl;
  oculusOn_ = config_->GetString("#OCULUS_ON") == "ON";
  if (oculusOn_) std::cout << "OCULUS !!!!" << std::endl;
  viveOn_ = config_->GetString("#HTC_VIVE_ON") == "ON";
  if (viveOn_) std::cout << "HTC VIVE !!!!" << std::endl;
  const bool windowed = config_->GetString("#windowed") == "1";
  const bool pseudo = config_->GetString("#pseudofullscreen") == "ON";

  viewer_ = viewer ? viewer : osg::ref_ptr<osgViewer::Viewer>(new osgViewer::Viewer);
  // Stereo is settled before any window exists: every window, full screen or not, is made with
  // the buffers its stereo mode needs (see NewTraits); a window made first would lack them.
  SetUpStereo();

  if (!viewer) {
    if (pseudo && !oculusOn_ && !viveOn_) SetUpPseudoFullScreen();
    if (!windowed && !pseudo && !oculusOn_ && !viveOn_) {
      const int dpi = DesktopDisplay::Dpi();
      std::cout << "DPI = " << dpi << std::endl;
      if (dpi == kUnscaledDpi) {
        std::cout << "1bbb" << std::endl;
        viewer_->setUpViewAcrossAllScreens();
        std::cout << "3bbb" << std::endl;
      } else {
        SetUpPseudoFullScreen();
      }
      osgViewer::ViewerBase::Windows windows;
      viewer_->getWindows(windows, true);
      for (osgViewer::GraphicsWindow* win : windows) win->setSyncToVBlank(true);
    }
    if (oculusOn_) ChangeDisplayMode(1280, 800, 60);
  }

  if (osgDB::DatabasePager* pager = viewer_->getDatabasePager()) pager->setDoPreCompile(true);
  snap_ = new SnapImageDrawCallback;
  viewer_->getCamera()->setPostDrawCallback(snap_.get());
  viewer_->getCamera()->setFinalDrawCallback(snap_->Final());
  snapCamera_ = viewer_->getCamera();

  osg::ref_ptr<osgViewer::StatsHandler> stats = new osgViewer::StatsHandler;
  stats->setKeyEventTogglesOnScreenStats(0xFF13);
  stats->setKeyEventPrintsOutStats(0xFFCC);
  viewer_->addEventHandler(stats.get());

  viewer_->setThreadingModel(Contains(config_->GetString("#ThreadingModel"), "AutomaticSelection")
                                 ? osgViewer::ViewerBase::AutomaticSelection
                                 : osgViewer::ViewerBase::SingleThreaded);

  osg::DisplaySettings* ds = osg::DisplaySettings::instance().get();
  const std::string special = config_->GetString("#SpecialDisplayType");
  if (Contains(special, "3DSphericalDisplay"))
    viewer_->setUpViewFor3DSphericalDisplay(1.0, 0.45, 0, nullptr, osg::Matrixd::identity());
  if (Contains(special, "PanoramicSphericalDisplay"))
    viewer_->setUpViewForPanoramicSphericalDisplay(1.0, 0.45, 0, nullptr, osg::Matrixd::identity());

  const std::string type = config_->GetString("#DisplayType");
  for (const NamedMode& t : kDisplayTypes)
    if (Contains(type, t.name)) ds->setDisplayType(static_cast<osg::DisplaySettings::DisplayType>(t.value));

  if (config_->GetString("#ScreenWidth") != kNotFound) ds->setScreenWidth(config_->GetFloat("#ScreenWidth"));
  if (config_->GetString("#ScreenHeight") != kNotFound) ds->setScreenHeight(config_->GetFloat("#ScreenHeight"));
  if (config_->GetString("#ScreenDistance") != kNotFound) ds->setScreenDistance(config_->GetFloat("#ScreenDistance"));

  viewer_->setKeyEventSetsDone(0);

  // The headset mode puts its own mirror window on the main camera.
  if (!oculusOn_ && !viveOn_ && windowed && !pseudo)
    SetUpWindow(Truncated(config_->GetFloat("#window.left")), Truncated(config_->GetFloat("#window.top")),
                Truncated(config_->GetFloat("#window.width")), Truncated(config_->GetFloat("#window.height")));

  if (viveOn_) SetUpHeadset();

  KeepStartingCpuSet(*viewer_);
  viewer_->realize();
  int x = 0, y = 0;
  if (!FirstWindowRect(viewer_.get(), x, y, windowWidth_, windowHeight_)) {
    EndWithReport({"src\\user\\output\\OutputVideo", __LINE__, "OutputVideoClass::OutputVideoClass()"},
                  "No graphics window could be created.", 3);
  }
  viewer_->requestWarpPointer(0, 0);
  viewer_->getCamera()->setName("__MAINCAMERA__");
  AttachScreenshotCallback();
  FollowInterlacedEyes();
}

// Each eye of the stereo frame keeps the screen's own rows: the cameras that draw both eyes
// themselves follow their windows; the eye cameras of a single screen's full-screen window are
// placed once.
void OutputVideoClass::FollowInterlacedEyes() {
  osg::Camera* main = viewer_->getCamera();
  if (main->getGraphicsContext()) {
    if (SnapImageDrawCallback::EyesDrawnBy(*main) > 1) InterlacedEyes::Follow(*main);
    return;
  }
  for (unsigned i = 0; i < viewer_->getNumSlaves(); ++i) {
    osg::Camera* slave = viewer_->getSlave(i)._camera.get();
    if (!slave || !slave->getGraphicsContext()) continue;
    if (SnapImageDrawCallback::EyesDrawnBy(*slave) > 1)
      InterlacedEyes::Follow(*slave);
    else
      InterlacedEyes::Place(*slave);
  }
}

void OutputVideoClass::SetUpStereo() {
  if (config_->GetString("#Stereo") != "ON") return;
  osg::Camera* camera = viewer_->getCamera();
  camera->setCullMask(0xFFFFFFFF);
  camera->setCullMaskLeft(0x00000001);
  camera->setCullMaskRight(0x00000002);
  osg::DisplaySettings* ds = osg::DisplaySettings::instance().get();
  ds->setStereo(true);
  ds->setEyeSeparation(config_->GetFloat("#EyeSeparation"));
  const std::string mode = config_->GetString("#StereoMode");
  for (const NamedMode& m : kStereoModes) {
    if (Contains(mode, m.name)) {
      ds->setStereoMode(static_cast<osg::DisplaySettings::StereoMode>(m.value));
      break;
    }
  }
}

void OutputVideoClass::SetUpWindow(int left, int top, int width, int height) {
  unsigned screenWidth = 0, screenHeight = 0;
  const bool screenKnown = ScreenSize(screenWidth, screenHeight);
  const bool tooLarge =
      width > kMaxWindowSide || height > kMaxWindowSide ||
      (screenKnown && (width > static_cast<int>(screenWidth) || height > static_cast<int>(screenHeight)));
  if (width < 1 || height < 1 || tooLarge) {
    // The window system refuses an empty window and cuts a larger one to 16 bits (or fails to
    // draw it at all); the default size keeps the run usable.
    if (tooLarge)
      Warn("window size ", width, " x ", height, " does not fit the screen (", screenWidth, " x ", screenHeight,
           "), using ", kDefaultWidth, " x ", kDefaultHeight);
    else
      Warn("window size ", width, " x ", height, " is empty, using ", kDefaultWidth, " x ", kDefaultHeight);
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  // The same rule for the position: a window nobody could see is put at the screen's corner.
  if (screenKnown && WhollyOffScreen(left, top, width, height, screenWidth, screenHeight)) {
    Warn("window position ", left, ", ", top, " is off the screen (", screenWidth, " x ", screenHeight,
         "), using 0, 0");
    left = top = 0;
  }
  osg::ref_ptr<osg::GraphicsContext::Traits> traits = NewTraits();
  traits->x = left;
  traits->y = top;
  traits->width = width;
  traits->height = height;
  traits->windowDecoration = true;
  traits->doubleBuffer = true;
  // A window on the main camera itself, so stereo, cull masks and the screenshot all act on it.
  osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits.get());
  if (!gc) return;
  osg::Camera* camera = viewer_->getCamera();
  camera->setGraphicsContext(gc.get());
  camera->setViewport(new osg::Viewport(0, 0, width, height));
  camera->setProjectionMatrixAsPerspective(30.0, static_cast<double>(width) / (height > 0 ? height : 1), 1.0, 10000.0);
  const GLenum buffer = traits->doubleBuffer ? GL_BACK : GL_FRONT;
  camera->setDrawBuffer(buffer);
  camera->setReadBuffer(buffer);
}

void OutputVideoClass::SetUpPseudoFullScreen() {
  osg::GraphicsContext::WindowingSystemInterface* wsi = osg::GraphicsContext::getWindowingSystemInterface();
  if (!wsi) {
    std::cout << "Error, no WindowSystemInterface available, cannot getWindowingSystemInterface." << std::endl;
    return;
  }
  unsigned int screenWidth = 0, screenHeight = 0;
  ScreenSize(screenWidth, screenHeight);
  const int dpi = DesktopDisplay::Dpi();
  std::cout << "DPI = " << dpi << std::endl;
  const float scale = static_cast<float>(kUnscaledDpi) / dpi;
  int ax = 0, ay = 0, aw = static_cast<int>(screenWidth), ah = static_cast<int>(screenHeight);
  DesktopDisplay::WorkArea(ax, ay, aw, ah);
  // A work area the screen cannot hold (a desktop's bad _NET_WORKAREA) gave a window of its
  // height, up to one the window system could not even close.
  if (screenWidth > 0 && screenHeight > 0 &&
      (aw < 1 || ah < 1 || aw > static_cast<int>(screenWidth) || ah > static_cast<int>(screenHeight))) {
    Warn("work area ", aw, " x ", ah, " does not fit the screen (", screenWidth, " x ", screenHeight, "), using ",
         screenWidth, " x ", screenHeight);
    ax = ay = 0;
    aw = static_cast<int>(screenWidth);
    ah = static_cast<int>(screenHeight);
  }
  const float scaledHeight = screenHeight * scale;
  const int taskbar = static_cast<int>(scaledHeight - ah);

  // At the screen's top left corner with the work area's height, as the original player places
  // it: a panel at the top or the left is covered, the bottom rows are left free.
  osg::ref_ptr<osg::GraphicsContext::Traits> traits = NewTraits();
  traits->x = 0;
  traits->y = 0;
  traits->width = static_cast<int>(screenWidth * scale);
  traits->height = static_cast<int>(scaledHeight - taskbar);
  traits->windowDecoration = false;
  traits->doubleBuffer = true;
  traits->sharedContext = nullptr;
  traits->vsync = true;
  osg::ref_ptr<osg::GraphicsContext> gc = osg::GraphicsContext::createGraphicsContext(traits.get());
  if (!gc) return;
  osg::Camera* camera = viewer_->getCamera();
  camera->setGraphicsContext(gc.get());
  camera->setViewport(new osg::Viewport(0, 0, traits->width, traits->height));
  camera->setDrawBuffer(GL_BACK);
  camera->setReadBuffer(GL_BACK);
}

void OutputVideoClass::SetUpHeadset() {
  std::cout << "HTC VIVE 1" << std::endl;
  if (!vr::VR_IsHmdPresent()) std::cout << "Error: No valid HMD present!" << std::endl;
  hmdDevice_ = new OpenVRDevice(kNearClip, kFarClip, kHeadsetUnitsPerMetre, 4);
  if (!hmdDevice_->IsReady()) std::cout << "Exit if we fail to initialize the HMD device" << std::endl;
  osg::ref_ptr<osg::GraphicsContext::Traits> traits = hmdDevice_->WindowTraits();
  if (traits) {
    traits->windowName = kMirrorTitle;
    hmdContext_ = osg::GraphicsContext::createGraphicsContext(traits.get());
  }
  if (!hmdContext_) {
    std::cout << "Error, GraphicsWindow has not been created successfully" << std::endl;
  } else {
    hmdContext_->setClearColor(osg::Vec4(0.2f, 0.2f, 0.4f, 1.0f));
    hmdContext_->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  viewer_->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  hmdRealize_ = new OpenVRRealizeOperation(hmdDevice_);
  viewer_->setRealizeOperation(hmdRealize_.get());
  if (hmdContext_) {
    const std::vector<unsigned long> icon = PlayerIcon();
    DesktopDisplay::SetWindowIcon(hmdContext_.get(), 32, icon.data());
  }
  if (hmdContext_) {
    osg::Camera* camera = viewer_->getCamera();
    camera->setGraphicsContext(hmdContext_.get());
    camera->setViewport(new osg::Viewport(0, 0, traits->width, traits->height));
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    camera->setDrawBuffer(GL_BACK);
    camera->setReadBuffer(GL_BACK);
  }
}

// The screenshot folds every pass that draws the frame of one window. A window on the main
// camera draws both eyes of its stereo frame through that one camera, and so does each screen's
// camera when the scene fills several X screens; the windows made for a single screen draw
// through slaves, one for each eye (and one more that marks the interlaced eyes' pixels in the
// stencil buffer), all taking part.
void OutputVideoClass::AttachScreenshotCallback() {
  osg::Camera* main = viewer_->getCamera();
  if (main->getGraphicsContext()) {
    const int eyes = SnapImageDrawCallback::EyesDrawnBy(*main);
    snap_->SetPasses(eyes, eyes > 1);
    return;
  }
  main->setPostDrawCallback(nullptr);
  main->setFinalDrawCallback(nullptr);
  snapCamera_ = nullptr;
  int passes = 0;
  for (unsigned i = 0; i < viewer_->getNumSlaves(); ++i) {
    osg::Camera* slave = viewer_->getSlave(i)._camera.get();
    osg::GraphicsContext* gc = slave ? slave->getGraphicsContext() : nullptr;
    if (!gc || !gc->getTraits() || !dynamic_cast<osgViewer::GraphicsWindow*>(gc)) continue;
    if (snapCamera_ && gc != snapCamera_->getGraphicsContext()) continue;
    if (!snapCamera_) snapCamera_ = slave;
    slave->setPostDrawCallback(snap_.get());
    slave->setFinalDrawCallback(snap_->Final());
    ++passes;
  }
  // Each screen's camera of a scene across several screens draws both eyes in turn, as the
  // window on the main camera does; without this the picture was the first eye's pass alone,
  // with the last frame's overlay and other eye left in the channels and rows it does not draw.
  const int eyes = snapCamera_ ? SnapImageDrawCallback::EyesDrawnBy(*snapCamera_) : 1;
  snap_->SetPasses(passes * eyes, eyes > 1);
}

void OutputVideoClass::ChangeDisplayMode(int width, int height, int refresh) {
  DesktopDisplay::Mode current;
  if (!DesktopDisplay::CurrentMode(current)) {
    std::cout << "Failed to retreive screen settings." << std::endl;
    return;
  }
  displayModeChanged_ = false;
  DesktopDisplay::Mode wanted;
  wanted.width = current.width;
  wanted.height = current.height;
  if (changeRefreshRate_ && current.refresh != refresh) {
    wanted.refresh = refresh;
    displayModeChanged_ = true;
  }
  if (current.width != width || current.height != height) {
    wanted.width = width;
    wanted.height = height;
    displayModeChanged_ = true;
  }
  if (!displayModeChanged_) {
    std::cout << "No change to screen settings needed." << std::endl;
    return;
  }
  static bool hooked = false;
  if (!hooked) {
    // A mode switch must not outlive a fatal exit either.
    hooked = true;
    std::atexit(AtExitRestore);
  }
  if (!DesktopDisplay::ChangeMode(wanted)) {
    std::cout << "Failed to change settings and/or frequency." << std::endl;
    displayModeChanged_ = false;
  }
}

void OutputVideoClass::RestoreDisplayMode() {
  if (displayModeChanged_) DesktopDisplay::RestoreMode();
  displayModeChanged_ = false;
}

OutputVideoClass::~OutputVideoClass() {
  RestoreDisplayMode();
  std::cout << "Destructor of Video System" << std::endl;
  if (viveOn_ && hmdDevice_) hmdDevice_->Shutdown(hmdContext_.get());
  hmdContext_ = nullptr;
  hmdViewer_ = nullptr;
  hmdRealize_ = nullptr;
  hmdDevice_ = nullptr;
  debugText_ = nullptr;
  windows_.clear();
  snapCamera_ = nullptr;
  viewer_ = nullptr;
}

void OutputVideoClass::SetSceneData(osg::Group* scene) {
  CreateDebugCamera(scene);
  if (viveOn_) {
    std::cout << "HTC VIVE 11" << std::endl;
    // The eye cameras take over once the headset is prepared; until then (and without a
    // ready headset) the mirror window shows the scene through the main camera.
    hmdViewer_ = new OpenVRViewer(viewer_.get(), hmdDevice_, hmdRealize_);
    if (scene) hmdViewer_->addChild(scene);
    viewer_->setSceneData(hmdViewer_.get());
    std::cout << "HTC VIVE 22" << std::endl;
  }
  if (!oculusOn_ && !viveOn_) viewer_->setSceneData(scene);
  SetCursorVisible(false);
}

void OutputVideoClass::CreateDebugCamera(osg::Group* scene) {
  debugText_ = new osgText::Text;
  debugText_->setDataVariance(osg::Object::DYNAMIC);
  debugText_->setFontResolution(14, 14);
  // The label's depth test is off, so its second, depth-only pass writes nothing; on a software
  // rasterizer that pass alone costs as much as drawing the text.
  debugText_->setEnableDepthWrites(false);
  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  camera->setName("__DEBUG_CAMERA__");
  camera->setProjectionMatrix(osg::Matrixd::ortho2D(0, windowWidth_, 0, windowHeight_));
  camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  camera->setViewMatrix(osg::Matrixd::identity());
  camera->setClearMask(GL_DEPTH_BUFFER_BIT);
  camera->setRenderOrder(osg::Camera::POST_RENDER);
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setName("The text label");
  osg::StateSet* ss = geode->getOrCreateStateSet();
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
  geode->addDrawable(debugText_.get());
  camera->addChild(geode.get());
  debugText_->setCharacterSize(windowHeight_ * 28.0f / 1200.0f);
  debugText_->setFont(Platform::ResolveContentPath(kDebugFont));
  debugText_->setColor(osg::Vec4(1, 0, 0, 1));
  debugText_->setText("debug");
  debugText_->setPosition(osg::Vec3(0.7f * windowWidth_, 0.45f * windowHeight_, -89000.0f));
  if (scene) scene->addChild(camera.get());
}

void OutputVideoClass::SetFocus(float fov) {
  if (oculusOn_ || viveOn_) return;
  int x = 0, y = 0, w = 0, h = 0;
  if (FirstWindowRect(viewer_.get(), x, y, w, h) && w > 0 && h > 0) {
    windowWidth_ = w;
    windowHeight_ = h;
  }
  // A zero-size window keeps the last usable size rather than dividing by zero.
  if (windowWidth_ <= 0 || windowHeight_ <= 0) return;
  const float aspect = static_cast<float>(windowWidth_) / static_cast<float>(windowHeight_);
  viewer_->getCamera()->setProjectionMatrixAsPerspective(fov, aspect, static_cast<double>(kNearClip), kFarClip);
}

void OutputVideoClass::SetCursorVisible(bool visible) {
  windows_.clear();
  osgViewer::ViewerBase::Windows windows;
  viewer_->getWindows(windows, true);
  for (osgViewer::GraphicsWindow* win : windows) {
    windows_.push_back(win);
    win->setCursor(visible ? osgViewer::GraphicsWindow::RightArrowCursor : osgViewer::GraphicsWindow::NoCursor);
  }
}

void OutputVideoClass::FullCompileScene(bool compile) {
  if (!compile) return;
  viewer_->stopThreading();
  osg::Camera* camera = viewer_->getCamera();
  if (osg::GraphicsContext* gc = camera->getGraphicsContext()) {
    gc->makeCurrent();
    osgUtil::GLObjectsVisitor visitor;
    visitor.setState(gc->getState());
    if (osg::Node* scene = viewer_->getSceneData()) scene->accept(visitor);
    gc->releaseContext();
  }
  viewer_->startThreading();
}

void OutputVideoClass::CompileOnNextDraw() {
  if (auto* renderer = dynamic_cast<osgViewer::Renderer*>(viewer_->getCamera()->getRenderer()))
    renderer->setCompileOnNextDraw(true);
}

void OutputVideoClass::MakeScreenShot(const std::string& fileName) {
  // The headset's eye cameras take over from the main camera, which then draws nothing.
  if (!snapCamera_ || !snapCamera_->getGraphicsContext()) {
    Warn("no make screenshot");
    return;
  }
  std::cout << "make screenshot" << std::endl;
  // On a drawing thread the frame started since the last request may not have been drawn yet;
  // that request is that frame's, so it is written before this one replaces it. Only a second
  // request before the next frame replaces the first.
  const unsigned frame = viewer_->getFrameStamp() ? viewer_->getFrameStamp()->getFrameNumber() : 0;
  if (viewer_->areThreadsRunning() && frame != requestFrame_) snap_->WaitUntilServed(kScreenshotHandOver);
  requestFrame_ = frame;
  // The picture is the main camera's viewport of a window on it, else the whole window.
  const osg::Viewport* vp = snapCamera_->getViewport();
  const osg::GraphicsContext::Traits* traits = snapCamera_->getGraphicsContext()->getTraits();
  if (snapCamera_ == viewer_->getCamera() && vp)
    snap_->Arm(fileName, static_cast<int>(vp->x()), static_cast<int>(vp->y()), static_cast<int>(vp->width()),
               static_cast<int>(vp->height()));
  else if (traits)
    snap_->Arm(fileName, 0, 0, traits->width, traits->height);
}

void OutputVideoClass::SetDebugText(const std::string& text) {
  if (debugText_) debugText_->setText(text);
}

int OutputVideoClass::GetWindowWidth() const {
  int x, y, w, h;
  FirstWindowRect(viewer_.get(), x, y, w, h);
  return w;
}

int OutputVideoClass::GetWindowHeight() const {
  int x, y, w, h;
  FirstWindowRect(viewer_.get(), x, y, w, h);
  return h;
}
