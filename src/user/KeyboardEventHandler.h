// Keyboard events of the viewer: F10 ends the run unless the script has locked it.
#pragma once

#include <osgGA/GUIEventHandler>

class KeyboardEventHandler : public osgGA::GUIEventHandler {
 public:
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void SetExitLock(bool lock) { exitLock_ = lock; }

 private:
  bool exitLock_ = false;
};
