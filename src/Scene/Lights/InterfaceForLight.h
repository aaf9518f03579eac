// Switches and colours the light sources that come with loaded models, addressed by the name of
// an object above them.
#pragma once

#include <osg/Group>
#include <osg/LightSource>
#include <osg/NodeVisitor>
#include <osg/ref_ptr>
#include <string>
#include <vector>

// Collects every light source below a node, hidden subtrees included, in traversal order.
class FindLightVisitor : public osg::NodeVisitor {
 public:
  FindLightVisitor();
  void apply(osg::LightSource& node) override;
  const std::vector<osg::LightSource*>& Result() const { return result_; }

 private:
  std::vector<osg::LightSource*> result_;
};

class InterfaceForLight {
 public:
  explicit InterfaceForLight(osg::ref_ptr<osg::Group> root);
  ~InterfaceForLight();
  InterfaceForLight(const InterfaceForLight&) = delete;
  InterfaceForLight& operator=(const InterfaceForLight&) = delete;

  // Looks for lights in the whole scene; prints "Lights NOT found" when there are none.
  bool Init();
  // Diffuse colour (r, g, b, 1) of every light below the object.
  bool SetLightColor(const std::string& name, float r, float g, float b);
  // Switches the object's lights on or off for the whole scene (on the root's state set).
  bool SetLightEnable(const std::string& name, bool on);
  // Lighting on or off for the object and everything below it.
  bool SetLightingEnable(const std::string& name, bool on);

 private:
  // The first light source below the named object, or none (with the message printed).
  bool FindLights(const std::string& name, std::vector<osg::LightSource*>& lights);

  osg::ref_ptr<osg::Group> root_;
};
