// What both unpacking benchmarks do: pack a folder with Info-ZIP, give each run an empty target
// folder, and time one unpacking, by the launcher's UnZip or by Info-ZIP's `unzip -P`.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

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

// Times UnZip::extractAll; progress: a receiver of its progress signal (the launcher's window).
template <typename Receiver = QObject>
void WithUnZip(benchmark::State& state, const QTemporaryDir& work, const QString& package, const QString& password,
               Receiver* progress = nullptr, void (Receiver::*slot)(int, int) = nullptr) {
  for (auto _ : state) {
    state.PauseTiming();
    const QString target = FreshTarget(work);
    state.ResumeTiming();
    UnZip zip;
    if (progress) QObject::connect(&zip, &UnZip::ProgressSignal, progress, slot);
    zip.setPassword(password);
    if (zip.openArchive(package) != UnZip::Ok || zip.extractAll(target) != UnZip::Ok)
      state.SkipWithError("extractAll failed");
  }
}

inline void WithInfoZip(benchmark::State& state, const QTemporaryDir& work, const QString& package,
                        const QString& password) {
  for (auto _ : state) {
    state.PauseTiming();
    const QString target = FreshTarget(work);
    state.ResumeTiming();
    QProcess unzip;
    unzip.start("unzip", {"-q", "-P", password, package, "-d", target});
    if (!unzip.waitForFinished(-1) || unzip.exitCode() != 0) state.SkipWithError("unzip failed");
  }
}

// Makes the package in a new temporary folder (work points to it meanwhile) and runs every
// benchmark; the reporter keeps their times.
inline void RunAll(int& argc, char** argv, QTemporaryDir*& work, void (*makePackage)(), RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  work = &dir;
  makePackage();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  work = nullptr;
}

}  // namespace Unpacking
