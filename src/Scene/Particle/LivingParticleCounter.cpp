/*
 * Each frame, a count is drawn from the rate range and capped so that the watched system's living
 * particles never go past the bound. The leftover fraction is carried over to the next frame. The
 * reserve estimate is capped by the same bound.
 */
#include "Scene/Particle/LivingParticleCounter.h"

#include <algorithm>
#include <cmath>
#include <iostream>

LivingParticleCounter::LivingParticleCounter(const std::string& name, osgParticle::ParticleSystem* system)
    : name_(name), system_(system) {}

int LivingParticleCounter::numParticlesToCreate(double dt) const {
  // As the library's random rate: at most one second's worth at the highest rate, the fraction
  // carried to the next frame.
  const double rate = getRateRange().get_random();
  carry_ += std::min(dt * rate, static_cast<double>(getRateRange().maximum));
  // A non-finite or negative amount would spoil the carry for every later frame, so the carry
  // restarts at zero.
  if (!std::isfinite(carry_) || carry_ < 0.0) carry_ = 0.0;
  double wanted = std::floor(carry_);
  carry_ -= wanted;
  osg::ref_ptr<osgParticle::ParticleSystem> system;
  // When the system is gone the lock fails, and the system counts as empty.
  const int living = system_.lock(system) ? system->numParticles() - system->numDeadParticles() : 0;
  const double room = std::max(0, kMaxLivingParticles - living);
  // For example, with 99,990 living and 30 wanted, only 10 are made and the fraction is dropped,
  // so a blocked frame banks nothing.
  if (wanted > room) {
    wanted = room;
    carry_ = 0.0;
    if (!told_) {
      std::cout << "Particle: " << name_ << " holds " << kMaxLivingParticles << " living particles, no more are made"
                << std::endl;
      told_ = true;
    }
  }
  return static_cast<int>(wanted);
}

int LivingParticleCounter::getEstimatedMaxNumOfParticles(double lifeTime) const {
  const double estimate = static_cast<double>(getRateRange().maximum) * lifeTime;
  // The negated test also returns 0 for NaN.
  if (!(estimate > 0.0)) return 0;
  return static_cast<int>(std::min(estimate, static_cast<double>(kMaxLivingParticles)));
}
