// One named positional sound in the scene graph. It carries one OpenAL buffer with the whole
// decoded sound, a logical play state and its own play clock, and holds an OpenAL source only
// while the audio scene lends it one from the pool; whatever is set while it has none is stored
// and applied again when a source is bound.
#pragma once

#include <AL/al.h>

#include <cstdint>
#include <memory>
#include <osg/MatrixTransform>
#include <osg/NodeCallback>
#include <osg/ShapeDrawable>
#include <osg/observer_ptr>
#include <osg/ref_ptr>
#include <string>
#include <vector>

struct OggVorbis_File;

// Reads the OpenAL error state; prints "OpenAL error: " and the error's text when one is set.
bool CheckALError();

class BaseSoundObject : public osg::MatrixTransform {
 public:
  // Keeps the bound source at the node's world position during the update traversal.
  class MyTransformCallback : public osg::NodeCallback {
   public:
    explicit MyTransformCallback(osg::Node* owner) : owner_(owner) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    void BindSource(ALuint source, bool relative);
    void Deactivate() { active_ = false; }
    float X() const { return x_; }
    float Y() const { return y_; }
    float Z() const { return z_; }

   private:
    // A copy of the sound node (a clone) shares this callback; it acts only for its own node.
    osg::observer_ptr<osg::Node> owner_;
    float x_ = 0, y_ = 0, z_ = 0;
    ALuint source_ = 0;
    bool active_ = false;
    bool relative_ = false;
    float sentX_ = -1, sentY_ = -1, sentZ_ = -1;
  };

  explicit BaseSoundObject(const std::string& name);

  bool Load(const std::string& fileName);
  bool LoadWavFile(const std::string& fileName);
  bool LoadOggFile(const std::string& fileName);
  // Decodes the whole open stream into the buffer: one channel as mono, two as stereo, more
  // mixed down to stereo; the rate and channels are those of the first link that is kept, and
  // later links of a chained file are brought to them.
  void FillOggBuffer(const std::string& fileName);
  // Starts the link of that section: false (with a line) when it is left out; the first link
  // that is kept gives the buffer its form.
  bool BeginLink(int section, const std::string& fileName);
  // Appends one link's decoded bytes (section: its number in the stream) to the sound in the
  // buffer's form, and empties them; false (with a line) when the sound is full.
  bool AppendLink(std::vector<char>& link, int section, std::vector<int16_t>& sound, const std::string& fileName);

  void Play();
  void Pause();
  void setLoop(bool loop);
  void SetGain(float gain);
  void SetPitch(float pitch);
  void SetMaxDistance(float distance);
  void SetReferenceDistance(float distance);
  void SetMinMaxGain(float minimum, float maximum);
  void SetOFFSET(float seconds);
  void SetRolloffFactor(float factor);
  void SetPriority(float priority) { priority_ = priority; }
  float GetPriority() const { return priority_; }
  std::string GetState();
  void ShowDebug();

  void RestoreSource(ALuint source);
  void TakeSource();
  // The per-frame update; now is the scene graph timer's time in seconds.
  void Update(double now);

  void SetListenerRelative(bool relative) { relative_ = relative; }
  bool IsListenerRelative() const { return relative_; }
  bool HasSource() const { return hasSource_; }
  ALuint Source() const { return source_; }
  ALuint Buffer() const { return buffer_; }
  double Length() const { return length_; }
  float Clock() const { return clock_; }
  bool IsLooping() const { return looping_; }
  float X() const { return x_; }
  float Y() const { return y_; }
  float Z() const { return z_; }
  const std::string& LogicalState() const { return state_; }
  osg::ShapeDrawable* DebugDrawable() const { return debugDrawable_.get(); }

 protected:
  ~BaseSoundObject() override;

 private:
  void ReleaseSource(uint32_t line, const char* function, const char* description);
  void DeleteBuffer(uint32_t line, const char* function);

  bool hasSource_ = false;
  float x_ = 0, y_ = 0, z_ = 0;
  bool relative_ = false;
  bool looping_ = false;
  float gain_ = 1.0f;
  float pitch_ = 1.0f;
  float maxDistance_ = 1.0e7f;
  float referenceDistance_ = 1.0f;
  float minGain_ = 0.0f;
  float maxGain_ = 1.0f;
  float rolloff_ = 1.0f;
  float clock_ = 0.0f;
  std::string state_ = "PAUSE";
  // An unloaded sound has no length, so a play without a buffer ends at its first update.
  double length_ = 0.0;
  float priority_ = 0.5f;
  osg::ref_ptr<osg::ShapeDrawable> debugDrawable_;
  bool debugShown_ = false;
  ALuint source_ = 0;
  ALuint buffer_ = 0;
  int32_t frequency_ = 0;
  int32_t format_ = 0;
  std::unique_ptr<OggVorbis_File> decoder_;
  osg::ref_ptr<MyTransformCallback> transformCallback_;
  bool updated_ = false;
  // Play began a new play (or resumed one) after the last per-frame update.
  bool startedSinceUpdate_ = false;
  double lastUpdate_ = 0.0;
};
