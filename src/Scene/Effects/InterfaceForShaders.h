// The scene's shader component and the graphic scene's observer: the three effects a script
// puts on an object ("BUMP", "CERAMIC", "SKY") and, with bump materials on, the preparation of
// every loaded model for normal mapping.
#pragma once

#include <osg/Group>
#include <osg/Shader>
#include <osg/ref_ptr>
#include <string>

#include "Scene/Graphic/GraphicSceneClassObserver.h"

class BumpMaterial;

class InterfaceForShaders : public GraphicSceneClassObserver {
 public:
  InterfaceForShaders(osg::ref_ptr<osg::Group> root, bool bumpEnabled);
  ~InterfaceForShaders() override;
  InterfaceForShaders(const InterfaceForShaders&) = delete;
  InterfaceForShaders& operator=(const InterfaceForShaders&) = delete;

  void OnObjectLoaded(osg::Node* model) override;
  bool Reset() { return true; }
  bool BumpEnabled() const { return bump_ != nullptr; }

  bool SetBumpShader(const std::string& name, const std::string& texture);
  bool SetCeramicShader(const std::string& name, const std::string& texture);
  bool SetSkyShader(const std::string& name, const std::string& texture);

  // Loads one shader source found through the data file path; prints only when it is missing.
  static void LoadShader(osg::Shader* shader, const std::string& file);

 private:
  enum class Effect { Bump, Ceramic, Sky };
  bool SetEffect(Effect effect, const std::string& name, const std::string& texture);

  osg::ref_ptr<osg::Group> root_;
  BumpMaterial* bump_ = nullptr;
};
