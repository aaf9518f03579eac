#include "user/MouseEventHandler.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <osg/Timer>
#include <osgViewer/View>

#include "base/ConfigureClass.h"
#include "base/Fatal.h"

using GEA = osgGA::GUIEventAdapter;

namespace {
const float kEdgeBand = 35.0f;
const float kDeadZone = 1.5f;
const float kLookDivisor = 6.0f;
const float kEdgeDivisor = -3.0f;
const float kPitchMin = -75.0f;
const float kPitchMax = 65.0f;
const float kMaxSensitivity = 100.0f;  // one pixel already turns the head by 16 degrees
const float kDefaultSensitivity = 0.4f;
}  // namespace

MouseEventHandler::MouseEventHandler(ConfigureClass* config) : config_(config) {
  std::cout << std::endl << "\tMouseEventHandler constructor ... " << std::endl;
  // A sensitivity that is no finite number of a sane size turns the head by NaN or infinity;
  // like the ring size below it is refused with the value as the file has it.
  sensitivity_ = config_->GetFloat("#MouseSens");
  if (!std::isfinite(sensitivity_) || std::fabs(sensitivity_) > kMaxSensitivity) {
    Warn("#MouseSens ", config_->GetString("#MouseSens"), " is out of range, using ", kDefaultSensitivity);
    sensitivity_ = kDefaultSensitivity;
  }
  const float blurValue = config_->GetFloat("#MouseBlur");
  // Truncated; NaN and huge values land in the bounds below.
  const int blur =
      std::isnan(blurValue)
          ? 0
          : (blurValue > kMaxRingSize ? kMaxRingSize + 1 : (blurValue < 0 ? 0 : static_cast<int>(blurValue)));
  // The smoothing divides by the ring size: at least one slot, and a bounded number of them.
  ringSize_ = blur < 1 ? 1 : (blur > kMaxRingSize ? kMaxRingSize : blur);
  if (ringSize_ != blur) Warn("#MouseBlur ", config_->GetString("#MouseBlur"), " is out of range, using ", ringSize_);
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

// Every event's range spans the window's pixels (0 .. width - 1, and so on); the window system
// keeps the pointer on those whole pixels.
void MouseEventHandler::TakeRange(const GEA& ea) {
  inputWidth_ = static_cast<int>(ea.getXmin() + ea.getXmax());
  inputHeight_ = static_cast<int>(ea.getYmin() + ea.getYmax());
  xMin_ = ea.getXmin();
  yMin_ = ea.getYmin();
  yMax_ = ea.getYmax();
  yUp_ = ea.getMouseYOrientation() == GEA::Y_INCREASING_UPWARDS;
  // A window that is gone takes its pointer port along: no request may name it any more.
  if (pointer_ && !pointerContext_.valid()) pointer_.reset();
  const osg::GraphicsContext* context = ea.getGraphicsContext();
  if (context && context != pointerContext_.get()) {
    pointerContext_ = context;
    pointer_ = Platform::PointerPortFor(context);
  }
  // The window's own size: the events keep the old range until the pointer moves again.
  int width = static_cast<int>(std::lround(ea.getXmax() - ea.getXmin())) + 1;
  int height = static_cast<int>(std::lround(ea.getYmax() - ea.getYmin())) + 1;
  if (pointer_ && pointerContext_.valid() && pointerContext_->getTraits()) {
    width = pointerContext_->getTraits()->width;
    height = pointerContext_->getTraits()->height;
  }
  // A window that changed size leaves every stored position stale: the pass takes no offset
  // and the pointer is brought to the new centre.
  if (pixelWidth_ > 2 && pixelHeight_ > 2 && width > 2 && height > 2 &&
      (width != pixelWidth_ || height != pixelHeight_)) {
    resizedPass_ = true;
    recentre_ = true;
  }
  if (width > 2 && height > 2) {
    pixelWidth_ = width;
    pixelHeight_ = height;
  }
}

bool MouseEventHandler::handle(const GEA& ea, osgGA::GUIActionAdapter& aa) {
  TakeRange(ea);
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
    if (type == GEA::FRAME) warpedThisPass_ = resizedPass_ = false;
    return true;
  }
  EdgeStep(aa, x, y);
  return true;
}

// The targets are pixels just outside each band: with whole-pixel warps the pointer leaves
// the band and stays out of it until the user moves it back in. A corner is in two bands at
// once and gets one warp out of both: a warp out of one band alone (to the last frame's other
// coordinate) put it back into the other, and each such warp came back as one more nudge.
void MouseEventHandler::EdgeStep(osgGA::GUIActionAdapter& aa, float x, float y) {
  float toX = lastX_, toY = lastY_;
  bool warp = false;
  if (EdgeOffset(x, static_cast<float>(inputWidth_), pendingX_, toX)) warp = true;
  if (EdgeOffset(y, static_cast<float>(inputHeight_), pendingY_, toY)) warp = true;
  if (!warp) return;
  // The other coordinate is the last frame's, as for an edge, but never inside a band.
  toX = std::min(std::max(toX, kEdgeBand), inputWidth_ - kEdgeBand);
  toY = std::min(std::max(toY, kEdgeBand), inputHeight_ - kEdgeBand);
  Warp(aa, toX, toY);
}

// One axis of the edge turning: true, with the offset and the coordinate to warp to, when v
// lies in the band at either end of 0..size.
bool MouseEventHandler::EdgeOffset(float v, float size, float& pending, float& to) const {
  if (v < kEdgeBand) {
    pending = (kEdgeBand - v) * sensitivity_ / kEdgeDivisor;
    to = kEdgeBand;
    return true;
  }
  if (v > size - kEdgeBand) {
    pending = ((size - kEdgeBand) - v) * sensitivity_ / kEdgeDivisor;
    to = size - kEdgeBand;
    return true;
  }
  return false;
}

// An event position as the window's pixel (origin top left), and back.
void MouseEventHandler::ToPixel(float x, float y, int& px, int& py) const {
  px = static_cast<int>(std::lround(x - xMin_));
  py = static_cast<int>(std::lround(yUp_ ? yMax_ - y : y - yMin_));
}

void MouseEventHandler::FromPixel(int px, int py, float& x, float& y) const {
  x = xMin_ + px;
  y = yUp_ ? yMax_ - py : yMin_ + py;
}

// Moves the pointer to an event position. Through the window system's pointer the position
// becomes the window's own pixel exactly (the viewer's warp flips y against the window's height
// rather than its last row, one pixel off); the viewer is told as its own warp tells it, so the
// frame event carries the new position at once.
void MouseEventHandler::Warp(osgGA::GUIActionAdapter& aa, float x, float y) {
  int px = 0, py = 0;
  ToPixel(x, y, px, py);
  WarpToPixel(aa, px, py);
}

void MouseEventHandler::WarpToPixel(osgGA::GUIActionAdapter& aa, int px, int py) {
  float x = 0, y = 0;
  FromPixel(px, py, x, y);
  if (!pointer_) {
    aa.requestWarpPointer(x, y);
    return;
  }
  pointer_->Warp(px, py);
  if (auto* view = dynamic_cast<osgViewer::View*>(&aa)) view->getEventQueue()->mouseWarped(x, y);
}

// Where the pointer is: the event's position while it is fresh, the window system's answer
// after a mode switch or a size change (the stored position may be from before either).
void MouseEventHandler::RealPixel(int& px, int& py) const {
  int rx = 0, ry = 0;
  if (pointer_ && pointer_->Position(rx, ry)) px = rx, py = ry;
}

// The pointer left the window without a motion inside it: its position is where it went.
bool MouseEventHandler::TakeLeave(int& px, int& py) {
  if (!pointer_ || !pointer_->TakeLeave(px, py)) return false;
  outside_ = true;
  return true;
}

// While another program holds the pointer (a menu, the window manager, a screen grabber) the
// motion it makes is none of the trainee's looking, and a warp would pull it from that program:
// nothing turns and nothing warps. Once the pointer is back, its next look step only brings it
// to the centre, so the distance it moved meanwhile turns nothing either.
bool MouseEventHandler::HeldElsewhere() {
  if (!pointer_) return false;
  if (pointer_->TakeReturn()) recentre_ = true;
  return pointer_->HeldElsewhere();
}

// Each warp is a round trip to the window system and comes back as one more pointer event, so
// the pointer is warped at most once per pass.
void MouseEventHandler::WarpToCentre(osgGA::GUIActionAdapter& aa) {
  if (warpedThisPass_) return;
  warpedThisPass_ = true;
  awaitingWarp_ = true;
  outside_ = false;
  warpAge_ = 0;
  WarpToPixel(aa, pixelWidth_ / 2, pixelHeight_ / 2);
}

void MouseEventHandler::TakeOffset(float dx, float dy) {
  if (pendingX_ == 0 && std::fabs(dx) > kDeadZone) pendingX_ = dx * sensitivity_ / kLookDivisor;
  if (pendingY_ == 0 && std::fabs(dy) > kDeadZone) pendingY_ = dy * sensitivity_ / kLookDivisor;
}

// One look step of a move or frame event. The centre is the window's middle pixel, the very
// pixel the pointer is warped to, so that a move left and the same move right measure the same
// distance. (Measuring from half of the event range, which ends one pixel short, put the centre
// between pixels and made every offset carry half a pixel right and up; this rule is kept over
// that one.) The frame event closes the pass, so a warp whose motion has not come back by the
// end of the next pass is given up there. The pointer is warped back whenever it is off the
// centre or has left the window: a pointer resting on the centre costs no request to the window
// system.
void MouseEventHandler::LookStep(osgGA::GUIActionAdapter& aa, bool frame, float x, float y) {
  const int cx = pixelWidth_ / 2, cy = pixelHeight_ / 2;
  if (frame && awaitingWarp_ && ++warpAge_ > 1) awaitingWarp_ = false;
  int px = 0, py = 0;
  ToPixel(x, y, px, py);
  const bool left = TakeLeave(px, py);
  if (HeldElsewhere()) return;
  if (recentre_) {
    recentre_ = false;
    RealPixel(px, py);
    if (outside_ || px != cx || py != cy) WarpToCentre(aa);
    return;
  }
  const bool centred = px == cx && py == cy;
  if (resizedPass_) {
    if (outside_ || !centred) WarpToCentre(aa);
    return;
  }
  if (awaitingWarp_ && !left) {
    // Motion queued before our warp took effect is no new offset; the warp's own motion (the
    // pointer on the centre) ends the wait.
    if (!frame && centred) awaitingWarp_ = false;
    if (outside_) WarpToCentre(aa);
    return;
  }
  // Offsets in the events' sense: x to the right, y upwards when the events count it so.
  TakeOffset(static_cast<float>(px - cx), static_cast<float>(yUp_ ? cy - py : py - cy));
  if (outside_ || !centred) WarpToCentre(aa);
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
