#include "Scene/Audio/BaseSoundObject.h"

#include <AL/al.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <new>
#include <osg/Geode>
#include <osg/LineWidth>
#include <osg/PolygonMode>
#include <osg/Shape>

#include "Scene/Audio/SoundRecords.h"
#include "base/ErrorClass.h"
#include "base/Fatal.h"
#include "os/Os.h"

namespace {

const char* const kFile = "src\\Scene\\Audio\\BaseSoundObject";
constexpr int32_t kCode = 4;

// The fatal form of the check that follows most OpenAL calls.
void CheckOrFail(uint32_t line, const char* function) {
  if (!CheckALError()) throw ErrorClass(kFile, line, function, "CheckALError", kCode);
}

}  // namespace

bool CheckALError() {
  const ALenum error = alGetError();
  if (error == AL_NO_ERROR) return true;
  const ALchar* text = alGetString(error);
  std::cout << "OpenAL error: " << (text ? text : "") << std::endl;
  return false;
}

void BaseSoundObject::MyTransformCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  if (node != owner_.get()) {
    // A clone of the sound object is silent scenery: it never moves the original's source.
    traverse(node, nv);
    return;
  }
  const osg::Matrixd world = osg::computeLocalToWorld(nv->getNodePath(), true);
  const osg::Vec3d t = world.getTrans();
  x_ = static_cast<float>(t.x());
  y_ = static_cast<float>(t.y());
  z_ = static_cast<float>(t.z());
  // A NaN never compares equal, so it counts as a change.
  const bool changed = !(x_ == sentX_) || !(y_ == sentY_) || !(z_ == sentZ_);
  if (changed && active_ && !relative_) {
    const ALfloat position[3] = {x_, y_, z_};
    alSourcefv(source_, AL_POSITION, position);
    sentX_ = x_;
    sentY_ = y_;
    sentZ_ = z_;
  }
  traverse(node, nv);
}

void BaseSoundObject::MyTransformCallback::BindSource(ALuint source, bool relative) {
  source_ = source;
  relative_ = relative;
  active_ = true;
  sentX_ = sentY_ = sentZ_ = -1;
}

BaseSoundObject::BaseSoundObject(const std::string& name) {
  setName(name);
  SoundNameRegistry::Enter(name);
}

BaseSoundObject::~BaseSoundObject() {
  std::cout << "Destructor BaseSoundObject. name: " << getName();
  SoundNameRegistry::Remove(getName());
  ReportOnError([&] {
    if (hasSource_) ReleaseSource(102, "BaseSoundObject::~BaseSoundObject()", "CheckALError ");
    if (buffer_ != 0 && alIsBuffer(buffer_)) DeleteBuffer(112, "BaseSoundObject::~BaseSoundObject()");
  });
  std::cout << " .. ok." << std::endl;
}

void BaseSoundObject::ReleaseSource(uint32_t line, const char* function, const char* description) {
  // A sound can outlive the pool (one kept by a system object through a scene reset is
  // destroyed after the audio scene): a source the pool already deleted is left alone.
  if (!alIsSource(source_)) {
    hasSource_ = false;
    return;
  }
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);
  ReleasedSourceQueue::Push(source_);
  hasSource_ = false;
  if (!CheckALError()) throw ErrorClass(kFile, line, function, description, kCode);
}

void BaseSoundObject::DeleteBuffer(uint32_t line, const char* function) {
  alDeleteBuffers(1, &buffer_);
  buffer_ = 0;
  CheckOrFail(line, function);
}

bool BaseSoundObject::Load(const std::string& fileName) {
  // A second load replaces the first sound: the source lets go of the old buffer (the sound
  // gets a source again at the next frame if it is playing) and the old buffer is deleted.
  if (hasSource_) TakeSource();
  if (buffer_ != 0 && alIsBuffer(buffer_)) {
    alDeleteBuffers(1, &buffer_);
    CheckALError();
  }
  buffer_ = 0;

  std::string ending = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : std::string();
  for (char& c : ending) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string path = Platform::ResolveContentPath(fileName);
  bool ok = false;
  try {
    ok = ending == ".OGG" ? LoadOggFile(path) : LoadWavFile(path);
  } catch (const std::bad_alloc&) {
    // A sound too large for the memory left: the report says which file it was.
    throw ErrorClass(kFile, 0, "BaseSoundObject::Load", "std::bad_alloc: no memory for the sound of " + fileName,
                     kCode);
  }

  transformCallback_ = new MyTransformCallback(this);
  setUpdateCallback(transformCallback_.get());
  return ok;
}

void BaseSoundObject::Play() {
  // A sound that has ended starts again from the beginning, every time. The clock of a bound
  // sound runs only while OpenAL plays it, so after a real end it stops just short of the
  // length: the end is known from the state, not from the clock.
  bool ended = false;
  if (!looping_) {
    ended = state_ == "STOP" || (!hasSource_ && clock_ >= length_);
    if (!ended && hasSource_) {
      ALint state = 0;
      alGetSourcei(source_, AL_SOURCE_STATE, &state);
      ended = state == AL_STOPPED;
    }
  }
  // A sound is heard from the step that binds it a source, so the time between this start
  // and that step is not play time: a frame of a slow machine would run a short sound's
  // clock past its end before it ever sounds.
  if (state_ != "PLAY" || ended) startedSinceUpdate_ = true;
  state_ = "PLAY";
  if (ended) clock_ = 0.0f;
  if (hasSource_) {
    alSourcePlay(source_);
    CheckOrFail(349, "BaseSoundObject::Play()");
  }
}

void BaseSoundObject::Pause() {
  state_ = "PAUSE";
  if (hasSource_) {
    alSourcePause(source_);
    CheckOrFail(386, "BaseSoundObject::Pause()");
  }
}

void BaseSoundObject::setLoop(bool loop) {
  looping_ = loop;
  if (hasSource_) {
    alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    CheckOrFail(370, "BaseSoundObject::setLoop()");
  }
}

namespace {

// Stores a value and, while a source is bound, sends it with one check.
void StoreAndSend(float& field, float value, bool hasSource, ALuint source, ALenum param, uint32_t line,
                  const char* function) {
  field = value;
  if (!hasSource) return;
  alSourcef(source, param, value);
  CheckOrFail(line, function);
}

}  // namespace

void BaseSoundObject::SetGain(float gain) {
  StoreAndSend(gain_, gain, hasSource_, source_, AL_GAIN, 436, "BaseSoundObject::SetGain()");
}

void BaseSoundObject::SetMaxDistance(float distance) {
  StoreAndSend(maxDistance_, distance, hasSource_, source_, AL_MAX_DISTANCE, 451, "BaseSoundObject::SetMaxDistance()");
}

void BaseSoundObject::SetReferenceDistance(float distance) {
  StoreAndSend(referenceDistance_, distance, hasSource_, source_, AL_REFERENCE_DISTANCE, 466,
               "BaseSoundObject::SetReferenceDistance()");
}

void BaseSoundObject::SetRolloffFactor(float factor) {
  StoreAndSend(rolloff_, factor, hasSource_, source_, AL_ROLLOFF_FACTOR, 513, "BaseSoundObject::SetRolloffFactor()");
}

void BaseSoundObject::SetOFFSET(float seconds) {
  StoreAndSend(clock_, seconds, hasSource_, source_, AL_SEC_OFFSET, 498, "BaseSoundObject::SetOFFSET()");
}

void BaseSoundObject::SetMinMaxGain(float minimum, float maximum) {
  minGain_ = minimum;
  maxGain_ = maximum;
  if (!hasSource_) return;
  alSourcef(source_, AL_MIN_GAIN, minimum);
  alSourcef(source_, AL_MAX_GAIN, maximum);
  CheckOrFail(483, "BaseSoundObject::SetMinMaxGain()");
}

void BaseSoundObject::SetPitch(float pitch) {
  pitch_ = pitch;
  if (!hasSource_) return;
  alSourcef(source_, AL_PITCH, pitch);
  if (!CheckALError()) std::cout << "alSourcef(AL_PITCH) error" << std::endl;
}

std::string BaseSoundObject::GetState() {
  const char* function = "BaseSoundObject::GetState()";
  if (hasSource_) {
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    CheckOrFail(401, function);
    switch (state) {
      case AL_INITIAL:
        return "INITIAL";
      case AL_PLAYING:
        return "PLAYING";
      case AL_PAUSED:
        return "PAUSED";
      case AL_STOPPED:
        return "STOPPED";
      default:
        throw ErrorClass(kFile, 422, function, "unknown state", kCode);
    }
  }
  if (state_ == "PAUSE") return "PAUSED";
  if (state_ == "PLAY") return "PLAYING";
  if (state_ == "STOP") return "STOPPED";
  throw ErrorClass(kFile, 422, function, "unknown state", kCode);
}

void BaseSoundObject::ShowDebug() {
  debugShown_ = true;
  osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
  transform->setName(getName() + "_DEBUG_AIR");
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  transform->addChild(geode.get());

  const float radius = static_cast<float>(std::rand() % 100) / 50.0f + 4.0f;
  osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
  hints->setDetailRatio(0.25f);
  debugDrawable_ = new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0, 0, 0), radius), hints.get());
  geode->addDrawable(debugDrawable_.get());

  osg::ref_ptr<osg::StateSet> ss = new osg::StateSet;
  ss->setAttributeAndModes(new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE),
                           osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
  ss->setAttribute(new osg::LineWidth(2.0f));
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  setStateSet(ss.get());
  addChild(transform.get());
}

void BaseSoundObject::RestoreSource(ALuint source) {
  source_ = source;
  hasSource_ = true;
  CheckALError();
  alSourcei(source_, AL_BUFFER, 0);
  CheckALError();
  alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
  CheckOrFail(181, "BaseSoundObject::RestoreSource");

  setLoop(looping_);
  SetGain(gain_);
  SetPitch(pitch_);
  SetMaxDistance(maxDistance_);
  SetReferenceDistance(referenceDistance_);
  SetMinMaxGain(minGain_, maxGain_);
  SetRolloffFactor(rolloff_);

  if (relative_) {
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
  } else {
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_FALSE);
    // Heard from the node's place from its first sample: the source still holds wherever its
    // last sound was (or the origin), and the next update traversal comes only a frame later,
    // while OpenAL starts mixing at once. A place that is not a number is left to the traversal,
    // as OpenAL refuses it (and the next check here is fatal).
    if (std::isfinite(x_) && std::isfinite(y_) && std::isfinite(z_)) alSource3f(source_, AL_POSITION, x_, y_, z_);
  }
  if (transformCallback_) transformCallback_->BindSource(source_, relative_);
  SetOFFSET(clock_);
  if (state_ == "PAUSE")
    Pause();
  else if (state_ == "PLAY")
    Play();
}

void BaseSoundObject::TakeSource() {
  if (transformCallback_) transformCallback_->Deactivate();
  if (hasSource_) ReleaseSource(146, "BaseSoundObject::TakeSource()", "CheckALError");
  hasSource_ = false;
}

void BaseSoundObject::Update(double now) {
  if (relative_) {
    x_ = y_ = z_ = 0;
  } else if (transformCallback_) {
    x_ = transformCallback_->X();
    y_ = transformCallback_->Y();
    z_ = transformCallback_->Z();
  }
  const double elapsed = updated_ && !startedSinceUpdate_ ? now - lastUpdate_ : 0.0;
  updated_ = true;
  startedSinceUpdate_ = false;
  lastUpdate_ = now;

  // One state query serves the whole update: the steps that change the logical state below
  // apply only to a sound without a source, and the ones that read it only to a bound sound.
  const std::string state = GetState();
  if (state == "PLAYING") clock_ = static_cast<float>(static_cast<double>(clock_) + elapsed);
  if (!hasSource_ && !looping_ && clock_ >= length_) state_ = "STOP";
  if (!hasSource_ && looping_ && clock_ >= length_) clock_ = 0.0f;
  if (hasSource_ && looping_ && state == "PAUSED") TakeSource();
  if (hasSource_ && state == "STOPPED") {
    state_ = "STOP";
    TakeSource();
  }
  if (debugShown_ && debugDrawable_)
    debugDrawable_->setColor(hasSource_ ? osg::Vec4(0, 1, 0, 1) : osg::Vec4(1, 0, 0, 1));
}
