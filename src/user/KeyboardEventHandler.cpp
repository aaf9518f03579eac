#include "user/KeyboardEventHandler.h"

#include <osgViewer/View>

bool KeyboardEventHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (ea.getEventType() == osgGA::GUIEventAdapter::KEYDOWN && ea.getKey() == osgGA::GUIEventAdapter::KEY_F10 &&
      !exitLock_) {
    if (auto* view = dynamic_cast<osgViewer::View*>(&aa)) view->getViewerBase()->setDone(true);
  }
  return false;
}
