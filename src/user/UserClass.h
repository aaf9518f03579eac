// The trainee's camera rig: pose, view matrix, input, event lists and the outputs.
#pragma once

#include <memory>
#include <osg/Group>
#include <osg/ref_ptr>
#include <osgViewer/Viewer>
#include <string>

#include "user/UserLuaEvent.h"

class ConfigureClass;
class OutputVideoClass;
class KeyboardEventHandler;

class UserClass {
 public:
  UserClass(ConfigureClass* config, osg::ref_ptr<osgViewer::Viewer> viewer);
  ~UserClass();

  void SetSceneRoot(osg::ref_ptr<osg::Group> top);
  double Update();
  void Frame();
  bool IsRunning() const;
  void SetDone();
  void SetExitLock(bool lock);

  UserLuaEventList GetFootEvents();
  UserLuaEventList GetHandsEvents();
  UserLuaEventList GetKeyEvents();

  std::string GetCurrentObjectName() const;
  void GetCurrentObjectWorldCoord(float& x, float& y, float& z) const;
  void GetCurrentObjectLocalCoord(float& x, float& y, float& z) const;

  int GetWindowWidth() const;
  int GetWindowHeight() const;

  void SetUserPositionAndRotation(float x, float y, float z, float yaw, float pitch, float roll);
  void SetUserHold(bool a, bool b, bool c);
  void SetUserFocus(float fov);
  std::string UpdateDiagnosticsText(const std::string& statistics, bool show);

  void ClearInputReady() { inputReady_ = false; }
  void GetDurations(double& input, double& calc, double& view, double& audio) const;
  float X() const { return x_; }
  float Y() const { return y_; }
  float Z() const { return z_; }
  float HeadYaw() const { return headYaw_; }
  float HeadPitch() const { return headPitch_; }
  float HeadRoll() const { return headRoll_; }

 private:
  void UpdateViewMatrix();

  bool hideOverlay_ = false;
  float headYaw_ = 0, headPitch_ = 0, headRoll_ = 0;
  float x_ = 0, y_ = 0, z_ = 0;
  float zoom_ = 1.0f;
  float focus_ = 60.0f;
  bool inputReady_ = false;
  double inputTime_ = 0, calcTime_ = 0, viewTime_ = 0, audioTime_ = 0;
  std::unique_ptr<OutputVideoClass> output_;
  ConfigureClass* config_;
  float startPose_[6] = {0, 0, 0, 0, 0, 0};
  bool hold_[3] = {false, false, false};
  osg::ref_ptr<KeyboardEventHandler> keyboard_;
};
