// The audio scene: the sound objects that scripts create and the fixed pool of OpenAL sources
// generated once at start-up. Every frame it lends free sources to the sounds that want to play
// and hold none, the farthest (priority-weighted) first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <osg/Group>
#include <osg/ref_ptr>
#include <string>
#include <vector>

class BaseSoundObject;

class AudioSceneClass {
 public:
  AudioSceneClass(osg::ref_ptr<osg::Group> root, bool disabled);
  ~AudioSceneClass();
  AudioSceneClass(const AudioSceneClass&) = delete;
  AudioSceneClass& operator=(const AudioSceneClass&) = delete;

  bool IsDisabled() const { return disabled_; }
  void GenerateSources();
  bool Update(float x, float y, float z);
  // The per-frame step with the scene graph timer's time in seconds.
  bool UpdateAt(float x, float y, float z, double now);
  bool Reset();
  void CheckCache();
  size_t GetVirtualVoiceCount() const;
  size_t GetUsedSourceCount() const;
  osg::ref_ptr<BaseSoundObject> FindSound(const std::string& name);

  bool NewObject(const std::string& name, bool listenerRelative);
  bool LoadSound(const std::string& name, const std::string& fileName);
  bool PlaySound(const std::string& name);
  bool PauseSound(const std::string& name);
  bool LoopSound(const std::string& name, bool loop);
  bool SetSoundGain(const std::string& name, float gain);
  bool SetSoundPitch(const std::string& name, float pitch);
  bool SetSoundMaxDistance(const std::string& name, float distance);
  bool SetSoundReferenceDistance(const std::string& name, float distance);
  bool SetSoundMinMaxGain(const std::string& name, float minimum, float maximum);
  bool SetSoundOFFSET(const std::string& name, float seconds);
  bool SetSoundRolloffFactor(const std::string& name, float factor);
  bool SetSoundPriority(const std::string& name, float priority);
  bool ShowSoundDebug(const std::string& name);
  bool AddReverbSound(const std::string& name);
  std::string GetSoundState(const std::string& name);

  const std::map<uint32_t, bool>& Pool() const { return pool_; }
  const std::vector<osg::ref_ptr<BaseSoundObject>>& Sounds() const { return sounds_; }

 private:
  template <typename Op>
  bool WithSound(const std::string& name, Op op);
  void SortSounds(float x, float y, float z);
  void DrainReleasedSources();

  bool disabled_;
  osg::ref_ptr<osg::Group> root_;
  std::map<uint32_t, bool> pool_;
  std::vector<osg::ref_ptr<BaseSoundObject>> sounds_;
};
