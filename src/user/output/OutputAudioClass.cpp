/*
 * Opens the default OpenAL device, falling back to two named devices, then creates one context and
 * makes it current. The listener starts at the origin facing minus Z, with the clamped inverse
 * distance model, and the master volume becomes the gain. A master volume configured as 0 disables
 * the whole class: nothing is opened, and UpdateListener and the destructor return at once. Errors
 * while opening are thrown as ErrorClass and handed to ReportOnError.
 */
#include "user/output/OutputAudioClass.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>

#include <cmath>
#include <iostream>

#include "base/ConfigureClass.h"
#include "base/ErrorClass.h"
#include "base/Fatal.h"

namespace {
const char* const kFile = "src\\user\\output\\OutputAudio";
const char* const kFunction = "OutputAudioClass::OutputAudioClass()";
const char* const kNotFound = "not found";

// The listener's last pose, one for the whole process.
struct ListenerMemory {
  bool set = false;
  float pose[6] = {0, 0, 0, 0, 0, 0};
};
ListenerMemory gListener;

// Turns a null string from OpenAL into an empty one before it reaches the stream.
const char* Text(const ALchar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }
}  // namespace

OutputAudioClass::OutputAudioClass(ConfigureClass* config) {
  ReportOnError([&] { Open(config); });
}

void OutputAudioClass::Open(ConfigureClass* config) {
  disabled_ = false;
  // A missing key returns "not found", so the volume is used only when set; for example, 50 gives
  // gain 0.5, and a missing key leaves the gain unchanged.
  const bool volumeSet = config->GetString("#MasterVolume") != kNotFound;
  const float volume = config->GetFloat("#MasterVolume");
  if (volumeSet && volume == 0.0f) {
    disabled_ = true;
    return;
  }
  device_ = alcOpenDevice(nullptr);
  if (!device_) {
    std::cout << "Default sound device not present.. try 'Generic Software'" << std::endl;
    device_ = alcOpenDevice("Generic Software");
  }
  if (!device_) {
    std::cout << "Default sound device not present.. try 'DirectSound Software'" << std::endl;
    device_ = alcOpenDevice("DirectSound Software");
  }
  // Reached only after all three device attempts fail.
  if (!device_)
    throw ErrorClass(kFile, 65, kFunction, "Default sound device not present. OpenAL alcOpenDevice error.", 4);
  context_ = alcCreateContext(device_, nullptr);
  // A context that did not come is an error even when the device reports none.
  if (!ReportALCError() || !context_) throw ErrorClass(kFile, 73, kFunction, "OpenAL alcCreateContext error.", 4);
  alcMakeContextCurrent(context_);

  std::cout << "OutputAudioClass constructor.. OpenAL version " << Text(alGetString(AL_VERSION)) << std::endl;
  std::cout << Text(alcGetString(device_, ALC_DEVICE_SPECIFIER)) << std::endl;
  std::cout << Text(alGetString(AL_VENDOR)) << std::endl;
  std::cout << Text(alGetString(AL_RENDERER)) << std::endl;
  std::cout << Text(alGetString(AL_EXTENSIONS)) << std::endl;

  // ALUT is initialized without a context because the context above is already current.
  alutInitWithoutContext(nullptr, nullptr);
  std::cout << "alut version= " << alutGetMajorVersion() << "." << alutGetMinorVersion() << std::endl;

  alListener3f(AL_POSITION, 0, 0, 0);
  alListener3f(AL_VELOCITY, 0, 0, 0);
  const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
  alListenerfv(AL_ORIENTATION, orientation);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  if (volumeSet) alListenerf(AL_GAIN, volume / 100.0f);

  const ALCchar* capture = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  if (capture && *capture)
    std::cout << "Capture devices: " << capture << std::endl;
  else
    std::cout << "No capture devices found" << std::endl;
}

OutputAudioClass::~OutputAudioClass() {
  if (disabled_) return;
  std::cout << "Destructor of Sound System" << std::endl;
  alutExit();
  ALCcontext* context = alcGetCurrentContext();
  // The device is taken from whatever context is current, falling back to device_ when none is
  // current.
  ALCdevice* device = context ? alcGetContextsDevice(context) : device_;
  // The context is released before it is destroyed.
  alcMakeContextCurrent(nullptr);
  if (context) alcDestroyContext(context);
  if (device) alcCloseDevice(device);
}

void OutputAudioClass::UpdateListener(float x, float y, float z, float yaw, float pitch, float roll) {
  if (disabled_) return;
  const float now[6] = {x, y, z, yaw, pitch, roll};
  // The first call sends the whole pose: a trainee placed before the first frame and never
  // moved would otherwise be heard from the origin.
  const bool first = !gListener.set;
  gListener.set = true;
  float* last = gListener.pose;
  if (first || x != last[0] || y != last[1] || z != last[2]) {
    alListener3f(AL_POSITION, x, y, z);
    ReportALError();
  }
  if (first || yaw != last[3] || pitch != last[4] || roll != last[5]) {
    // Only yaw shapes the orientation; a change in pitch or roll still resends it. Yaw 90 gives a
    // of about 1.570, so the forward vector is about (1.0, 0.0008, 1) with up (0, 0, 1).
    const float a = yaw * 3.14f / 180.0f;
    const ALfloat orientation[6] = {std::sin(a), std::cos(a), 1, 0, 0, 1};
    alListenerfv(AL_ORIENTATION, orientation);
    ReportALError();
  }
  // The stored pose always becomes this call's values, so the next call compares against them.
  for (int i = 0; i < 6; ++i) last[i] = now[i];
}

bool OutputAudioClass::ReportALCError() {
  const ALCenum error = alcGetError(device_);
  if (error == ALC_NO_ERROR) return true;
  std::cout << "ALC error: " << Text(alcGetString(device_, error));
  return false;
}

bool OutputAudioClass::ReportALError() {
  const ALenum error = alGetError();
  if (error == AL_NO_ERROR) return true;
  std::cout << "OpenAL error: " << Text(alGetString(error)) << std::endl;
  return false;
}
