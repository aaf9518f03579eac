// The audio scene: the sound objects of the scene and the shared pool of OpenAL sources.
// Sound objects and the pool arrive with the sound work; until then the scene has no sounds.
#pragma once

#include <cstddef>
#include <iostream>
#include <osg/Group>
#include <osg/ref_ptr>

class AudioSceneClass {
 public:
  AudioSceneClass(osg::ref_ptr<osg::Group> root, bool disabled) : root_(root), disabled_(disabled) {
    if (!disabled_)
      std::cout << "AudioSceneClass constructor ... "
                << " ok." << std::endl;
  }
  ~AudioSceneClass() {
    if (!disabled_) {
      std::cout << "Destructor AudioSceneClass." << std::endl;
      Reset();
    }
    root_ = nullptr;
  }

  bool IsDisabled() const { return disabled_; }
  void GenerateSources() {}
  bool Update(float, float, float) { return true; }
  bool Reset() {
    CheckCache();
    std::cout << "AudioSceneClass::Reset()" << std::endl;
    return true;
  }
  void CheckCache() {}
  size_t GetVirtualVoiceCount() const { return 0; }
  size_t GetUsedSourceCount() const { return 0; }

 private:
  osg::ref_ptr<osg::Group> root_;
  bool disabled_;
};
