#include "LauncherMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QTranslator>

#include "MainWindow.h"
#include "os/StandardStreams.h"

void initLauncherResources() { Q_INIT_RESOURCE(launcher); }

namespace {

void showParameterError(const QString& text) {
  QMessageBox box(QMessageBox::Information, QObject::tr("start3"), text, QMessageBox::Ok);
  box.exec();
}

}  // namespace

int launcherMain(int argc, char** argv) {
  // The program started from here gets these descriptors as its own.
  Platform::OpenNullOnClosedStandardStreams();
  initLauncherResources();
  QApplication app(argc, argv);
  QTranslator translator;
  // Loaded before any text is shown, so the parameter errors below are already translated.
  translator.load(QStringLiteral(":res/translate/ru_ru"));
  app.installTranslator(&translator);

  const QStringList args = QApplication::arguments();
  // The list includes the program's own name, so a size of 2 means exactly one argument.
  if (args.size() != 2) {
    showParameterError(QObject::tr("not correct parametrs"));
    return 0;
  }
  QString argument = args[1];
  const bool link = argument.contains(QLatin1String("qz://"));
  if (!link && !argument.contains(QLatin1String(".qz"))) {
    showParameterError(QObject::tr("not correct parametrs not file not protocol"));
    return 0;
  }

  MainWindow window;
  if (link)
    window.OpenProtocol(argument);
  else
    window.OpenFile(argument);
  // The window may already have ended with an error during opening; a quit asked for before the
  // loop runs is lost, so exec would then never return.
  if (!window.ended) app.exec();
  return 0;
}
