// The counter of a particle effect: a random rate like the scene library's own, but one system
// never holds more than kMaxLivingParticles living particles. A script may ask for any rate, and
// the library makes (and reserves room for) every particle asked for in a frame, so a high rate
// fills memory within a few frames.
#pragma once

#include <osg/observer_ptr>
#include <osgParticle/ParticleSystem>
#include <osgParticle/RandomRateCounter>
#include <string>

constexpr int kMaxLivingParticles = 100000;

class LivingParticleCounter : public osgParticle::RandomRateCounter {
 public:
  LivingParticleCounter(const std::string& name, osgParticle::ParticleSystem* system);

  int numParticlesToCreate(double dt) const override;
  // The room the library reserves in the system, kept between 0 and the bound (a negative life
  // time would make it negative, which the library reads as a huge size).
  int getEstimatedMaxNumOfParticles(double lifeTime) const override;

 protected:
  ~LivingParticleCounter() override = default;

 private:
  std::string name_;
  osg::observer_ptr<osgParticle::ParticleSystem> system_;
  mutable double carry_ = 0.0;
  mutable bool told_ = false;
};
