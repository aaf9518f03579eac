// The video output: the player's one viewer, and how the scene reaches the screen (full
// screen across all screens, a borderless work-area window, an ordinary window, stereo,
// spherical displays, the headset modes), the statistics handler, the screenshot callback,
// the debug label and the projection.
#pragma once

#include <osg/GraphicsContext>
#include <osg/Group>
#include <osg/ref_ptr>
#include <osgText/Text>
#include <osgViewer/Viewer>
#include <string>
#include <vector>

#include "user/output/OpenVRDevice.h"
#include "user/output/OpenVRViewer.h"
#include "user/output/SnapImageDrawCallback.h"

class ConfigureClass;

class OutputVideoClass {
 public:
  OutputVideoClass(ConfigureClass* config, osg::ref_ptr<osgViewer::Viewer> viewer);
  ~OutputVideoClass();

  osg::ref_ptr<osgViewer::Viewer> GetViewer() const { return viewer_; }
  osg::ref_ptr<OpenVRDevice> GetHMDDevice() const { return hmdDevice_; }
  void SetSceneData(osg::Group* scene);
  void SetFocus(float fov);
  void FullCompileScene(bool compile);
  void CompileOnNextDraw();
  void MakeScreenShot(const std::string& fileName);
  void SetDebugText(const std::string& text);
  void SetCursorVisible(bool visible);

  int GetWindowWidth() const;
  int GetWindowHeight() const;
  bool OculusOn() const { return oculusOn_; }
  bool ViveOn() const { return viveOn_; }
  osgText::Text* DebugText() const { return debugText_.get(); }
  // Where the screenshot callback went: the main camera, or a slave when it has no context.
  osg::Camera* ScreenshotCamera() const { return snapCamera_.get(); }

  // The first valid window's rectangle; false (and zeros) without one.
  static bool FirstWindowRect(osgViewer::ViewerBase* viewer, int& x, int& y, int& width, int& height);

 private:
  void SetUpStereo();
  void SetUpPseudoFullScreen();
  void SetUpWindow(int left, int top, int width, int height);
  void SetUpHeadset();
  void ChangeDisplayMode(int width, int height, int refresh);
  void RestoreDisplayMode();
  void CreateDebugCamera(osg::Group* scene);
  void AttachScreenshotCallback();
  void FollowInterlacedEyes();

  osg::ref_ptr<osgViewer::Viewer> viewer_;
  std::vector<osgViewer::GraphicsWindow*> windows_;  // the viewer owns them
  bool displayModeChanged_ = false;
  bool changeRefreshRate_ = false;
  int windowWidth_ = 0, windowHeight_ = 0;
  bool oculusOn_ = false;
  bool viveOn_ = false;
  osg::ref_ptr<osgText::Text> debugText_;
  osg::ref_ptr<OpenVRDevice> hmdDevice_;
  osg::ref_ptr<OpenVRRealizeOperation> hmdRealize_;
  osg::ref_ptr<OpenVRViewer> hmdViewer_;
  osg::ref_ptr<osg::GraphicsContext> hmdContext_;
  osg::ref_ptr<SnapImageDrawCallback> snap_;
  osg::ref_ptr<osg::Camera> snapCamera_;
  unsigned requestFrame_ = 0;  // the viewer's frame when the last screenshot was requested
  ConfigureClass* config_;
};
