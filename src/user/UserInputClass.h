// Every input source of the trainee in one object: keyboard, key records, mouse, joysticks
// and, in the headset mode, the headset device. Read once per pass; the rig, the foot and the
// hands read the results through the getters.
#pragma once

#include <memory>
#include <osg/Quat>
#include <osg/Vec3>
#include <osg/ref_ptr>
#include <osgViewer/Viewer>

#include "user/InputJoystickClass.h"
#include "user/KeyboardEventHandler.h"
#include "user/KeysEventHandler.h"
#include "user/MouseEventHandler.h"
#include "user/output/OpenVRDevice.h"

class ConfigureClass;

struct HeadAngles {
  float x = 0;  // pitch
  float y = 0;  // roll
  float z = 0;  // yaw
  int kind = 1;
};

struct TrackedPose {
  osg::Quat quat;  // identity
  osg::Vec3 position;
  osg::Vec3 angles;  // heading, attitude, bank (radians)
};

struct VRPoses {
  bool valid = false;
  TrackedPose headset;
  TrackedPose second;
  ControllerState firstState;
  TrackedPose first;
  ControllerState secondState;
};

// heading, attitude, bank in radians.
osg::Vec3d QuatToEuler(double x, double y, double z, double w);

class UserInputClass {
 public:
  UserInputClass(osg::ref_ptr<osgViewer::Viewer> viewer, ConfigureClass* config);
  ~UserInputClass();

  void SetVRDevice(osg::ref_ptr<OpenVRDevice> device);
  void Update();
  MovementCommand GetMovementCommand() const;
  MouseEventBatch GetPointerEvents() const { return pointerEvents_; }
  HeadAngles GetHeadAngles();
  VRPoses GetVRPoses();
  JoystickSnapshot GetJoysticksState() const { return joystick_->GetSnapshot(); }
  KeyRecordList TakeKeyRecords() { return keys_->TakeKeys(); }
  void SetLookAngles(float yaw, float pitch, float roll);
  void SetUserHold(bool a, bool b, bool c);
  void SetExitLock(bool lock) { keyboard_->SetExitLock(lock); }

  bool VROn() const { return vrOn_; }
  const osg::Quat& HeadsetQuat() const { return headsetQuat_; }
  const osg::Vec3& HeadsetPos() const { return headsetPos_; }

 private:
  bool vrOn_ = false;
  osg::Quat headsetQuat_;
  osg::Vec3 headsetPos_;
  osg::ref_ptr<KeyboardEventHandler> keyboard_;
  osg::ref_ptr<KeysEventHandler> keys_;
  std::unique_ptr<InputJoystickClass> joystick_;
  osg::ref_ptr<MouseEventHandler> mouse_;
  osg::ref_ptr<osgViewer::Viewer> viewer_;
  float lookYaw_ = 0, lookPitch_ = 0, lookRoll_ = 0;
  MovementCommand movement_;
  MouseEventBatch pointerEvents_;
  osg::ref_ptr<OpenVRDevice> vrDevice_;
};
