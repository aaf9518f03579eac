// Named particle effects (smoke, sparks, fountains) and their settings. A missing effect, a
// name already in use or a name that is not an effect ends the program with its report.
#pragma once

#include <osg/Group>
#include <osg/ref_ptr>
#include <string>

#include "Scene/Particle/BaseParticleObject.h"

// Owns no effects itself: each effect is a child of the root and is found again by name on every
// call, and the destructor releases the root reference.
class InterfaceForParticle {
 public:
  explicit InterfaceForParticle(osg::ref_ptr<osg::Group> root);
  ~InterfaceForParticle();
  InterfaceForParticle(const InterfaceForParticle&) = delete;
  InterfaceForParticle& operator=(const InterfaceForParticle&) = delete;

  // Returns true without changing anything; effects already added stay under the root.
  bool Reset() { return true; }

  // Refuses a name that any node already uses, then builds the effect under the root and returns
  // true.
  bool AddParticle(const std::string& name);
  // Returns the first node with the name, which must be a particle effect; the returned reference
  // keeps it alive while a setter uses it.
  osg::ref_ptr<BaseParticleObject> FindParticleObject(const std::string& name);

  bool ParticleSetLifeTime(const std::string& name, float t);
  bool ParticleSetSizeRange(const std::string& name, float minimum, float maximum);
  bool ParticleSetAlphaRange(const std::string& name, float minimum, float maximum);
  bool ParticleSetColorRange(const std::string& name, float r1, float g1, float b1, float a1, float r2, float g2,
                             float b2, float a2);
  bool ParticleSetRadius(const std::string& name, float r);
  bool ParticleSetMass(const std::string& name, float m);
  bool ParticleSetAngle(const std::string& name, float x, float y, float z);
  bool ParticleSetDefaultAttributes(const std::string& name, const std::string& texture, bool emissive, bool lighting);
  bool ParticleSetEmitterAngle(const std::string& name, float phiMin, float phiMax, float thetaMin, float thetaMax);
  bool ParticleSetSpeed(const std::string& name, float minimum, float maximum);
  bool ParticleSetEmitterRadius(const std::string& name, float minimum, float maximum);
  bool ParticleSetRateRange(const std::string& name, float minimum, float maximum);

 private:
  osg::ref_ptr<osg::Group> root_;
};
