#include "FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString FileNames::locate(const QString &path) {
  const QFileInfo info(path);
  if (info.isFile())
    return path;
  const QDir folder = info.absoluteDir();
  const QString name = info.fileName();
  if (name.isEmpty() || !folder.exists())
    return {};
  const QStringList entries =
      folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString &entry : entries)
    if (entry.compare(name, Qt::CaseInsensitive) == 0)
      return folder.filePath(entry);
  return {};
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
