// The audio output on OpenAL Soft's null backend: what it prints, the master volume and the
// listener updates.
#include <AL/al.h>

#include <cmath>

#include "TestSupport.h"
#include "user/output/OutputAudioClass.h"

namespace {
// The listener orientation is six floats: the "at" vector, then the "up" vector.
std::vector<float> Orientation() {
  std::vector<float> v(6);
  alGetListenerfv(AL_ORIENTATION, v.data());
  return v;
}
osg::Vec3 Position() {
  float x, y, z;
  alGetListener3f(AL_POSITION, &x, &y, &z);
  return osg::Vec3(x, y, z);
}
}  // namespace

TEST(OutputAudio, VolumeZeroOpensNothingAndPrintsNothing) {
  // 0, 0.0 and the unparsable "abc" all disable audio; the inner scope runs the destructor inside
  // the capture, so a disabled object prints no destructor message either.
  for (const char* volume : {"0", "0.0", "abc"}) {
    auto config = TestSupport::Config(std::string("#MasterVolume ") + volume + "\n");
    testing::internal::CaptureStdout();
    {
      OutputAudioClass audio(config.get());
      EXPECT_TRUE(audio.Disabled());
      audio.UpdateListener(1, 2, 3, 4, 5, 6);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << volume;
  }
}

TEST(OutputAudio, OpensTheDeviceSetsGainAndFollowsTheListener) {
  auto config = TestSupport::Config("#MasterVolume 100\n");
  testing::internal::CaptureStdout();
  auto audio = std::make_unique<OutputAudioClass>(config.get());
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind at position 0 checks that the output starts with this prefix.
  EXPECT_EQ(out.rfind("OutputAudioClass constructor.. OpenAL version ", 0), 0u) << out;
  EXPECT_NE(out.find("\nalut version= 1.1\n"), std::string::npos);
  EXPECT_NE(out.find("No capture devices found\n"), std::string::npos);
  float gain = 0;
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 1.0f);
  EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
  // Before any update the listener keeps its default pose, looking down -Z with +Y up.
  EXPECT_EQ(Orientation(), (std::vector<float>{0, 0, -1, 0, 1, 0}));

  // The first update sends the whole pose, even one that never changes afterwards (a trainee
  // placed before the first frame); repeating it sends nothing.
  audio->UpdateListener(5, 6, 7, 10, 0, 0);
  EXPECT_EQ(Position(), osg::Vec3(5, 6, 7));
  // 3.14 rather than pi follows the conversion the class uses; at 10 degrees the "at" vector is
  // (sin a, cos a, 1) and "up" is (0, 0, 1).
  const float a = 10 * 3.14f / 180;
  EXPECT_EQ(Orientation(), (std::vector<float>{std::sin(a), std::cos(a), 1, 0, 0, 1}));
  // The listener is reset by hand, so the unchanged pose after the repeated call proves the repeat
  // sent nothing.
  alListener3f(AL_POSITION, 0, 0, 0);
  const ALfloat ahead[6] = {0, 0, -1, 0, 1, 0};
  alListenerfv(AL_ORIENTATION, ahead);
  audio->UpdateListener(5, 6, 7, 10, 0, 0);
  EXPECT_EQ(Position(), osg::Vec3(0, 0, 0));
  EXPECT_EQ(Orientation(), (std::vector<float>{0, 0, -1, 0, 1, 0}));

  audio->UpdateListener(8, 9, 10, 90, 0, 0);
  EXPECT_EQ(Position(), osg::Vec3(8, 9, 10));
  const std::vector<float> turned = Orientation();
  EXPECT_NEAR(turned[0], 1.0f, 1e-5);
  // With 3.14 as pi, cos of 90 degrees is about 0.0008, not 0.
  EXPECT_NEAR(turned[1], std::cos(90 * 3.14f / 180), 1e-6);
  EXPECT_NEAR(turned[1], 0.0008f, 1e-4);
  EXPECT_EQ(turned[2], 1);
  EXPECT_EQ(turned[5], 1);
  // Pitch alone sends the same orientation again.
  audio->UpdateListener(8, 9, 10, 90, 30, 0);
  EXPECT_EQ(Orientation(), turned);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);

  testing::internal::CaptureStdout();
  audio.reset();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Destructor of Sound System\n");
}
