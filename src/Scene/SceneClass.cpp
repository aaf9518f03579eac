#include "Scene/SceneClass.h"

#include <iostream>

#include "Scene/Graphic/FindNamedNodeVisitor.h"

SceneClass::SceneClass(ConfigureClass* /*config*/) {
  std::cout << "SceneClass constructor ..." << std::endl;
  top_ = new osg::Group;
  root_ = new osg::Group;
  top_->addChild(root_.get());
}

SceneClass::~SceneClass() {
  std::cout << "Destructor SceneClass." << std::endl;
  root_ = nullptr;
  top_ = nullptr;
}

void SceneClass::CreateHUD(int, int) {}
bool SceneClass::Update(float, float, float) { return true; }
bool SceneClass::Reset() { return true; }
bool SceneClass::UnloadObject(const std::string&) { return true; }
bool SceneClass::CreateCustomGeometry() { return true; }
void SceneClass::GenerateSources() {}
size_t SceneClass::GetCacheSize() const { return static_cast<size_t>(FindNamedNodeVisitor::GetCacheSize()); }
size_t SceneClass::GetVirtualVoiceCount() const { return 0; }
size_t SceneClass::GetUsedSourceCount() const { return 0; }
