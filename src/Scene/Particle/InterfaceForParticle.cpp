/*
 * Each setter finds its effect by name through FindParticleObject, which searches below the root.
 * It then changes the template and applies it with ApplyTemplate, or changes the shooter, placer,
 * system or counter directly. Lookup failures are thrown as ErrorClass inside a lambda handed to
 * ReportOnError, and a value no particle can live by is refused with one printed line. Every
 * setter returns true, refused or not, so only the printed line shows a refusal.
 */
#include "Scene/Particle/InterfaceForParticle.h"

#include <cmath>
#include <iostream>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "base/ErrorClass.h"
#include "base/Fatal.h"

namespace {

const char* const kFile = "src\\Scene\\Particle\\InterfaceForParticle";

// A setter's value that no particle can live by is refused with one line, and the effect keeps
// what it had.
bool Refused(bool refuse, const char* op, const char* what, const std::string& name) {
  // Returns its condition, so a caller can test and print in one expression.
  if (refuse) std::cout << op << ": " << what << " refused: " << name << std::endl;
  return refuse;
}

}  // namespace

InterfaceForParticle::InterfaceForParticle(osg::ref_ptr<osg::Group> root) : root_(std::move(root)) {}

InterfaceForParticle::~InterfaceForParticle() {
  std::cout << "Destructor InterfaceForParticle." << std::endl;
  root_ = nullptr;
}

bool InterfaceForParticle::AddParticle(const std::string& name) {
  ReportOnError([&] {
    FindNamedNodeVisitor v(name);
    v.SearchIn(root_.get());
    // Any node with the name counts, not just particle effects, so an effect cannot share its name
    // with a model.
    if (!v.Found().empty())
      throw ErrorClass(kFile, 45, "InterfaceForParticle::AddParticle", "Add new Particle: Name already use: " + name,
                       3);
  });
  // The local reference ends at return; the effect lives on because its constructor added it to
  // the root.
  osg::ref_ptr<BaseParticleObject> object = new BaseParticleObject(name, root_.get());
  return true;
}

osg::ref_ptr<BaseParticleObject> InterfaceForParticle::FindParticleObject(const std::string& name) {
  const char* const function = "InterfaceForParticle::FindParticleObject";
  return ReportOnError([&] {
    FindNamedNodeVisitor v(name);
    v.SearchIn(root_.get());
    if (v.Found().empty()) throw ErrorClass(kFile, 160, function, "Find objects in Root - FALSE!  " + name, 3);
    // With several matches, the first one found is used after a warning.
    if (v.Found().size() > 1) Warn("Duplicate names - ", name);
    osg::ref_ptr<BaseParticleObject> object = dynamic_cast<BaseParticleObject*>(v.Found().front().get());
    // A match that is some other kind of node fails the cast and is reported instead of used.
    if (!object) throw ErrorClass(kFile, 156, function, "Object - NOT particle! " + name, 3);
    return object;
  });
}

bool InterfaceForParticle::ParticleSetLifeTime(const std::string& name, float t) {
  // The lookup runs before the value check, so an unknown name is reported even when the value
  // would also be refused.
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  // Kept from the scene library taking a negative life time for a huge number of particles to
  // make room for, which ends the player in the middle of a frame.
  if (Refused(!(std::isfinite(t) && t >= 0.0f), "ParticleSetLifeTime", "negative or not finite life time", name))
    return true;
  p->Template().setLifeTime(t);
  p->ApplyTemplate();
  return true;
}

bool InterfaceForParticle::ParticleSetSizeRange(const std::string& name, float minimum, float maximum) {
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  // Template setters change only particles created after ApplyTemplate; living particles keep
  // their values.
  p->Template().setSizeRange(osgParticle::rangef(minimum, maximum));
  p->ApplyTemplate();
  return true;
}

bool InterfaceForParticle::ParticleSetAlphaRange(const std::string& name, float minimum, float maximum) {
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  p->Template().setAlphaRange(osgParticle::rangef(minimum, maximum));
  p->ApplyTemplate();
  return true;
}

bool InterfaceForParticle::ParticleSetColorRange(const std::string& name, float r1, float g1, float b1, float a1,
                                                 float r2, float g2, float b2, float a2) {
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  p->Template().setColorRange(osgParticle::rangev4(osg::Vec4(r1, g1, b1, a1), osg::Vec4(r2, g2, b2, a2)));
  p->ApplyTemplate();
  return true;
}

bool InterfaceForParticle::ParticleSetRadius(const std::string& name, float r) {
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  p->Template().setRadius(r);
  p->ApplyTemplate();
  return true;
}

bool InterfaceForParticle::ParticleSetMass(const std::string& name, float m) {
  // Example: m = 1e-40 gives 1 / m = 1e40, above the largest float of about 3.4e38, so the inverse
  // is infinite and refused, while m = 1e-30 gives 1e30 and passes; a NaN mass fails the same
  // test.
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  // The template keeps 1 / m as well: a mass of 0 would make it infinite, and so does a mass
  // too small for its inverse to be a float (1e-45).
  if (Refused(m == 0.0f, "ParticleSetMass", "mass 0", name) ||
      Refused(!std::isfinite(1.0f / m), "ParticleSetMass", "mass without a finite inverse", name))
    return true;
  p->Template().setMass(m);  // also sets the inverse mass to 1 / m
  p->ApplyTemplate();
  return true;
}

bool InterfaceForParticle::ParticleSetAngle(const std::string& name, float x, float y, float z) {
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  p->Template().setAngle(osg::Vec3(x, y, z));
  p->ApplyTemplate();
  return true;
}

bool InterfaceForParticle::ParticleSetDefaultAttributes(const std::string& name, const std::string& texture,
                                                        bool emissive, bool lighting) {
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  // Changes the system's drawing state directly, without the template.
  p->System()->setDefaultAttributes(texture, emissive, lighting, 0);
  return true;
}

bool InterfaceForParticle::ParticleSetEmitterAngle(const std::string& name, float phiMin, float phiMax, float thetaMin,
                                                   float thetaMax) {
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  // The angles go to the shooter, so they affect only particles shot afterwards.
  p->Shooter()->setPhiRange(phiMin, phiMax);
  p->Shooter()->setThetaRange(thetaMin, thetaMax);
  return true;
}

bool InterfaceForParticle::ParticleSetSpeed(const std::string& name, float minimum, float maximum) {
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  p->Shooter()->setInitialSpeedRange(minimum, maximum);
  return true;
}

bool InterfaceForParticle::ParticleSetEmitterRadius(const std::string& name, float minimum, float maximum) {
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  // This is the placer's range, where new particles start, not the particle radius of
  // ParticleSetRadius.
  p->Placer()->setRadiusRange(minimum, maximum);
  return true;
}

bool InterfaceForParticle::ParticleSetRateRange(const std::string& name, float minimum, float maximum) {
  osg::ref_ptr<BaseParticleObject> p = FindParticleObject(name);
  // Zero is allowed at both ends; a negative or non-finite end refuses the whole pair, and the old
  // range stays.
  const bool usable = std::isfinite(minimum) && std::isfinite(maximum) && minimum >= 0.0f && maximum >= 0.0f;
  if (Refused(!usable, "ParticleSetRateRange", "negative or not finite rate", name)) return true;
  p->SetRateRange(minimum, maximum);
  return true;
}
