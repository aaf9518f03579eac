/*
 * Tests the launcher's main window: its fixed geometry and progress bar, the exact set of its own
 * meta-methods, progress throttling, recursive folder removal that does not follow symbolic links,
 * and the Russian form of each shown text. They depend on the offscreen platform and the Russian
 * translator that TestMain.cpp installs before the tests run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaMethod>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>

#include "MainWindow.h"
#include "TestSupport.h"

namespace {

TEST(MainWindowTest, FixedFramelessWindowInTheMiddleOfTheScreen) {
  MainWindow window;
  // Centred on the screen: (800 - 400) / 2 = 200 and (600 - 100) / 2 = 250.
  EXPECT_EQ(window.pos(), QPoint(200, 250));  // the offscreen screen is 800 x 600
  // Equal minimum and maximum sizes fix the window at 400 by 100.
  EXPECT_EQ(window.minimumSize(), QSize(400, 100));
  EXPECT_EQ(window.maximumSize(), QSize(400, 100));
  EXPECT_EQ(window.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
  EXPECT_EQ(window.objectName(), "MainWindow");
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_FALSE(window.isVisible());
  const QList<QProgressBar*> bars = window.findChildren<QProgressBar*>();
  ASSERT_EQ(bars.size(), 1);
  EXPECT_EQ(bars[0]->alignment(), Qt::AlignCenter);
  EXPECT_TRUE(bars[0]->isTextVisible());
  // The source text "Initialization" comes back in Russian through the installed translator.
  EXPECT_EQ(bars[0]->format(), "Инициализация");
  EXPECT_EQ(bars[0]->text(), "Инициализация");  // drawn, not hidden below the minimum
}

// Iterating from methodOffset skips the inherited methods, so the list holds only MainWindow's own
// methods in declaration order; adding, renaming or reordering one breaks this test.
TEST(MainWindowTest, MetaObjectCarriesExactlyTheFiveSlots) {
  const QMetaObject& meta = MainWindow::staticMetaObject;
  EXPECT_STREQ(meta.className(), "MainWindow");
  QStringList names;
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
    names << QString::fromLatin1(meta.method(i).methodSignature());
  EXPECT_EQ(names, (QStringList{"OpenFile(QString&)", "OpenProtocol(QString&)", "LabFinished(int,QProcess::ExitStatus)",
                                "showOutput()", "ProgressSlot(int,int)"}));
}

TEST(MainWindowTest, ProgressSetsRangeValueAndStatus) {
  MainWindow window;
  QProgressBar* bar = window.findChild<QProgressBar*>();
  // The first argument sets the maximum and the second the value, so (7, 3) gives the range 0..7
  // with value 3, and "prepare %1 of %2 files" is filled in as 3 of 7.
  window.ProgressSlot(7, 3);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 7);
  EXPECT_EQ(bar->value(), 3);
  EXPECT_EQ(bar->format(), "подготовлено 3 из 7 файлов");
  // The entry that reaches the maximum is shown even right after the previous one.
  window.ProgressSlot(7, 7);
  EXPECT_EQ(bar->value(), 7);
}

TEST(MainWindowTest, ProgressFollowsAtMostEveryFewDozenMilliseconds) {
  MainWindow window;
  QProgressBar* bar = window.findChild<QProgressBar*>();
  // The first and the last entry always show; a burst between them does not.
  for (int i = 1; i < 1000; ++i) window.ProgressSlot(1000, i);
  EXPECT_EQ(bar->value(), 1);
  window.ProgressSlot(1000, 1000);
  EXPECT_EQ(bar->format(), "подготовлено 1000 из 1000 файлов");
  // After a pause the next entry shows again.
  QThread::msleep(120);
  window.ProgressSlot(1000, 500);
  EXPECT_EQ(bar->value(), 500);
  // An entry that follows at once is dropped, so the value stays at 500.
  window.ProgressSlot(1000, 501);
  EXPECT_EQ(bar->value(), 500);
}

// One removal scenario: hiddenFile adds ".hidden", linkOutside adds a link named "link" to the
// sibling folder "outside", expected is the return value and left is the tree that should remain.
struct RemoveCase {
  const char* what;
  std::vector<const char*> files;  // below the folder to remove
  bool hiddenFile;
  bool linkOutside;
  bool expected;
  QStringList left;  // what stays of the folder
};

TEST(MainWindowTest, RemoveDirRecursiveRemovesWhatItCanAndNeverFollowsLinks) {
  // In the hidden-file case the call returns false and only ".hidden" is left; in the link case
  // the link goes while the file it leads to stays.
  const std::vector<RemoveCase> cases = {
      {"nested tree", {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}, false, false, true, {}},
      {"hidden file", {"a.txt", "sub/b.txt"}, true, false, false, {".hidden"}},
      {"link to a folder outside", {"a.txt"}, false, true, true, {}},
  };
  MainWindow window;
  for (const RemoveCase& c : cases) {
    // Each case gets a fresh temporary folder so that it never sees what an earlier case left
    // behind.
    QTemporaryDir work;
    const QString folder = work.filePath("play");
    for (const char* file : c.files) writeFile(folder + "/" + file, "x");
    if (c.hiddenFile) writeFile(folder + "/.hidden", "x");
    writeFile(work.filePath("outside/keep.txt"), "keep");
    if (c.linkOutside) {
      ASSERT_TRUE(QFile::link(work.filePath("outside"), folder + "/link"));
    }
    EXPECT_EQ(window.RemoveDirRecursive(folder), c.expected) << c.what;
    // The folder should still exist exactly when something is expected to remain in it.
    EXPECT_EQ(QFileInfo::exists(folder), !c.left.isEmpty()) << c.what;
    if (!c.left.isEmpty()) {
      EXPECT_EQ(treeOf(folder), c.left) << c.what;
    }
    // An intact outside/keep.txt after each case shows that removal did not go through the link.
    EXPECT_EQ(readFile(work.filePath("outside/keep.txt")), "keep") << c.what;
  }
}

// When the path is itself a link to a folder, only the link is removed, not the folder it points
// to.
TEST(MainWindowTest, RemoveDirRecursiveOnALinkRemovesOnlyTheLink) {
  QTemporaryDir work;
  writeFile(work.filePath("outside/keep.txt"), "keep");
  ASSERT_TRUE(QFile::link(work.filePath("outside"), work.filePath("play")));
  MainWindow window;
  EXPECT_TRUE(window.RemoveDirRecursive(work.filePath("play")));
  // isSymLink looks at the link itself, whereas exists follows it, so this checks that the link is
  // really gone.
  EXPECT_FALSE(QFileInfo(work.filePath("play")).isSymLink());
  EXPECT_EQ(readFile(work.filePath("outside/keep.txt")), "keep");
}

TEST(TranslationTest, EveryShownTextHasItsRussianForm) {
  // Each row holds a context, a source text and the expected Russian; the context and source must
  // match the translator's keys character for character, including spacing such as the double
  // space in "extractAll failed  %1".
  const char* rows[][3] = {
      {"QObject", "not correct parametrs", "Неверные параметры"},
      {"QObject", "not correct parametrs not file not protocol", "Неверные параметры (не файл и не протокол)"},
      {"QObject", "start3", "Запуск компонента"},
      {"MainWindow", "start3", "Запуск компонента"},
      {"MainWindow", "Initialization", "Инициализация"},
      {"MainWindow", "Open package...", "Открыть ресурс..."},
      {"MainWindow", "Open package... extract manifest", "Открытие ресурса... извлечение манифеста"},
      {"MainWindow", "Open package... manifest ok", "Открытие ресурса... манифест ок"},
      {"MainWindow", "Open package... put package to storege", "Открытие ресурса... помещение ресурса в хранилище"},
      {"MainWindow", "Open package... put package to storege ok",
       "Открытие ресурса... помещение ресурса в хранилище ок"},
      {"MainWindow", "OpenArchive failed %1", "Не удается открыть архив %1"},
      {"MainWindow", "cannot copy file in storage %1", "Ошибка копирования файла в хранилище %1"},
      {"MainWindow", "cannot create playtemp dir %1", "Не удается создать директорию %1"},
      {"MainWindow", "cannot mkdir qz_storage", "Ошибка создания каталога в хранилище"},
      {"MainWindow", "cannot remove %1", "не удается удалить %1"},
      {"MainWindow", "cannot remove file in storage %1", "Ошибка удаления файла в хранилище %1"},
      {"MainWindow", "copy players files failed", "Ошибка копирования файлов плеера"},
      {"MainWindow", "extractAll failed  %1", "Не удается извлеч файлы %1"},
      {"MainWindow", "extractFile failed", "Не удается распаковать файл"},
      {"MainWindow", "file not exists %1", "Файл не существует %1"},
      {"MainWindow", "file not open %1", "Файл не может быть открыт %1"},
      {"MainWindow", "id not found in storage dir", "файл id не найден каталоге хранилища"},
      {"MainWindow", "id.isEmpty path.isEmpty", "id.isEmpty path.isEmpty"},
      {"MainWindow", "manifest not in zip", "Манифест не найлен в архиве"},
      {"MainWindow", "please manual remove dir %1", "Необходимо вручную удалить директорию %1"},
      {"MainWindow", "prepare %1 of %2 files", "подготовлено %1 из %2 файлов"},
      {"MainWindow", "start failed", "Неудачный старт"},
      {"MainWindow", "start package from storege...", "Запуск ресурса из хранилища..."},
      {"MainWindow", "start package from storege... 1", "Запуск ресурса из хранилища... 1"},
      {"MainWindow", "start package from storege... 2", "Запуск ресурса из хранилища... 2"},
      {"MainWindow", "start package from storege... 3", "Запуск ресурса из хранилища... 3"},
      {"MainWindow", "start package from storege... 4", "Запуск ресурса из хранилища... 4"},
      {"MainWindow", "start package from storege... 5", "Запуск ресурса из хранилища... 5"},
      {"MainWindow", "start package from storege... finish", "Запуск ресурса из хранилища... успешно завершен"},
      {"MainWindow", "start package from storege... started", "Запуск ресурса из хранилища... в процессе"},
      {"MainWindow", "storage dir not exists", "каталог хранилища не существует"},
      {"MainWindow", "%1 is playing; end it first", "%1 уже запущен; сначала завершите его"},
  };
  // translate returns the source text unchanged when no entry matches, so a missing translation
  // shows up as the English key in the failure.
  for (const auto& row : rows)
    EXPECT_EQ(QCoreApplication::translate(row[0], row[1]), QString::fromUtf8(row[2])) << row[0] << " / " << row[1];
}

}  // namespace
