// Multichannel Vorbis audio folded into stereo by the Vorbis channel order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Scene/Audio/VorbisDownmix.h"

namespace {

// One frame with a level in channel k only, mixed.
std::pair<int, int> Mixed(int channels, int k, int16_t level) {
  // The frame holds zeros except a single channel, and ToStereo gets one frame, so its result has
  // two samples: left, then right.
  std::vector<int16_t> frame(static_cast<size_t>(channels), 0);
  frame[static_cast<size_t>(k)] = level;
  const std::vector<int16_t> out = VorbisDownmix::ToStereo(frame.data(), 1, channels);
  return {out[0], out[1]};
}

}  // namespace

TEST(VorbisDownmix, EachChannelGoesWhereItsPlaceInTheVorbisOrderSays) {
  // L left, R right, C centre at -3 dB on both sides, F low-frequency effects (dropped).
  const struct {
    int channels;
    std::string roles;
  } layouts[] = {{3, "LCR"}, {4, "LRLR"}, {5, "LCRLR"}, {6, "LCRLRF"}, {7, "LCRLRCF"}, {8, "LCRLRLRF"}};
  // Each side's expected output is the channel's weight divided by that side's total weight. For
  // "LCRLRF" the left total is 1 + 0.707 + 1 = 2.707, so 10000 in front left gives about 3694 and
  // 10000 in the centre gives about 2612 on each side.
  const double c = std::sqrt(0.5);
  for (const auto& layout : layouts) {
    double sumLeft = 0, sumRight = 0;
    for (char r : layout.roles) {
      sumLeft += r == 'L' ? 1 : r == 'C' ? c : 0;
      sumRight += r == 'R' ? 1 : r == 'C' ? c : 0;
    }
    for (int k = 0; k < layout.channels; ++k) {
      SCOPED_TRACE(std::to_string(layout.channels) + " channels, channel " + std::to_string(k));
      const char role = layout.roles[static_cast<size_t>(k)];
      const double wl = role == 'L' ? 1 : role == 'C' ? c : 0;
      const double wr = role == 'R' ? 1 : role == 'C' ? c : 0;
      const auto [l, r] = Mixed(layout.channels, k, 10000);
      EXPECT_NEAR(l, 10000 * wl / sumLeft, 1.0);
      EXPECT_NEAR(r, 10000 * wr / sumRight, 1.0);
    }
  }
}

// Ten channels have five even ones on the left and five odd ones on the right, each weighted 1/5,
// so 10000 in any channel gives 2000 on its side and 0 on the other.
TEST(VorbisDownmix, MoreThanEightChannelsAverageEvenLeftAndOddRight) {
  for (int k = 0; k < 10; ++k) {
    const auto [l, r] = Mixed(10, k, 10000);
    EXPECT_EQ(l, k % 2 == 0 ? 2000 : 0) << k;
    EXPECT_EQ(r, k % 2 == 1 ? 2000 : 0) << k;
  }
}

TEST(VorbisDownmix, FullScaleInEveryChannelStaysInRange) {
  for (int channels = 3; channels <= 12; ++channels) {
    for (int16_t level : {int16_t{32767}, int16_t{-32768}}) {
      // Four frames with every sample at the extreme; because the weights on each side sum to one,
      // each output must stay within 1 of the input.
      const std::vector<int16_t> frames(static_cast<size_t>(channels) * 4, level);
      const std::vector<int16_t> out = VorbisDownmix::ToStereo(frames.data(), 4, channels);
      ASSERT_EQ(out.size(), 8u);
      for (int16_t v : out) EXPECT_NEAR(v, level, 1) << channels;
    }
  }
}
