// Unpacks one encrypted package of about 100 MB (half text that deflates well, half random
// bytes stored as they are) with UnZip::extractAll and with Info-ZIP's `unzip -P`, and prints
// the ratio of the two times.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "Unpacking.h"

namespace {

const QString kPassword = QStringLiteral("Bench-Password-019");
constexpr int kFiles = 50;
// 2 << 20 is 2 MiB per file, so 50 files make 100 MiB.
constexpr int kFileBytes = 2 << 20;

// Set only inside Unpacking::RunAll; package() and makePackage dereference it, so they may run
// only there.
QTemporaryDir* work = nullptr;

QString package() { return work->filePath("package.qz"); }

void makePackage() {
  QDir(work->path()).mkpath("content/data");
  // A fixed seed makes the package the same on every run.
  QRandomGenerator random(42);
  for (int i = 0; i < kFiles; ++i) {
    QByteArray data;
    data.reserve(kFileBytes);
    if (i % 2 == 0) {
      while (data.size() < kFileBytes)
        data += "vertex " + QByteArray::number(random.bounded(100000)) + " " +
                QByteArray::number(random.bounded(100000)) + " 0.5\n";
      // Even files hold text cut to exactly kFileBytes. Odd files are filled with kFileBytes / 4
      // random 32-bit words.
      data.truncate(kFileBytes);
    } else {
      data.resize(kFileBytes);
      random.fillRange(reinterpret_cast<quint32*>(data.data()), kFileBytes / 4);
    }
    QFile file(work->filePath("content/data/file" + QString::number(i) + ".bin"));
    file.open(QIODevice::WriteOnly);
    file.write(data);
  }
  Unpacking::Pack(work->filePath("content"), package(), kPassword);
}

void BM_UnZipExtractAll(benchmark::State& state) {
  Unpacking::WithUnZip(state, *work, package(), kPassword);
  // Every iteration unpacks all 50 files, 100 MiB in all.
  state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}

void BM_InfoZipUnzip(benchmark::State& state) {
  Unpacking::WithInfoZip(state, *work, package(), kPassword);
  state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}

BENCHMARK(BM_UnZipExtractAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_InfoZipUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // The application object exists before any UnZip or QProcess is used.
  QCoreApplication app(argc, argv);
  RatioReporter reporter;
  Unpacking::RunAll(argc, argv, work, makePackage, reporter);
  // The full run names carry the MinTime and UseRealTime suffixes. operator[] yields 0 for a
  // benchmark that was filtered out, which the check below catches.
  const double ours = reporter.times["BM_UnZipExtractAll/min_time:2.000/real_time"];
  const double theirs = reporter.times["BM_InfoZipUnzip/min_time:2.000/real_time"];
  if (ours > 0 && theirs > 0) std::printf("ratio UnZip::extractAll / unzip -P = %.2f\n", ours / theirs);
  return 0;
}
