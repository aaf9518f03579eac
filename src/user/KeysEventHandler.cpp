/*
 * Buffers each key press and release, with its Shift, Ctrl and Alt state, until TakeKeys hands the
 * batch over.
 */
#include "user/KeysEventHandler.h"

using GEA = osgGA::GUIEventAdapter;

bool KeysEventHandler::handle(const GEA& ea, osgGA::GUIActionAdapter&) {
  KeyRecord r;
  if (ea.getEventType() == GEA::KEYDOWN)
    r.kind = 0;
  else if (ea.getEventType() == GEA::KEYUP)
    r.kind = 1;
  else
    return false;
  r.key = r.keyAgain = ea.getKey();
  const int mask = ea.getModKeyMask();
  // Either Shift key sets shift, whatever other modifiers are down.
  r.shift = (mask & (GEA::MODKEY_LEFT_SHIFT | GEA::MODKEY_RIGHT_SHIFT)) != 0;
  r.ctrl = (mask & (GEA::MODKEY_LEFT_CTRL | GEA::MODKEY_RIGHT_CTRL)) != 0;
  r.alt = (mask & (GEA::MODKEY_LEFT_ALT | GEA::MODKEY_RIGHT_ALT)) != 0;
  buffer_.push_back(r);
  return true;
}

KeyRecordList KeysEventHandler::TakeKeys() {
  KeyRecordList out;
  // The swap hands over the records and leaves buffer_ empty.
  out.swap(buffer_);
  return out;
}
