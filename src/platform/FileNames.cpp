#include "FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The name of the file in `folder` that equals `name` in any letter case: `name` itself when a
// file has exactly that name, else the first in name order; empty when there is none.
QString nameOnDisk(const QDir &folder, const QString &name) {
  const QStringList entries =
      folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  QString found;
  for (const QString &entry : entries) {
    if (entry == name)
      return entry;
    if (found.isEmpty() && entry.compare(name, Qt::CaseInsensitive) == 0)
      found = entry;
  }
  return found;
}

} // namespace

QString FileNames::locate(const QString &path) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  if (info.isFile()) {
#ifdef Q_OS_WIN
    // Windows opens the file in any letter case; the name kept is the one on disk.
    const QString onDisk = nameOnDisk(info.absoluteDir(), name);
    if (!onDisk.isEmpty() && onDisk != name)
      return path.left(path.size() - name.size()) + onDisk;
#endif
    return path;
  }
  const QDir folder = info.absoluteDir();
  if (name.isEmpty() || !folder.exists())
    return {};
  const QString onDisk = nameOnDisk(folder, name);
  return onDisk.isEmpty() ? QString() : folder.filePath(onDisk);
}

QString FileNames::openChoice(const QString &typed, const QString &extension) {
  if (typed.isEmpty() || QFileInfo(typed).isFile() || extension.isEmpty())
    return typed;
  const QString withExtension = locate(typed + QLatin1Char('.') + extension);
  return withExtension.isEmpty() ? typed : withExtension;
}

QString FileNames::shortenedFor(const QString &name, qsizetype room) {
  QString shortened = name;
  while (!shortened.isEmpty() && QFile::encodeName(shortened).size() + room > kMaxNameBytes) {
    shortened.chop(1);
    // Never half of a character that takes two UTF-16 units.
    if (!shortened.isEmpty() && shortened.back().isHighSurrogate())
      shortened.chop(1);
  }
  return shortened;
}
