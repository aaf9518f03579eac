#include <gtest/gtest.h>
#include <zip.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "zip/UnZip.h"

namespace {

const QString kPassword = QStringLiteral("Right-Pass_19chars!");

class UnZipTest : public testing::Test {
 protected:
  QTemporaryDir work;
  QString src() const { return work.filePath("src"); }
  QString out() const { return work.filePath("out"); }

  void SetUp() override {
    QDir(work.path()).mkpath("src/sub/deeper");
    QDir(work.path()).mkpath("out");
    writeFile(src() + "/manifest.qz_", "pkg-1\r\nsecond line\n");
    QByteArray big;
    for (int i = 0; i < 20000; ++i) big += QByteArray::number(i * 7919) + ' ';
    writeFile(src() + "/sub/deeper/big.txt", big);
    writeFile(src() + "/sub/start.lua", "print('hi')\n");
  }

  // An Info-ZIP package of the source folder; extra are zip's own options.
  QString infoZip(const QString& name, const QStringList& extra) {
    const QString path = work.filePath(name);
    EXPECT_TRUE(runIn(src(), "zip", QStringList{"-q", "-r", "-P", kPassword} + extra + QStringList{path, "."}));
    return path;
  }
};

TEST_F(UnZipTest, ExtractsStoredAndDeflatedPackagesWithThePassword) {
  for (const QStringList& level : {QStringList{"-0"}, QStringList{"-9"}}) {
    QDir(out()).removeRecursively();
    const QString package = infoZip("p" + level[0] + ".qz", level);
    UnZip zip;
    zip.setPassword(kPassword);
    ASSERT_EQ(zip.openArchive(package), UnZip::Ok);
    EXPECT_TRUE(zip.contains("manifest.qz_"));
    EXPECT_FALSE(zip.contains("missing.txt"));
    ASSERT_EQ(zip.extractAll(out(), UnZip::ExtractPaths), UnZip::Ok) << level[0];
    EXPECT_EQ(treeOf(out()), treeOf(src())) << level[0];
    for (const char* file : {"manifest.qz_", "sub/deeper/big.txt", "sub/start.lua"}) {
      EXPECT_EQ(readFile(out() + "/" + file), readFile(src() + "/" + file)) << file;
      // Decrypted content is the owner's alone.
      EXPECT_EQ(QFile::permissions(out() + "/" + file),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
          << file;
    }
    for (const char* folder : {"", "/sub", "/sub/deeper"})
      EXPECT_EQ(QFile::permissions(out() + folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)
          << folder;
  }
}

TEST_F(UnZipTest, WrongOrMissingPasswordFailsAndLeavesNoFile) {
  const QString package = infoZip("p.qz", {});
  for (const QString& password : {QStringLiteral("wrong"), QString()}) {
    UnZip zip;
    zip.setPassword(password);
    ASSERT_EQ(zip.openArchive(package), UnZip::Ok);
    EXPECT_NE(zip.extractFile("manifest.qz_", out()), UnZip::Ok) << password;
    EXPECT_NE(zip.extractAll(out()), UnZip::Ok) << password;
    EXPECT_EQ(treeOf(out()), QStringList()) << password;
  }
}

TEST_F(UnZipTest, EntryOfAnUnknownMethodFailsAndLeavesNoFile) {
  QString package = infoZip("p.qz", {"-0"});
  QFile file(package);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  // The method field (offset 10 of the central directory record) of every entry: 0xFFFF.
  for (int at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4))
    bytes[at + 10] = bytes[at + 11] = char(0xFF);
  file.seek(0);
  file.write(bytes);
  file.close();
  UnZip zip;
  zip.setPassword(kPassword);
  ASSERT_EQ(zip.openArchive(package), UnZip::Ok);
  EXPECT_EQ(zip.extractFile("manifest.qz_", out()), UnZip::ReadFailed);
  EXPECT_TRUE(zip.errorString().contains("Compression method not supported")) << zip.errorString().toStdString();
  EXPECT_EQ(treeOf(out()), QStringList());
}

// About one wrong password in 256 passes the one-byte header check; only the checksum at the
// end of the entry catches it.
TEST_F(UnZipTest, PasswordPassingTheHeaderCheckIsStillRefused) {
  for (const QStringList& level : {QStringList{"-0"}, QStringList{"-9"}}) {
    const QString package = infoZip("fp" + level[0] + ".qz", level);
    int error = 0;
    zip_t* raw = zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY, &error);
    ASSERT_TRUE(raw);
    const zip_int64_t index = zip_name_locate(raw, "sub/deeper/big.txt", 0);
    QByteArray lucky;
    for (int i = 0; i < 20000 && lucky.isEmpty(); ++i) {
      const QByteArray candidate = "guess" + QByteArray::number(i);
      if (zip_file_t* f = zip_fopen_index_encrypted(raw, index, 0, candidate.constData())) {
        zip_fclose(f);
        lucky = candidate;
      }
    }
    zip_discard(raw);
    ASSERT_FALSE(lucky.isEmpty());
    UnZip zip;
    zip.setPassword(QString::fromLatin1(lucky));
    ASSERT_EQ(zip.openArchive(package), UnZip::Ok);
    EXPECT_NE(zip.extractFile("sub/deeper/big.txt", out()), UnZip::Ok) << level[0];
    EXPECT_FALSE(QFile::exists(out() + "/sub/deeper/big.txt")) << level[0];
  }
}

TEST_F(UnZipTest, NamesLeavingTheTargetFailBeforeAnythingIsWritten) {
  const QString target = work.filePath("nest/target");
  // The absolute name points into the test's own folder, so a fault cannot write elsewhere.
  const QByteArray absolute = QFile::encodeName(work.filePath("nest/abs-x"));
  for (const QByteArray& hostile : {QByteArray("../x"), QByteArray("a/../../x"), absolute, QByteArray("..\\..\\x"),
                                    QByteArray("C:/x"), QByteArray("c:x")}) {
    QDir(work.filePath("nest")).removeRecursively();
    QDir().mkpath(target);
    const QString package = work.filePath("hostile.zip");
    ASSERT_TRUE(writeZip(package, {{"a-good.txt", "fine", "pw"}, {hostile, "evil", "pw"}}));
    UnZip zip;
    zip.setPassword("pw");
    ASSERT_EQ(zip.openArchive(package), UnZip::Ok);
    EXPECT_NE(zip.extractAll(target), UnZip::Ok) << hostile.constData();
    EXPECT_NE(zip.extractFile(QString::fromUtf8(hostile), target), UnZip::Ok) << hostile.constData();
    EXPECT_EQ(treeOf(work.filePath("nest")), QStringList{"target"}) << hostile.constData();
  }
}

TEST_F(UnZipTest, BackslashesAreFolderSeparators) {
  const QString package = work.filePath("win.zip");
  ASSERT_TRUE(writeZip(package, {{"a\\b.txt", "inner", "pw"}}));
  UnZip zip;
  zip.setPassword("pw");
  ASSERT_EQ(zip.openArchive(package), UnZip::Ok);
  ASSERT_EQ(zip.extractAll(out()), UnZip::Ok);
  EXPECT_EQ(treeOf(out()), (QStringList{"a", "a/b.txt"}));
  EXPECT_EQ(readFile(out() + "/a/b.txt"), "inner");
}

TEST_F(UnZipTest, NeverWritesThroughWhatAlreadyStandsThere) {
  const QString outside = work.filePath("outside.txt");
  writeFile(outside, "keep");
  ASSERT_TRUE(QFile::link(outside, out() + "/x.txt"));
  const QString package = work.filePath("x.zip");
  ASSERT_TRUE(writeZip(package, {{"x.txt", "overwritten", ""}}));
  UnZip zip;
  ASSERT_EQ(zip.openArchive(package), UnZip::Ok);
  EXPECT_NE(zip.extractAll(out()), UnZip::Ok);
  EXPECT_EQ(readFile(outside), "keep");
}

TEST_F(UnZipTest, OpenFailsForMissingFilesAndNonArchives) {
  writeFile(work.filePath("text.qz"), "this is no archive at all");
  UnZip zip;
  EXPECT_NE(zip.openArchive(work.filePath("text.qz")), UnZip::Ok);
  EXPECT_NE(zip.openArchive(work.filePath("missing.qz")), UnZip::Ok);
  EXPECT_FALSE(zip.contains("manifest.qz_"));
  EXPECT_NE(zip.extractAll(out()), UnZip::Ok);
}

TEST_F(UnZipTest, ProgressRunsOverEveryEntryInNameOrder) {
  // Stored order differs from name order; capitals sort first; folder entries count.
  const QString package = work.filePath("order.zip");
  ASSERT_TRUE(writeZip(package, {{"b.txt", "b", "pw"}, {"a/", "", ""}, {"a/c.txt", "c", "pw"}, {"Z.txt", "z", "pw"}}));
  const QStringList nameOrder{"Z.txt", "a", "a/c.txt", "b.txt"};
  UnZip zip;
  zip.setPassword("pw");
  ASSERT_EQ(zip.openArchive(package), UnZip::Ok);
  QList<QPair<int, int>> seen;
  QList<QStringList> present;
  QObject::connect(&zip, &UnZip::ProgressSignal, [&](int maxfiles, int current) {
    seen.append({maxfiles, current});
    present.append(treeOf(out()));
  });
  ASSERT_EQ(zip.extractAll(out(), UnZip::ExtractPaths), UnZip::Ok);
  ASSERT_EQ(seen, (QList<QPair<int, int>>{{4, 1}, {4, 2}, {4, 3}, {4, 4}}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(present[i], nameOrder.mid(0, i)) << i;
  EXPECT_EQ(treeOf(out()), nameOrder);
}

}  // namespace
