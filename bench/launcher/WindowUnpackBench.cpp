// Unpacks one encrypted package of 20,000 small files as the launcher does, with its progress
// window shown and following every entry, and with Info-ZIP's `unzip -P`, and prints the median
// ratio of the two times over interleaved pairs. Run without arguments it measures on Qt's
// offscreen platform and, when DISPLAY is set, in a real window on that display (each in a
// child of its own).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "MainWindow.h"
#include "Unpacking.h"

namespace {

const QString kPassword = QStringLiteral("Bench-Password-019");
constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;
const char* const kMeasureArgument = "--measure";

QTemporaryDir* work = nullptr;

QString package() { return work->filePath("package.qz"); }

void makePackage() {
  QRandomGenerator random(7);
  for (int d = 0; d < kFolders; ++d) {
    const QString folder = work->filePath(QString("content/models%1").arg(d));
    QDir().mkpath(folder);
    for (int f = 0; f < kFilesPerFolder; ++f) {
      QByteArray data;
      const int lines = 2 + random.bounded(12);
      for (int l = 0; l < lines; ++l) data += "vertex " + QByteArray::number(random.bounded(100000)) + " 0.5\n";
      QFile file(folder + QString("/part%1.osg").arg(f));
      file.open(QIODevice::WriteOnly);
      file.write(data);
    }
  }
  Unpacking::Pack(work->filePath("content"), package(), kPassword);
}

void BM_LauncherWindowUnpack(benchmark::State& state) {
  MainWindow window;
  window.show();
  Unpacking::WithUnZip(state, *work, package(), kPassword, &window, &MainWindow::ProgressSlot);
}

// The same without the window: what the window costs.
void BM_UnZipAlone(benchmark::State& state) { Unpacking::WithUnZip(state, *work, package(), kPassword); }

void BM_InfoZipUnzip(benchmark::State& state) { Unpacking::WithInfoZip(state, *work, package(), kPassword); }

// One unpacking takes seconds: a fixed count of them, each from a settled disk, is the figure.
constexpr int kRuns = 3;
BENCHMARK(BM_LauncherWindowUnpack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);
BENCHMARK(BM_UnZipAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);
BENCHMARK(BM_InfoZipUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

// The printed figure: the median ratio of interleaved pairs, the launcher with its window shown
// against unzip, each from a settled disk.
constexpr int kPairs = 7;

int measure(int argc, char** argv) {
  QApplication app(argc, argv);
  RatioReporter reporter;
  double ratio = 0;
  Unpacking::RunAll(argc, argv, work, makePackage, reporter, [&ratio] {
    MainWindow window;
    window.show();
    ratio = Unpacking::PairedRatio(
        *work, kPairs,
        [&window](const QString& target) {
          return Unpacking::ExtractWithUnZip(target, package(), kPassword, &window, &MainWindow::ProgressSlot);
        },
        [](const QString& target) { return Unpacking::ExtractWithInfoZip(target, package(), kPassword); });
  });
  if (ratio > 0)
    std::printf(
        "ratio launcher unpacking, window shown (%s) / unzip -P, %d small files, median of %d interleaved pairs = "
        "%.2f\n",
        qPrintable(QGuiApplication::platformName()), kFolders * kFilesPerFolder, kPairs, ratio);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && qstrcmp(argv[argc - 1], kMeasureArgument) == 0) return measure(argc - 1, argv);
  int status = 0;
  for (const char* platform : {"offscreen", "xcb"}) {
    if (qstrcmp(platform, "xcb") == 0 && !std::getenv("DISPLAY")) continue;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    child.setProcessEnvironment(env);
    child.start(QString::fromLocal8Bit(argv[0]), {kMeasureArgument});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) status = 1;
  }
  return status;
}
