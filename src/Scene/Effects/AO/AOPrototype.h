// The effect's prototype in the scene graph library's effect registry, for the life of the
// process. It holds the registry itself, so the registry outlives the removal at exit whatever
// order the libraries' own statics are torn down in.
#pragma once

#include <osgFX/Registry>

#include "Scene/Effects/AO/SSAO.h"

class AOPrototype {
 public:
  AOPrototype() : registry_(osgFX::Registry::instance()), effect_(new osgFX::SSAO) {
    registry_->registerEffect(effect_.get());
  }
  ~AOPrototype() {
    registry_->removeEffect(effect_.get());
    effect_ = nullptr;
    registry_ = nullptr;
  }
  AOPrototype(const AOPrototype&) = delete;
  AOPrototype& operator=(const AOPrototype&) = delete;

  const osgFX::SSAO* Effect() const { return effect_.get(); }

 private:
  osg::ref_ptr<osgFX::Registry> registry_;
  osg::ref_ptr<osgFX::SSAO> effect_;
};
