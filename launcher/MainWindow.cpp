#include "MainWindow.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QTextCodec>
#include <cstdlib>
#include <optional>

#include "zip/UnZip.h"

Q_LOGGING_CATEGORY(lcStatus, "launcher.status", QtWarningMsg)

namespace {

const QString kManifest = QStringLiteral("manifest.qz_");
const QString kStorage = QStringLiteral("qz_storage");
const QString kPlayPrefix = QStringLiteral("playtest");
const QString kStoredSuffix = QStringLiteral(".zip");
const QString kOwnProgram = QStringLiteral("start.exe");
const QString kHlaFolder = QStringLiteral("HLA");
const QString kPlayer = QStringLiteral("Dravikrun");
const QString kStarter = QStringLiteral("starter");
// Programs added beside a package that brings none of its own, in this order.
const QStringList kAddedPrograms = {kPlayer, QStringLiteral("rtig"), kStarter};
// The scene graph's plugin folders beside the player ("osgPlugins-<version>").
const QString kPluginFolders = QStringLiteral("osgPlugins-*");
constexpr int kStartWaitMs = 600000;
constexpr qint64 kProgressIntervalMs = 75;
// Longer first lines are no manifest (and must not fill the memory).
constexpr qint64 kMaxManifestLine = 64 * 1024;
// Decrypted content and the programs beside it are the user's alone.
constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kPrivateProgram = kPrivateFolder;

QString joined(const QString& folder, const QString& name) { return folder + QDir::separator() + name; }

// Something (a file, a folder or a link, even a dangling one) has this name.
bool standsThere(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

// A folder of ours, not a link someone else planted in the shared temporary folder.
bool isOwnFolder(const QString& path) {
  const QFileInfo info(path);
  return !info.isSymLink() && info.isDir() && info.ownerId() == static_cast<uint>(geteuid());
}

QString notYoursMessage(const WorkFolder& work) {
  return QCoreApplication::translate("MainWindow", "the folder %1 is not yours; TMPDIR chooses another")
      .arg(work.Shown());
}

// A new folder that only its owner can enter; false when something already stands there.
bool makePrivateFolder(const QString& path) {
  return QDir().mkdir(path) && QFile::setPermissions(path, kPrivateFolder);
}

bool copyPrivately(const QString& from, const QString& to, QFile::Permissions permissions) {
  return QFile::copy(from, to) && QFile::setPermissions(to, permissions);
}

// Copies the regular files of one folder into a new private folder (links and subfolders are
// not followed).
bool copyPlainFiles(const QString& from, const QString& to) {
  if (!makePrivateFolder(to)) return false;
  bool copied = true;
  for (const QFileInfo& file : QDir(from).entryInfoList(QDir::Files | QDir::NoSymLinks))
    copied = copyPrivately(file.absoluteFilePath(), joined(to, file.fileName()), kPrivateFile) && copied;
  return copied;
}

// The id names the stored copy and the play folder, so it must be one plain name component.
bool namesPackage(const QString& id) {
  if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) ||
      id.contains(QLatin1Char(':')) || id.contains(QChar(0)))
    return false;
  return id.count(QLatin1Char('.')) != id.size();
}

// The first line of a manifest: UTF-8 unless a byte-order mark says otherwise; a line that is
// not valid UTF-8 was written as Windows-1251. Nothing when the line is longer than
// kMaxManifestLine bytes.
std::optional<QString> readFirstLine(QFile& file) {
  QByteArray head = file.read(kMaxManifestLine + 8);
  const char* codec = nullptr;
  QByteArray newline("\n", 1);
  QByteArray carriageReturn("\r", 1);
  if (head.startsWith("\xEF\xBB\xBF")) {
    codec = "UTF-8";
    head.remove(0, 3);
  } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
    const bool little = head.startsWith("\xFF\xFE");
    codec = little ? "UTF-16LE" : "UTF-16BE";
    newline = little ? QByteArray("\n\0", 2) : QByteArray("\0\n", 2);
    carriageReturn = little ? QByteArray("\r\0", 2) : QByteArray("\0\r", 2);
    head.remove(0, 2);
  }
  int end = -1;
  for (int at = head.indexOf(newline); at >= 0; at = head.indexOf(newline, at + 1)) {
    if (at % newline.size() == 0) {
      end = at;
      break;
    }
  }
  if (end < 0) end = head.size();
  if (end > kMaxManifestLine) return std::nullopt;
  QByteArray line = head.left(end);
  if (line.endsWith(carriageReturn)) line.chop(carriageReturn.size());
  if (codec) return QTextCodec::codecForName(codec)->toUnicode(line);
  QTextCodec::ConverterState state;
  const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(line.constData(), line.size(), &state);
  if (state.invalidChars == 0) return text;
  return QTextCodec::codecForName("Windows-1251")->toUnicode(line);
}

// The id under which the storage holds a package: the exact name first, else the one name
// that differs only in case (links may arrive lower-cased). Empty when there is none.
QString storedId(const QString& storage, const QString& id) {
  if (standsThere(joined(storage, id + kStoredSuffix))) return id;
  QString found;
  const QStringList names = QDir(storage).entryList(QDir::Files, QDir::Unsorted);
  for (const QString& name : names) {
    if (name.compare(id + kStoredSuffix, Qt::CaseInsensitive) != 0) continue;
    if (!found.isEmpty()) return QString();
    found = name.left(name.size() - kStoredSuffix.size());
  }
  return found;
}

QString packagePassword() {
  QSettings settings(QStringLiteral("Dravikrun"), QStringLiteral("launcher"));
  // Qt 5 reads the file as Latin-1 otherwise, and a password typed in an editor is UTF-8.
  settings.setIniCodec("UTF-8");
  return settings.value(QStringLiteral("package/password")).toString();
}

void applyPassword(UnZip& zip) {
  const QString password = packagePassword();
  if (!password.isEmpty()) zip.setPassword(password);
}

}  // namespace

MainWindow::MainWindow() : QMainWindow(nullptr, Qt::WindowFlags()) {
  setWindowIcon(QIcon(QStringLiteral(":res/pic/qz_logo_64.png")));
  setObjectName(QStringLiteral("MainWindow"));
  setMinimumSize(400, 100);
  setMaximumSize(400, 100);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  move(screen.width() / 2 - 200, screen.height() / 2 - 50);
  setWindowFlags(Qt::FramelessWindowHint);

  auto* layout = new QHBoxLayout;
  auto* central = new QWidget;
  central->setLayout(layout);
  progressBar = new QProgressBar();
  progressBar->setAlignment(Qt::AlignCenter);
  progressBar->setTextVisible(true);
  // A bar below its minimum draws no text at all, and the status lives in its text.
  progressBar->setValue(0);
  SetStatus(tr("Initialization"));
  layout->addWidget(progressBar);
  setCentralWidget(central);
}

MainWindow::~MainWindow() { delete process; }

void MainWindow::SetStatus(const QString& text) {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  progressBar->setFormat(text);
  qCInfo(lcStatus).noquote() << text;
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void MainWindow::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Information, tr("start3"), text, QMessageBox::Ok);
  box.exec();
  ended = true;
  QApplication::quit();
}

void MainWindow::OpenProtocol(QString& link) {
  QString id = link;
  id.remove(QStringLiteral("qz:"), Qt::CaseInsensitive);
  id.remove(QLatin1Char('/'));
  show();
  StartFromStorage(id);
}

void MainWindow::OpenFile(QString& filename) {
  show();
  SetStatus(tr("Open package..."));
  if (!work.Open()) return ShowError(notYoursMessage(work));
  const QString manifest = work.Path(kManifest);
  if (standsThere(manifest) && !QFile::remove(manifest))
    return ShowError(tr("cannot remove %1").arg(work.Shown(kManifest)));
  {
    UnZip zip;
    applyPassword(zip);
    if (zip.openArchive(filename) != UnZip::Ok) return ShowError(tr("OpenArchive failed %1").arg(filename));
    if (!zip.contains(kManifest)) {
      zip.closeArchive();
      return ShowError(tr("manifest not in zip"));
    }
    if (zip.extractFile(kManifest, work.Path(), UnZip::ExtractPaths) != UnZip::Ok) {
      zip.closeArchive();
      return ShowError(tr("extractFile failed"));
    }
    SetStatus(tr("Open package... extract manifest"));
  }
  if (!QFile::exists(manifest)) return ShowError(tr("file not exists %1").arg(work.Shown(kManifest)));
  QFile file(manifest);
  if (!file.open(QIODevice::ReadOnly)) return ShowError(tr("file not open %1").arg(work.Shown(kManifest)));
  const std::optional<QString> line = readFirstLine(file);
  file.close();
  if (!line) {
    QFile::remove(manifest);
    return ShowError(tr("manifest not in zip"));
  }
  const QString id = *line;
  if (!namesPackage(id)) return ShowError(tr("id.isEmpty path.isEmpty"));
  SetStatus(tr("Open package... manifest ok"));

  const QString storage = work.Path(kStorage);
  if (!standsThere(storage)) QDir(work.Path()).mkpath(kStorage);
  if (!isOwnFolder(storage) || !QFile::setPermissions(storage, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    return ShowError(tr("cannot mkdir qz_storage"));
  SetStatus(tr("Open package... put package to storege"));
  const QString stored = joined(storage, id + kStoredSuffix);
  // Opening the stored copy itself: removing it first would lose the package.
  const QString storedPath = QFileInfo(stored).canonicalFilePath();
  if (storedPath.isEmpty() || QFileInfo(filename).canonicalFilePath() != storedPath) {
    if (standsThere(stored) && !QFile::remove(stored))
      return ShowError(tr("cannot remove file in storage %1").arg(joined(work.Shown(kStorage), id + kStoredSuffix)));
    if (!QFile::copy(filename, stored)) return ShowError(tr("cannot copy file in storage %1").arg(filename));
  }
  SetStatus(tr("Open package... put package to storege ok"));
  StartFromStorage(id);
}

void MainWindow::StartFromStorage(QString id) {
  SetStatus(tr("start package from storege..."));
  if (!work.Open()) return ShowError(notYoursMessage(work));
  const QString storage = work.Path(kStorage);
  if (!isOwnFolder(storage)) return ShowError(tr("storage dir not exists"));
  if (namesPackage(id)) id = storedId(storage, id);
  if (!namesPackage(id)) return ShowError(tr("id not found in storage dir"));
  const QString stored = joined(storage, id + kStoredSuffix);
  const QString storedShown = joined(work.Shown(kStorage), id + kStoredSuffix);
  SetStatus(tr("start package from storege... 1"));

  const QString playName = kPlayPrefix + id;
  const QString play = work.Path(playName);
  // Wiping the folder of a package that plays would take its files from the running simulation.
  if (work.InUse(playName)) return ShowError(tr("%1 is playing; end it first").arg(id));
  if (standsThere(play) && !RemoveDirRecursive(play)) return ShowError(tr("please manual remove dir %1").arg(playName));
  // mkdir, not mkpath: it fails when something already stands there.
  if (!makePrivateFolder(play)) return ShowError(tr("cannot create playtemp dir %1").arg(playName));
  if (!work.Hold(playName)) return ShowError(tr("%1 is playing; end it first").arg(id));
  SetStatus(tr("start package from storege... 2"));
  {
    UnZip zip;
    connect(&zip, &UnZip::ProgressSignal, this, &MainWindow::ProgressSlot);
    applyPassword(zip);
    if (zip.openArchive(stored) != UnZip::Ok) return ShowError(tr("OpenArchive failed %1").arg(storedShown));
    if (zip.extractAll(play, UnZip::ExtractPaths) != UnZip::Ok) {
      ShowError(tr("extractAll failed  %1").arg(storedShown));
      zip.closeArchive();
      return;
    }
    SetStatus(tr("start package from storege... 3"));
  }

  const bool ownProgram = QFileInfo::exists(joined(play, kOwnProgram));
  const bool hla = QFileInfo::exists(joined(play, kHlaFolder));
  if (!ownProgram) {
    const QString home = QCoreApplication::applicationDirPath();
    bool copied = true;
    for (const QString& name : kAddedPrograms)
      copied = copyPrivately(joined(home, name), joined(play, name), kPrivateProgram) && copied;
    // The player's reader plugins (videos) travel with it.
    for (const QFileInfo& folder : QDir(home).entryInfoList({kPluginFolders}, QDir::Dirs | QDir::NoDotAndDotDot))
      copied = copyPlainFiles(folder.absoluteFilePath(), joined(play, folder.fileName())) && copied;
    if (!copied) return ShowError(tr("copy players files failed"));
  }
  const QString programName = ownProgram ? kOwnProgram : hla ? kStarter : kPlayer;
  const QString program = joined(play, programName);
  // A package made on Windows carries no exec bit.
  QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
  SetStatus(tr("start package from storege... 4"));
  SetStatus(tr("start package from storege... 5"));

  process = new QProcess();
  // Passed on as it comes: output kept unread would pile up in the launcher's memory.
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &MainWindow::LabFinished);
  QDir::setCurrent(play);
  // Through the opened folder, and the program relative to the folder the child is in then: a
  // play folder moved meanwhile is still the one started. "./": a bare name would be looked up
  // in PATH, never in the play folder.
  process->setWorkingDirectory(play);
  process->start(QStringLiteral("./") + programName, QStringList());
  if (!process->waitForStarted(kStartWaitMs)) {
    // No finished notification comes for a program that never started.
    QDir::setCurrent(work.Path());
    return ShowError(tr("start failed"));
  }
  SetStatus(tr("start package from storege... started"));
  QDir::setCurrent(work.Path());
}

void MainWindow::ProgressSlot(int maxfiles, int currentfile) {
  // Drawing the window for every entry made unpacking many small files five times slower than
  // unzip: the bar follows at most every kProgressIntervalMs, and always shows the first entry
  // and the last.
  const bool edge = currentfile <= 1 || currentfile >= maxfiles;
  if (!edge && progressClock.isValid() && progressClock.elapsed() < kProgressIntervalMs) return;
  progressClock.start();
  if (progressBar->maximum() != maxfiles) progressBar->setRange(0, maxfiles);
  progressBar->setValue(currentfile);
  SetStatus(tr("prepare %1 of %2 files").arg(currentfile).arg(maxfiles));
}

void MainWindow::LabFinished(int exitCode, QProcess::ExitStatus exitStatus) {
  QDir::setCurrent(QCoreApplication::applicationDirPath());
  if (exitCode != 0 || exitStatus == QProcess::CrashExit)
    ShowError(tr("start failed"));
  else
    SetStatus(tr("start package from storege... finish"));
  if (process) process->deleteLater();
  ended = true;
  QApplication::quit();
}

void MainWindow::showOutput() {
  if (process) process->readAllStandardOutput();
}

bool MainWindow::RemoveDirRecursive(QString path) {
  const QFileInfo self(path);
  // A link is removed as a link; what it points to is never touched.
  if (self.isSymLink() || !self.isDir()) return QFile::remove(path);
  bool ok = true;
  const QFileInfoList entries =
      QDir(path).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo& entry : entries) {
    const QString child = path + QLatin1Char('/') + entry.fileName();
    if (entry.isDir() && !entry.isSymLink())
      ok = RemoveDirRecursive(child) && ok;
    else
      ok = QFile::remove(child) && ok;
  }
  return QDir().rmdir(path) && ok;
}
