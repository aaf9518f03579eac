/*
 * Finds light sources with a visitor and changes them through a named object. FindLights takes the
 * node that FindNamedNodeVisitor::FindFirst returns for the name, collects every light source
 * below it and hands the list to the colour and switch setters, while lighting itself is switched
 * on the named node's own state set. Setters return false when the name is not found, and the
 * light setters also when there are no lights below it.
 */
#include "Scene/Lights/InterfaceForLight.h"

#include <iostream>

#include "Scene/Graphic/FindNamedNodeVisitor.h"

FindLightVisitor::FindLightVisitor() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {
  // Both masks are all ones, so nodes whose mask would stop a traversal, such as hidden ones, are
  // still entered.
  setTraversalMask(0xFFFFFFFFu);
  setNodeMaskOverride(0xFFFFFFFFu);
}

void FindLightVisitor::apply(osg::LightSource& node) {
  result_.push_back(&node);
  // Continuing below a light source collects lights nested under another light as well.
  traverse(node);
}

InterfaceForLight::InterfaceForLight(osg::ref_ptr<osg::Group> root) : root_(std::move(root)) {}

InterfaceForLight::~InterfaceForLight() {
  std::cout << "Destructor InterfaceForLight." << std::endl;
  Init();
  root_ = nullptr;
}

bool InterfaceForLight::Init() {
  osg::ref_ptr<FindLightVisitor> v = new FindLightVisitor;
  // With no root the visitor never runs, and the empty result reports false.
  if (root_) root_->accept(*v);
  if (v->Result().empty()) {
    std::cout << "Lights NOT found" << std::endl;
    return false;
  }
  return true;
}

bool InterfaceForLight::FindLights(const std::string& name, std::vector<osg::LightSource*>& lights) {
  osg::Node* node = FindNamedNodeVisitor::FindFirst(root_.get(), name);
  if (!node) return false;
  osg::ref_ptr<FindLightVisitor> v = new FindLightVisitor;
  node->accept(*v);
  lights = v->Result();
  if (lights.empty()) {
    std::cout << "Lights NOT found" << std::endl;
    return false;
  }
  return true;
}

bool InterfaceForLight::SetLightColor(const std::string& name, float r, float g, float b) {
  std::vector<osg::LightSource*> lights;
  if (!FindLights(name, lights)) return false;
  for (osg::LightSource* ls : lights)
    if (osg::Light* light = ls->getLight()) light->setDiffuse(osg::Vec4(r, g, b, 1.0f));
  return true;
}

bool InterfaceForLight::SetLightEnable(const std::string& name, bool on) {
  std::vector<osg::LightSource*> lights;
  if (!FindLights(name, lights)) return false;
  osg::StateSet* ss = root_->getOrCreateStateSet();
  // OVERRIDE makes the root's setting win over a state set further down that sets the same light.
  const unsigned value = (on ? osg::StateAttribute::ON : osg::StateAttribute::OFF) | osg::StateAttribute::OVERRIDE;
  for (osg::LightSource* ls : lights)
    if (osg::Light* light = ls->getLight()) ss->setAttributeAndModes(light, value);
  return true;
}

bool InterfaceForLight::SetLightingEnable(const std::string& name, bool on) {
  osg::Node* node = FindNamedNodeVisitor::FindFirst(root_.get(), name);
  if (!node) return false;
  node->getOrCreateStateSet()->setMode(
      GL_LIGHTING, (on ? osg::StateAttribute::ON : osg::StateAttribute::OFF) | osg::StateAttribute::OVERRIDE);
  return true;
}
