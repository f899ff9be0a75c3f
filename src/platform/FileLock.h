#pragma once

#include <QFile>
#include <QString>

#include <memory>

// Exclusive advisory locks on whole files, for the writers of a file that several programs may
// write at once (two copies of the editor, the editor and veldr-ini-cli). Readers take no lock.
//
// On Linux the lock is flock(): it belongs to the open file, not to the process, so two handles
// of one process on the same file exclude each other as two programs do, and closing another
// handle of the file does not drop it. On Windows a byte far past any real end of the file is
// locked with LockFileEx, so that readers, which lock nothing, are never blocked by it.
namespace FileLock {

// Takes the exclusive lock on the open file, trying again until timeoutMs have passed; false
// when another holder kept it all that time. The lock lasts until unlock() or until the handle
// is closed.
bool lockExclusive(QFile &file, int timeoutMs);
void unlock(QFile &file);

// True when the open file is still the file the path leads to: no other program has renamed a
// new file over it since it was opened.
bool isSameFile(const QFile &file, const QString &path);

// The exclusive lock of the file a path leads to, held through a read-modify-write that ends by
// renaming a new file over the path (the INI file's writers: the editor's save and the command
// line's set). Take it before the file is read; drop it once the new file is in place.
//
// The lock is on the file itself, not on a lock file beside it: a lock file would stay in the
// game's folder for good (it cannot be removed while another writer may be waiting on it), and it
// could not be made in a folder this user may not write. A rename puts another file under the
// path, and a lock on the old one does not exclude a writer that opens the new one. So every
// writer keeps the lock of the file it read until its new file has replaced it, and a writer that
// gets a lock checks that the path still leads to the file it locked. When it does not, another
// writer came first and renamed its file into place: the lock of that file is taken instead, and
// what is read after that is the file as the other writer left it.
class PathLock {
public:
  PathLock() = default;
  ~PathLock();
  PathLock(const PathLock &) = delete;
  PathLock &operator=(const PathLock &) = delete;

  // Takes the lock of the file the path leads to, waiting up to timeoutMs in all. True when it is
  // held, and also when there is nothing to lock: no file (the check before the replace sees a
  // file that appears meanwhile), or a file system that keeps no locks. False when other writers
  // kept it all that time.
  bool lock(const QString &path, int timeoutMs);
  void unlock();
  // Called after the writer's last check, just before its new file replaces the locked one.
  // Windows refuses to rename a file over one that any handle holds open, this lock's own
  // included: there the lock is given up now, and a writer that takes it in that moment is
  // caught by its own check before its replace. Elsewhere the lock stays until unlock().
  void releaseForReplace();
  bool isHeld() const { return m_file != nullptr; }

private:
  std::unique_ptr<QFile> m_file;
};

} // namespace FileLock
