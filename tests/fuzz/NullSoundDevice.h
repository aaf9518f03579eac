// The sound targets' device: OpenAL's null backend with a current context, which ALUT's file
// reader needs although nothing is played.
#pragma once

#include <AL/alc.h>
#include <AL/alut.h>

#include <cstdlib>

namespace fuzz {

inline void OpenNullSoundDevice() {
  setenv("ALSOFT_DRIVERS", "null", 0);
  ALCdevice* device = alcOpenDevice(nullptr);
  ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
  if (!context || !alcMakeContextCurrent(context) || !alutInitWithoutContext(nullptr, nullptr)) abort();
}

}  // namespace fuzz
