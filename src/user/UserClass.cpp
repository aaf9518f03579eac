#include "user/UserClass.h"

#include <iostream>
#include <osg/Timer>

#include "lua/ConfigureClass.h"
#include "user/KeyboardEventHandler.h"
#include "user/output/OutputVideoClass.h"

namespace {
const float kPi = 3.1415927f;
float Rad(float deg) { return deg * kPi / 180.0f; }
}  // namespace

UserClass::UserClass(ConfigureClass* config, osg::ref_ptr<osgViewer::Viewer> viewer) : config_(config) {
  std::cout << "UserClass constructor ... " << std::endl;
  inputReady_ = false;
  output_.reset(new OutputVideoClass(config, viewer));
  keyboard_ = new KeyboardEventHandler;
  output_->GetViewer()->addEventHandler(keyboard_.get());
  focus_ = config_->GetFloat("#Focus");
}

UserClass::~UserClass() {
  std::cout << "UserClass destructor..." << std::endl;
  output_.reset();
}

void UserClass::SetSceneRoot(osg::ref_ptr<osg::Group> top) { output_->SetSceneData(top.get()); }

double UserClass::Update() {
  osg::Timer* timer = osg::Timer::instance();
  osg::Timer_t t0 = timer->tick();
  UpdateViewMatrix();
  viewTime_ = timer->delta_s(t0, timer->tick());
  audioTime_ = 0;
  return audioTime_;
}

void UserClass::UpdateViewMatrix() {
  osg::Camera* camera = output_->GetViewer()->getCamera();
  if (!inputReady_) {
    inputReady_ = true;
    const osg::Matrixd world = osg::Matrixd::rotate(0.0, osg::Y_AXIS) * osg::Matrixd::rotate(0.0, osg::X_AXIS) *
                               osg::Matrixd::rotate(static_cast<float>(2 * kPi), osg::Z_AXIS) *
                               osg::Matrixd::translate(0, -1000, 0);
    camera->setViewMatrix(osg::Matrixd::inverse(world) * osg::Matrixd::rotate(-1.57f, osg::X_AXIS));
    return;
  }
  const osg::Matrixd rotation = osg::Matrixd::rotate(Rad(headRoll_), osg::Y_AXIS) *
                                osg::Matrixd::rotate(Rad(headPitch_), osg::X_AXIS) *
                                osg::Matrixd::rotate(Rad(360.0f - headYaw_), osg::Z_AXIS);
  const osg::Matrixd world = rotation * osg::Matrixd::translate(x_, y_, z_);
  camera->setViewMatrix(osg::Matrixd::inverse(world) * osg::Matrixd::rotate(-1.57f, osg::X_AXIS));
  camera->dirtyBound();
}

void UserClass::Frame() { output_->GetViewer()->frame(USE_REFERENCE_TIME); }
bool UserClass::IsRunning() const { return !output_->GetViewer()->done(); }
void UserClass::SetDone() { output_->GetViewer()->setDone(true); }
void UserClass::SetExitLock(bool lock) { keyboard_->SetExitLock(lock); }

UserLuaEventList UserClass::GetFootEvents() { return {}; }
UserLuaEventList UserClass::GetHandsEvents() { return {}; }
UserLuaEventList UserClass::GetKeyEvents() { return {}; }

std::string UserClass::GetCurrentObjectName() const { return "not using hands"; }
void UserClass::GetCurrentObjectWorldCoord(float& x, float& y, float& z) const { x = y = z = 0; }
void UserClass::GetCurrentObjectLocalCoord(float& x, float& y, float& z) const { x = y = z = 0; }

int UserClass::GetWindowWidth() const { return output_->GetWindowWidth(); }
int UserClass::GetWindowHeight() const { return output_->GetWindowHeight(); }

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
}

void UserClass::SetUserHold(bool a, bool b, bool c) {
  hold_[0] = a;
  hold_[1] = b;
  hold_[2] = c;
}

void UserClass::SetUserFocus(float fov) { output_->SetFocus(fov); }

std::string UserClass::UpdateDiagnosticsText(const std::string& statistics, bool show) {
  output_->SetDebugText(show && !hideOverlay_ ? statistics : std::string());
  return statistics;
}

void UserClass::GetDurations(double& input, double& calc, double& view, double& audio) const {
  input = inputTime_;
  calc = calcTime_;
  view = viewTime_;
  audio = audioTime_;
}
