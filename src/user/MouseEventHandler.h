// The mouse as the trainee's head (look mode: offsets from the window centre turn the view)
// and hand (pointer mode: presses, drags and releases for the hands). The right button
// switches between them.
#pragma once

#include <memory>
#include <osg/observer_ptr>
#include <osgGA/GUIEventHandler>
#include <vector>

#include "os/PointerPort.h"

class ConfigureClass;

struct MouseEvent {
  int kind = 0;  // 0 position at frame end, 1 left press, 2 left drag, 3 left release, 4 middle press
  float x = 0, y = 0;
  double time = 0;
};

struct MouseEventBatch {
  std::vector<MouseEvent> events;
  int active = 0;  // 1 when pointer input is active this frame
};

struct MouseLook {
  float pitch = 0;
  float roll = 0;
  float yaw = 0;
  int valid = 1;
};

class MouseEventHandler : public osgGA::GUIEventHandler {
 public:
  static constexpr int kMaxRingSize = 1000;

  explicit MouseEventHandler(ConfigureClass* config);

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  MouseLook UpdateLook();
  MouseEventBatch TakeEvents();
  void SetHoldFlags(bool look, bool pointer, bool third);
  void SetLookAngles(float yaw, float pitch);

  bool LookMode() const { return lookMode_; }
  bool PointerMode() const { return pointerMode_; }
  int RingSize() const { return ringSize_; }
  float PendingX() const { return pendingX_; }
  float PendingY() const { return pendingY_; }

 private:
  bool Alternative() const;
  void TakeRange(const osgGA::GUIEventAdapter& ea);
  void ToPixel(float x, float y, int& px, int& py) const;
  void FromPixel(int px, int py, float& x, float& y) const;
  void RealPixel(int& px, int& py) const;
  bool TakeLeave(int& px, int& py);
  bool HeldElsewhere();
  void Warp(osgGA::GUIActionAdapter& aa, float x, float y);
  void WarpToPixel(osgGA::GUIActionAdapter& aa, int px, int py);
  bool CollectsButtons() const;
  void Append(int kind, const osgGA::GUIEventAdapter& ea);
  void ClampPitch();
  void EnterLookMode();
  void LeavePointerMode();
  void EdgeStep(osgGA::GUIActionAdapter& aa, float x, float y);
  bool EdgeOffset(float v, float size, float& pending, float& to) const;
  void LookStep(osgGA::GUIActionAdapter& aa, bool frame, float x, float y);
  void TakeOffset(float dx, float dy);
  void WarpToCentre(osgGA::GUIActionAdapter& aa);

  bool lookAllowed_ = true, lookMode_ = true, pointerAllowed_ = true, pointerMode_ = false;
  float yaw_ = 0, pitch_ = 0;
  float pendingX_ = 0, pendingY_ = 0;
  std::vector<float> ringX_, ringY_;
  int ringIndex_ = 0;
  int ringSize_ = 1;
  int inputWidth_ = 0, inputHeight_ = 0;
  // The event range as the window's pixels: x from xMin_, y from yMax_ down when yUp_.
  float xMin_ = 0, yMin_ = 0, yMax_ = 0;
  bool yUp_ = true;
  int pixelWidth_ = 0, pixelHeight_ = 0;  // the window's size in pixels
  bool resizedPass_ = false;              // the window changed size in this pass
  bool outside_ = false;                  // the pointer left the window and is not back yet
  float sensitivity_ = 0;
  bool recentre_ = true;
  std::vector<MouseEvent> pendingEvents_;
  float lastX_ = 0, lastY_ = 0;
  bool third_ = true;
  bool warpedThisPass_ = false;  // the pointer has been warped since the last frame event
  bool awaitingWarp_ = false;    // the motion of our last warp has not come back yet
  int warpAge_ = 0;              // frame events since that warp
  ConfigureClass* config_;
  // The window system's pointer for the window the events come from (null without one: then
  // the viewer's own warp is used).
  std::unique_ptr<Platform::PointerPort> pointer_;
  osg::observer_ptr<const osg::GraphicsContext> pointerContext_;
};
