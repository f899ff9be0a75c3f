#include "GameFolder.h"

#include "platform/DbfTable.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace

QString GameFolder::renameProblem(const QString &folder, const QString &oldName,
                                  const QString &newName) {
  const TablePair own = tablesOf(folder, oldName);
  if (own.table.isEmpty())
    return QString();
  const TablePair taken = tablesOf(folder, newName);
  if (isOther(taken.table, own.table) || (!own.memo.isEmpty() && isOther(taken.memo, own.memo)))
    return ErrorText::text("The folder \"%1\" already holds a description table named \"%2\"; the "
                           "game keeps its name.")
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
