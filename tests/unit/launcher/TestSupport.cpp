/*
 * Helpers for the launcher tests: they run a program and check how it ended, build zip archives
 * with libzip, write and read files, and list a folder tree. Failures show up only in return
 * values: false, or the text "<missing>"; writeFile writes nothing if its file cannot be opened.
 */
#include "TestSupport.h"

#include <zip.h>

#include <QDirIterator>
#include <QProcess>

bool runIn(const QString& folder, const QString& program, const QStringList& args) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  // Gives true only if the program finishes within 60 s, is not ended by a crash, and exits with
  // code 0; a program that never starts or runs too long gives false.
  return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool writeZip(const QString& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  for (const ZipEntry& e : entries) {
    // With freep 0 libzip does not free these bytes; they must stay valid until zip_close, which
    // holds because entries outlives the call.
    zip_source_t* source = zip_source_buffer(archive, e.data.constData(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, e.name.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0 || (!e.password.isEmpty() &&
                      zip_file_set_encryption(archive, index, ZIP_EM_TRAD_PKWARE, e.password.constData()) != 0)) {
      // Discarding closes the archive without writing it, so a failed entry leaves no partial
      // archive behind.
      zip_discard(archive);
      return false;
    }
  }
  return zip_close(archive) == 0;
}

void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(data);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  // An unreadable file reads as "<missing>", so comparing it with the expected content fails
  // visibly instead of matching empty data.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList treeOf(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
  out.sort();
  return out;
}
