// The walking keys' held state, one movement command per frame, and F10 to end the run.
#pragma once

#include <osgGA/GUIEventHandler>

#include "user/KeyTranslationTable.h"

struct MovementCommand {
  int kind = 1;
  float sideways = 0;  // +1 right, -1 left
  float forward = 0;   // +1 forward, +2 running, -1 back
  float vertical = 0;  // -1 crouching
  bool zHeld = false;  // the zoom key
};

class KeyboardEventHandler : public osgGA::GUIEventHandler {
 public:
  static constexpr int kExitKey = 0xFFC7;  // F10

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  MovementCommand GetMovementCommand() const;
  void SetExitLock(bool lock) { exitLock_ = lock; }
  void SetHoldFlags(bool a, bool b, bool c);

 private:
  void ClearHeldKeys();

  KeyTranslationTable table_;
  bool forward_ = false, back_ = false, right_ = false, left_ = false, crouch_ = false, zHeld_ = false, run_ = false;
  const int forwardKey_ = 87, backKey_ = 83, rightKey_ = 68, leftKey_ = 65, crouchKey_ = 0xFFE3, zKey_ = 90;
  bool hold_[3] = {false, false, false};
  bool exitLock_ = false;
};
