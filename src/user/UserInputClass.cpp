/*
 * Gathers the trainee's input once a pass. Update reads the look angles from the mouse, or from
 * the headset's pose once a device is set. It adds the first controller's trackpad to the
 * keyboard's movement, then takes the mouse's pointer events and polls the joysticks. GetVRPoses
 * turns the device's position, orientation and controller lists into a headset pose and two
 * controller poses with Euler angles. The getters hand out what the last Update stored.
 */
#include "user/UserInputClass.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {
const float kPi = 3.1415927f;
const double kPoleTest = 0.499999;

TrackedPose PoseOf(const osg::Vec3& position, const osg::Quat& q) {
  TrackedPose p;
  p.quat = q;
  p.position = position;
  p.angles = QuatToEuler(q.x(), q.y(), q.z(), q.w());
  return p;
}
}  // namespace

// test is half the sine of the attitude. Past ±0.499999 the attitude is taken as exactly ±90°, the
// bank is set to 0 and the rotation is folded into the heading. The identity (0,0,0,1) gives test
// 0 and all three angles 0.
osg::Vec3d QuatToEuler(double x, double y, double z, double w) {
  const double test = x * y + z * w;
  if (test > kPoleTest) return osg::Vec3d(2 * std::atan2(x, w), M_PI / 2, 0);
  if (test < -kPoleTest) return osg::Vec3d(-2 * std::atan2(x, w), -M_PI / 2, 0);
  return osg::Vec3d(std::atan2(2 * y * w - 2 * x * z, 1 - 2 * y * y - 2 * z * z), std::asin(2 * test),
                    std::atan2(2 * x * w - 2 * y * z, 1 - 2 * x * x - 2 * z * z));
}

UserInputClass::UserInputClass(osg::ref_ptr<osgViewer::Viewer> viewer, ConfigureClass* config) {
  std::cout << std::endl << "UserInputClass constructor ... " << std::endl;
  vrOn_ = false;
  joystick_.reset(new InputJoystickClass);
  // The script's joystick functions read through here.
  JoysticksStateSource() = [this] { return GetJoysticksState(); };
  mouse_ = new MouseEventHandler(config);
  viewer->addEventHandler(mouse_.get());
  // All three hold flags start on; SetUserHold later sets the same three flags on the mouse and
  // the keyboard together.
  mouse_->SetHoldFlags(true, true, true);
  keys_ = new KeysEventHandler;
  viewer->addEventHandler(keys_.get());
  keyboard_ = new KeyboardEventHandler;
  keyboard_->SetExitLock(false);
  viewer->addEventHandler(keyboard_.get());
  viewer_ = viewer;
}

UserInputClass::~UserInputClass() {
  // Cleared first because the source's lambda captures this and would otherwise outlive the
  // object.
  JoysticksStateSource() = nullptr;
  vrDevice_ = nullptr;
  viewer_ = nullptr;
}

void UserInputClass::SetVRDevice(osg::ref_ptr<OpenVRDevice> device) {
  vrDevice_ = device;
  vrOn_ = true;
}

void UserInputClass::Update() {
  const VRPoses poses = GetVRPoses();
  if (!vrOn_) {
    const MouseLook look = mouse_->UpdateLook();
    lookYaw_ = look.yaw;
    lookPitch_ = look.pitch;
    lookRoll_ = look.roll;
  } else {
    const osg::Vec3& a = poses.headset.angles;
    // The headset's heading becomes the yaw, its bank negated the pitch and its attitude the roll,
    // each from radians to degrees: a heading of π/2 gives a yaw of 90.
    lookYaw_ = static_cast<float>(a.x()) * 180.0f / kPi;
    lookPitch_ = -static_cast<float>(a.z()) * 180.0f / kPi;
    lookRoll_ = static_cast<float>(a.y()) * 180.0f / kPi;
  }
  movement_ = keyboard_->GetMovementCommand();
  if (vrOn_) {
    movement_.sideways += poses.firstState.trackpad.x();
    movement_.forward += poses.firstState.trackpad.y();
  }
  pointerEvents_ = mouse_->TakeEvents();
  joystick_->Update();
}

MovementCommand UserInputClass::GetMovementCommand() const {
  MovementCommand m = movement_;
  m.kind = 1;
  return m;
}

HeadAngles UserInputClass::GetHeadAngles() {
  HeadAngles h;
  h.x = lookPitch_;
  h.y = lookRoll_;
  h.z = lookYaw_;
  // Pushes the returned yaw and pitch back into the mouse handler, so its look stays equal to the
  // angles handed out, the headset's included.
  SetLookAngles(lookYaw_, lookPitch_, lookRoll_);
  return h;
}

VRPoses UserInputClass::GetVRPoses() {
  VRPoses poses;
  if (!vrOn_ || !vrDevice_) return poses;
  const std::vector<osg::Vec3> positions = vrDevice_->GetPositions();
  const std::vector<osg::Quat> quats = vrDevice_->GetOrientations();
  const std::vector<ControllerState> states = vrDevice_->GetControllerStates();
  // Only indices present in both lists count. Index 0 is taken as the headset, 1 and 2 as the
  // controllers, so with one or two entries only the headset is filled. The kept headset
  // quaternion and position hold their last values when nothing is tracked.
  const size_t tracked = std::min(positions.size(), quats.size());
  if (tracked >= 1) {
    poses.valid = true;
    poses.headset = PoseOf(positions[0], quats[0]);
    headsetQuat_ = quats[0];
    headsetPos_ = positions[0];
  }
  if (tracked >= 3) {
    poses.first = PoseOf(positions[1], quats[1]);
    poses.second = PoseOf(positions[2], quats[2]);
  }
  if (states.size() >= 2) {
    poses.firstState = states[0];
    poses.secondState = states[1];
  }
  return poses;
}

void UserInputClass::SetLookAngles(float yaw, float pitch, float roll) {
  (void)roll;  // the mouse look has no roll
  mouse_->SetLookAngles(yaw, pitch);
}

void UserInputClass::SetUserHold(bool a, bool b, bool c) {
  mouse_->SetHoldFlags(a, b, c);
  keyboard_->SetHoldFlags(a, b, c);
}
