#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "zip/UnZip.h"

namespace {

const QString kPassword = QStringLiteral("Right-Pass_19chars!");

// Bytes that do not compress, the same for the same seed.
QByteArray noise(int size, quint32 seed) {
  QByteArray data(size, Qt::Uninitialized);
  for (char& c : data) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  return data;
}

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

// The archive is read through blocks of 256 KiB kept in memory: entries that start, end or lie
// across a block's edge, entries larger than a block, more bytes than the blocks kept, and an
// extraction order (by name) that runs against the stored order all come out whole.
TEST_F(UnZipTest, EntriesAcrossTheReadBlocksComeOutWhole) {
  constexpr int kBlock = 256 * 1024;
  const int sizes[] = {1, 0, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 17, 1000, 2 * kBlock - 30, 77, 5 * kBlock};
  std::vector<ZipEntry> entries;
  for (int round = 0; round < 4; ++round)
    for (int size : sizes)  // stored in descending name order, extracted in ascending
      entries.push_back({"f" + QByteArray::number(99 - int(entries.size())) + ".bin", noise(size, entries.size()),
                         round % 2 ? "pw" : ""});
  const QString package = work.filePath("blocks.zip");
  ASSERT_TRUE(writeZip(package, entries));
  UnZip zip;
  zip.setPassword("pw");
  ASSERT_EQ(zip.openArchive(package), UnZip::Ok);
  ASSERT_EQ(zip.extractAll(out()), UnZip::Ok) << zip.errorString();
  for (const ZipEntry& e : entries) EXPECT_TRUE(readFile(out() + "/" + e.name) == e.data) << e.name.constData();
  // One entry again, after every other: its blocks were replaced meanwhile.
  QDir(out()).removeRecursively();
  ASSERT_EQ(zip.extractFile(QString::fromLatin1(entries.front().name), out()), UnZip::Ok);
  EXPECT_TRUE(readFile(out() + "/" + entries.front().name) == entries.front().data);
}

// A package that shrinks while it is read (a copy still being written, a full disk) fails the
// entries it no longer holds and leaves none of them half written.
TEST_F(UnZipTest, PackageCutWhileOpenFailsItsMissingEntries) {
  const QByteArray data = noise(600 * 1024, 1);
  const QString package = work.filePath("cut.zip");
  ASSERT_TRUE(writeZip(package, {{"a.bin", data, ""}, {"b.bin", data, ""}}));
  UnZip zip;
  ASSERT_EQ(zip.openArchive(package), UnZip::Ok);
  ASSERT_TRUE(QFile::resize(package, QFileInfo(package).size() * 2 / 3));
  EXPECT_EQ(zip.extractAll(out()), UnZip::ReadFailed);
  EXPECT_TRUE(readFile(out() + "/a.bin") == data);
  EXPECT_FALSE(QFile::exists(out() + "/b.bin"));
}

TEST_F(UnZipTest, OpenFailsForMissingFilesAndNonArchives) {
  writeFile(work.filePath("text.qz"), "this is no archive at all");
  UnZip zip;
  EXPECT_NE(zip.openArchive(work.filePath("text.qz")), UnZip::Ok);
  EXPECT_NE(zip.openArchive(work.filePath("missing.qz")), UnZip::Ok);
  // Neither a folder nor a FIFO is read, or waited on, as a package.
  EXPECT_EQ(zip.openArchive(work.path()), UnZip::OpenFailed);
  const QByteArray fifo = QFile::encodeName(work.filePath("fifo.qz"));
  ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
  EXPECT_EQ(zip.openArchive(QFile::decodeName(fifo)), UnZip::OpenFailed);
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
