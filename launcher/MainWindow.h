#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QString>

#include "WorkFolder.h"

class QProgressBar;

Q_DECLARE_LOGGING_CATEGORY(lcStatus)

// The launcher's progress window: opens a package file or a stored package named by a link,
// unpacks it into a fresh play folder and runs the simulation there until it ends.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  ~MainWindow() override;

  void SetStatus(const QString& text);
  // Shows one message box and ends the launcher.
  void ShowError(const QString& text);
  void StartFromStorage(QString id);
  bool RemoveDirRecursive(QString path);

  // Set once the launcher has been told to end; main then runs no event loop (a quit asked
  // for before the loop runs would be lost).
  bool ended = false;

 public slots:
  void OpenFile(QString& filename);
  void OpenProtocol(QString& link);
  void LabFinished(int exitCode, QProcess::ExitStatus exitStatus);
  void showOutput();
  void ProgressSlot(int maxfiles, int currentfile);

 private:
  QProgressBar* progressBar;
  QPointer<QProcess> process;
  QElapsedTimer progressClock;  // since the bar last followed the unpacking
  // The destructor ends the process first: a folder made for this run goes after the program.
  WorkFolder work;
};
