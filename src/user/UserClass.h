// The trainee's camera rig: pose, view matrix, input, event lists, the foot, the hands and
// the outputs (viewer, window, audio device).
#pragma once

#include <memory>
#include <osg/Group>
#include <osg/Uniform>
#include <osg/ref_ptr>
#include <osgViewer/Viewer>
#include <string>

#include "host/UserLuaEvent.h"
#include "user/InputJoystickClass.h"
#include "user/KeyTranslationTable.h"
#include "user/MouseEventHandler.h"

class ConfigureClass;
class UserOutputClass;
class UserInputClass;
class UserFootClass;
class UserHandsClass;

class UserClass {
 public:
  // The viewer argument may be left out, in which case a null viewer is passed.
  UserClass(ConfigureClass* config, osg::ref_ptr<osgViewer::Viewer> viewer = nullptr);
  // The class owns the classes declared above through std::unique_ptr, so this destructor has to
  // be defined where those types are complete; an inline default destructor here would not compile
  // with only forward declarations in view.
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
  void SetUserCursorText(const std::string& text);
  void SetUserCursorTextColor(float r, float g, float b, float a);
  void SetUserCursorTextFont(const std::string& font);
  void SetUserCursorTextSize(int size);
  void ScreenShot(const std::string& fileName);
  void FullCompileScene(bool flag);
  void CompileOnNextDraw();
  JoystickSnapshot GetJoysticksState() const;
  std::string UpdateDiagnosticsText(const std::string& statistics, bool show);

  // Only lowers the flag; nothing in this header raises it again.
  void ClearInputReady() { inputReady_ = false; }
  // Fills the four arguments from inputTime_, calcTime_, viewTime_ and audioTime_, in that order.
  void GetDurations(double& input, double& calc, double& view, double& audio) const;
  float X() const { return x_; }
  float Y() const { return y_; }
  float Z() const { return z_; }
  float HeadYaw() const { return headYaw_; }
  float HeadPitch() const { return headPitch_; }
  float HeadRoll() const { return headRoll_; }

  osg::ref_ptr<osgViewer::Viewer> GetViewer() const;
  // These four accessors hand out raw pointers to objects owned by the unique_ptr members below,
  // so a caller must not delete them or keep them past this object's lifetime.
  UserOutputClass* Output() const { return output_.get(); }
  UserInputClass* Input() const { return input_.get(); }
  UserHandsClass* Hands() const { return hands_.get(); }
  UserFootClass* Foot() const { return foot_.get(); }

 private:
  void UpdateViewMatrix();
  void UpdateViewUniforms();
  void ResetToStartPose();

  bool hideOverlay_ = false;
  float headYaw_ = 0, headPitch_ = 0, headRoll_ = 0;
  float x_ = 0, y_ = 0, z_ = 0;
  float zoom_ = 1.0f;
  float focus_ = 60.0f;
  bool inputReady_ = false;
  double inputTime_ = 0, calcTime_ = 0, viewTime_ = 0, audioTime_ = 0;
  // Members are destroyed in reverse order of declaration, so keyTable_, hands_, foot_, input_ and
  // output_ go in that order.
  std::unique_ptr<UserOutputClass> output_;
  std::unique_ptr<UserInputClass> input_;
  // Held as a plain pointer, unlike the owned subsystems around it.
  ConfigureClass* config_;
  MouseEventBatch pointerEvents_;
  // Fixed at 37 world units for every instance.
  const float eyeHeight_ = 37.0f;
  std::unique_ptr<UserFootClass> foot_;
  std::unique_ptr<UserHandsClass> hands_;
  bool handsOn_ = false;
  bool oculusMode_ = false;
  // Six values, all zero until set.
  float startPose_[6] = {0, 0, 0, 0, 0, 0};
  bool hold_[3] = {false, false, false};
  std::unique_ptr<KeyTranslationTable> keyTable_;

  bool zoomActive_ = false;
  // Four uniforms, one per array slot.
  osg::ref_ptr<osg::Uniform> viewRows_[4];
  osg::ref_ptr<osg::StateSet> uniformsOn_;
  bool overlayTimerStarted_ = false;
  double overlayLast_ = 0;
};
