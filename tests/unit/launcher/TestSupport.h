#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <ostream>
#include <utility>
#include <vector>

inline std::ostream& operator<<(std::ostream& os, const QString& text) { return os << text.toStdString(); }

// Title and text of every message box closed so far, as "title|text".
QStringList& seenBoxes();

// Runs a program in a folder; true when it ended with code 0.
bool runIn(const QString& folder, const QString& program, const QStringList& args);

struct ZipEntry {
  QByteArray name;
  QByteArray data;
  QByteArray password;  // empty: not encrypted
};
// Writes an archive with libzip, which takes any name and a password per entry.
bool writeZip(const QString& path, const std::vector<ZipEntry>& entries);

void writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);
// Every path below a folder, relative to it, sorted.
QStringList treeOf(const QString& folder);
