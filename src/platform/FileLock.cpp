#include "FileLock.h"

#include "StagedFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#endif

namespace {

constexpr int kRetryMs = 25;

#ifdef Q_OS_WIN
// The locked byte: past the end of any table the program can write, so that no read meets it.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

HANDLE handleOf(const QFile &file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
}
#endif

enum class Attempt { Locked, Busy, Unsupported };

Attempt tryLock(QFile &file) {
#ifdef Q_OS_WIN
  OVERLAPPED at = {};
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &at) != 0
             ? Attempt::Locked
             : Attempt::Busy;
#else
  int result;
  do
    result = ::flock(file.handle(), LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result == 0)
    return Attempt::Locked;
  // Another holder; any other error is a file system that keeps no locks.
  return errno == EWOULDBLOCK ? Attempt::Busy : Attempt::Unsupported;
#endif
}

// Tries again until the deadline while another holder keeps the lock.
Attempt waitForLock(QFile &file, const QDeadlineTimer &deadline) {
  for (;;) {
    const Attempt attempt = tryLock(file);
    if (attempt != Attempt::Busy || deadline.hasExpired())
      return attempt;
    QThread::msleep(static_cast<unsigned long>(
        deadline.isForever() ? kRetryMs : std::min<qint64>(kRetryMs, deadline.remainingTime())));
  }
}

#ifdef Q_OS_WIN
std::wstring nativePath(const QString &path) {
  return QDir::toNativeSeparators(path).toStdWString();
}

// Opened with FILE_SHARE_DELETE, so that the writer holding the lock can still rename its new file
// over the path (Qt's own handles do not allow that).
std::unique_ptr<QFile> openForLock(const QString &path) {
  const HANDLE handle = CreateFileW(nativePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  auto file = std::make_unique<QFile>();
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    _close(fd);
    return nullptr;
  }
  return file;
}

// The same test as isSameFile(), by the files' identities: a handle that allows deletion can be
// renamed over.
bool leadsTo(const QFile &file, const QString &path) {
  BY_HANDLE_FILE_INFORMATION open = {};
  BY_HANDLE_FILE_INFORMATION named = {};
  if (!GetFileInformationByHandle(handleOf(file), &open))
    return false;
  const HANDLE other = CreateFileW(nativePath(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (other == INVALID_HANDLE_VALUE)
    return false;
  const bool got = GetFileInformationByHandle(other, &named) != 0;
  CloseHandle(other);
  return got && open.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         open.nFileIndexHigh == named.nFileIndexHigh && open.nFileIndexLow == named.nFileIndexLow;
}
#else
std::unique_ptr<QFile> openForLock(const QString &path) {
  // Only a regular file: a FIFO put there since the look at the path would keep the open waiting.
  auto file = std::make_unique<QFile>(path);
  QString reason;
  if (!OpenRegularFile(*file, &reason))
    return nullptr;
  return file;
}

bool leadsTo(const QFile &file, const QString &path) {
  return FileLock::isSameFile(file, path);
}
#endif

} // namespace

bool FileLock::lockExclusive(QFile &file, int timeoutMs) {
  if (!file.isOpen() || file.handle() < 0)
    return false;
  return waitForLock(file, QDeadlineTimer(timeoutMs)) == Attempt::Locked;
}

void FileLock::unlock(QFile &file) {
  if (!file.isOpen() || file.handle() < 0)
    return;
#ifdef Q_OS_WIN
  OVERLAPPED at = {};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(handleOf(file), 0, 1, 0, &at);
#else
  ::flock(file.handle(), LOCK_UN);
#endif
}

bool FileLock::isSameFile(const QFile &file, const QString &path) {
  if (!file.isOpen() || file.handle() < 0)
    return false;
#ifdef Q_OS_WIN
  // A file open in this program cannot be renamed over on Windows.
  Q_UNUSED(path);
  return true;
#else
  struct stat open = {};
  struct stat named = {};
  if (::fstat(file.handle(), &open) != 0 ||
      ::stat(QFile::encodeName(path).constData(), &named) != 0)
    return false;
  // A file renamed over the path has another inode, while the handle keeps the old one.
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
#endif
}

FileLock::PathLock::~PathLock() {
  unlock();
}

bool FileLock::PathLock::lock(const QString &path, int timeoutMs) {
  unlock();
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    // Only a regular file is opened: a FIFO would block the open.
    if (!QFileInfo(path).isFile())
      return true;
    std::unique_ptr<QFile> file = openForLock(path);
    if (!file)
      return true; // nothing this user can read, and so nothing to read under the lock either
#ifdef Q_OS_WIN
    // Windows renames no file over one that a handle holds open: a writer waiting for the lock
    // keeps no handle between its tries, so that the holder's rename can go through.
    const Attempt attempt = tryLock(*file);
    if (attempt == Attempt::Busy) {
      file.reset();
      if (deadline.hasExpired())
        return false;
      QThread::msleep(static_cast<unsigned long>(
          deadline.isForever() ? kRetryMs : std::min<qint64>(kRetryMs, deadline.remainingTime())));
      continue;
    }
#else
    const Attempt attempt = waitForLock(*file, deadline);
#endif
    switch (attempt) {
    case Attempt::Busy:
      return false;
    case Attempt::Unsupported:
      return true; // a file system without locks: the check before the replace is all there is
    case Attempt::Locked:
      break;
    }
    if (leadsTo(*file, path)) {
      m_file = std::move(file);
      return true;
    }
    // Another writer's new file is there now: its lock is the one that counts.
    FileLock::unlock(*file);
    if (deadline.hasExpired())
      return false;
  }
}

void FileLock::PathLock::unlock() {
  if (!m_file)
    return;
  FileLock::unlock(*m_file);
  m_file.reset();
}

void FileLock::PathLock::releaseForReplace() {
#ifdef Q_OS_WIN
  unlock();
#endif
}
