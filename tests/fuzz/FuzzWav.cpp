// A WAV file as the player reads it for a sound object's buffer: linear PCM and float through
// our own reader (WavFile), every other file through ALUT's, as the loader does; the readers
// alone, their samples read into memory rather than into a buffer on the sound device. The
// file stays a file:
// ALUT's reader of file images in memory never counts down what is left, reads past the image's
// end, and is not what the player uses. ALUT reads only with a current context, which OpenAL's
// null backend gives.
#include <AL/alc.h>
#include <AL/alut.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzFile.h"
#include "NullSoundDevice.h"
#include "Scene/Audio/WavFile.h"

// ALUT allocates a WAV chunk at the size its header claims before it reads it, and reports a
// short file as truncated. Outside the sanitizer that allocation is lazy and costs nothing;
// inside, the memory is cleared and each such input takes a large part of a second. The inputs
// are a few kilobytes: any claim over 64 MiB is a damaged header, refused at once, as a machine
// that does not overcommit refuses it, and ALUT reports the failed allocation.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=64:allocator_may_return_null=1"; }

namespace {

// The player's cap on a decoded sound is larger than any input here.
constexpr size_t kMaxBytes = size_t{64} << 20;

// The system's ALUT is not built for coverage, so the fuzzer sees nothing of the paths inside
// it. What ALUT made of the input stands in: each answer takes a branch of its own here, each
// magnitude a loop run as many times as its bits, and inputs that reach a new answer are kept.
volatile unsigned gSink;

void Observe(ALenum error, ALenum format, ALsizei bytes, ALfloat frequency) {
  switch (error) {
    case ALUT_ERROR_NO_ERROR:
      gSink = 1;
      break;
    case ALUT_ERROR_OUT_OF_MEMORY:
      gSink = 2;
      break;
    case ALUT_ERROR_UNSUPPORTED_FILE_TYPE:
      gSink = 3;
      break;
    case ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE:
      gSink = 4;
      break;
    case ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA:
      gSink = 5;
      break;
    default:
      gSink = 6;
  }
  switch (format) {
    case AL_FORMAT_MONO8:
      gSink = 7;
      break;
    case AL_FORMAT_MONO16:
      gSink = 8;
      break;
    case AL_FORMAT_STEREO8:
      gSink = 9;
      break;
    case AL_FORMAT_STEREO16:
      gSink = 10;
      break;
    default:
      gSink = 11;
  }
  for (uint64_t v = static_cast<uint64_t>(bytes > 0 ? bytes : 0); v; v >>= 1) gSink = gSink + 1;
  for (uint64_t v = frequency > 0 && frequency < 1e18f ? static_cast<uint64_t>(frequency) : 0; v; v >>= 1)
    gSink = gSink + 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::OpenNullSoundDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = fuzz::AsFile(data, size, ".wav");
  if (const std::optional<WavFile::Header> header = WavFile::Open(file)) {
    for (bool floats : {true, false}) {
      const WavFile::Sample played = WavFile::PlayedAs(header->sample, floats);
      const std::vector<char> samples = WavFile::Samples(file, *header, played, kMaxBytes);
      const size_t frame = static_cast<size_t>(header->channels) * WavFile::Bytes(played);
      if (samples.size() % frame != 0 || samples.size() > header->dataBytes * 2) __builtin_trap();
    }
    return 0;
  }
  ALenum format = 0;
  ALsizei bytes = 0;
  ALfloat frequency = 0;
  alutGetError();
  void* samples = alutLoadMemoryFromFile(file.c_str(), &format, &bytes, &frequency);
  if (samples && bytes < 0) __builtin_trap();
  Observe(alutGetError(), format, bytes, frequency);
  free(samples);
  return 0;
}
