#include "DescriptionTables.h"

#include "app/PathFunc.h"
#include "ini/KeyName.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void closeCursor(DbfCursor &cursor) {
  cursor.close();
  cursor.setFolder(QString());
  cursor.setTableName(QString());
}

// A file without any write permission counts as read-only even for the superuser, as the
// read-only attribute does on Windows.
bool isReadOnly(const QFileInfo &file) {
  const QFile::Permissions permissions = file.permissions();
  return !(permissions & QFile::WriteUser) ||
         !(permissions & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

// Deletes what the folder holds in listing order; after the first entry that cannot go nothing
// more is deleted. Links are removed as links, never followed.
bool deleteContents(const QString &folder) {
  const QFileInfoList entries = QDir(folder).entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  bool ok = true;
  for (const QFileInfo &entry : entries) {
    if (!ok)
      break;
    const QString path = entry.absoluteFilePath();
    if (entry.isSymLink())
      ok = QFile::remove(path);
    else if (entry.isDir())
      ok = deleteContents(path) && QDir().rmdir(path);
    else
      ok = !isReadOnly(entry) && QFile::remove(path);
  }
  return ok;
}

// True when path names a real folder strictly inside programDir, reached by a plain relative
// name (no "..", no link on the way out).
bool isGameFolder(const QString &path, const QString &programDir) {
  if (path.isEmpty() || programDir.isEmpty())
    return false;
  const QString program = QDir::cleanPath(QDir(programDir).absolutePath());
  const QString target = QDir::cleanPath(QDir(path).absolutePath());
  if (!target.startsWith(program + QLatin1Char('/')))
    return false;
  const QFileInfo folder(target);
  if (folder.isSymLink() || !folder.isDir())
    return false;
  const QString realProgram = QFileInfo(program).canonicalFilePath();
  const QString realTarget = folder.canonicalFilePath();
  return !realProgram.isEmpty() && realTarget.startsWith(realProgram + QLatin1Char('/'));
}

} // namespace

void DescriptionTables::OpisyKluczy() {
  // 1. The shown table closes; the memo lets go of it first.
  PostPendingEdit(ActiveSet);
  Q_EMIT memoDetached();
  closeCursor(ActiveSet);
  // 2. A loaded description file closes.
  closeCursor(UwagiTempSet);
  // 3.
  DescriptionDir = AddBackslash(DescriptionDir);
  if (DescriptionDir.isEmpty())
    throw VeldrError(QStringLiteral("No description folder is set for the current game."));
  // 4.
  PostPendingEdit(UwagiSet);
  UwagiSet.clearIndexFiles();
  UwagiSet.close();
  UwagiSet.setFolder(DescriptionDir);
  UwagiSet.setTableName(DescriptionTableName);
  // 5. A missing table is made empty (only the .dbf counts; a stray .dbt is replaced).
  if (DbfTable::locate(UwagiSet.filePath()).isEmpty()) {
    ZrobKatalogGry(DescriptionDir);
    CreateDescriptionTable(UwagiSet);
  }
  // 6.
  UwagiSet.open();
  if (UwagiSet.isOpen())
    BuildKeyIndex(UwagiSet, DescriptionTable::ownIndex());
  // 7.
  ActiveSet.close();
  ActiveSet.setTableName(UwagiSet.tableName());
  ActiveSet.setFolder(UwagiSet.folder());
  if (!ActiveSet.isOpen()) {
    ActiveSet.open();
    BuildKeyIndex(ActiveSet, DescriptionTable::shownIndex());
    Q_EMIT memoAttached();
  }
}

void DescriptionTables::CloseTables() {
  PostPendingEdit(ActiveSet);
  PostPendingEdit(UwagiSet);
  Q_EMIT memoDetached();
  closeCursor(ActiveSet);
  closeCursor(UwagiTempSet);
  UwagiSet.clearIndexFiles();
  UwagiSet.close();
}

bool DescriptionTables::CreateDescriptionTable(DbfCursor &cursor) {
  return cursor.createTable(DescriptionTable::fieldList(), false);
}

void DescriptionTables::BuildKeyIndex(DbfCursor &cursor, const QString &indexFile) {
  cursor.buildIndex(indexFile, DescriptionTable::indexExpression());
}

bool DescriptionTables::FindKey(DbfCursor &cursor, const QByteArray &lookupName) {
  return cursor.find(DescriptionIndexKey(lookupName), true, false);
}

void DescriptionTables::PostPendingEdit(DbfCursor &cursor) {
  try {
    cursor.post();
  } catch (const VeldrError &) {
    cursor.cancel();
    throw;
  }
}

bool DescriptionTables::ZrobKatalogGry(const QString &path) {
  if (path.isEmpty())
    return false;
  if (QFileInfo(path).isDir())
    return true;
  return QDir().mkdir(path);
}

bool DescriptionTables::KasujKatalogGry(const QString &path, const QString &programDir) {
  if (!isGameFolder(path, programDir))
    return false;
  const QString folder = QDir::cleanPath(QDir(path).absolutePath());
  return deleteContents(folder) && QDir().rmdir(folder);
}
