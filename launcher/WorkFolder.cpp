#include "WorkFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>

namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr mode_t kOthersEnter = kOthersWrite | S_IXGRP | S_IXOTH;
constexpr mode_t kPrivateMode = S_IRWXU;
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Only looked at, never read: also folders above that we may pass but not list.
constexpr int kLookAtFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The system temporary folder; Qt answers "" when $TMPDIR names a missing folder.
QString tempFolder() {
  const QString path = QDir::tempPath();
  return path.isEmpty() ? QStringLiteral("/tmp") : path;
}

QString joined(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool ownFolder(const struct stat& st) { return S_ISDIR(st.st_mode) && st.st_uid == geteuid(); }

// No one else can take a folder out of this one or put another in its place: it belongs to root
// or to us, and others cannot write to it, unless the sticky bit keeps each to their own entries.
bool keepsItsEntries(const struct stat& st) {
  return (st.st_uid == 0 || st.st_uid == geteuid()) && (!(st.st_mode & kOthersWrite) || (st.st_mode & S_ISVTX));
}

// The opened folder is ours, others cannot write to it, and no folder above it (walked by its
// real parents, whatever links its path took) lets anyone else swap it.
bool usableAsItIs(int folder) {
  struct stat child;
  if (fstat(folder, &child) != 0 || !ownFolder(child) || (child.st_mode & kOthersWrite)) return false;
  int current = openat(folder, "..", kLookAtFolder);
  bool safe = current >= 0;
  while (safe) {
    struct stat up;
    if (fstat(current, &up) != 0) {
      safe = false;
    } else if (sameFile(up, child)) {
      break;  // the root
    } else if (!keepsItsEntries(up)) {
      safe = false;
    } else {
      child = up;
      const int next = openat(current, "..", kLookAtFolder);
      close(current);
      current = next;
      safe = current >= 0;
    }
  }
  if (current >= 0) close(current);
  return safe;
}

}  // namespace

WorkFolder::~WorkFolder() {
  if (held >= 0) close(held);
  if (fresh) RemoveFresh();
  if (fd >= 0) close(fd);
}

bool WorkFolder::Open() {
  if (opened) return fd >= 0;
  opened = true;
  const QString temp = tempFolder();
  const QString own = QStringLiteral("dravik-%1").arg(geteuid());
  shown = joined(temp, own);  // the refused one, unless a folder is found
  const int tempFd = open(QFile::encodeName(temp).constData(), kOpenFolder);
  if (tempFd >= 0 && usableAsItIs(tempFd)) {
    fd = tempFd;
    shown = temp;
  } else {
    // Another user (or anything else) may hold "dravik-<uid>": it stays refused, and the work
    // goes to a folder no one can take first, so that no other user can lock this one out.
    bool found = tempFd >= 0 && UseOwn(tempFd, temp, own);
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!found && !runtime.isEmpty() && !QDir::isRelativePath(runtime)) {
      const int runtimeFd = open(QFile::encodeName(runtime).constData(), kOpenFolder);
      struct stat st;
      if (runtimeFd >= 0 && fstat(runtimeFd, &st) == 0 && ownFolder(st) && !(st.st_mode & kOthersEnter))
        found = UseOwn(runtimeFd, runtime, QStringLiteral("dravik"));
      if (runtimeFd >= 0) close(runtimeFd);
    }
    if (!found) {
      QByteArray pattern = QFile::encodeName(joined(temp, own + QStringLiteral("-XXXXXX")));
      if (mkdtemp(pattern.data())) {
        const QString made = QFile::decodeName(pattern);
        fresh = UseOwn(AT_FDCWD, QString(), made);
      }
    }
    if (tempFd >= 0) close(tempFd);
  }
  if (fd < 0) return false;
  // /proc/self/fd/N is the opened folder itself, wherever it has been moved since.
  reached = QStringLiteral("/proc/self/fd/%1").arg(fd);
  struct stat self, through;
  if (fstat(fd, &self) != 0 || stat(QFile::encodeName(reached).constData(), &through) != 0 || !sameFile(self, through))
    reached = shown;
  return true;
}

bool WorkFolder::UseOwn(int parent, const QString& parentPath, const QString& name) {
  const QByteArray encoded = QFile::encodeName(name);
  mkdirat(parent, encoded.constData(), kPrivateMode);
  const int folder = openat(parent, encoded.constData(), kOpenFolder | O_NOFOLLOW);
  struct stat st;
  if (folder < 0 || fstat(folder, &st) != 0 || !ownFolder(st) || fchmod(folder, kPrivateMode) != 0) {
    if (folder >= 0) close(folder);
    return false;
  }
  fd = folder;
  shown = parentPath.isEmpty() ? name : joined(parentPath, name);
  return true;
}

QString WorkFolder::Path(const QString& name) const { return name.isEmpty() ? reached : joined(reached, name); }

QString WorkFolder::Shown(const QString& name) const { return name.isEmpty() ? shown : joined(shown, name); }

bool WorkFolder::InUse(const QString& playName) const {
  const int folder = openat(fd, QFile::encodeName(playName).constData(), kOpenFolder | O_NOFOLLOW);
  if (folder < 0) return false;
  const bool busy = flock(folder, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(folder);
  return busy;
}

bool WorkFolder::Hold(const QString& playName) {
  const int folder = openat(fd, QFile::encodeName(playName).constData(), kOpenFolder | O_NOFOLLOW);
  if (folder < 0 || flock(folder, LOCK_EX | LOCK_NB) != 0) {
    if (folder >= 0) close(folder);
    return false;
  }
  if (held >= 0) close(held);
  held = folder;
  return true;
}

void WorkFolder::RemoveFresh() {
  struct stat self, named;
  const QByteArray path = QFile::encodeName(shown);
  const bool stillThere = fstat(fd, &self) == 0 && lstat(path.constData(), &named) == 0 && sameFile(self, named);
  // The content through the opened folder (by its name only while that name still is the
  // folder); the folder itself by its name, if that still is it.
  if (reached != shown || stillThere) QDir(Path()).removeRecursively();
  if (stillThere) rmdir(path.constData());
}
