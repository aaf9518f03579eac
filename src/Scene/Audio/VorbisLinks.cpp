/*
 * Brings one decoded link to a target channel count and sample rate. ToForm first fixes the output
 * frame count from the two rates and caps it by maxFrames. It then trims the input to the frames
 * that count needs, converts their channels with ToChannels, and changes the rate with Resampled.
 * The channels change before the rate, so the resampler only handles the output channels and only
 * the trimmed input.
 */
#include "Scene/Audio/VorbisLinks.h"

#include <algorithm>
#include <cmath>

#include "Scene/Audio/VorbisDownmix.h"

std::vector<int16_t> VorbisLinks::ToForm(const int16_t* interleaved, size_t frames, int channels, long rate,
                                         int outChannels, long outRate, size_t maxFrames) {
  // Any count or rate below one gives an empty result, which also keeps step from dividing by
  // zero.
  if (channels < 1 || outChannels < 1 || rate <= 0 || outRate <= 0) return {};
  // step is input frames per output frame: 44100 into 22050 gives 2.0, and 44100 into 48000 gives
  // 0.91875.
  const double step = static_cast<double>(rate) / static_cast<double>(outRate);
  // The result's size is known from the rates alone: it is bounded first, in floating point,
  // so that no claimed rate can make it overflow or be allocated.
  const double exact = static_cast<double>(frames) / step;
  // With 1000 frames at 44100 going to 48000, exact is about 1088.4 and outFrames is 1088, unless
  // maxFrames is lower.
  const size_t outFrames =
      exact >= static_cast<double>(maxFrames) ? maxFrames : static_cast<size_t>(std::llround(exact));
  // Only the input those frames are made from is brought to the new channels.
  const double needed = std::ceil(static_cast<double>(outFrames) * step) + 1.0;
  // The extra frame past the ceiling covers the right-hand neighbour Resampled reads at its last
  // position. In the example, needed is ceil(999.6)+1 = 1001, so all 1000 frames are used. With
  // equal rates exact equals frames, so exactly outFrames frames are taken and no more.
  const size_t used = rate == outRate ? outFrames : std::min(frames, static_cast<size_t>(needed));
  return Resampled(ToChannels(interleaved, used, channels, outChannels), outChannels, step, outFrames);
}

std::vector<int16_t> VorbisLinks::ToChannels(const int16_t* interleaved, size_t frames, int channels, int outChannels) {
  // Equal counts are copied unchanged, even above two channels.
  if (channels == outChannels) return std::vector<int16_t>(interleaved, interleaved + frames * channels);
  std::vector<int16_t> stereo;
  if (channels == 1) {
    stereo.resize(frames * 2);
    // Mono goes to both sides at full level.
    for (size_t f = 0; f < frames; ++f) stereo[2 * f] = stereo[2 * f + 1] = interleaved[f];
  } else if (channels == 2) {
    stereo.assign(interleaved, interleaved + frames * 2);
  } else {
    stereo = VorbisDownmix::ToStereo(interleaved, frames, channels);
  }
  if (outChannels == 2) return stereo;
  std::vector<int16_t> mono(frames);
  // Mono is the truncated mean of the two sides; the sum is formed in int, so it cannot overflow
  // int16.
  for (size_t f = 0; f < frames; ++f) mono[f] = static_cast<int16_t>((stereo[2 * f] + stereo[2 * f + 1]) / 2);
  return mono;
}

std::vector<int16_t> VorbisLinks::Resampled(const std::vector<int16_t>& in, int channels, double step,
                                            size_t outFrames) {
  // Equal rates return the input as it is, already outFrames long by ToForm's choice of used.
  // Empty input gives an empty result whatever outFrames is.
  if (step == 1.0 || in.empty()) return in;
  const size_t n = static_cast<size_t>(channels);
  const size_t frames = in.size() / n;
  std::vector<int16_t> out(outFrames * n);
  for (size_t f = 0; f < outFrames; ++f) {
    // at is the source position in frames, for example f = 3 with step 0.91875 gives 2.75625, so i
    // = 2, j = 3 and t = 0.75625.
    const double at = static_cast<double>(f) * step;
    // Both neighbours are clamped to the last frame, so positions past the input repeat its final
    // frame instead of reading beyond it.
    const size_t i = std::min(static_cast<size_t>(at), frames - 1);
    const size_t j = std::min(i + 1, frames - 1);
    const double t = at - static_cast<double>(i);
    for (size_t c = 0; c < n; ++c) {
      // A blend of two int16 values stays within int16, so the rounded result needs no clamp.
      const double v = in[i * n + c] * (1.0 - t) + in[j * n + c] * t;
      out[f * n + c] = static_cast<int16_t>(std::lround(v));
    }
  }
  return out;
}
