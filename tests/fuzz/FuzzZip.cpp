// The launcher's ZIP reader: an arbitrary archive opened with the packages' password and
// every entry extracted into a folder of its own, which is emptied after each input.
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "FuzzFile.h"
#include "zip/UnZip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir target;
  if (!target.isValid()) abort();
  UnZip zip;
  zip.setPassword(QStringLiteral("fuzz"));
  if (zip.openArchive(QString::fromStdString(fuzz::AsFile(data, size, ".zip"))) == UnZip::Ok) {
    const QString dir = target.path() + QStringLiteral("/out");
    (void)zip.contains(QStringLiteral("start.lua"));
    (void)zip.extractAll(dir);
    zip.closeArchive();
    QDir(dir).removeRecursively();
  }
  return 0;
}
