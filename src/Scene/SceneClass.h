// The scene manager: the top and root groups, the system objects and one component per kind
// of content.
#pragma once

#include <cstddef>
#include <osg/Group>
#include <osg/ref_ptr>
#include <string>

class ConfigureClass;
class GraphicSceneClass;
class AudioSceneClass;
class InterfaceForSkinAnimation;
class InterfaceForHUD;
class InterfaceForOLD;
class InterfaceForText;
class InterfaceForLight;
class InterfaceForShaders;
class InterfaceForVideo;
class InterfaceForParticle;

class SceneClass {
 public:
  explicit SceneClass(ConfigureClass* config);
  ~SceneClass();
  SceneClass(const SceneClass&) = delete;
  SceneClass& operator=(const SceneClass&) = delete;

  osg::ref_ptr<osg::Group> GetTopGroup() const { return top_; }
  osg::Group* GetRootGroup() const { return root_.get(); }
  void CreateHUD(int windowWidth, int windowHeight);
  bool Update(float x, float y, float z);
  bool Reset();
  bool UnloadObject(const std::string& name);
  bool CreateCustomGeometry();

  // The audio scene's source pool and the counters of the statistics text.
  void GenerateSources();
  size_t GetCacheSize() const;
  size_t GetVirtualVoiceCount() const;
  size_t GetUsedSourceCount() const;

  GraphicSceneClass* Graphic() const { return graphic_; }
  AudioSceneClass* Audio() const { return audio_; }
  InterfaceForSkinAnimation* SkinAnimation() const { return skin_; }
  InterfaceForHUD* HUD() const { return hud_; }
  InterfaceForOLD* Old() const { return old_; }
  InterfaceForText* Texts() const { return texts_; }
  InterfaceForLight* Lights() const { return lights_; }
  InterfaceForShaders* Shaders() const { return shaders_; }
  InterfaceForVideo* Videos() const { return videos_; }
  InterfaceForParticle* Particles() const { return particles_; }

 private:
  GraphicSceneClass* graphic_ = nullptr;
  AudioSceneClass* audio_ = nullptr;
  InterfaceForSkinAnimation* skin_ = nullptr;
  InterfaceForHUD* hud_ = nullptr;
  InterfaceForOLD* old_ = nullptr;
  InterfaceForText* texts_ = nullptr;
  InterfaceForLight* lights_ = nullptr;
  InterfaceForShaders* shaders_ = nullptr;
  InterfaceForVideo* videos_ = nullptr;
  InterfaceForParticle* particles_ = nullptr;
  osg::ref_ptr<osg::Group> top_;
  osg::ref_ptr<osg::Group> root_;
  std::string customGeometryDir_;
};
