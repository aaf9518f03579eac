/*
 * Builds the scene and tears it down. The constructor installs the file finder, the read callback
 * and the plugin folder, puts the root group under the top group, loads the system nodes and makes
 * one component per kind of content, all sharing the root. Reset asks each component to reset,
 * then strips the root's children except the first one and the named system transforms and
 * cameras, and then clears the name-search cache. The destructor resets and then frees the
 * components in a fixed order before the groups. Most other calls pass straight to the graphic or
 * audio component.
 */
#include "Scene/SceneClass.h"

#include <iostream>
#include <osg/Camera>
#include <osg/MatrixTransform>
#include <osg/PagedLOD>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include "Scene/Animation/InterfaceForSkinAnimation.h"
#include "Scene/Audio/AudioSceneClass.h"
#include "Scene/ContentFileFinder.h"
#include "Scene/Effects/InterfaceForShaders.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/HUD/InterfaceForHUD.h"
#include "Scene/Lights/InterfaceForLight.h"
#include "Scene/ModelReadCallback.h"
#include "Scene/Old/InterfaceForOLD.h"
#include "Scene/Particle/InterfaceForParticle.h"
#include "Scene/PluginFolder.h"
#include "Scene/Text/InterfaceForText.h"
#include "Scene/Video/InterfaceForVideo.h"
#include "base/ConfigureClass.h"
#include "os/Os.h"

namespace {

osg::ref_ptr<osg::Node> ReadNode(const std::string& path) {
  return osgDB::readRefNodeFile(path, osgDB::Registry::instance()->getOptions());
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir;
}

bool NameIn(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

}  // namespace

SceneClass::SceneClass(ConfigureClass* config) {
  std::cout << "SceneClass constructor ..." << std::endl;
  ContentFileFinder::Install();
  ModelReadCallback::Install();
  UsePluginFolder();
  top_ = new osg::Group;
  root_ = new osg::Group;

  // Reset never touches the root's first child, which is this dummy node when it loads.
  if (osg::ref_ptr<osg::Node> dummy = ReadNode("./ppu/dummy.osg"))
    root_->addChild(dummy.get());
  else
    std::cout << "dummy.osg not found" << std::endl;
  top_->addChild(root_.get());

  bool audioDisabled = false;
  // The volume is read only when the key exists; exactly zero starts the audio scene disabled.
  if (config && config->GetString("#MasterVolume") != "not found")
    audioDisabled = config->GetFloat("#MasterVolume") == 0.0f;
  // Bump shaders are on only when the value is exactly ON. With a null config, every setting takes
  // its default.
  const bool bump = config && config->GetString("#Shaders") == "ON";
  customGeometryDir_ = config ? config->GetStringOr("#CustomGeometryDir", "./") : "./";

  graphic_ = std::make_unique<GraphicSceneClass>(root_);
  graphic_->SetSampleImagesDir(config ? config->GetStringOr("#SampleImagesDir", "./Images/") : "./Images/");
  audio_ = std::make_unique<AudioSceneClass>(root_, audioDisabled);
  skin_ = std::make_unique<InterfaceForSkinAnimation>(root_);
  old_ = std::make_unique<InterfaceForOLD>(root_);
  texts_ = std::make_unique<InterfaceForText>(root_);
  lights_ = std::make_unique<InterfaceForLight>(root_);
  shaders_ = std::make_unique<InterfaceForShaders>(root_, bump);
  // The graphic scene reports to the shader component, and the destructor breaks this link before
  // the shaders are freed.
  graphic_->set_observer(shaders_.get());
  videos_ = std::make_unique<InterfaceForVideo>(root_);
  particles_ = std::make_unique<InterfaceForParticle>(root_);

  // HUD3D is not among the names Reset keeps.
  osg::ref_ptr<osg::MatrixTransform> hud3d = new osg::MatrixTransform;
  hud3d->setName("HUD3D");
  root_->addChild(hud3d.get());

  // The name __CURSOR__ survives Reset only if the loaded node is a MatrixTransform. Render bin
  // 200 draws it after the hand cursor's bin 199.
  if (osg::ref_ptr<osg::Node> cursor = ReadNode("./Cursor.osg")) {
    cursor->setName("__CURSOR__");
    root_->addChild(cursor.get());
    osg::StateSet* ss = cursor->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::OVERRIDE);
    ss->setRenderBinDetails(200, "RenderBin", osg::StateSet::OVERRIDE_RENDERBIN_DETAILS);
  } else {
    std::cout << "Cursor.osg not load." << std::endl;
  }

  // Only a folder that has the hand cursor loads the FBX reader (and Assimp) for it.
  osg::ref_ptr<osg::Node> hand =
      Platform::FindContentPath("./HandCursor.fbx") ? ReadNode("./HandCursor.fbx") : osg::ref_ptr<osg::Node>();
  // Bin 199 draws the hand cursor just before the main cursor.
  if (hand) {
    hand->setName("__HAND__CURSOR__AIR");
    osg::StateSet* ss = hand->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    ss->setRenderBinDetails(199, "RenderBin", osg::StateSet::OVERRIDE_RENDERBIN_DETAILS);
    root_->addChild(hand.get());
  } else {
    std::cout << "HandCursor.fbx not load." << std::endl;
  }
}

SceneClass::~SceneClass() {
  std::cout << "Destructor SceneClass." << std::endl;
  // Reset runs first, while every component it calls still exists.
  Reset();
  // The parts go in this order, each while the root group still lives, not in the members'
  // reverse order: their destructors print, and the graphic scene must forget its observer
  // before the shaders go.
  hud_.reset();
  old_.reset();
  texts_.reset();
  lights_.reset();
  graphic_->set_observer(nullptr);
  shaders_.reset();
  videos_.reset();
  particles_.reset();
  graphic_.reset();
  audio_.reset();
  skin_.reset();
  root_ = nullptr;
  top_ = nullptr;
}

void SceneClass::CreateHUD(int windowWidth, int windowHeight) {
  hud_.reset();  // the old HUD is gone (and has said so) before the new one is made
  hud_ = std::make_unique<InterfaceForHUD>(root_, windowWidth, windowHeight);
}

bool SceneClass::Update(float x, float y, float z) {
  // Only the audio scene gets the listener position; the call always returns true.
  audio_->Update(x, y, z);
  return true;
}

bool SceneClass::Reset() {
  videos_->Reset();
  shaders_->Reset();
  lights_->Init();
  if (hud_) hud_->Reset();
  graphic_->Reset();
  particles_->Reset();
  audio_->Reset();
  old_->Reset();
  texts_->Reset();

  std::cout << "--- RESET SceneClass ---" << std::endl;
  std::cout << "Object in root: " << root_->getNumChildren() << std::endl;
  // Walks from the last child down to index 1, so removing child i never shifts a child not yet
  // visited, and child 0 stays. For example, with 5 children it visits 4, 3, 2 and 1.
  for (unsigned i = root_->getNumChildren(); i-- > 1;) {
    osg::Node* child = root_->getChild(i);
    const std::string name = child->getName();
    bool system = false;
    // Only transforms and cameras with these exact names stay; every other node, whatever its
    // type, is removed.
    if (dynamic_cast<osg::MatrixTransform*>(child)) {
      std::cout << "delete MatrixTransform: " << name;
      system = NameIn(name, {"__NullPlane__", "__CURSOR__", "__CURSORFORHUD__AIR", "CURSOR_AIR"});
    } else if (dynamic_cast<osg::Camera*>(child)) {
      std::cout << "delete Camera: " << name;
      system = NameIn(name, {"__HUDCAMERA__", "__DEBUG_CAMERA__", "__CURSOR_CAMERA__"});
    } else {
      std::cout << "delete Node: " << name;
    }
    if (system)
      std::cout << " is system object!";
    else
      std::cout << (root_->removeChild(i) ? " .. removed ok." : " .. removed false.");
    std::cout << std::endl;
  }
  std::cout << "FindNamedNodeVisitor::ClearCache()" << std::endl;
  // Cleared after the removals, so no later search answers from entries made before them.
  FindNamedNodeVisitor::ClearCache();
  std::cout << "Audio->CheckCache();" << std::endl;
  audio_->CheckCache();
  std::cout << "Object in root: " << root_->getNumChildren() << std::endl;
  std::cout << "--- RESET SceneClass Completed ---" << std::endl;
  return true;
}

bool SceneClass::UnloadObject(const std::string& name) {
  // The audio cache is checked after each unload, as after Reset.
  graphic_->UnloadObject(name);
  audio_->CheckCache();
  return true;
}

bool SceneClass::CreateCustomGeometry() {
  // A trailing slash is added unless the folder ends in / or \; an empty folder stays empty.
  const std::string dir = WithSlash(customGeometryDir_);
  osg::ref_ptr<osg::PagedLOD> plod = new osg::PagedLOD;
  plod->setName("plod for ");
  plod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
  // The ranges give 1.osg from 0 to 100 units from the eye, 2.osg from 100 to 200, 3.osg from 200
  // to 300 and 4.osg from 300 to 1000. The first child is never expired.
  plod->setNumChildrenThatCannotBeExpired(1);
  const float ranges[4][2] = {{0, 100}, {100, 200}, {200, 300}, {300, 1000}};
  for (unsigned i = 0; i < 4; ++i) {
    plod->setFileName(i, dir + std::to_string(i + 1) + ".osg");
    plod->setRange(i, ranges[i][0], ranges[i][1]);
  }
  // The PagedLOD stays in the root, and the whole root, system nodes included, is written to
  // saved.osg. A failed write is only printed, and the call still returns true.
  root_->addChild(plod.get());
  if (!osgDB::writeNodeFile(*root_, dir + "saved.osg", osgDB::Registry::instance()->getOptions()))
    std::cout << "createCustomGeometry: cannot write " << dir << "saved.osg" << std::endl;
  return true;
}

void SceneClass::GenerateSources() { audio_->GenerateSources(); }
// The count comes from the shared name search's cache.
size_t SceneClass::GetCacheSize() const { return static_cast<size_t>(FindNamedNodeVisitor::GetCacheSize()); }
size_t SceneClass::GetVirtualVoiceCount() const { return audio_->GetVirtualVoiceCount(); }
size_t SceneClass::GetUsedSourceCount() const { return audio_->GetUsedSourceCount(); }
