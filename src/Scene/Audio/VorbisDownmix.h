// Decoded Vorbis audio of three or more channels, folded into the stereo that OpenAL buffers
// hold, by the channel order Vorbis defines for each channel count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VorbisDownmix {
 public:
  // interleaved holds frames x channels 16-bit samples; the result holds frames x 2.
  // Centres go to both sides at -3 dB, surrounds to their own side, LFE is dropped; each
  // side is divided by the sum of its weights so that the mix cannot exceed full scale.
  // More than eight channels: the even ones are averaged into the left, the odd ones into
  // the right.
  static std::vector<int16_t> ToStereo(const int16_t* interleaved, size_t frames, int channels);
};
