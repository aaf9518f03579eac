/*
 * Moves the trainee over the scene on a per-call time step. Move turns the movement command and
 * the head's yaw into a horizontal offset, updates head bob, zoom and the jump or crouch offset,
 * advances the position and asks Walk to accept it. Walk casts a ray down to find the ground,
 * refuses steps that climb too far or run into something, and lowers the trainee where nothing
 * solid lies below. A refused step puts back the position Move saved. Named ground hits queue
 * "_STEP" events at most every half second, and GetEvents hands them over. Move, Walk and the step
 * queue each keep their own timer on the injected clock.
 */
#include "user/UserFootClass.h"

#include <cmath>
#include <iostream>
#include <osg/Timer>

#include "base/ConfigureClass.h"
#include "user/TraineeRayVisitor.h"

namespace {
// Caps every step, so one stalled frame cannot teleport the trainee; a 0.2 s gap counts as 0.05 s,
// which at kWalkSpeed is at most 3 units per call.
const double kMaxDt = static_cast<double>(0.05f);
const float kWalkSpeed = 60.0f;    // world units per second
const float kFallSpeed = 100.0f;   // world units per second
const double kStepInterval = 0.5;  // seconds between "_STEP" events
const float kDegToRad = 0.017453292f;
// With yaw 0, forward gives dx 0, dy 1 and sideways (yaw plus this quarter turn) gives dx 1, dy 0,
// so positive sideways is 90 degrees clockwise from the heading.
const float kQuarterTurn = 1.5707964f;

using Hits = osgUtil::LineSegmentIntersector::Intersections;

Hits Ray(osg::Group* root, const osg::Vec3d& from, const osg::Vec3d& to) {
  osg::ref_ptr<osgUtil::LineSegmentIntersector> ray =
      new osgUtil::LineSegmentIntersector(osgUtil::Intersector::MODEL, from, to);
  // Neither the overlays drawn in window coordinates nor what hangs under "HUD3D", which moves
  // with the head, is part of the walkable world: the head's own content would otherwise stop
  // every step or lift the trainee pass after pass.
  TraineeRayVisitor visitor(ray.get(), {"HUD3D"}, true);
  root->accept(visitor);
  return ray->getIntersections();
}

// Only parent 0 is consulted; a node with no parents, or a null first parent, gives the empty
// string.
std::string FirstParentName(const osg::Node* node) {
  if (!node || node->getNumParents() == 0 || !node->getParent(0)) return std::string();
  return node->getParent(0)->getName();
}

const osg::Node* FirstParent(const osg::Node* node) {
  if (!node || node->getNumParents() == 0) return nullptr;
  return node->getParent(0);
}
}  // namespace

// If all five candidates are empty the result is empty, and callers treat that as a hit with no
// usable name.
std::string HitObjectName(const osgUtil::LineSegmentIntersector::Intersection& hit) {
  const osg::Drawable* drawable = hit.drawable.get();
  const osg::Node* last = hit.nodePath.empty() ? nullptr : hit.nodePath.back();
  const std::string candidates[5] = {drawable ? drawable->getName() : std::string(),
                                     last ? last->getName() : std::string(), FirstParentName(drawable),
                                     FirstParentName(FirstParent(last)), FirstParentName(FirstParent(drawable))};
  for (const std::string& name : candidates)
    if (!name.empty()) return name;
  return std::string();
}

UserFootClass::UserFootClass(osg::ref_ptr<osg::Group> root, float eyeHeight, ConfigureClass* config, Clock clock)
    : eyeHeight_(eyeHeight), root_(root), clock_(clock) {
  std::cout << std::endl << "UserFootClass constructor ... " << std::endl;
  // An empty Clock falls back to the OSG timer's seconds.
  if (!clock_) clock_ = [] { return osg::Timer::instance()->time_s(); };
  // The trainee starts standing on z = 0 at eye height; prevZ_ matches so the first height check
  // has a sane baseline.
  z_ = prevZ_ = eyeHeight_;
  // Any other value, or no config, keeps the default wall distance of 10.
  if (config && config->GetString("#HTC_VIVE_ON") == "ON") wallDistance_ = 8.0f;
}

double UserFootClass::StepDt(double& last, bool& started) {
  const double now = clock_();
  double dt = started ? now - last : 0.0;
  started = true;
  last = now;
  if (dt > kMaxDt) dt = kMaxDt;
  return dt;
}

// The previous position is set as well, so a step refused right after this reverts to the new spot
// and not to the old one. A z of exactly 0 means standing on the ground: z_ becomes the eye
// height, while prevZ_ keeps the 0.
void UserFootClass::SetPosition(float x, float y, float z) {
  x_ = prevX_ = x;
  y_ = prevY_ = y;
  z_ = prevZ_ = z;
  if (z == 0.0f) z_ = eyeHeight_;
}

UserLuaEventList UserFootClass::GetEvents() {
  UserLuaEventList out;
  // Swapping empties the queue, so each event is delivered once.
  out.swap(events_);
  return out;
}

void UserFootClass::Move(const MovementCommand& c, const HeadAngles& head) {
  const double dt = moveDt_ = StepDt(moveLast_, moveStarted_);
  const float fdt = static_cast<float>(dt);
  const float h = eyeHeight_;
  // Bob, zoom and the vertical offset change only for kind 1; the horizontal step below runs for
  // every kind.
  if (c.kind == 1) {
    if (c.sideways == 0 && c.forward == 0) {
      // While standing still the bob decays by 0.01 per call (not per second) and snaps to 0 once
      // within 0.02.
      if (bob_ > 0.01f) bob_ -= 0.01f;
      if (bob_ < -0.01f) bob_ += 0.01f;
      if (std::fabs(bob_) < 0.02f) bob_ = 0;
      bobPhase_ = 0;
    } else {
      bobPhase_ += dt;
      // With eye height 37 the bob swings about ±1.23 units with a period of about 0.52 s.
      bob_ = static_cast<float>(std::sin(12 * bobPhase_)) * h / 30;
    }
    // Zoom climbs 4 per second while held and falls 10 per second otherwise; walking takes off a
    // further 10, and the result is clamped to 1..3. Holding still from 1 for 0.5 s reaches 3.
    zoom_ += c.zHeld ? 4 * fdt : -10 * fdt;
    if (c.sideways != 0 || c.forward != 0) zoom_ -= 10 * fdt;
    if (zoom_ > 3.0f) zoom_ = 3.0f;
    if (zoom_ < 1.0f) zoom_ = 1.0f;

    // Jumping rises 3h per second up to h/2, crouching sinks 2h per second down to -h/4. With h =
    // 37 the top, 18.5, is reached in about 0.17 s. Time at the top builds airTime_; past
    // maxAirTime_ rising stops and the offset sinks at 1.25h per second even while the key is
    // held.
    if (c.vertical != 0 && airTime_ < maxAirTime_) {
      if (c.vertical == 1) verticalOffset_ += 3 * h * fdt;
      if (c.vertical == -1) verticalOffset_ -= 2 * h * fdt;
    }
    if (verticalOffset_ >= h * 0.5f) {
      verticalOffset_ = h * 0.5f;
      airTime_ += dt;
    }
    if (verticalOffset_ < h * -0.25f) verticalOffset_ = h * -0.25f;
    if ((c.vertical == 0 && verticalOffset_ > 0) || airTime_ > maxAirTime_) {
      verticalOffset_ -= 1.25f * h * fdt;
      // airTime_ is cleared only on landing, so a second jump needs the offset back at 0 first.
      if (verticalOffset_ <= 0) {
        verticalOffset_ = 0;
        airTime_ = 0;
      }
    }
    // A released crouch recovers toward 0 at the same 1.25h per second.
    if (c.vertical == 0 && verticalOffset_ < 0) {
      verticalOffset_ += 1.25f * h * fdt;
      if (verticalOffset_ > 0) verticalOffset_ = 0;
    }
  }
  // head.z is the yaw in degrees.
  const float a = head.z * kDegToRad;
  float dx = 0, dy = 0;
  if (c.forward != 0) {
    dx = std::sin(a) * c.forward * kWalkSpeed * fdt;
    dy = std::cos(a) * c.forward * kWalkSpeed * fdt;
  }
  if (c.sideways != 0) {
    const float b = a + kQuarterTurn;
    dx += std::sin(b) * c.sideways * kWalkSpeed * fdt;
    dy += std::cos(b) * c.sideways * kWalkSpeed * fdt;
  }
  // The pre-move position is saved before x_ and y_ advance, because Walk measures the climb and
  // the wall rays from it and a refusal restores it.
  prevX_ = x_;
  prevY_ = y_;
  prevZ_ = z_;
  x_ += dx;
  y_ += dy;
  if (!Walk(dx, dy)) {
    // A refused step also stops the bob, so the view does not wobble against a wall.
    bob_ = 0;
    bobPhase_ = 0;
    x_ = prevX_;
    y_ = prevY_;
    z_ = prevZ_;
  }
}

bool UserFootClass::Walk(float dx, float dy) {
  // Walk's own timer is used only for falling.
  const double dt = StepDt(walkLast_, walkStarted_);
  const float h = eyeHeight_;
  // With no scene every step is accepted, with no ground snap and no wall test.
  if (!root_) return true;
  // The ground ray starts at the already moved x and y, at the old height, and runs down 1.2h
  // (44.4 units for h = 37).
  const Hits ground = Ray(root_.get(), osg::Vec3d(x_, y_, z_), osg::Vec3d(x_, y_, z_ - 1.2f * h));
  double groundZ = 0.0;
  std::string stepName;
  int solid = 0;
  for (const auto& hit : ground) {
    // groundZ starts at 0, so ground below z = 0 is treated as z = 0. Air-named hits also raise
    // it, but they do not count as solid.
    groundZ = std::max(groundZ, hit.getWorldIntersectPoint().z());
    // The step name is that of the last hit in the set.
    stepName = HitObjectName(hit);
    if (!IsAirName(stepName)) ++solid;
  }
  if (solid >= 1) {
    z_ = h + static_cast<float>(groundZ);
    // The climb limit is verticalOffset_/3 + h/4. With h = 37 and no jump that is 9.25, so a
    // 10-unit ledge is refused; at the jump top of 18.5 the limit becomes about 15.42.
    if (std::fabs(z_ - prevZ_) > verticalOffset_ / zoomDivisor_ + 0.25f * h) return false;
  } else {
    // With nothing solid below, the trainee drops 100 units per second, at most 5 per call because
    // of the dt cap.
    z_ -= kFallSpeed * static_cast<float>(dt);
  }
  // Any named hit, air names included, feeds the step events.
  if (!stepName.empty()) QueueStepEvent(stepName);
  // Without horizontal movement there is no wall to test, and len below would be zero.
  if (x_ == prevX_ && y_ == prevY_) return true;

  const float len = std::sqrt(dx * dx + dy * dy);
  // Both wall rays reach wallDistance_ past the step. For example, a step of 1 with the default 10
  // tests 11 units ahead of the old position.
  const float reach = len + wallDistance_;
  const float ex = prevX_ + dx / len * reach, ey = prevY_ + dy / len * reach;
  auto blocked = [&](const Hits& hits) {
    for (const auto& hit : hits)
      if (!IsAirName(HitObjectName(hit))) return true;
    return false;
  };
  // One ray runs level at knee height, half the eye height below z_. The second slants from eye
  // level (plus any jump) down to 0.6h below z_, so both low obstacles and overhangs block.
  const float knee = z_ - 0.5f * h;
  if (blocked(Ray(root_.get(), osg::Vec3d(prevX_, prevY_, knee), osg::Vec3d(ex, ey, knee)))) return false;
  if (blocked(Ray(root_.get(), osg::Vec3d(prevX_, prevY_, z_ + verticalOffset_),
                  osg::Vec3d(ex, ey, z_ - 0.6f * h + verticalOffset_ / zoomDivisor_))))
    return false;
  return true;
}

void UserFootClass::QueueStepEvent(const std::string& name) {
  const double now = clock_();
  // Time builds up only between successive step hits. At most one event is queued per call, and
  // the 0.5 s is subtracted so the remainder carries over: calls every 0.05 s emit on the 12th
  // call, leaving 0.05.
  stepAcc_ += stepStarted_ ? now - stepLast_ : 0.0;
  stepStarted_ = true;
  stepLast_ = now;
  if (stepAcc_ > kStepInterval) {
    stepAcc_ -= kStepInterval;
    UserLuaEvent e;
    e.function = name + "_STEP";
    e.time = now;
    events_.push_back(e);
  }
}
