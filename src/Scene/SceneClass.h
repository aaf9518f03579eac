// The scene manager: the top and root groups, the system objects and one component per kind
// of content.
#pragma once

#include <cstddef>
#include <osg/Group>
#include <osg/ref_ptr>

class ConfigureClass;

class SceneClass {
 public:
  explicit SceneClass(ConfigureClass* config);
  ~SceneClass();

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

 private:
  osg::ref_ptr<osg::Group> top_;
  osg::ref_ptr<osg::Group> root_;
};
