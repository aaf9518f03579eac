// Runs the launcher's tests inside one offscreen Qt application with the Russian translation
// installed, a fresh temporary folder and a fresh settings folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTranslator>

#include "BoxCloser.h"
#include "LauncherMain.h"
#include "TestSupport.h"

QStringList& seenBoxes() {
  static QStringList boxes;
  return boxes;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir root;
  qputenv("TMPDIR", QFile::encodeName(root.filePath("tmp")));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
  QDir(root.path()).mkdir("tmp");
  initLauncherResources();
  QApplication app(argc, argv);
  QTranslator translator;
  translator.load(QStringLiteral(":res/translate/ru_ru"));
  app.installTranslator(&translator);
  startBoxCloser([](const QString& title, const QString& text) { seenBoxes().append(title + "|" + text); });
  return RUN_ALL_TESTS();
}
