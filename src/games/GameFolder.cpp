#include "GameFolder.h"

#include "GameList.h"
#include "platform/DbfTable.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

struct TablePair {
  QString table, memo; // found in any letter case; empty when missing
};

TablePair tablesOf(const QString &folder, const QString &name) {
  TablePair pair;
  pair.table = FileNames::locate(QDir(folder).filePath(name + QStringLiteral(".dbf")));
  pair.memo = FileNames::locate(
      DbfTable::memoPathFor(QDir(folder).filePath(name + QStringLiteral(".dbf"))));
  return pair;
}

// A file found under one name is another file than `own` (not merely another letter case of
// the same name).
bool isOther(const QString &found, const QString &own) {
  return !found.isEmpty() && (own.isEmpty() || QFileInfo(found).canonicalFilePath() !=
                                                   QFileInfo(own).canonicalFilePath());
}

QStringList entriesOf(const QString &folder) {
  QStringList entries;
  for (const QFileInfo &entry : QDir(folder).entryInfoList(
           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
    entries << entry.fileName() +
                   (entry.isDir() && !entry.isSymLink() ? QStringLiteral("/") : QString());
  return entries;
}

// A name a table file can have: a game name holding a control character (a hand-edited list)
// has none, and no such path is handed to the file system.
bool canNameFiles(const QString &name) {
  return !name.isEmpty() &&
         std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// A file without any write permission counts as read-only, as the read-only attribute does on
// Windows, where such a file cannot be deleted.
bool isReadOnly(const QFileInfo &file) {
  const QFile::Permissions permissions = file.permissions();
  return !file.isSymLink() &&
         (!(permissions & QFile::WriteUser) ||
          !(permissions & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)));
}

void removeFile(const QString &path) {
  if (!path.isEmpty() && !isReadOnly(QFileInfo(path)))
    QFile::remove(path);
}

// True when the folder is a real folder strictly inside programDir (no link on the way out).
bool isInside(const QString &folder, const QString &programDir) {
  const QFileInfo info(folder);
  if (info.isSymLink() || !info.isDir())
    return false;
  const QString program = QFileInfo(programDir).canonicalFilePath();
  return !program.isEmpty() && info.canonicalFilePath().startsWith(program + QLatin1Char('/'));
}

} // namespace

QStringList GameFolder::foreignEntries(const QString &folder, const QString &gameName) {
  if (!QFileInfo(folder).isDir() ||
      (canNameFiles(gameName) && !tablesOf(folder, gameName).table.isEmpty()))
    return {};
  return entriesOf(folder);
}

QString GameFolder::listed(const QStringList &entries) {
  constexpr qsizetype kShown = 5;
  QString text = entries.mid(0, kShown).join(QLatin1String(", "));
  if (entries.size() > kShown)
    text += QStringLiteral(", … (%1)").arg(entries.size());
  return text;
}

GameFolder::Removal GameFolder::removeGameFiles(const QString &programDir, const QString &subDir,
                                                const QString &gameName, bool shared) {
  Removal removal;
  const QString folder = QDir::cleanPath(programDir + u'/' + subDir);
  if (!GameList::subDirProblem(subDir).isEmpty() || !isInside(folder, programDir))
    return removal;
  if (canNameFiles(gameName)) {
    const TablePair own = tablesOf(folder, gameName);
    removeFile(own.table);
    removeFile(own.memo);
  }
  if (!shared)
    for (const char *index : {"cc.cdx", "dd.cdx", "tt.cdx"})
      removeFile(FileNames::locate(QDir(folder).filePath(QLatin1String(index))));
  removal.kept = entriesOf(folder);
  if (removal.kept.isEmpty() && !shared)
    removal.folderRemoved = QDir().rmdir(folder);
  return removal;
}

QString GameFolder::renameProblem(const QString &folder, const QString &oldName,
                                  const QString &newName) {
  const TablePair own = tablesOf(folder, oldName);
  if (own.table.isEmpty())
    return QString();
  const TablePair taken = tablesOf(folder, newName);
  if (isOther(taken.table, own.table) || (!own.memo.isEmpty() && isOther(taken.memo, own.memo)))
    return ErrorText::text("The folder \"%1\" already contains a description table named \"%2\"; "
                           "the game keeps its name.")
        .arg(QDir::toNativeSeparators(folder), newName + QStringLiteral(".dbf"));
  return QString();
}

void GameFolder::renameTables(const QString &folder, const QString &oldName,
                              const QString &newName) {
  if (const QString problem = renameProblem(folder, oldName, newName); !problem.isEmpty())
    throw VeldrError(problem);
  const TablePair own = tablesOf(folder, oldName);
  if (own.table.isEmpty())
    return;
  const QString newTable = QDir(folder).filePath(newName + QStringLiteral(".dbf"));
  if (!QFile::rename(own.table, newTable))
    throw VeldrError(ErrorText::text("Cannot rename the description table \"%1\".")
                         .arg(QDir::toNativeSeparators(own.table)));
  if (!own.memo.isEmpty() && !QFile::rename(own.memo, DbfTable::memoPathFor(newTable))) {
    QFile::rename(newTable, own.table);
    throw VeldrError(ErrorText::text("Cannot rename the memo file \"%1\".")
                         .arg(QDir::toNativeSeparators(own.memo)));
  }
}
