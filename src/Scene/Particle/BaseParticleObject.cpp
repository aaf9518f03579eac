/*
 * Assembles one particle effect. A template is copied into a particle system, and a modular
 * emitter with a radial shooter, a sector placer and a living-particle counter feeds that system.
 * An updater advances the system, and a geode with its drawable sits under a separate emitter
 * transform. The emitter and the updater are children of this transform, and both transforms are
 * added to the parent, whose child list keeps them alive.
 */
#include "Scene/Particle/BaseParticleObject.h"

#include <iostream>
#include <osg/Geode>
#include <osgParticle/RandomRateCounter>

#include "Scene/Particle/LivingParticleCounter.h"

BaseParticleObject::BaseParticleObject(const std::string& name, osg::Group* parent)
    : template_(new osgParticle::Particle), parent_(parent) {
  setName(name);

  template_->setLifeTime(3.0);
  template_->setSizeRange(osgParticle::rangef(0.75f, 3.0f));
  template_->setAlphaRange(osgParticle::rangef(0.0f, 1.5f));
  template_->setColorRange(osgParticle::rangev4(osg::Vec4(1.0f, 0.5f, 0.3f, 1.5f), osg::Vec4(0.0f, 0.0f, 0.0f, 0.0f)));
  template_->setRadius(0.05f);
  template_->setMass(0.05f);

  system_ = new osgParticle::ParticleSystem;
  system_->setDefaultAttributes("", false, false, 0);
  // The template is filled before this; later template changes reach the system only through
  // another ApplyTemplate.
  ApplyTemplate();

  emitter_ = new osgParticle::ModularEmitter;
  shooter_ = new osgParticle::RadialShooter;
  emitter_->setShooter(shooter_.get());
  shooter_->setThetaRange(-0.2f, 0.2f);
  shooter_->setPhiRange(-3.2f, 3.2f);
  shooter_->setInitialSpeedRange(10.0f, 10.0f);
  shooter_->setInitialRotationalSpeedRange(osg::Vec3(0, 0, 0), osg::Vec3(0, 0, 0));
  placer_ = new osgParticle::SectorPlacer;
  placer_->setCenter(0, 0, 0);
  placer_->setRadiusRange(0.1f, 0.2f);
  placer_->setPhiRange(0.0f, 2.0f * osg::PIf);
  emitter_->setPlacer(placer_.get());
  // RELATIVE_RF places new particles relative to the emitter's place in the graph, that is, below
  // this transform.
  emitter_->setReferenceFrame(osgParticle::ParticleProcessor::RELATIVE_RF);

  emitter_->setParticleSystem(system_.get());
  // The emitter's own random-rate counter is replaced by one that bounds the living particles:
  // deliberately, so that no rate a script sets can fill memory.
  emitter_->setCounter(new LivingParticleCounter(name, system_.get()));
  // counter_ holds the counter just installed, so SetRateRange acts on it, and only if it is a
  // random-rate counter.
  counter_ = emitter_->getCounter();
  SetRateRange(20.0f, 30.0f);

  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(system_.get());
  emitterTransform_ = new osg::MatrixTransform;
  emitterTransform_->setName(name + "_emitter");
  emitterTransform_->addChild(geode.get());

  updater_ = new osgParticle::ParticleSystemUpdater;
  updater_->addParticleSystem(system_.get());

  parent_->addChild(emitterTransform_.get());
  addChild(updater_.get());
  addChild(emitter_.get());
  // Adding this to the parent hands the parent a reference, so a caller's ref_ptr can drop without
  // destroying the effect.
  parent_->addChild(this);
}

BaseParticleObject::~BaseParticleObject() {
  std::cout << "Destructor BaseParticleObject: " << getName() << std::endl;
  // The template is held only here through a raw pointer and freed with the effect.
  delete template_;
  template_ = nullptr;
}

void BaseParticleObject::ApplyTemplate() { system_->setDefaultParticleTemplate(*template_); }

void BaseParticleObject::SetRateRange(float minimum, float maximum) {
  if (auto* rate = dynamic_cast<osgParticle::RandomRateCounter*>(counter_.get())) rate->setRateRange(minimum, maximum);
}
