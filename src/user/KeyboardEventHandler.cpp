/*
 * Tracks which walking keys are held, turning the viewer's key events into one MovementCommand per
 * request. handle translates each key through table_ and sets or clears flags, and
 * GetMovementCommand reads those flags only while the third hold flag is set. Pressing a direction
 * clears its opposite, and crouch clears every held direction. F10 ends the viewer unless the exit
 * lock is on.
 */
#include "user/KeyboardEventHandler.h"

#include <iostream>
#include <osgViewer/Viewer>

using GEA = osgGA::GUIEventAdapter;

// Only hold_[2] is read in this file: it gates GetMovementCommand.
void KeyboardEventHandler::SetHoldFlags(bool a, bool b, bool c) {
  hold_[0] = a;
  hold_[1] = b;
  hold_[2] = c;
}

// zHeld_ is left as it is, so the zoom key survives a crouch.
void KeyboardEventHandler::ClearHeldKeys() { forward_ = back_ = right_ = left_ = crouch_ = run_ = false; }

bool KeyboardEventHandler::handle(const GEA& ea, osgGA::GUIActionAdapter& aa) {
  if (ea.getEventType() == GEA::KEYDOWN) {
    const int code = table_.Translate(ea.getKey());
    const int mask = ea.getModKeyMask();
    // Left Shift alone (or both Shifts) runs; any other modifier, Num Lock included, does not.
    run_ = mask == GEA::MODKEY_LEFT_SHIFT || mask == (GEA::MODKEY_LEFT_SHIFT | GEA::MODKEY_RIGHT_SHIFT);
    // The later press wins. Releasing it does not restore the opposite key, even if that key is
    // still down, until it is pressed again.
    if (code == forwardKey_) forward_ = true, back_ = false;
    if (code == backKey_) back_ = true, forward_ = false;
    if (code == rightKey_) right_ = true, left_ = false;
    if (code == leftKey_) left_ = true, right_ = false;
    if (code == crouchKey_) {
      ClearHeldKeys();
      crouch_ = true;
    }
    if (code == zKey_) zHeld_ = true;
    if (code == kExitKey && !exitLock_) {
      std::cout << "F10 - Exit process .." << std::endl;
      // The run only ends when the action adapter is an osgViewer::Viewer; otherwise just the
      // message is printed.
      if (auto* viewer = dynamic_cast<osgViewer::Viewer*>(&aa)) viewer->setDone(true);
    }
    return true;
  }
  if (ea.getEventType() == GEA::KEYUP) {
    const int code = table_.Translate(ea.getKey());
    if (code == forwardKey_) forward_ = false;
    if (code == backKey_) back_ = false;
    if (code == rightKey_) right_ = false;
    if (code == leftKey_) left_ = false;
    if (code == crouchKey_) crouch_ = false;
    if (code == zKey_) zHeld_ = false;
    return true;
  }
  return false;
}

MovementCommand KeyboardEventHandler::GetMovementCommand() const {
  MovementCommand m;
  // With movement held off the command keeps its defaults: kind 1, zero motion, zHeld false.
  if (!hold_[2]) return m;
  if (right_ && !left_) m.sideways = 1;
  if (left_ && !right_) m.sideways = -1;
  // For example, W with Left Shift down gives forward 2, and W alone gives 1.
  if (forward_ && !back_) m.forward = run_ ? 2.0f : 1.0f;
  if (back_ && !forward_) m.forward = -1;
  if (crouch_) m.vertical = -1;
  m.zHeld = zHeld_;
  return m;
}
