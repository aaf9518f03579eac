/*
 * Ties the trainee together: output_ holds the viewer, display and audio listener, and input_
 * holds keys, mouse and VR. foot_ moves the eye against the scene, and hands_ picks objects.
 * Update runs once per frame: it reads input, moves the hands, takes the head angles, moves the
 * foot while hold_[2] is set and resets a fallen user, then sets the view matrix and the listener.
 * foot_ and hands_ exist only after SetSceneRoot, so every use of them checks for null first. The
 * first Update only places the camera; input is read from the second call on.
 */
#include "user/UserClass.h"

#include <climits>
#include <iostream>
#include <locale>
#include <osg/Timer>
#include <sstream>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "base/ConfigureClass.h"
#include "base/Fatal.h"
#include "user/UserFootClass.h"
#include "user/UserHandsClass.h"
#include "user/UserInputClass.h"
#include "user/output/UserOutputClass.h"

namespace {
const float kPi = 3.1415927f;
const float kHalfTurnApprox = 1.57f;        // the view's tilt from z-up to the camera's y-up
const float kHeadsetUnitsPerMetre = 25.0f;  // the view and the hands; the display uses its own
const float kHeadsetDrop = 15.0f;
// An eye z below this counts as falling out of the world and restores the start pose.
const float kFallOutZ = 10.0f;
const int kKeyE = 69;
const int kKeyPause = 0xFF13;

float Rad(float deg) { return deg * kPi / 180.0f; }

// OSG multiplies row vectors, so roll about Y applies first, then pitch about X, then yaw about Z.
// 360 - yaw is the same turn as -yaw.
osg::Matrixd HeadRotation(float yaw, float pitch, float roll) {
  return osg::Matrixd::rotate(Rad(roll), osg::Y_AXIS) * osg::Matrixd::rotate(Rad(pitch), osg::X_AXIS) *
         osg::Matrixd::rotate(Rad(360.0f - yaw), osg::Z_AXIS);
}

// Seconds elapsed from tick a to tick b.
double Seconds(osg::Timer_t a, osg::Timer_t b) { return osg::Timer::instance()->delta_s(a, b); }
}  // namespace

UserClass::UserClass(ConfigureClass* config, osg::ref_ptr<osgViewer::Viewer> viewer) : config_(config) {
  pointerEvents_ = MouseEventBatch();
  std::cout << "UserClass constructor ... " << std::endl;
  // Set by the first UpdateViewMatrix, so the first Update skips input.
  inputReady_ = false;
  output_.reset(new UserOutputClass(config, viewer));
  // Only this local reference is dropped; from here the viewer is always reached through output_.
  viewer = nullptr;
  input_.reset(new UserInputClass(output_->GetViewer(), config));
  if (config_->GetString("#HTC_VIVE_ON") == "ON") input_->SetVRDevice(output_->GetHMDDevice());
  x_ = y_ = z_ = 0;
  headYaw_ = headPitch_ = headRoll_ = 0;
  handsOn_ = false;
  hideOverlay_ = false;
  // The base field of view; zoom divides it in UpdateViewMatrix.
  focus_ = config_->GetFloat("#Focus");
  keyTable_.reset(new KeyTranslationTable);
  oculusMode_ = config_->GetString("#OCULUS_ON") == "ON";
}

UserClass::~UserClass() {
  std::cout << "UserClass destructor..." << std::endl;
  output_.reset();
  input_.reset();
  keyTable_.reset();
  foot_.reset();
  hands_.reset();
  pointerEvents_.events.clear();
}

osg::ref_ptr<osgViewer::Viewer> UserClass::GetViewer() const { return output_->GetViewer(); }

void UserClass::SetSceneRoot(osg::ref_ptr<osg::Group> top) {
  // Each call builds a new foot, replacing any earlier one.
  foot_.reset(new UserFootClass(top, eyeHeight_, config_));
  // The scene manager builds "HUD3D" with its system objects; a scene without it (a scene
  // manager that has not built them) runs without the hands rather than ending here.
  FindNamedNodeVisitor hud("HUD3D");
  // A null root is not searched, so the hands stay off and a warning is given.
  if (top) top->accept(hud);
  if (!hud.Found().empty()) {
    hands_.reset(new UserHandsClass(top, output_->GetViewer(), oculusMode_));
    handsOn_ = true;
  } else {
    Warn("no HUD3D in the scene, the hands are off");
  }
  output_->SetSceneData(top.get());
}

// Restores the pose stored by SetUserPositionAndRotation. The foot and the input's look angles are
// set too, so the next Update does not bring back the old values.
void UserClass::ResetToStartPose() {
  x_ = startPose_[0];
  y_ = startPose_[1];
  z_ = startPose_[2];
  headYaw_ = startPose_[3];
  headPitch_ = startPose_[4];
  headRoll_ = startPose_[5];
  if (foot_) foot_->SetPosition(x_, y_, z_);
  input_->SetLookAngles(headYaw_, headPitch_, headRoll_);
}

// Returns only the audio update's duration; the other durations are kept for GetDurations.
double UserClass::Update() {
  osg::Timer* timer = osg::Timer::instance();
  if (inputReady_) {
    const osg::Timer_t t0 = timer->tick();
    input_->Update();
    const osg::Timer_t t1 = timer->tick();
    inputTime_ = Seconds(t0, t1);
    pointerEvents_ = input_->GetPointerEvents();
    const VRPoses poses = input_->GetVRPoses();
    if (hands_) {
      hands_->UpdateHandModels(poses, x_, y_, z_);
      hands_->Interact(pointerEvents_);
    }
    const HeadAngles head = input_->GetHeadAngles();
    // The mapping is head z to yaw, head x to pitch and head y to roll.
    headYaw_ = head.z;
    headPitch_ = head.x;
    headRoll_ = head.y;
    // Walking happens only while hold_[2] is set. Otherwise x_, y_, z_ and zoom_ keep their
    // values.
    if (hold_[2] && foot_) {
      foot_->Move(input_->GetMovementCommand(), input_->GetHeadAngles());
      x_ = foot_->X();
      y_ = foot_->Y();
      z_ = foot_->GetEyeZ();
      zoom_ = foot_->GetZoom();
    }
    // This is checked even when movement is held off, so a start pose below kFallOutZ is restored
    // on every frame.
    if (z_ < kFallOutZ) ResetToStartPose();
    // Covers the hands, head, foot and reset work after the input update.
    calcTime_ = Seconds(t1, timer->tick());
  }
  const osg::Timer_t t2 = timer->tick();
  UpdateViewMatrix();
  const osg::Timer_t t3 = timer->tick();
  viewTime_ = Seconds(t2, t3);
  output_->UpdateListener(x_, y_, z_, headYaw_, headPitch_, headRoll_);
  audioTime_ = Seconds(t3, timer->tick());
  return audioTime_;
}

void UserClass::UpdateViewMatrix() {
  osg::Camera* camera = output_->GetViewer()->getCamera();
  const osg::Matrixd tilt = osg::Matrixd::rotate(-kHalfTurnApprox, osg::X_AXIS);
  if (!inputReady_) {
    inputReady_ = true;
    // Before any input the camera sits at y = -1000 with no rotation; 2π about Z is a full turn.
    const osg::Matrixd world = osg::Matrixd::rotate(0.0, osg::Y_AXIS) * osg::Matrixd::rotate(0.0, osg::X_AXIS) *
                               osg::Matrixd::rotate(static_cast<float>(2 * kPi), osg::Z_AXIS) *
                               osg::Matrixd::translate(0, -1000, 0);
    camera->setViewMatrix(osg::Matrixd::inverse(world) * tilt);
  } else {
    // For example, focus 60 and zoom 2 give a field of view of 30. The base focus is set once
    // again when zoom returns to 1.
    if (zoom_ != 1.0f) {
      zoomActive_ = true;
      SetUserFocus(focus_ / zoom_);
    } else if (zoomActive_) {
      SetUserFocus(focus_);
      zoomActive_ = false;
    }
    osg::Matrixd world;
    if (input_->VROn()) {
      const osg::Quat& q = input_->HeadsetQuat();
      const osg::Vec3& p = input_->HeadsetPos();
      // Remaps the headset's axes to the scene's z-up axes. Headset height p.y becomes scene z,
      // and p.z becomes -y.
      const osg::Matrixd rotation(osg::Quat(-q.x(), q.z(), -q.y(), q.w()));
      // The offset is in headset units scaled by 25, so 1 m of head rise lifts the eye by 25, less
      // the fixed drop of 15.
      world = rotation * osg::Matrixd::translate(x_ + kHeadsetUnitsPerMetre * p.x(), y_ - kHeadsetUnitsPerMetre * p.z(),
                                                 z_ + kHeadsetUnitsPerMetre * p.y() - kHeadsetDrop);
    } else {
      world = HeadRotation(headYaw_, headPitch_, headRoll_) * osg::Matrixd::translate(x_, y_, z_);
    }
    camera->setViewMatrix(osg::Matrixd::inverse(world) * tilt);
    camera->dirtyBound();
    // The HUD3D follows the camera's world matrix so it stays in front of the eye.
    if (hands_) hands_->SetHUD3DMatrix(camera->getInverseViewMatrix());
  }
  // Runs on the first call as well, so shaders have a view matrix from the start.
  UpdateViewUniforms();
}

void UserClass::UpdateViewUniforms() {
  osg::Node* scene = output_->GetViewer()->getSceneData();
  if (!scene) return;
  const osg::Matrixd& view = output_->GetViewer()->getCamera()->getViewMatrix();
  osg::StateSet* ss = scene->getOrCreateStateSet();
  // A new scene data state set gets the same four uniforms added again. The Uniform objects are
  // created once and reused.
  if (ss != uniformsOn_.get()) {
    // Made once; shaders of the scene read the current view matrix from them.
    uniformsOn_ = ss;
    ss->setDataVariance(osg::Object::DYNAMIC);
    for (int row = 0; row < 4; ++row) {
      if (!viewRows_[row])
        viewRows_[row] = new osg::Uniform(("matrix_view" + std::to_string(row)).c_str(), osg::Vec4f());
      ss->addUniform(viewRows_[row].get(), osg::StateAttribute::OVERRIDE);
    }
  }
  for (int row = 0; row < 4; ++row)
    viewRows_[row]->set(osg::Vec4f(view(row, 0), view(row, 1), view(row, 2), view(row, 3)));
}

void UserClass::Frame() { output_->GetViewer()->frame(USE_REFERENCE_TIME); }
bool UserClass::IsRunning() const { return !output_->GetViewer()->done(); }
void UserClass::SetDone() { output_->GetViewer()->setDone(true); }
void UserClass::SetExitLock(bool lock) { input_->SetExitLock(lock); }

// With no foot or hands, an empty list is returned.
UserLuaEventList UserClass::GetFootEvents() { return foot_ ? foot_->GetEvents() : UserLuaEventList(); }
UserLuaEventList UserClass::GetHandsEvents() { return hands_ ? hands_->GetEvents() : UserLuaEventList(); }

// Turns each buffered key record into a KEY_PUSH or KEY_RELEASE event. A press that translates to
// E is preceded by an event named after the current object plus "_USE". Shift with Pause (the raw
// key) toggles hiding the overlay.
UserLuaEventList UserClass::GetKeyEvents() {
  UserLuaEventList out;
  for (const KeyRecord& r : input_->TakeKeyRecords()) {
    UserLuaEvent e;
    if (r.kind == 0) {
      e.function = "KEY_PUSH";
      if (keyTable_->Translate(r.keyAgain) == kKeyE) {
        UserLuaEvent use;
        use.function = GetCurrentObjectName() + "_USE";
        out.push_back(use);
      }
      if (r.key == kKeyPause && r.shift) hideOverlay_ = !hideOverlay_;
    } else {
      e.function = "KEY_RELEASE";
    }
    // numbers holds the translated key, then alt, ctrl and shift as 1 or 0, then the raw key.
    e.numbers = {static_cast<double>(keyTable_->Translate(r.keyAgain)), r.alt ? 1.0 : 0.0, r.ctrl ? 1.0 : 0.0,
                 r.shift ? 1.0 : 0.0, static_cast<double>(r.keyAgain)};
    out.push_back(e);
  }
  return out;
}

std::string UserClass::GetCurrentObjectName() const {
  return hands_ ? hands_->GetCurrentObjectName() : std::string("not using hands");
}

void UserClass::GetCurrentObjectWorldCoord(float& x, float& y, float& z) const {
  const osg::Vec3 p = hands_ ? hands_->GetWorldHitPoint() : osg::Vec3();
  x = p.x(), y = p.y(), z = p.z();
}

void UserClass::GetCurrentObjectLocalCoord(float& x, float& y, float& z) const {
  const osg::Vec3 p = hands_ ? hands_->GetLocalHitPoint() : osg::Vec3();
  x = p.x(), y = p.y(), z = p.z();
}

int UserClass::GetWindowWidth() const { return output_->Video()->GetWindowWidth(); }
int UserClass::GetWindowHeight() const { return output_->Video()->GetWindowHeight(); }

// The given pose also becomes the start pose used after a fall, and zoom is reset to none.
void UserClass::SetUserPositionAndRotation(float x, float y, float z, float yaw, float pitch, float roll) {
  const float pose[6] = {x, y, z, yaw, pitch, roll};
  for (int i = 0; i < 6; ++i) startPose_[i] = pose[i];
  zoom_ = 1.0f;
  x_ = x;
  y_ = y;
  z_ = z;
  headYaw_ = yaw;
  headPitch_ = pitch;
  headRoll_ = roll;
  if (foot_) foot_->SetPosition(x, y, z);
  input_->SetLookAngles(yaw, pitch, roll);
}

// hold_[2] gates walking in Update; the input side gets all three flags.
void UserClass::SetUserHold(bool a, bool b, bool c) {
  input_->SetUserHold(a, b, c);
  hold_[0] = a;
  hold_[1] = b;
  hold_[2] = c;
}

void UserClass::SetUserFocus(float fov) { output_->SetFocus(fov); }

// handsOn_ is true only when hands_ was built, so without hands the cursor calls do nothing.
void UserClass::SetUserCursorText(const std::string& text) {
  if (handsOn_) hands_->SetCursorText(text);
}
void UserClass::SetUserCursorTextColor(float r, float g, float b, float a) {
  if (handsOn_) hands_->SetCursorTextColor(r, g, b, a);
}
void UserClass::SetUserCursorTextFont(const std::string& font) {
  if (handsOn_) hands_->SetCursorTextFont(font);
}
void UserClass::SetUserCursorTextSize(int size) {
  if (handsOn_) hands_->SetCursorTextSize(static_cast<float>(size));
}

void UserClass::ScreenShot(const std::string& fileName) { output_->MakeScreenShot(fileName); }
void UserClass::FullCompileScene(bool flag) { output_->FullCompileScene(flag); }
void UserClass::CompileOnNextDraw() { output_->CompileOnNextDraw(); }
JoystickSnapshot UserClass::GetJoysticksState() const { return input_->GetJoysticksState(); }

std::string UserClass::UpdateDiagnosticsText(const std::string& statistics, bool show) {
  osg::Timer* timer = osg::Timer::instance();
  const double now = timer->time_s();
  // The first call has no earlier time, so dt is 0 and fps shows 0. With dt = 0.02 s, fps is 50.
  const double dt = overlayTimerStarted_ ? now - overlayLast_ : 0.0;
  overlayTimerStarted_ = true;
  overlayLast_ = now;
  long fps = 0;
  if (dt > 0) {
    const float f = static_cast<float>(1.0 / dt);
    // A tiny dt would give a huge rate, so it is capped at INT_MAX.
    fps = f >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<long>(f);
  }
  const float footX = foot_ ? foot_->X() : 0, footY = foot_ ? foot_->Y() : 0, footZ = foot_ ? foot_->GetEyeZ() : 0;
  std::ostringstream s;
  // The classic locale keeps the numbers free of grouping separators.
  s.imbue(std::locale::classic());
  s << "\n\nDEVELOP MODE\n\n";
  s << "fps: " << fps << "\n";
  s << "x: " << static_cast<int>(footX) << " y: " << static_cast<int>(footY) << " z: " << static_cast<int>(footZ)
    << "\n";
  s << "HeadX: " << static_cast<int>(headYaw_) << " HeadY: " << static_cast<int>(headPitch_)
    << " HeadZ: " << static_cast<int>(headRoll_) << "\n";
  s << "object: " << GetCurrentObjectName() << "\n";
  s << "parent: " << (hands_ ? hands_->GetParentName() : std::string("not using hands")) << "\n";
  s << statistics;
  // Hiding overrides show and returns empty text, although the text was built.
  if (hideOverlay_) {
    output_->SetDebugText(std::string());
    return std::string();
  }
  const std::string text = s.str();
  // When show is false the display is cleared, but the text is still returned.
  output_->SetDebugText(show ? text : std::string());
  return text;
}

// These are the durations measured by the last Update. Input and calc keep their earlier values on
// the first call.
void UserClass::GetDurations(double& input, double& calc, double& view, double& audio) const {
  input = inputTime_;
  calc = calcTime_;
  view = viewTime_;
  audio = audioTime_;
}
