// What the graphic scene tells its one observer: every model it loads, before the model joins
// the scene.
#pragma once

#include <osg/Node>

#include "base/Observer.h"

class GraphicSceneClassObserver : public Base::Observer {
 public:
  ~GraphicSceneClassObserver() override {}
  virtual void OnObjectLoaded(osg::Node* model) = 0;
};
