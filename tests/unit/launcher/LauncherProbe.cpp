// The real launcher, with every message box closed as soon as it shows and every box and
// status printed to standard output as "BOX|title|text" and "STATUS|text".
#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdio>

#include "BoxCloser.h"
#include "LauncherMain.h"

namespace {

void print(const QString& line) {
  std::fputs((line + "\n").toUtf8().constData(), stdout);
  std::fflush(stdout);
}

void printStatus(QtMsgType, const QMessageLogContext& context, const QString& text) {
  if (context.category && qstrcmp(context.category, "launcher.status") == 0)
    print("STATUS|" + text);
  else
    std::fputs((text + "\n").toUtf8().constData(), stderr);
}

void closeBoxes() {
  startBoxCloser([](const QString& title, const QString& text) { print("BOX|" + title + "|" + text); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(closeBoxes)

int main(int argc, char** argv) {
  QLoggingCategory::setFilterRules(QStringLiteral("launcher.status.info=true"));
  qInstallMessageHandler(printStatus);
  return launcherMain(argc, argv);
}
