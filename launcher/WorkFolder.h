#pragma once

#include <QString>

// The folder where the launcher keeps the manifest, the storage and the play folders, opened
// once per run. The system temporary folder is used as it is only when no one else can write
// to it or to a folder above it that could swap it; otherwise "dravik-<uid>" inside it, else
// "dravik" in the session's runtime folder, else a new "dravik-<uid>-XXXXXX" that goes again
// with this object. Every file is reached through the opened folder itself (Path), so renaming
// the folder, or one above it, after the checks redirects neither a file nor the program
// started; messages name the folder by its path (Shown).
class WorkFolder {
 public:
  WorkFolder() = default;
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // Finds and opens the folder (once; later calls answer the same). False: no folder of ours
  // could be found or made, and Shown names the refused one.
  bool Open();

  // A name inside the folder, reached through the opened folder; "" is the folder itself.
  QString Path(const QString& name = QString()) const;
  // The same name by the folder's path, for messages.
  QString Shown(const QString& name = QString()) const;

  // True when a launcher plays the package of this play folder now.
  bool InUse(const QString& playName) const;
  // Marks the play folder as played by this launcher until this object goes; false when
  // another one plays it.
  bool Hold(const QString& playName);

 private:
  bool UseOwn(int parent, const QString& parentPath, const QString& name);
  void RemoveFresh();

  int fd = -1;
  int held = -1;  // the play folder marked as played, locked
  bool fresh = false;
  bool opened = false;
  QString shown;
  QString reached;  // how the opened folder itself is reached
};
