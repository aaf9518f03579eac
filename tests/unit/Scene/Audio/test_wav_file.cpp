// The WAV reader's sample conversion: the wide forms to float or 16-bit, as OpenAL plays them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Scene/Audio/WavFile.h"

namespace {

using Sample = WavFile::Sample;

// Returns the low width bytes of v, least significant first, as a WAV file stores them.
std::string Le(uint32_t v, int width) {
  std::string s;
  for (int b = 0; b < width; ++b) s.push_back(static_cast<char>(v >> (8 * b) & 0xFF));
  return s;
}

// Copies the float's bit pattern into an integer so its bytes can be laid out little-endian like
// any other sample.
std::string FloatBytes(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return Le(v, 4);
}

template <typename T>
T Converted(const std::string& in, Sample from, Sample to) {
  // Converts a single sample, so the output must be exactly one T wide.
  std::vector<char> out;
  WavFile::Convert(in.data(), 1, from, to, out);
  EXPECT_EQ(out.size(), sizeof(T));
  T v{};
  // The size check keeps memcpy from reading past a short output; on a size mismatch v stays zero
  // and the EXPECT above has already failed.
  if (out.size() == sizeof v) std::memcpy(&v, out.data(), sizeof v);
  return v;
}

}  // namespace

TEST(WavFile, WideSamplesBecomeFloatOrSixteenBits) {
  struct Case {
    std::string in;
    Sample from;
    float asFloat;
    int16_t asS16;
  } cases[] = {
      {Le(0x7FFFFF, 3), Sample::S24, 8388607.0f / 8388608.0f, 32767},
      {Le(0x800000, 3), Sample::S24, -1.0f, -32768},
      {Le(0x000100, 3), Sample::S24, 256.0f / 8388608.0f, 1},
      {Le(0xFFFFFF, 3), Sample::S24, -1.0f / 8388608.0f, -1},
      {Le(0x80000000u, 4), Sample::S32, -1.0f, -32768},
      {Le(0x40000000u, 4), Sample::S32, 0.5f, 16384},
      {FloatBytes(-0.25f), Sample::F32, -0.25f, static_cast<int16_t>(std::lrint(-0.25f * 32767))},
      // Out of full scale, infinite or not a number: never louder than full scale, never NaN.
      {FloatBytes(3.0f), Sample::F32, 1.0f, 32767},
      {FloatBytes(-std::numeric_limits<float>::infinity()), Sample::F32, -1.0f, -32767},
      {FloatBytes(std::numeric_limits<float>::quiet_NaN()), Sample::F32, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asFloat);
    EXPECT_EQ(Converted<float>(c.in, c.from, Sample::F32), c.asFloat);
    EXPECT_EQ(Converted<int16_t>(c.in, c.from, Sample::S16), c.asS16);
  }
}

TEST(WavFile, EightAndSixteenBitsPlayAsTheyAreTheWiderOnesByTheDevice) {
  // The result must not depend on whether the device takes floats for 8- and 16-bit data, only for
  // the wider forms.
  for (bool floats : {true, false}) {
    EXPECT_EQ(WavFile::PlayedAs(Sample::U8, floats), Sample::U8);
    EXPECT_EQ(WavFile::PlayedAs(Sample::S16, floats), Sample::S16);
    for (Sample wide : {Sample::S24, Sample::S32, Sample::F32})
      EXPECT_EQ(WavFile::PlayedAs(wide, floats), floats ? Sample::F32 : Sample::S16);
  }
  const std::string bytes = "\x01\x80\xff\x7f";
  std::vector<char> out;
  // Two 16-bit samples in four bytes; an S16 to S16 conversion must return the bytes unchanged.
  WavFile::Convert(bytes.data(), 2, Sample::S16, Sample::S16, out);
  EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
}
