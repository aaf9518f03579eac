/*
 * Unpacks a package archive, read through ArchiveSource with libzip, into a folder. openArchive
 * opens it and applies any password set before or after; extractAll checks every entry name before
 * writing anything, then extracts the entries in name order and reports progress, while
 * extractFile extracts one named entry. The folders of each entry are made private and remembered
 * in madeFolders for the current call only. Each file is created new with owner-only permissions
 * and deleted again when reading or writing it fails. Every failure returns a code and leaves its
 * text in lastError.
 */
#include "zip/UnZip.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zip/ArchiveSource.h"

namespace {

// Each zip_fread asks for up to 1 MiB (1048576 bytes) into buffer, which is kept between entries.
constexpr qint64 kChunk = 1 << 20;
// Entries are decrypted content: only their owner may read them.
constexpr QFile::Permissions kEntryFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kEntryFolder = kEntryFile | QFile::ExeOwner;
// The same owner read and write as kEntryFile, as a mode that open takes.
constexpr mode_t kEntryFileMode = 0600;

// write may write fewer bytes than asked, so this loops until size is 0. An interrupted write is
// retried, and a write of 0 bytes counts as a failure so that the loop cannot spin.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// A name libzip cannot give becomes "", which isSafeName refuses.
QString entryName(zip* archive, qint64 index) {
  const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
  return raw ? QString::fromUtf8(raw) : QString();
}

// Archives written on Windows may use "\" between folders.
QString slashed(QString name) { return name.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Creates the missing folders of a relative path below dir (and dir itself), each one private;
// made: the folders this extraction has made or found already, so each is looked at once.
bool makeFolders(const QString& dir, const QString& relative, QSet<QString>& made) {
  // For dir "/p" and relative "a/b", the key is "/p/a/b". The walk below checks "/p/a", then
  // "/p/a/b", and makes whichever is missing.
  const QString whole = dir + QLatin1Char('/') + relative;
  if (made.contains(whole)) return true;
  if (!QFileInfo(dir).isDir() && (!QDir().mkpath(dir) || !QFile::setPermissions(dir, kEntryFolder))) return false;
  QString path = dir;
  for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    path += QLatin1Char('/') + part;
    const QFileInfo info(path);
    if (info.isDir()) continue;
    // A file standing where a folder should be is not a folder, so mkdir fails here and the
    // extraction stops.
    if (!QDir().mkdir(path) || !QFile::setPermissions(path, kEntryFolder)) return false;
  }
  made.insert(whole);
  return true;
}

}  // namespace

UnZip::UnZip(QObject* parent) : QObject(parent) {}

UnZip::~UnZip() { closeArchive(); }

// An empty text passes nullptr, which clears libzip's default password. The text is kept so that a
// later openArchive applies it too.
void UnZip::setPassword(const QString& text) {
  password = text.toUtf8();
  if (archive) zip_set_default_password(archive, password.isEmpty() ? nullptr : password.constData());
}

UnZip::ErrorCode UnZip::openArchive(const QString& path) {
  // Opening again drops the previous archive. zip_discard writes nothing back to the file.
  closeArchive();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = ArchiveSource::open(path, &error);
  if (source) {
    archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // zip_open_from_source owns the source only when it succeeds, so a failed open must free it
    // here.
    if (!archive) zip_source_free(source);
  }
  if (!archive) {
    // The text is copied before zip_error_fini releases the error.
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return fail(OpenFailed, path + ": " + text);
  }
  zip_error_fini(&error);
  if (!password.isEmpty()) zip_set_default_password(archive, password.constData());
  return Ok;
}

void UnZip::closeArchive() {
  if (archive) zip_discard(archive);
  archive = nullptr;
}

bool UnZip::contains(const QString& name) const {
  return archive && zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_ENC_GUESS) >= 0;
}

// "/etc", "C:x", "a/../b" and "..\x" (read as "../x") are refused, while "a/./b" and "..." pass,
// because only an exact ".." part counts.
bool UnZip::isSafeName(const QString& raw) {
  const QString name = slashed(raw);
  if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) return false;
  if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
    return false;  // a drive, as in "C:/x" or "C:x"
  const QStringList parts = name.split(QLatin1Char('/'));
  return !parts.contains(QStringLiteral(".."));
}

UnZip::ErrorCode UnZip::extractFile(const QString& name, const QString& dir, ExtractionOption) {
  if (!archive) return fail(NoOpenArchive, QStringLiteral("no open archive"));
  madeFolders.clear();
  const qint64 index = zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
  if (index < 0) return fail(FileNotFound, name + ": not in the archive");
  // The name stored in the archive is checked, not the name the caller passed.
  if (!isSafeName(entryName(archive, index))) return fail(UnsafeName, name + ": unsafe entry name");
  return extractEntry(index, dir);
}

UnZip::ErrorCode UnZip::extractAll(const QString& dir, ExtractionOption) {
  if (!archive) return fail(NoOpenArchive, QStringLiteral("no open archive"));
  madeFolders.clear();
  const qint64 count = zip_get_num_entries(archive, 0);
  QVector<QPair<QString, qint64>> entries;
  entries.reserve(static_cast<int>(count));
  for (qint64 i = 0; i < count; ++i) {
    const QString name = entryName(archive, i);
    // One unsafe name anywhere ends the call before any entry is written.
    if (!isSafeName(name)) return fail(UnsafeName, name + ": unsafe entry name");
    entries.append({name, i});
  }
  // The sort is stable, so entries with the same name keep their stored order. The second one then
  // fails on O_EXCL because the first already stands there.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
  });
  for (int i = 0; i < entries.size(); ++i) {
    // The signal comes before each entry: three entries give (3,1), (3,2) and (3,3).
    emit ProgressSignal(static_cast<int>(count), i + 1);
    const ErrorCode code = extractEntry(entries[i].second, dir);
    if (code != Ok) return code;
  }
  return Ok;
}

UnZip::ErrorCode UnZip::extractEntry(qint64 index, const QString& dir) {
  const QString name = slashed(entryName(archive, index));
  // A name ending in "/" marks a folder entry. Only the folders are made, and no file is written.
  if (name.endsWith(QLatin1Char('/'))) {
    if (!makeFolders(dir, name, madeFolders)) return fail(CreateDirFailed, name + ": cannot create the folder");
    return Ok;
  }
  const int slash = name.lastIndexOf(QLatin1Char('/'));
  // "a/b.txt" has its slash at 1, so "a" is made. "b.txt" has no slash (-1), so only dir itself is
  // made.
  if (!makeFolders(dir, slash > 0 ? name.left(slash) : QString(), madeFolders))
    return fail(CreateDirFailed, name + ": cannot create its folder");

  // An entry packed or encrypted by a method this libzip cannot undo is refused before it is
  // opened: the failing open would keep part of the archive's memory until the process ends.
  zip_stat_t stat;
  // When stat fails, these checks are skipped and zip_fopen_index decides.
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0) {
    int unsupported = ZIP_ER_OK;
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0))
      unsupported = ZIP_ER_COMPNOTSUPP;
    else if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE &&
             !zip_encryption_method_supported(stat.encryption_method, 0))
      unsupported = ZIP_ER_ENCRNOTSUPP;
    if (unsupported != ZIP_ER_OK) {
      zip_error_t error;
      zip_error_init_with_code(&error, unsupported);
      const QString text = QString::fromUtf8(zip_error_strerror(&error));
      zip_error_fini(&error);
      return fail(ReadFailed, name + ": " + text);
    }
  }
  zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (!entry) return fail(ReadFailed, name + ": " + QString::fromUtf8(zip_strerror(archive)));

  // O_EXCL and O_NOFOLLOW: never write through something that already stands there (a planted
  // link). Plain descriptors: a package of many small files spends its time per file.
  const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name);
  const int out = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kEntryFileMode);
  if (out < 0) {
    const int error = errno;
    zip_fclose(entry);
    return fail(WriteFailed, QFile::decodeName(path) + ": " + QString::fromLocal8Bit(std::strerror(error)));
  }
  if (buffer.size() != kChunk) buffer.resize(kChunk);
  QString problem;
  ErrorCode code = Ok;
  // Read to the very end: a wrong password that passes the one-byte header check is only
  // caught by the checksum (or inflate) at the end of the entry.
  for (;;) {
    const zip_int64_t got = zip_fread(entry, buffer.data(), static_cast<zip_uint64_t>(kChunk));
    // A read of 0 bytes marks the end of the entry's data.
    if (got == 0) break;
    if (got < 0) {
      code = ReadFailed;
      problem = QString::fromUtf8(zip_file_strerror(entry));
      break;
    }
    if (!writeAll(out, buffer.constData(), static_cast<size_t>(got))) {
      code = WriteFailed;
      problem = QString::fromLocal8Bit(std::strerror(errno));
      break;
    }
  }
  // A failure found on closing the entry counts only when no earlier error has been recorded, so
  // the first error is the one reported.
  if (zip_fclose(entry) != 0 && code == Ok) {
    code = ReadFailed;
    problem = QStringLiteral("damaged entry");
  }
  // close can report a write error that write did not.
  if (::close(out) != 0 && code == Ok) {
    code = WriteFailed;
    problem = QString::fromLocal8Bit(std::strerror(errno));
  }
  if (code != Ok) {
    ::unlink(path.constData());
    return fail(code, name + ": " + problem);
  }
  return Ok;
}

// Returning the code lets each failing path end with a single return fail(...).
UnZip::ErrorCode UnZip::fail(ErrorCode code, const QString& text) {
  lastError = text;
  return code;
}
