// One named particle effect: a transform that carries the emitter and the updater, plus the
// separate emitter transform that holds the particle system's drawable.
#pragma once

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>
#include <osgParticle/Counter>
#include <osgParticle/ModularEmitter>
#include <osgParticle/Particle>
#include <osgParticle/ParticleSystem>
#include <osgParticle/ParticleSystemUpdater>
#include <osgParticle/RadialShooter>
#include <osgParticle/SectorPlacer>
#include <string>

class BaseParticleObject : public osg::MatrixTransform {
 public:
  // Builds the effect with its defaults and adds both transforms to the parent group.
  BaseParticleObject(const std::string& name, osg::Group* parent);

  osgParticle::Particle& Template() { return *template_; }
  // Copies the template into the particle system as the template of new particles.
  void ApplyTemplate();

  osgParticle::ParticleSystem* System() const { return system_.get(); }
  osgParticle::ModularEmitter* Emitter() const { return emitter_.get(); }
  osgParticle::Counter* Counter() const { return counter_.get(); }
  osgParticle::ParticleSystemUpdater* Updater() const { return updater_.get(); }
  osgParticle::RadialShooter* Shooter() const { return shooter_.get(); }
  osgParticle::SectorPlacer* Placer() const { return placer_.get(); }
  osg::MatrixTransform* EmitterTransform() const { return emitterTransform_.get(); }
  // Sets the counter's rate range when it is a random-rate counter (as it is from creation).
  void SetRateRange(float minimum, float maximum);

 protected:
  ~BaseParticleObject() override;

 private:
  osgParticle::Particle* template_;
  osg::ref_ptr<osgParticle::ParticleSystem> system_;
  osg::ref_ptr<osgParticle::ModularEmitter> emitter_;
  osg::ref_ptr<osgParticle::Counter> counter_;
  osg::ref_ptr<osgParticle::ParticleSystemUpdater> updater_;
  osg::ref_ptr<osgParticle::RadialShooter> shooter_;
  osg::ref_ptr<osgParticle::SectorPlacer> placer_;
  osg::ref_ptr<osg::MatrixTransform> emitterTransform_;
  osg::ref_ptr<osg::Group> parent_;
};
