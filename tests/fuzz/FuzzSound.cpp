// A sound file loaded into a sound object's buffer on OpenAL's null backend, by the name's
// ending (Ogg Vorbis through vorbisfile; WAV has a harness of its own, FuzzWav.cpp).
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <osg/ref_ptr>
#include <string>

#include "FuzzFile.h"
#include "NullSoundDevice.h"
#include "Scene/Audio/BaseSoundObject.h"
#include "Scene/Audio/SoundRecords.h"
#include "base/ErrorClass.h"

#ifndef DRAVIK_FUZZ_SOUND_ENDING
#error "DRAVIK_FUZZ_SOUND_ENDING must name the file ending, \".wav\" or \".ogg\""
#endif

// The player keeps these among its process-wide objects; the harness has its own.
std::deque<uint32_t>& ReleasedSourceQueue::Names() {
  static std::deque<uint32_t> names;
  return names;
}
std::map<std::string, unsigned>& SoundNameRegistry::Names() {
  static std::map<std::string, unsigned> names;
  return names;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::OpenNullSoundDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  osg::ref_ptr<BaseSoundObject> sound = new BaseSoundObject("fuzz");
  try {
    sound->Load(fuzz::AsFile(data, size, DRAVIK_FUZZ_SOUND_ENDING));
    if (sound->Length() < 0) __builtin_trap();
  } catch (const ErrorClass&) {
  }
  return 0;
}
