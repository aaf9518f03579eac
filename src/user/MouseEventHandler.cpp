#include "user/MouseEventHandler.h"

#include <cmath>
#include <iostream>
#include <osg/Timer>

#include "base/ConfigureClass.h"
#include "base/Fatal.h"

using GEA = osgGA::GUIEventAdapter;

namespace {
const float kEdgeBand = 35.0f;
const float kDeadZone = 1.5f;
const float kCentrePixel = 1.0f;
const float kLookDivisor = 6.0f;
const float kEdgeDivisor = -3.0f;
const float kPitchMin = -75.0f;
const float kPitchMax = 65.0f;
}  // namespace

MouseEventHandler::MouseEventHandler(ConfigureClass* config) : config_(config) {
  std::cout << std::endl << "\tMouseEventHandler constructor ... " << std::endl;
  sensitivity_ = config_->GetFloat("#MouseSens");
  const float blurValue = config_->GetFloat("#MouseBlur");
  // Truncated; NaN and huge values land in the bounds below.
  const int blur =
      std::isnan(blurValue)
          ? 0
          : (blurValue > kMaxRingSize ? kMaxRingSize + 1 : (blurValue < 0 ? 0 : static_cast<int>(blurValue)));
  // The smoothing divides by the ring size: at least one slot, and a bounded number of them.
  ringSize_ = blur < 1 ? 1 : (blur > kMaxRingSize ? kMaxRingSize : blur);
  if (ringSize_ != blur) Warn("#MouseBlur ", blur, " is out of range, using ", ringSize_);
  ringX_.assign(ringSize_, 0.0f);
  ringY_.assign(ringSize_, 0.0f);
}

bool MouseEventHandler::Alternative() const { return config_->GetString("#alternativemousecontrol") == "ON"; }

bool MouseEventHandler::CollectsButtons() const {
  const bool alt = Alternative();
  return (!alt && pointerMode_) || (alt && pointerAllowed_);
}

void MouseEventHandler::Append(int kind, const GEA& ea) {
  MouseEvent e;
  e.kind = kind;
  e.x = ea.getX();
  e.y = ea.getY();
  e.time = osg::Timer::instance()->time_s();
  pendingEvents_.push_back(e);
}

void MouseEventHandler::ClampPitch() {
  if (pitch_ < kPitchMin) pitch_ = kPitchMin;
  if (pitch_ > kPitchMax) pitch_ = kPitchMax;
}

void MouseEventHandler::EnterLookMode() {
  LeavePointerMode();
  lookMode_ = true;
  recentre_ = true;
  ringX_.assign(ringSize_, 0.0f);
  ringY_.assign(ringSize_, 0.0f);
}

void MouseEventHandler::LeavePointerMode() {
  pointerMode_ = false;
  // Presses collected in pointer mode must not be replayed later at old positions.
  pendingEvents_.clear();
}

bool MouseEventHandler::handle(const GEA& ea, osgGA::GUIActionAdapter& aa) {
  inputWidth_ = static_cast<int>(ea.getXmin() + ea.getXmax());
  inputHeight_ = static_cast<int>(ea.getYmin() + ea.getYmax());
  const GEA::EventType type = ea.getEventType();
  if (type == GEA::PUSH || type == GEA::SCROLL) {
    const int button = ea.getButton();
    if (button == GEA::LEFT_MOUSE_BUTTON) {
      if (CollectsButtons()) Append(1, ea);
    } else if (button == GEA::MIDDLE_MOUSE_BUTTON) {
      if (CollectsButtons()) Append(4, ea);
    } else if (button == GEA::RIGHT_MOUSE_BUTTON) {
      if (lookMode_ && pointerAllowed_) {
        pointerMode_ = true;
        lookMode_ = false;
        recentre_ = true;
      } else if (pointerMode_ && lookAllowed_) {
        EnterLookMode();
      }
    }
    return true;
  }
  if (type == GEA::RELEASE) {
    if (ea.getButton() == GEA::LEFT_MOUSE_BUTTON && CollectsButtons()) Append(3, ea);
    return false;
  }
  if (type == GEA::DRAG) {
    if (ea.getButtonMask() == GEA::LEFT_MOUSE_BUTTON && CollectsButtons()) Append(2, ea);
    return false;
  }
  if (type != GEA::MOVE && type != GEA::FRAME) return false;
  if (type == GEA::FRAME) {
    lastX_ = ea.getX();
    lastY_ = ea.getY();
  }
  // Until the window has reported its size (frame events carry -1..1 before the first pointer
  // event) there is no centre to measure from.
  if (inputWidth_ < 2 || inputHeight_ < 2) return true;
  const float x = ea.getX(), y = ea.getY();
  if (!Alternative()) {
    if (lookAllowed_ && lookMode_) LookStep(aa, type == GEA::FRAME, x, y);
    if (type == GEA::FRAME) warpedThisPass_ = false;
    return true;
  }
  if (x < kEdgeBand) {
    pendingX_ = (kEdgeBand - x) * sensitivity_ / kEdgeDivisor;
    aa.requestWarpPointer(kEdgeBand, lastY_);
  }
  if (x > inputWidth_ - kEdgeBand) {
    pendingX_ = ((inputWidth_ - kEdgeBand) - x) * sensitivity_ / kEdgeDivisor;
    aa.requestWarpPointer(inputWidth_ - kEdgeBand, lastY_);
  }
  if (y < kEdgeBand) {
    pendingY_ = (kEdgeBand - y) * sensitivity_ / kEdgeDivisor;
    aa.requestWarpPointer(lastX_, kEdgeBand);
  }
  if (y > inputHeight_ - kEdgeBand) {
    pendingY_ = ((inputHeight_ - kEdgeBand) - y) * sensitivity_ / kEdgeDivisor;
    aa.requestWarpPointer(lastX_, inputHeight_ - kEdgeBand);
  }
  return true;
}

// The window system keeps the pointer on whole pixels: a warp to a centre between two pixels
// lands on one of them, so every pixel touching the centre counts as centred.
bool MouseEventHandler::Centred(float x, float y, float cx, float cy) {
  return std::fabs(x - cx) <= kCentrePixel && std::fabs(y - cy) <= kCentrePixel;
}

// Each warp is a round trip to the window system and comes back as one more pointer event, so
// the pointer is warped at most once per pass.
void MouseEventHandler::WarpToCentre(osgGA::GUIActionAdapter& aa, float cx, float cy) {
  if (warpedThisPass_) return;
  warpedThisPass_ = true;
  awaitingWarp_ = true;
  warpAge_ = 0;
  aa.requestWarpPointer(cx, cy);
}

// One look step of a move or frame event. The frame event closes the pass, so a warp whose
// motion has not come back by the end of the next pass is given up there.
void MouseEventHandler::LookStep(osgGA::GUIActionAdapter& aa, bool frame, float x, float y) {
  const float cx = inputWidth_ * 0.5f, cy = inputHeight_ * 0.5f;
  if (frame && awaitingWarp_ && ++warpAge_ > 1) awaitingWarp_ = false;
  if (recentre_) {
    recentre_ = false;
    if (!Centred(x, y, cx, cy)) WarpToCentre(aa, cx, cy);
    return;
  }
  if (awaitingWarp_) {
    // Motion queued before our warp took effect is no new offset; the warp's own motion (the
    // pointer on the centre) ends the wait.
    if (!frame && Centred(x, y, cx, cy)) awaitingWarp_ = false;
    return;
  }
  if (pendingX_ == 0) {
    const float dx = x - cx;
    if (std::fabs(dx) > kDeadZone) pendingX_ = dx * sensitivity_ / kLookDivisor;
  }
  if (pendingY_ == 0) {
    const float dy = y - cy;
    if (std::fabs(dy) > kDeadZone) pendingY_ = dy * sensitivity_ / kLookDivisor;
  }
  if (!Centred(x, y, cx, cy)) WarpToCentre(aa, cx, cy);
}

MouseLook MouseEventHandler::UpdateLook() {
  if (ringIndex_ >= ringSize_) ringIndex_ = 0;
  ringX_[ringIndex_] = pendingX_;
  ringY_[ringIndex_] = pendingY_;
  ++ringIndex_;
  float sx = 0, sy = 0;
  for (int i = 0; i < ringSize_; ++i) {
    sx += ringX_[i];
    sy += ringY_[i];
  }
  const bool alt = Alternative();
  if ((lookMode_ && !alt) || (lookAllowed_ && alt)) {
    yaw_ += sx / ringSize_;
    pitch_ += sy / ringSize_;
    ClampPitch();
  }
  MouseLook look;
  look.pitch = pitch_;
  look.yaw = yaw_;
  pendingX_ = pendingY_ = 0;
  return look;
}

MouseEventBatch MouseEventHandler::TakeEvents() {
  MouseEventBatch batch;
  const bool alt = Alternative();
  const bool active = (pointerMode_ && !lookMode_ && !alt) || (pointerAllowed_ && alt);
  if (!active) return batch;
  batch.events.swap(pendingEvents_);
  MouseEvent last;
  last.kind = 0;
  last.x = lastX_;
  last.y = lastY_;
  last.time = osg::Timer::instance()->time_s();
  batch.events.push_back(last);
  batch.active = 1;
  return batch;
}

void MouseEventHandler::SetHoldFlags(bool look, bool pointer, bool third) {
  lookAllowed_ = look;
  pointerAllowed_ = pointer;
  third_ = third;
  if (!pointer && pointerMode_) {
    LeavePointerMode();
    lookMode_ = look;
  }
  if (!look) {
    lookMode_ = false;
    if (pointer) pointerMode_ = true;
  }
  if (!pointer) LeavePointerMode();
  if (!lookMode_ && !pointerMode_) {
    if (look) lookMode_ = true;
    if (pointer) {
      pointerMode_ = true;
      lookMode_ = false;
    }
  }
}

void MouseEventHandler::SetLookAngles(float yaw, float pitch) {
  yaw_ = yaw;
  pitch_ = pitch;
}
