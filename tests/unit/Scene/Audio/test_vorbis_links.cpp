// The links of a chained Ogg file brought to the first link's rate and channels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Scene/Audio/VorbisLinks.h"

namespace {
constexpr size_t kAll = std::numeric_limits<size_t>::max();
}  // namespace

TEST(VorbisLinks, ChannelsFollowTheFirstLink) {
  const struct {
    std::vector<int16_t> in;
    int channels, outChannels;
    std::vector<int16_t> out;
  } cases[] = {
      {{100, -200}, 1, 2, {100, 100, -200, -200}},  // mono on both sides
      {{100, 300, -200, 0}, 2, 1, {200, -100}},     // stereo to its mean
      {{100, 300}, 2, 2, {100, 300}},               // as it is
      {{1000, 0, 0, 0, 0, 0}, 6, 2, {369, 0}},      // front left by the downmix: 1000 / (2 + 0.707)
      {{0, 0, 0, 0, 0, 9000}, 6, 1, {0}},           // the LFE is dropped
  };
  for (const auto& c : cases) {
    const size_t frames = c.in.size() / static_cast<size_t>(c.channels);
    const std::vector<int16_t> out =
        VorbisLinks::ToForm(c.in.data(), frames, c.channels, 8000, c.outChannels, 8000, kAll);
    ASSERT_EQ(out.size(), c.out.size()) << c.channels << " to " << c.outChannels;
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1) << c.channels << " to " << c.outChannels;
  }
}

TEST(VorbisLinks, RateFollowsTheFirstLinkAndKeepsThePitch) {
  // One second of 500 Hz at 11025, 44100 and 48000 Hz, brought to 22050 Hz.
  for (long rate : {11025L, 44100L, 48000L}) {
    std::vector<int16_t> tone(static_cast<size_t>(rate));
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 500 * static_cast<double>(i) / rate));
    const std::vector<int16_t> out = VorbisLinks::ToForm(tone.data(), tone.size(), 1, rate, 1, 22050, kAll);
    EXPECT_EQ(out.size(), 22050u) << rate;
    int crossings = 0;
    for (size_t i = 1; i < out.size(); ++i)
      if (out[i - 1] < 0 && out[i] >= 0) ++crossings;
    EXPECT_NEAR(crossings, 500, 2) << rate;
  }
}

TEST(VorbisLinks, NothingForALinkWithoutRateOrChannels) {
  const int16_t one[] = {5};
  EXPECT_TRUE(VorbisLinks::ToForm(one, 1, 0, 8000, 1, 8000, kAll).empty());
  EXPECT_TRUE(VorbisLinks::ToForm(one, 1, 1, 0, 1, 8000, kAll).empty());
  EXPECT_TRUE(VorbisLinks::ToForm(one, 0, 1, 8000, 2, 16000, kAll).empty());
}

TEST(VorbisLinks, TheResultIsBoundedBeforeItIsMade) {
  // A link claiming 1 Hz brought to 384 kHz would be 384,000 times its size: never more than
  // asked for, whatever the rates.
  const std::vector<int16_t> in(20000, 100);
  struct Case {
    long rate, outRate;
    int channels, outChannels;
    size_t maxFrames, frames;
  } cases[] = {
      {1, 384000, 1, 1, 1000, 1000},     {1, 44100, 2, 1, 5, 5},
      {8000, 8000, 1, 2, 7, 7},          {8000, 16000, 1, 1, 0, 0},
      {44100, 8000, 2, 2, 100000, 1814}, {1000, 384000, 1, 2, kAll, 7680000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " to " << c.outRate << ", at most " << c.maxFrames);
    const size_t frames = in.size() / static_cast<size_t>(c.channels);
    const std::vector<int16_t> out =
        VorbisLinks::ToForm(in.data(), frames, c.channels, c.rate, c.outChannels, c.outRate, c.maxFrames);
    EXPECT_EQ(out.size(), c.frames * static_cast<size_t>(c.outChannels));
    if (!out.empty())
      for (int16_t v : {out.front(), out.back()}) EXPECT_EQ(v, 100);
  }
}
