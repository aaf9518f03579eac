// The audio scene's per-frame step with many sounds on a real OpenAL context (null backend),
// against the plainest loop doing the same work on plain structs: weigh and sort the sounds,
// run their clocks, and lend the free sources to the waiting ones. Reports the ratio.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <osg/Group>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "Scene/Audio/AudioSceneClass.h"
#include "Scene/Audio/BaseSoundObject.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"

namespace {

// Each benchmark iteration steps this many looping sounds, and SetItemsProcessed counts them all.
constexpr int kSounds = 1000;
const char* const kTone = "bench_tone.wav";

// Writes a canonical 44-byte WAV header and then the samples: mono, 8000 Hz, 16-bit PCM, so the
// byte rate is 8000 * 2 = 16000 and each frame is 2 bytes.
void WriteTone() {
  std::ofstream out(kTone, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t frames = 8000;
  out.write("RIFF", 4);
  // The RIFF chunk size is the header's remaining 36 bytes plus the data: 36 + 8000 * 2 = 16036.
  u32(36 + frames * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(frames * 2);
  // A sine wave of amplitude 8000, well inside the int16 range; 8000 frames at 8000 Hz last one
  // second.
  for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05))));
}

struct PoolScene {
  PoolScene() {
    // Must be set before alcOpenDevice so that OpenAL Soft picks its null backend and no sound
    // card is needed.
    setenv("ALSOFT_DRIVERS", "null", 1);
    device = alcOpenDevice(nullptr);
    context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    alutInitWithoutContext(nullptr, nullptr);
    WriteTone();
    root = new osg::Group;
    audio = new AudioSceneClass(root, false);
    audio->GenerateSources();
    // Every sound sits at a different point of a 37 by 91 grid, so distances to the listener
    // differ and the per-step sort has real work to do.
    for (int i = 0; i < kSounds; ++i) {
      const std::string name = "s" + std::to_string(i);
      audio->NewObject(name, false);
      audio->LoadSound(name, kTone);
      audio->LoopSound(name, true);
      audio->FindSound(name)->setMatrix(osg::Matrix::translate(i % 37, i % 91, 0));
      audio->PlaySound(name);
    }
  }
  ~PoolScene() {
    // Teardown runs in reverse of setup: the audio scene is deleted while its context is still
    // current and the device still open.
    FindNamedNodeVisitor::ClearCache();
    delete audio;
    root = nullptr;
    alutExit();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    std::remove(kTone);
  }
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  osg::ref_ptr<osg::Group> root;
  AudioSceneClass* audio = nullptr;
};
PoolScene* gScene = nullptr;

void BM_AudioSceneStep(benchmark::State& state) {
  double now = 0;
  for (auto _ : state) {
    // The listener point (1, 2, 0) is the one BM_PlainLoop measures distances from, and the 0.016
    // step matches its clock step.
    gScene->audio->UpdateAt(1.0f, 2.0f, 0.0f, now);
    now += 0.016;
  }
  state.SetItemsProcessed(state.iterations() * kSounds);
}
BENCHMARK(BM_AudioSceneStep);

// The same step on plain records: no scene graph, no OpenAL.
struct PlainSound {
  float x, y, z, priority, clock;
  double length;
  bool relative, looping, playing, hasSource;
  uint32_t source;
};

void BM_PlainLoop(benchmark::State& state) {
  // Every sound starts playing and looping, with no source, priority 0.5 and a length of 15.
  std::vector<PlainSound> sounds(kSounds);
  for (int i = 0; i < kSounds; ++i)
    sounds[i] = {float(i % 37), float(i % 91), 0, 0.5f, 0, 15.0, false, true, true, false, 0};
  std::map<uint32_t, bool> pool;
  // The map holds 128 sources, true meaning free. Only the first 128 waiting sounds ever get one,
  // and none are given back.
  for (uint32_t s = 1; s <= 128; ++s) pool[s] = true;
  std::vector<std::pair<float, PlainSound*>> order(kSounds);
  for (auto _ : state) {
    for (int i = 0; i < kSounds; ++i) {
      PlainSound& s = sounds[i];
      const float dx = 1.0f - s.x, dy = 2.0f - s.y, dz = -s.z;
      // Weight is (1 - priority) * distance, or 0 for a relative sound. For example, sound 40 at
      // (3, 40) is about 38.05 from the listener and gets 0.5 * 38.05 = 19.03.
      order[i] = {(1.0f - s.priority) * (s.relative ? 0.0f : std::sqrt(dx * dx + dy * dy + dz * dz)), &s};
    }
    // Sorted by weight, largest first.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    auto next = pool.begin();
    for (auto& w : order) {
      PlainSound& s = *w.second;
      if (s.playing) s.clock += 0.016f;
      // A looping sound with no source restarts its clock once it passes its length, which is
      // after about 938 steps.
      if (!s.hasSource && s.looping && s.clock >= s.length) s.clock = 0;
      if (s.hasSource || !s.playing) continue;
      while (next != pool.end() && !next->second) ++next;
      if (next == pool.end()) continue;
      s.source = next->first;
      s.hasSource = true;
      next->second = false;
    }
    // Keeps the writes to the records from being optimized away.
    benchmark::DoNotOptimize(sounds.data());
  }
  state.SetItemsProcessed(state.iterations() * kSounds);
}
BENCHMARK(BM_PlainLoop);

// The audio scene and the sounds announce themselves; keep their lines out of the report.
template <typename F>
void Quietly(F f) {
  // The first flushes send pending output to the real stdout. The flushes after f() drain f's
  // output into /dev/null before fd 1 is restored.
  std::cout.flush();
  std::fflush(stdout);
  const int saved = dup(1);
  FILE* devnull = std::fopen("/dev/null", "w");
  dup2(fileno(devnull), 1);
  f();
  std::cout.flush();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(devnull);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The scene is built once, before any benchmark runs, and shared through gScene.
  Quietly([] { gScene = new PoolScene; });
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto a = reporter.times.find("BM_AudioSceneStep"), b = reporter.times.find("BM_PlainLoop");
  // Both names must be in the report, for instance when --benchmark_filter picks only one, and the
  // divisor must be positive.
  if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
    std::printf("ratio BM_AudioSceneStep / BM_PlainLoop = %.2f\n", a->second / b->second);
  std::fflush(stdout);
  // The scene is deleted after the report, and its messages are kept out of it too.
  Quietly([] { delete gScene; });
  return 0;
}
