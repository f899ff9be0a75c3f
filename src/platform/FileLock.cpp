/*
 * Builds a lock with a time limit out of single attempts that never block, sleeping briefly
 * between them. The lock is tied to the handle, so the same open QFile has to be passed to
 * lockExclusive() and unlock(), and isSameFile() can tell whether the path still leads to what
 * that handle holds. Without an open native handle, locking and comparing answer false and
 * unlocking does nothing.
 */
#include "FileLock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

#ifdef Q_OS_WIN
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

bool tryLock(QFile &file) {
#ifdef Q_OS_WIN
  OVERLAPPED at = {};
  // unlock() must name this same offset and length, because Windows releases only exactly the
  // range that was locked.
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &at) != 0;
#else
  int result;
  // An interrupted call says nothing about who holds the lock, so it is repeated at once instead
  // of counting as a refusal.
  do
    result = ::flock(file.handle(), LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  return result == 0;
#endif
}

} // namespace

bool FileLock::lockExclusive(QFile &file, int timeoutMs) {
  if (!file.isOpen() || file.handle() < 0)
    return false;
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    // The attempt comes before the deadline check, so a timeout of 0 still tries once.
    if (tryLock(file))
      return true;
    if (deadline.hasExpired())
      return false;
    // The last sleep is cut to the time left: 60 ms gives sleeps of about 25, 25 and 10 ms, then a
    // final attempt.
    QThread::msleep(
        static_cast<unsigned long>(std::min<qint64>(kRetryMs, deadline.remainingTime())));
  }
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
