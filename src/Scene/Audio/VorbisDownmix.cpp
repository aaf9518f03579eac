#include "Scene/Audio/VorbisDownmix.h"

#include <algorithm>
#include <cmath>

namespace {

// The role of each channel, in Vorbis order, for 3 to 8 channels: L left, R right, C centre
// (front or rear), F low-frequency effects.
const char* const kLayouts[] = {
    "LCR",       // 3: L C R
    "LRLR",      // 4: FL FR RL RR
    "LCRLR",     // 5: FL C FR RL RR
    "LCRLRF",    // 6: FL C FR RL RR LFE
    "LCRLRCF",   // 7: FL C FR SL SR RC LFE
    "LCRLRLRF",  // 8: FL C FR SL SR RL RR LFE
};
constexpr int kFirstLayout = 3;
constexpr int kLastLayout = 8;
const float kMinus3dB = std::sqrt(0.5f);

struct Weights {
  std::vector<float> left, right;
};

Weights WeightsFor(int channels) {
  Weights w{std::vector<float>(static_cast<size_t>(channels), 0.0f),
            std::vector<float>(static_cast<size_t>(channels), 0.0f)};
  for (int c = 0; c < channels; ++c) {
    const size_t i = static_cast<size_t>(c);
    if (channels > kLastLayout) {
      (c % 2 == 0 ? w.left : w.right)[i] = 1.0f;
      continue;
    }
    switch (kLayouts[channels - kFirstLayout][c]) {
      case 'L':
        w.left[i] = 1.0f;
        break;
      case 'R':
        w.right[i] = 1.0f;
        break;
      case 'C':
        w.left[i] = w.right[i] = kMinus3dB;
        break;
      default:
        break;
    }
  }
  for (std::vector<float>* side : {&w.left, &w.right}) {
    float sum = 0;
    for (float v : *side) sum += v;
    if (sum > 0)
      for (float& v : *side) v /= sum;
  }
  return w;
}

int16_t Clamped(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0f, 32767.0f))); }

}  // namespace

std::vector<int16_t> VorbisDownmix::ToStereo(const int16_t* interleaved, size_t frames, int channels) {
  std::vector<int16_t> out(frames * 2);
  if (channels < kFirstLayout) return out;
  const Weights w = WeightsFor(channels);
  const size_t n = static_cast<size_t>(channels);
  for (size_t f = 0; f < frames; ++f) {
    const int16_t* in = interleaved + f * n;
    float l = 0, r = 0;
    for (size_t c = 0; c < n; ++c) {
      l += w.left[c] * in[c];
      r += w.right[c] * in[c];
    }
    out[2 * f] = Clamped(l);
    out[2 * f + 1] = Clamped(r);
  }
  return out;
}
