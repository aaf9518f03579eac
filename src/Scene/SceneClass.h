// The scene manager: the top and root groups, the system objects and one component per kind
// of content.
#pragma once

#include <cstddef>
#include <memory>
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

// Owns one component of each kind and the two groups. Copying is deleted because each component is
// held by unique_ptr and bound to this root.
class SceneClass {
 public:
  explicit SceneClass(ConfigureClass* config);
  ~SceneClass();
  SceneClass(const SceneClass&) = delete;
  SceneClass& operator=(const SceneClass&) = delete;

  // The group handed out for viewing; the constructor adds the root under it.
  osg::ref_ptr<osg::Group> GetTopGroup() const { return top_; }
  // A plain pointer: the caller gets no reference of its own, and the root lives as long as the
  // scene.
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

  // These accessors return plain pointers that the scene keeps owning; HUD() is null until
  // CreateHUD is called.
  GraphicSceneClass* Graphic() const { return graphic_.get(); }
  AudioSceneClass* Audio() const { return audio_.get(); }
  InterfaceForSkinAnimation* SkinAnimation() const { return skin_.get(); }
  InterfaceForHUD* HUD() const { return hud_.get(); }
  InterfaceForOLD* Old() const { return old_.get(); }
  InterfaceForText* Texts() const { return texts_.get(); }
  InterfaceForLight* Lights() const { return lights_.get(); }
  InterfaceForShaders* Shaders() const { return shaders_.get(); }
  InterfaceForVideo* Videos() const { return videos_.get(); }
  InterfaceForParticle* Particles() const { return particles_.get(); }

 private:
  std::unique_ptr<GraphicSceneClass> graphic_;
  std::unique_ptr<AudioSceneClass> audio_;
  std::unique_ptr<InterfaceForSkinAnimation> skin_;
  // Empty until CreateHUD, and Reset skips it while empty.
  std::unique_ptr<InterfaceForHUD> hud_;
  std::unique_ptr<InterfaceForOLD> old_;
  std::unique_ptr<InterfaceForText> texts_;
  std::unique_ptr<InterfaceForLight> lights_;
  std::unique_ptr<InterfaceForShaders> shaders_;
  std::unique_ptr<InterfaceForVideo> videos_;
  std::unique_ptr<InterfaceForParticle> particles_;
  // The destructor releases both groups last, after every component.
  osg::ref_ptr<osg::Group> top_;
  osg::ref_ptr<osg::Group> root_;
  // Read once from #CustomGeometryDir, with ./ as the default.
  std::string customGeometryDir_;
};
