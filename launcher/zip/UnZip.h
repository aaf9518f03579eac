#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

struct zip;

// Reads ZIP archives (stored or deflated entries, optionally with the traditional PKWARE
// encryption) and writes their entries into a folder, readable by their owner only (files 0600,
// the folders it creates 0700): entries are decrypted content.
class UnZip : public QObject {
  Q_OBJECT
 public:
  enum ErrorCode {
    Ok = 0,
    OpenFailed,      // missing file, or not a ZIP archive
    NoOpenArchive,   // no archive is open
    FileNotFound,    // no entry of that name
    UnsafeName,      // an entry name that would leave the target folder
    ReadFailed,      // wrong password, damaged entry or bad checksum
    WriteFailed,     // the target file cannot be created or written
    CreateDirFailed  // a folder below the target cannot be created
  };
  enum ExtractionOption { ExtractPaths = 1 };

  explicit UnZip(QObject* parent = nullptr);
  ~UnZip() override;

  void setPassword(const QString& password);
  ErrorCode openArchive(const QString& path);
  void closeArchive();
  bool contains(const QString& name) const;
  ErrorCode extractFile(const QString& name, const QString& dir, ExtractionOption options = ExtractPaths);
  // Checks every name first and writes nothing when one is unsafe; then extracts the entries
  // in ascending order of their names, emitting ProgressSignal before each one.
  ErrorCode extractAll(const QString& dir, ExtractionOption options = ExtractPaths);

  // What went wrong last, in words (for diagnostics; never shown to the trainee).
  QString errorString() const { return lastError; }

  // True when a raw entry name, with "\" read as "/", stays below the folder it is written to.
  static bool isSafeName(const QString& name);

 signals:
  void ProgressSignal(int maxfiles, int currentfile);

 private:
  ErrorCode extractEntry(qint64 index, const QString& dir);
  ErrorCode fail(ErrorCode code, const QString& text);

  zip* archive = nullptr;
  QByteArray password;
  QByteArray buffer;          // one entry's bytes at a time, kept from entry to entry
  QSet<QString> madeFolders;  // by the current extraction
  QString lastError;
};
