// Walks the trainee through the scene: a time-based step from the movement command and the
// head's yaw, a downward ground ray, refused steps that are too high or run into a wall,
// falling where there is no ground, head bob, jump and crouch, zoom, and "_STEP" events.
#pragma once

#include <functional>
#include <osg/Group>
#include <osg/ref_ptr>
#include <osgUtil/LineSegmentIntersector>
#include <string>

#include "host/UserLuaEvent.h"
#include "user/KeyboardEventHandler.h"
#include "user/UserInputClass.h"

class ConfigureClass;

// The name used for a ray hit: the first non-empty name of the drawable, the last node of the
// path, the drawable's parent, the last node's grandparent, the drawable's grandparent.
std::string HitObjectName(const osgUtil::LineSegmentIntersector::Intersection& hit);

class UserFootClass {
 public:
  using Clock = std::function<double()>;  // seconds

  UserFootClass(osg::ref_ptr<osg::Group> root, float eyeHeight, ConfigureClass* config, Clock clock = Clock());

  void Move(const MovementCommand& command, const HeadAngles& head);
  void SetPosition(float x, float y, float z);
  float X() const { return x_; }
  float Y() const { return y_; }
  float Z() const { return z_; }
  float GetEyeZ() const { return verticalOffset_ + z_ + bob_; }
  float GetZoom() const { return zoom_; }
  float VerticalOffset() const { return verticalOffset_; }
  float Bob() const { return bob_; }
  UserLuaEventList GetEvents();

 private:
  bool Walk(float dx, float dy);
  void QueueStepEvent(const std::string& name);
  // Seconds since the previous call of this timer (0 at the first), capped at 0.05.
  double StepDt(double& last, bool& started);

  float x_ = 0, y_ = 0, z_ = 0;
  float prevX_ = 0, prevY_ = 0, prevZ_ = 0;
  float eyeHeight_;
  osg::ref_ptr<osg::Group> root_;
  float wallDistance_ = 10.0f;
  UserLuaEventList events_;
  float verticalOffset_ = 0;
  float zoom_ = 1.0f;
  const float zoomDivisor_ = 3.0f;
  float bob_ = 1.0f;
  double airTime_ = 0;
  const double maxAirTime_ = static_cast<double>(0.1f);

  Clock clock_;
  double moveLast_ = 0, walkLast_ = 0, stepLast_ = 0;
  bool moveStarted_ = false, walkStarted_ = false, stepStarted_ = false;
  double moveDt_ = 0;
  double bobPhase_ = 0;
  double stepAcc_ = 0;
};
