// The scene's shader component and the graphic scene's observer. Bump materials, the sky and
// the ceramic shaders arrive with their own work; until then a loaded model is left as it is.
#pragma once

#include <osg/Group>
#include <osg/ref_ptr>

#include "Scene/Graphic/GraphicSceneClassObserver.h"

class InterfaceForShaders : public GraphicSceneClassObserver {
 public:
  InterfaceForShaders(osg::ref_ptr<osg::Group> root, bool bumpEnabled) : root_(root), bumpEnabled_(bumpEnabled) {}

  void OnObjectLoaded(osg::Node*) override {}
  bool Reset() { return true; }
  bool BumpEnabled() const { return bumpEnabled_; }

 private:
  osg::ref_ptr<osg::Group> root_;
  bool bumpEnabled_;
};
