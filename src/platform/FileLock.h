#pragma once

#include <QFile>
#include <QString>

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

} // namespace FileLock
