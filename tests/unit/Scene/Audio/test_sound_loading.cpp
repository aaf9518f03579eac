// The two loaders against real files: our own reader for WAV files of linear PCM or float and
// ALUT for every other name, vorbisfile for names ending in ".ogg" in any case.
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <osg/Timer>
#include <osg/ref_ptr>

#include "AudioTestUtil.h"
#include "Capture.h"
#include "Child.h"
#include "Scene/Audio/BaseSoundObject.h"
#include "base/ErrorClass.h"

namespace {

struct BufferFacts {
  // The buffer properties as OpenAL reports them; size is in bytes.
  ALint channels, bits, size, frequency;
};

BufferFacts Facts(ALuint buffer) {
  // Zero-initialised, so a query that fails leaves 0 rather than garbage.
  BufferFacts f{};
  alGetBufferi(buffer, AL_CHANNELS, &f.channels);
  alGetBufferi(buffer, AL_BITS, &f.bits);
  alGetBufferi(buffer, AL_SIZE, &f.size);
  alGetBufferi(buffer, AL_FREQUENCY, &f.frequency);
  return f;
}

// Same as Raised, but for Load; it also records which path failed to throw.
ErrorClass LoadError(BaseSoundObject& s, const std::string& path) {
  try {
    s.Load(path);
  } catch (const ErrorClass& e) {
    return e;
  }
  ADD_FAILURE() << "no error for " << path;
  return ErrorClass("", 0, "", "", 0);
}

}  // namespace

using SoundLoading = AudioTest;

// The names mix upper and lower case to show that the ".ogg" match ignores case. The expected size
// is frames × 2 bytes × output channels; for stereo that is 22050 × 2 × 2 = 88200.
TEST_F(SoundLoading, OggChannelsDecideFormatAndTheWholeStreamReachesTheBuffer) {
  // One channel is mono, two are stereo, more are mixed down to stereo: every frame arrives.
  struct Case {
    const char* file;
    int channels;
    ALint alChannels;
  } cases[] = {{"mono.ogg", 1, 1}, {"stereo.OGG", 2, 2}, {"three.oGg", 3, 2},
               {"six.ogg", 6, 2},  {"eight.ogg", 8, 2},  {"ten.ogg", 10, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const int frames = 22050;
    SoundFiles::WriteFile(Path(c.file), SoundFiles::OggBytes(c.channels, 22050, frames));
    osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject(c.file);
    EXPECT_TRUE(s->Load(Path(c.file)));
    const BufferFacts f = Facts(s->Buffer());
    EXPECT_EQ(f.channels, c.alChannels);
    EXPECT_EQ(f.bits, 16);
    EXPECT_EQ(f.frequency, 22050);
    EXPECT_EQ(f.size, frames * 2 * c.alChannels);
    EXPECT_NEAR(s->Length(), 1.0, 1e-6);
  }
}

TEST_F(SoundLoading, OggHeaderClaimingMoreThanItHoldsLoadsWhatItHolds) {
  // The claim is only a hint: one that would ask for gigabytes, or wrap around a 32-bit size,
  // still gives the sound the file really holds, without the memory for the claim.
  const int frames = 8000;
  // One page per packet gives the stream several pages, so the decoder reads the total from the
  // last page, which ClaimingFrames then changes.
  const std::string real = SoundFiles::OggBytes(1, 8000, frames, {}, true);
  const int64_t claims[] = {(int64_t{1} << 29) - 4096, int64_t{1} << 29, (int64_t{1} << 30) + 16, int64_t{1} << 40};
  for (int64_t claim : claims) {
    SCOPED_TRACE(claim);
    SoundFiles::WriteFile(Path("liar.ogg"), SoundFiles::ClaimingFrames(real, claim));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("liar");
    EXPECT_TRUE(s->Load(Path("liar.ogg")));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // On Linux ru_maxrss is in kilobytes, so the peak may grow by at most 300 MiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 300 * 1024) << "kilobytes more at the peak";
    // With the claim gone the decoder no longer trims the last block to the true end.
    EXPECT_GE(Facts(s->Buffer()).size, frames * 2);
    // The buffer may carry up to 2048 frames of the last decoded block past the 8000 real frames.
    EXPECT_LE(Facts(s->Buffer()).size, (frames + 2048) * 2);
    // Length is the byte size over 8000 Hz × 2 bytes = 16000.
    EXPECT_DOUBLE_EQ(s->Length(), Facts(s->Buffer()).size / 16000.0);
  }
}

// A stream of headers only still yields a valid buffer, with 0 bytes and 0 s.
TEST_F(SoundLoading, EmptyOggLoadsAnEmptyBuffer) {
  SoundFiles::WriteFile(Path("empty.ogg"), SoundFiles::OggBytes(1, 8000, 0));
  osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("empty");
  EXPECT_TRUE(s->Load(Path("empty.ogg")));
  EXPECT_TRUE(alIsBuffer(s->Buffer()));
  EXPECT_EQ(Facts(s->Buffer()).size, 0);
  EXPECT_EQ(s->Length(), 0.0);
}

TEST_F(SoundLoading, DamagedOggLoadsTheDecodableRest) {
  const int frames = 8 * 8000;
  const std::string intact = SoundFiles::OggBytes(1, 8000, frames);
  std::string bytes = intact;
  // Spoil the body of an audio page in the middle: its checksum fails and the page is lost.
  const size_t page = bytes.find("OggS", bytes.size() / 2);
  ASSERT_NE(page, std::string::npos);
  for (size_t i = page + 60; i < page + 80; ++i) bytes[i] = 'x';
  SoundFiles::WriteFile(Path("damaged.ogg"), bytes);
  osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("damaged");
  EXPECT_TRUE(s->Load(Path("damaged.ogg")));
  const ALint size = Facts(s->Buffer()).size;
  // More than half of the 64000 frames, but not all of them, must survive.
  EXPECT_GT(size, frames * 2 / 2);
  EXPECT_LT(size, frames * 2);
}

// Expected lengths: 4800 / 8000 = 0.6, 11025 / 22050 = 0.5, 441 / 44100 = 0.01 s.
TEST_F(SoundLoading, WavLengthIsTheDurationOfItsData) {
  struct Case {
    int channels, rate, frames;
    double seconds;
  } cases[] = {{1, 8000, 4800, 0.6}, {2, 22050, 11025, 0.5}, {1, 44100, 441, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    SoundFiles::WriteWav(Path("short.wav"), c.channels, c.rate, c.frames);
    osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("short");
    EXPECT_TRUE(s->Load(Path("short.wav")));
    EXPECT_NEAR(s->Length(), c.seconds, 1e-9);
    EXPECT_EQ(Facts(s->Buffer()).size, c.frames * c.channels * 2);
  }
}

// The extension picks the loader: an Ogg stream named .wav.bak goes to ALUT and fails there.
// Missing files fail in both loaders, and every failure carries return code 4.
TEST_F(SoundLoading, FailuresAreFatalWithTheLoadersReports) {
  SoundFiles::WriteFile(Path("tone.wav.bak"), SoundFiles::OggBytes(1, 8000, 800));
  SoundFiles::WriteFile(Path("text.ogg"), "this is no sound at all, just some text to read\n");
  struct Case {
    std::string file;
    uint32_t line;
    std::string function;
    std::string description;
  } cases[] = {
      // An Ogg file under another name goes to ALUT, which cannot read it.
      {Path("tone.wav.bak"), 609, "BaseSoundObject::LoadWavFile", "alutCreateBufferFromFile error: "},
      {Path("missing.wav"), 609, "BaseSoundObject::LoadWavFile", "alutCreateBufferFromFile error: "},
      {Path("text.ogg"), 680, "BaseSoundObject::LoadOggFile", "its not OGG file error: " + Path("text.ogg")},
      {Path("missing.ogg"), 680, "BaseSoundObject::LoadOggFile", "its not OGG file error: " + Path("missing.ogg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("bad");
    const ErrorClass e = LoadError(*s, c.file);
    EXPECT_EQ(e.ReturnCode(), 4);
    EXPECT_EQ(e.Line(), c.line);
    EXPECT_EQ(e.Function(), c.function);
    EXPECT_EQ(e.File(), "src\\Scene\\Audio\\BaseSoundObject");
    EXPECT_EQ(e.Description().rfind(c.description, 0), 0u) << e.Description();
    // Only ALUT failures are checked for the path in parentheses.
    if (c.line == 609) EXPECT_NE(e.Description().find("(" + c.file + ")"), std::string::npos);
  }
}

// A backslashed path in the wrong case still finds Sounds/Bell.wav on a case-sensitive file
// system.
TEST_F(SoundLoading, ContentPathsWrittenOnWindowsResolve) {
  std::filesystem::create_directories(dir_ / "Sounds");
  SoundFiles::WriteWav(Path("Sounds/Bell.wav"), 1, 8000, 800);
  osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("bell");
  EXPECT_TRUE(s->Load(Path("sounds\\BELL.WAV")));
  EXPECT_TRUE(alIsBuffer(s->Buffer()));
}

TEST_F(SoundLoading, SecondLoadReplacesTheFirstBuffer) {
  SoundFiles::WriteWav(Path("a.wav"), 1, 8000, 800);
  osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("twice");
  s->Load(Path("a.wav"));
  const ALuint first = s->Buffer();
  s->Load(Path("a.wav"));
  // After the second load, the first buffer name is either deleted or reused as the current
  // buffer.
  EXPECT_FALSE(alIsBuffer(first) && first != s->Buffer());
  EXPECT_TRUE(alIsBuffer(s->Buffer()));
}

namespace {

// frames x channels samples of a quiet ramp, each width bytes wide (little-endian).
std::string RampSamples(int frames, int channels, int width) {
  std::string data;
  for (int i = 0; i < frames * channels; ++i)
    for (int b = 0; b < width; ++b) data.push_back(static_cast<char>((i * 7 >> (8 * b)) & 0xFF));
  return data;
}

}  // namespace

// The expected size is frames × channels × played bits / 8; for 24-bit stereo that is 1000 × 2 ×
// 32 / 8 = 8000 bytes.
TEST_F(SoundLoading, WavOfEveryLinearAndFloatFormPlaysAtItsOwnRateAndChannels) {
  // 24 and 32 bits reach OpenAL as float (the device has AL_EXT_FLOAT32), 8 and 16 as they are.
  struct Case {
    uint16_t tag;
    int bits, channels, rate;
    bool extensible;
    ALint playedBits;
  } cases[] = {
      {1, 8, 1, 8000, false, 8},    {1, 16, 2, 22050, true, 16},  {1, 16, 1, 11025, true, 16},
      {1, 24, 1, 44100, false, 32}, {1, 24, 2, 48000, true, 32},  {1, 32, 1, 16000, false, 32},
      {1, 32, 2, 96000, true, 32},  {3, 32, 1, 32000, false, 32}, {3, 32, 2, 44100, true, 32},
      {3, 32, 6, 48000, true, 32},  {1, 16, 4, 8000, false, 16},  {1, 24, 8, 8000, true, 32},
  };
  const int frames = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << "/" << c.bits << " x" << c.channels << (c.extensible ? " ext" : ""));
    SoundFiles::WriteFile(Path("form.wav"),
                          SoundFiles::WavBytes(c.tag, c.bits, c.channels, c.rate,
                                               RampSamples(frames, c.channels, c.bits / 8), c.extensible));
    osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("form");
    EXPECT_TRUE(s->Load(Path("form.wav")));
    const BufferFacts f = Facts(s->Buffer());
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.bits, c.playedBits);
    EXPECT_EQ(f.frequency, c.rate);
    EXPECT_EQ(f.size, frames * c.channels * c.playedBits / 8);
    EXPECT_NEAR(s->Length(), static_cast<double>(frames) / c.rate, 1e-9);
  }
}

TEST_F(SoundLoading, WavDataEndingInsideAFramePlaysItsWholeFrames) {
  struct Case {
    int bits, channels, shortBy;
  } cases[] = {{16, 2, 1}, {16, 2, 3}, {24, 2, 5}, {16, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " x" << c.channels << " -" << c.shortBy);
    std::string data = RampSamples(1000, c.channels, c.bits / 8);
    // Cutting 1 to 5 bytes breaks only the last frame; for example 16-bit stereo keeps 3999 of
    // 4000 bytes, which is 999 whole frames.
    data.resize(data.size() - static_cast<size_t>(c.shortBy));
    SoundFiles::WriteFile(Path("short.wav"), SoundFiles::WavBytes(1, c.bits, c.channels, 8000, data));
    osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("short");
    EXPECT_TRUE(s->Load(Path("short.wav")));
    const int bytes = Facts(s->Buffer()).bits / 8;
    // The bytes per sample come from what OpenAL got, since 24-bit input is played as 32-bit
    // float.
    EXPECT_EQ(Facts(s->Buffer()).size, 999 * c.channels * bytes);
  }
  // A data chunk that claims more than the file holds plays what is there.
  std::string cut = SoundFiles::WavBytes(1, 16, 1, 8000, RampSamples(1000, 1, 2));
  // Of the 2000 data bytes, 1000 are cut from the file while the chunk still claims 2000, so 1000
  // bytes (500 frames) play.
  cut.resize(cut.size() - 1000);
  SoundFiles::WriteFile(Path("cut.wav"), cut);
  osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("cut");
  EXPECT_TRUE(s->Load(Path("cut.wav")));
  EXPECT_EQ(Facts(s->Buffer()).size, 1000 * 2 - 1000);
  // Less than one frame: an empty sound.
  SoundFiles::WriteFile(Path("none.wav"), SoundFiles::WavBytes(1, 16, 2, 8000, "abc"));
  osg::ref_ptr<BaseSoundObject> none = new BaseSoundObject("none");
  EXPECT_TRUE(none->Load(Path("none.wav")));
  EXPECT_EQ(Facts(none->Buffer()).size, 0);
  EXPECT_EQ(none->Length(), 0.0);
}

// Encodings the reader does not take go to ALUT, whose reason ends up in the error.
TEST_F(SoundLoading, OtherWavEncodingsEndWithTheReadersReason) {
  struct Case {
    const char* what;
    uint16_t tag;
    int bits;
    bool extensible;
  } cases[] = {{"64-bit float", 3, 64, false},
               {"12-bit PCM", 1, 12, false},
               {"A-law", 6, 8, false},
               {"IMA ADPCM", 0x11, 4, false},
               {"extensible 64-bit float", 3, 64, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundFiles::WriteFile(Path("other.wav"),
                          SoundFiles::WavBytes(c.tag, c.bits, 1, 8000, std::string(800, 'x'), c.extensible));
    osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("other");
    const ErrorClass e = LoadError(*s, Path("other.wav"));
    EXPECT_EQ(e.ReturnCode(), 4);
    EXPECT_EQ(e.Line(), 609u);
    EXPECT_EQ(e.Description(),
              "alutCreateBufferFromFile error: Unsupported mode within an otherwise usable file type (" +
                  Path("other.wav") + ")");
  }
}

// Both links are the same 8000-frame tone, so the expected size of 8000 × 2 bytes is exactly one
// link. The other link, whose rate lies outside 1000 to 384000 Hz, is dropped within 2 s and 50
// MiB.
TEST_F(SoundLoading, OggLinksClaimingAnAbsurdRateAreLeftOutQuickly) {
  // A few kilobytes whose later link claims 1 Hz once took gigabytes and minutes, resampled to
  // the first link's rate. Each link of a rate no sound has is left out with a line; the sound
  // takes the form of the first link that is kept.
  const int frames = 8000;
  const std::string tone = SoundFiles::OggBytes(1, 22050, frames);
  struct Case {
    uint32_t firstRate, secondRate;
    int keptFrames;
    ALint frequency;
    const char* line;
  } cases[] = {
      {22050, 1, frames, 22050, "Ogg link 1 claims 1 Hz"},
      {22050, 999, frames, 22050, "Ogg link 1 claims 999 Hz"},
      {22050, 100000000, frames, 22050, "Ogg link 1 claims 100000000 Hz"},
      {1, 22050, frames, 22050, "Ogg link 0 claims 1 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SoundFiles::WriteFile(Path("chain.ogg"),
                          SoundFiles::AsLink(tone, 1, c.firstRate) + SoundFiles::AsLink(tone, 2, c.secondRate));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const osg::Timer_t start = osg::Timer::instance()->tick();
    osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("chain");
    const std::string out = testsupport::CaptureStdout([&] { EXPECT_TRUE(s->Load(Path("chain.ogg"))); });
    EXPECT_LT(osg::Timer::instance()->delta_s(start, osg::Timer::instance()->tick()), 2.0);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 50 * 1024) << "kilobytes more at the peak";
    EXPECT_NE(out.find(std::string("Warning: ") + c.line +
                       ", outside 1000 to 384000 Hz, left out: " + Path("chain.ogg") + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Facts(s->Buffer()).frequency, c.frequency);
    EXPECT_EQ(Facts(s->Buffer()).size, c.keptFrames * 2);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(SoundLoading, SoundTooLargeForTheMemoryLeftEndsWithAReportNamingTheFile) {
  // 150 MB of 24-bit samples (zeros: a file with a hole), 200 MB as float, in a process given
  // 64 MiB more address space than it has.
  std::string wav = SoundFiles::WavBytes(1, 24, 2, 48000, "");
  // The data chunk is empty, so its size field is the last 4 bytes of the header; it is set to
  // claim 150 MiB. resize_file then adds that length as a hole.
  const uint32_t bytes = 150u << 20;
  std::memcpy(&wav[wav.size() - 4], &bytes, 4);
  SoundFiles::WriteFile(Path("huge.wav"), wav);
  std::filesystem::resize_file(Path("huge.wav"), wav.size() + bytes);
  const testsupport::ChildResult r = testsupport::RunInChild([&] {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    // The cap is the child's current virtual size (the first field of statm, in pages) plus 64
    // MiB. Growing the 150 MiB of 24-bit data to 200 MiB of float cannot fit in it.
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
    osg::ref_ptr<BaseSoundObject> s = new BaseSoundObject("huge");
    const ErrorClass e = LoadError(*s, Path("huge.wav"));
    // The child prints the error for the parent, which checks the exit status and the text.
    std::cout << e.ReturnCode() << " " << e.Function() << ": " << e.Description() << std::endl;
  });
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("4 BaseSoundObject::Load: std::bad_alloc: no memory for the sound of " + Path("huge.wav")),
            std::string::npos)
      << r.output;
}
#endif
