// What the listener hears, through OpenAL Soft's wave-file backend: the master volume scales
// the output, and turning the head moves a source from straight above to the left ear.
#include <AL/al.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "TestSupport.h"
#include "user/output/OutputAudioClass.h"

namespace {
const int kRate = 44100;

struct Heard {
  double left = 0, right = 0;  // RMS per channel
};

// The wave backend writes WAVE_FORMAT_EXTENSIBLE, 16-bit or 32-bit float samples.
Heard Analyse(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Heard h;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return h;
  int channels = 0, bits = 0, format = 0;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, &bytes[pos + 4], 4);
    const char* body = &bytes[pos + 8];
    if (std::memcmp(&bytes[pos], "fmt ", 4) == 0) {
      uint16_t v;
      std::memcpy(&v, body, 2);
      format = v;
      std::memcpy(&v, body + 2, 2);
      channels = v;
      std::memcpy(&v, body + 14, 2);
      bits = v;
      if (format == 0xFFFE && size >= 26) {
        std::memcpy(&v, body + 24, 2);  // the sub-format's first two bytes
        format = v;
      }
    } else if (std::memcmp(&bytes[pos], "data", 4) == 0 && channels >= 2) {
      const size_t frameBytes = static_cast<size_t>(channels) * bits / 8;
      const size_t frames = std::min<size_t>(size, bytes.size() - pos - 8) / frameBytes;
      double sl = 0, sr = 0;
      size_t sounding = 0;
      for (size_t i = 0; i < frames; ++i) {
        const char* frame = body + i * frameBytes;
        double l, r;
        if (format == 3 && bits == 32) {
          float a, b;
          std::memcpy(&a, frame, 4);
          std::memcpy(&b, frame + 4, 4);
          l = a, r = b;
        } else {
          int16_t a, b;
          std::memcpy(&a, frame, 2);
          std::memcpy(&b, frame + 2, 2);
          l = a / 32768.0, r = b / 32768.0;
        }
        // Only the time the tone sounds: the silence around it depends on how fast the
        // device was opened and closed.
        if (std::fabs(l) < 1e-4 && std::fabs(r) < 1e-4) continue;
        sl += l * l;
        sr += r * r;
        ++sounding;
      }
      if (sounding) h.left = std::sqrt(sl / sounding), h.right = std::sqrt(sr / sounding);
    }
    pos += 8 + size + (size & 1);
  }
  return h;
}

struct WaveTest : ::testing::Test {
  static void SetUpTestSuite() {
    folder = testsupport::TempFolder::ForProgram("wave").str();
    std::ofstream(folder + "/alsoft.conf") << "[general]\ndrivers=wave\n[wave]\nfile=" << folder << "/heard.wav\n";
    unsetenv("ALSOFT_DRIVERS");
    setenv("ALSOFT_CONF", (folder + "/alsoft.conf").c_str(), 1);
  }

  // Plays a mono tone at (0, 10, 0) for a short while with the listener turned to yaw, and
  // returns what the device wrote.
  Heard Play(const char* volume, float yaw) {
    auto config = TestSupport::Config(std::string("#MasterVolume ") + volume + "\n");
    testing::internal::CaptureStdout();
    {
      OutputAudioClass audio(config.get());
      audio.UpdateListener(0, 0, 0, 0, 0, 0);
      audio.UpdateListener(0, 0, 0, yaw, 0, 0);
      std::vector<int16_t> tone(kRate / 2);
      for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / kRate));
      ALuint buffer = 0, source = 0;
      alGenBuffers(1, &buffer);
      alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * 2), kRate);
      alGenSources(1, &source);
      alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
      alSource3f(source, AL_POSITION, 0, 10, 0);
      alSourcePlay(source);
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      alSourceStop(source);
      alDeleteSources(1, &source);
      alDeleteBuffers(1, &buffer);
    }
    testing::internal::GetCapturedStdout();
    return Analyse(folder + "/heard.wav");
  }
  static std::string folder;
};
std::string WaveTest::folder;
}  // namespace

TEST_F(WaveTest, MasterVolumeScalesWhatIsHeard) {
  const Heard full = Play("100", 1);
  const Heard half = Play("50", 1);
  ASSERT_GT(half.left + half.right, 0);
  EXPECT_NEAR((full.left + full.right) / (half.left + half.right), 2.0, 0.05);
}

TEST_F(WaveTest, TurningTheHeadPutsASourceAtPlusYOnTheLeft) {
  const Heard ahead = Play("100", 0.001f);  // yaw ~0: the source is straight ahead
  const Heard turned = Play("100", 90);
  ASSERT_GT(ahead.right, 0);
  EXPECT_NEAR(ahead.left / ahead.right, 1.0, 0.05);
  EXPECT_GT(turned.left, 0.01);
  EXPECT_GT(turned.left, 1.5 * turned.right);
}
