/*
 * Runs the audio scene: sounds created by name become children of the scene root and are also held
 * in a list, while a map from OpenAL source to a free flag forms the pool that GenerateSources
 * fills once. Each UpdateAt sorts the list by weight, returns sources that sounds have released,
 * updates every sound and lends free sources to sounds that play without one. The per-sound calls
 * find the sound by name in the scene graph and pass it to a small operation. On a disabled scene
 * most calls return at once, and the pool and root stay empty.
 */
#include "Scene/Audio/AudioSceneClass.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <osg/Timer>

#include "Scene/Audio/BaseSoundObject.h"
#include "Scene/Audio/SoundRecords.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "base/ErrorClass.h"
#include "base/Fatal.h"

namespace {

const char* const kFile = "src\\Scene\\Audio\\AudioSceneClass";
// An upper bound only: generation stops at the first source OpenAL refuses.
constexpr int kMaxSources = 128;

// Listener-relative sounds count as distance 0, so their weight is 0. For example, priority 0.5 at
// distance 10 weighs 5, and priority 0.9 at distance 20 weighs 2; the sort puts the first ahead of
// the second.
float Weight(const BaseSoundObject& s, float x, float y, float z) {
  float distance = 0.0f;
  if (!s.IsListenerRelative()) {
    const float dx = x - s.X(), dy = y - s.Y(), dz = z - s.Z();
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  return (1.0f - s.GetPriority()) * distance;
}

}  // namespace

AudioSceneClass::AudioSceneClass(osg::ref_ptr<osg::Group> root, bool disabled) : disabled_(disabled) {
  if (disabled_) return;
  std::cout << "AudioSceneClass constructor ... "
            << " ok." << std::endl;
  // The root is kept only when enabled, so lookups on a disabled scene never reach a null root
  // through WithSound.
  root_ = root;
}

AudioSceneClass::~AudioSceneClass() {
  if (!disabled_) {
    std::cout << "Destructor AudioSceneClass." << std::endl;
    // Sounds are released before the pool's sources are deleted, so ReleaseSource still finds live
    // sources to stop and unbind.
    Reset();
    for (const auto& entry : pool_) {
      const ALuint source = entry.first;
      alDeleteSources(1, &source);
    }
    pool_.clear();
    // Clears any error left by the deletes, so it does not surface in a later check.
    alGetError();
  }
  sounds_.clear();
  root_ = nullptr;
}

void AudioSceneClass::GenerateSources() {
  if (disabled_) return;
  std::cout << "AudioSceneClass::GenerateSources()";
  int count = 0;
  for (int i = 0; i < kMaxSources; ++i) {
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) break;
    // true means free; GetUsedSourceCount counts the false entries.
    pool_[source] = true;
    ++count;
  }
  std::cout << " genegated " << count << " sources." << std::endl;
}

bool AudioSceneClass::Update(float x, float y, float z) { return UpdateAt(x, y, z, osg::Timer::instance()->time_s()); }

void AudioSceneClass::SortSounds(float x, float y, float z) {
  // Weights are computed once per sound, so the sort compares plain numbers.
  std::vector<std::pair<float, osg::ref_ptr<BaseSoundObject>>> weighted;
  weighted.reserve(sounds_.size());
  // Each sound is moved out here, and the loop at the end moves one back into every slot, since
  // the vector sizes match.
  for (auto& s : sounds_) weighted.emplace_back(Weight(*s, x, y, z), std::move(s));
  // A NaN weight compares false both ways; it is moved behind every number first, so the
  // comparison handed to the sort stays a strict weak order.
  auto numbers =
      std::stable_partition(weighted.begin(), weighted.end(), [](const auto& w) { return !std::isnan(w.first); });
  std::sort(weighted.begin(), numbers, [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < weighted.size(); ++i) sounds_[i] = std::move(weighted[i].second);
}

void AudioSceneClass::DrainReleasedSources() {
  auto& released = ReleasedSourceQueue::Names();
  while (!released.empty()) {
    // Plain assignment, so a source pushed twice is still a single free entry.
    pool_[released.back()] = true;
    released.pop_back();
  }
}

bool AudioSceneClass::UpdateAt(float x, float y, float z, double now) {
  if (disabled_) return true;
  ReportOnError([&] {
    SortSounds(x, y, z);
    DrainReleasedSources();
    // During the step entries only go from free to taken, so the walk for the first free
    // entry resumes where the previous one stopped: one pass over the pool per frame.
    auto next = pool_.begin();
    for (auto& sound : sounds_) {
      sound->Update(now);
      // Without a source, GetState maps the logical PLAY to "PLAYING", so this picks the sounds
      // waiting to be heard.
      if (sound->HasSource() || sound->GetState() != "PLAYING") continue;
      while (next != pool_.end() && !next->second) ++next;
      // continue rather than break: the remaining sounds still need Update to run their own
      // clocks.
      if (next == pool_.end()) continue;
      sound->RestoreSource(next->first);
      next->second = false;
    }
  });
  return true;
}

bool AudioSceneClass::Reset() {
  if (disabled_) return true;
  sounds_.clear();
  CheckCache();
  std::cout << "AudioSceneClass::Reset()" << std::endl;
  return true;
}

void AudioSceneClass::CheckCache() {
  if (disabled_) return;
  // Dropping the list's reference destroys the sound, which releases its source and buffer.
  sounds_.erase(std::remove_if(sounds_.begin(), sounds_.end(),
                               [](osg::ref_ptr<BaseSoundObject>& s) {
                                 // A sound still in the scene graph is also referenced by its
                                 // parent, so only sounds removed from the graph are dropped here.
                                 if (s->referenceCount() > 1) return false;
                                 s = nullptr;
                                 return true;
                               }),
                sounds_.end());
}

// Counts registered sound names, including sounds that hold no source.
size_t AudioSceneClass::GetVirtualVoiceCount() const { return SoundNameRegistry::Count(); }

size_t AudioSceneClass::GetUsedSourceCount() const {
  return static_cast<size_t>(std::count_if(pool_.begin(), pool_.end(), [](const auto& e) { return !e.second; }));
}

osg::ref_ptr<BaseSoundObject> AudioSceneClass::FindSound(const std::string& name) {
  FindNamedNodeVisitor v(name);
  v.SearchIn(root_.get());
  // With duplicates the first node found is used.
  if (v.Found().size() > 1) Warn("Duplicate names - ", name);
  // A node of that name that is not a sound is treated as not found.
  BaseSoundObject* sound = v.Found().empty() ? nullptr : dynamic_cast<BaseSoundObject*>(v.Found().front().get());
  if (!sound) throw ErrorClass(kFile, 235, "AudioSceneClass::FindSound", "Object " + name + " not found", 3);
  return sound;
}

bool AudioSceneClass::NewObject(const std::string& name, bool listenerRelative) {
  if (disabled_) return true;
  FindNamedNodeVisitor v(name);
  v.SearchIn(root_.get());
  // Any node of the same name blocks the new sound, whether it is a sound or not.
  if (!v.Found().empty())
    throw ErrorClass(kFile, 188, "AudioSceneClass::NewObject", "Add new sound: Name already use: " + name, 3);
  osg::ref_ptr<BaseSoundObject> sound = new BaseSoundObject(name);
  sound->SetListenerRelative(listenerRelative);
  // Held both by the root and by the list, which keeps CheckCache from dropping it while it stays
  // in the graph.
  root_->addChild(sound.get());
  sounds_.push_back(sound);
  return true;
}

template <typename Op>
bool AudioSceneClass::WithSound(const std::string& name, Op op) {
  if (disabled_) return true;
  // FindSound throws for an unknown name, inside ReportOnError, and the result is true either way.
  ReportOnError([&] { op(*FindSound(name)); });
  return true;
}

bool AudioSceneClass::LoadSound(const std::string& name, const std::string& fileName) {
  return WithSound(name, [&](BaseSoundObject& s) { s.Load(fileName); });
}
bool AudioSceneClass::PlaySound(const std::string& name) {
  return WithSound(name, [](BaseSoundObject& s) { s.Play(); });
}
bool AudioSceneClass::PauseSound(const std::string& name) {
  return WithSound(name, [](BaseSoundObject& s) { s.Pause(); });
}
bool AudioSceneClass::LoopSound(const std::string& name, bool loop) {
  return WithSound(name, [&](BaseSoundObject& s) { s.setLoop(loop); });
}
bool AudioSceneClass::SetSoundGain(const std::string& name, float gain) {
  return WithSound(name, [&](BaseSoundObject& s) { s.SetGain(gain); });
}
bool AudioSceneClass::SetSoundPitch(const std::string& name, float pitch) {
  return WithSound(name, [&](BaseSoundObject& s) { s.SetPitch(pitch); });
}
bool AudioSceneClass::SetSoundMaxDistance(const std::string& name, float distance) {
  return WithSound(name, [&](BaseSoundObject& s) { s.SetMaxDistance(distance); });
}
bool AudioSceneClass::SetSoundReferenceDistance(const std::string& name, float distance) {
  return WithSound(name, [&](BaseSoundObject& s) { s.SetReferenceDistance(distance); });
}
bool AudioSceneClass::SetSoundMinMaxGain(const std::string& name, float minimum, float maximum) {
  return WithSound(name, [&](BaseSoundObject& s) { s.SetMinMaxGain(minimum, maximum); });
}
bool AudioSceneClass::SetSoundOFFSET(const std::string& name, float seconds) {
  return WithSound(name, [&](BaseSoundObject& s) { s.SetOFFSET(seconds); });
}
bool AudioSceneClass::SetSoundRolloffFactor(const std::string& name, float factor) {
  return WithSound(name, [&](BaseSoundObject& s) { s.SetRolloffFactor(factor); });
}
bool AudioSceneClass::SetSoundPriority(const std::string& name, float priority) {
  return WithSound(name, [&](BaseSoundObject& s) { s.SetPriority(priority); });
}
bool AudioSceneClass::ShowSoundDebug(const std::string& name) {
  return WithSound(name, [](BaseSoundObject& s) { s.ShowDebug(); });
}
bool AudioSceneClass::AddReverbSound(const std::string& name) {
  return WithSound(name, [](BaseSoundObject&) {});
}
std::string AudioSceneClass::GetSoundState(const std::string& name) {
  std::string state;
  // Stays empty when the scene is disabled, because WithSound returns before the lambda runs.
  WithSound(name, [&](BaseSoundObject& s) { state = s.GetState(); });
  return state;
}
