/*
 * The constructor tries once to lock the file that lockPath() names and keeps the outcome.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

QString SingleInstance::lockPath(const QString &name) {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty())
    dir = QDir::tempPath();
  return QDir(dir).filePath(name + QStringLiteral(".lock"));
}

SingleInstance::SingleInstance(const QString &name)
    : m_lock(std::make_unique<QLockFile>(lockPath(name))) {
  // With a zero timeout a second copy fails at once instead of waiting.
  m_acquired = m_lock->tryLock(0);
}
