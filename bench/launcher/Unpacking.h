// What both unpacking benchmarks do: pack a folder with Info-ZIP, give each run an empty target
// folder, and time one unpacking, by the launcher's UnZip or by Info-ZIP's `unzip -P`.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <vector>

#include "RatioReporter.h"
#include "zip/UnZip.h"

namespace Unpacking {

inline void Pack(const QString& content, const QString& package, const QString& password) {
  QProcess zip;
  zip.setWorkingDirectory(content);
  zip.start("zip", {"-q", "-r", "-P", password, package, "."});
  zip.waitForFinished(-1);
}

// A fresh, empty target folder for each unpacking. The disk writes of the run before (and of
// removing its files) are finished first: left to the kernel, they fell into whichever run came
// next, and one run of 20,000 files came out 1.0x or 1.7x the other program's time by that alone.
inline QString FreshTarget(const QTemporaryDir& work) {
  const QString target = work.filePath("out");
  QDir(target).removeRecursively();
  QDir().mkpath(target);
  sync();
  return target;
}

// One unpacking by the launcher's UnZip; progress: a receiver of its progress signal (the
// launcher's window).
template <typename Receiver = QObject>
bool ExtractWithUnZip(const QString& target, const QString& package, const QString& password,
                      Receiver* progress = nullptr, void (Receiver::*slot)(int, int) = nullptr) {
  UnZip zip;
  if (progress) QObject::connect(&zip, &UnZip::ProgressSignal, progress, slot);
  zip.setPassword(password);
  return zip.openArchive(package) == UnZip::Ok && zip.extractAll(target) == UnZip::Ok;
}

inline bool ExtractWithInfoZip(const QString& target, const QString& package, const QString& password) {
  QProcess unzip;
  unzip.start("unzip", {"-q", "-P", password, package, "-d", target});
  return unzip.waitForFinished(-1) && unzip.exitCode() == 0;
}

// Times one way of unpacking, each iteration into a fresh target.
inline void Timed(benchmark::State& state, const QTemporaryDir& work,
                  const std::function<bool(const QString&)>& extract) {
  for (auto _ : state) {
    state.PauseTiming();
    const QString target = FreshTarget(work);
    state.ResumeTiming();
    if (!extract(target)) state.SkipWithError("unpacking failed");
  }
}

template <typename Receiver = QObject>
void WithUnZip(benchmark::State& state, const QTemporaryDir& work, const QString& package, const QString& password,
               Receiver* progress = nullptr, void (Receiver::*slot)(int, int) = nullptr) {
  Timed(state, work,
        [&](const QString& target) { return ExtractWithUnZip(target, package, password, progress, slot); });
}

inline void WithInfoZip(benchmark::State& state, const QTemporaryDir& work, const QString& package,
                        const QString& password) {
  Timed(state, work, [&](const QString& target) { return ExtractWithInfoZip(target, package, password); });
}

// The median of the ratios ours / theirs over runs interleaved pairs, each from a settled disk:
// the disk's pace drifts over seconds, and a block of one program's runs followed by a block of
// the other's took that drift for a difference of the programs. 0 when one failed.
inline double PairedRatio(const QTemporaryDir& work, int runs, const std::function<bool(const QString&)>& ours,
                          const std::function<bool(const QString&)>& theirs) {
  std::vector<double> ratios;
  for (int i = 0; i < runs; ++i) {
    double ms[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
      const QString target = FreshTarget(work);
      QElapsedTimer clock;
      clock.start();
      if (!(side == 0 ? ours : theirs)(target)) return 0;
      ms[side] = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    ratios.push_back(ms[0] / ms[1]);
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

// Makes the package in a new temporary folder (work points to it meanwhile) and runs every
// benchmark; the reporter keeps their times. then, when given, runs while the package still stands.
inline void RunAll(int& argc, char** argv, QTemporaryDir*& work, void (*makePackage)(), RatioReporter& reporter,
                   const std::function<void()>& then = {}) {
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  work = &dir;
  makePackage();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (then) then();
  work = nullptr;
}

}  // namespace Unpacking
