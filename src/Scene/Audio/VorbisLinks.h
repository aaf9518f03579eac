// The links of a chained Ogg Vorbis file may each have their own sample rate and channel count,
// while one OpenAL buffer has one of each: every link is brought to the form of the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VorbisLinks {
 public:
  // The sample rates a link may have; a header may claim any other.
  static constexpr long kMinRate = 1000;
  static constexpr long kMaxRate = 384000;
  static bool RateIsSane(long rate) { return rate >= kMinRate && rate <= kMaxRate; }

  // interleaved holds frames x channels 16-bit samples at rate; the result holds the same
  // sound as outChannels (1 or 2) channels at outRate, at most maxFrames frames of it (the
  // bound holds before anything is allocated). Stereo takes a mono link on both sides and folds
  // three or more channels by VorbisDownmix; mono takes the mean of that stereo. The rate is
  // changed by linear interpolation.
  static std::vector<int16_t> ToForm(const int16_t* interleaved, size_t frames, int channels, long rate,
                                     int outChannels, long outRate, size_t maxFrames);

 private:
  static std::vector<int16_t> ToChannels(const int16_t* interleaved, size_t frames, int channels, int outChannels);
  static std::vector<int16_t> Resampled(const std::vector<int16_t>& interleaved, int channels, double step,
                                        size_t outFrames);
};
