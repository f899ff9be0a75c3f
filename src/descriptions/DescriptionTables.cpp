/*
 * Keeps three table cursors in step while a game is opened, another description file is shown,
 * merged or copied, and the tables are closed. UwagiSet stays on the game's own table,
 * UwagiTempSet tries out a chosen file, and ActiveSet follows whichever of the two is shown. An
 * operation that moves ActiveSet posts the pending edit first, emits memoDetached before the
 * change, and emits memoAttached once the cursor is open and indexed again. The static helpers
 * create, fill and delete a game's table and folder.
 */
#include "DescriptionTables.h"

#include "app/PathFunc.h"
#include "ini/KeyName.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Clearing the name as well takes the table out of ReadTables, which lists a cursor by its name
// and not by whether it is open.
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
  // QDir::System makes the listing include broken links, and QDir::Hidden the dot files; an entry
  // left out here would make the later rmdir fail.
  const QFileInfoList entries = QDir(folder).entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  bool ok = true;
  for (const QFileInfo &entry : entries) {
    if (!ok)
      break;
    const QString path = entry.absoluteFilePath();
    // The link test comes before isDir, which is also true for a link to a folder; in the other
    // order the recursion would empty the link's target.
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
  // The added slash demands a whole folder name: with the program in /games/veldr,
  // /games/veldr/Saves passes, while /games/veldr itself and /games/veldr2 do not.
  if (!target.startsWith(program + QLatin1Char('/')))
    return false;
  const QFileInfo folder(target);
  if (folder.isSymLink() || !folder.isDir())
    return false;
  // The comparison is repeated on canonical paths, because a link in the middle of the path can
  // lead outside although the text looks inside. canonicalFilePath is empty for a path that does
  // not exist, and an empty prefix plus a slash would match any absolute Unix path, hence the
  // isEmpty test.
  const QString realProgram = QFileInfo(program).canonicalFilePath();
  const QString realTarget = folder.canonicalFilePath();
  return !realProgram.isEmpty() && realTarget.startsWith(realProgram + QLatin1Char('/'));
}

} // namespace

void DescriptionTables::OpisyKluczy() {
  // 1. The shown table closes; the memo lets go of it first.
  postShown();
  Q_EMIT memoDetached();
  closeCursor(ActiveSet);
  // 2. A loaded description file closes.
  closeCursor(UwagiTempSet);
  // 3.
  DescriptionDir = AddBackslash(DescriptionDir);
  // When this throws, the shown and loaded cursors are already closed and the memo is detached;
  // UwagiSet has not been touched yet.
  if (DescriptionDir.isEmpty())
    throw VeldrError(ErrorText::text("No description folder is set for the current game."));
  // 4.
  PostPendingEdit(UwagiSet);
  UwagiSet.clearIndexFiles();
  UwagiSet.close();
  UwagiSet.setFolder(DescriptionDir);
  UwagiSet.setTableName(DescriptionTableName);
  // 5. A missing table is made from the starter descriptions, or empty (only the .dbf counts; a
  // stray .dbt is replaced).
  if (DbfTable::locate(UwagiSet.filePath()).isEmpty()) {
    ZrobKatalogGry(DescriptionDir);
    // StarterTable is asked only here, when the table is missing. A false result, for an empty
    // path or an unreadable starter, falls through to the empty table, so step 6 has a file to
    // open in either case.
    if (!CreateFromStarter(UwagiSet, StarterTable ? StarterTable() : QString()))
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

// The posts come first because closing comes next. UwagiSet keeps its folder and table name,
// unlike the other two cursors, so ReadTables still lists the own table afterwards.
void DescriptionTables::CloseTables() {
  postShown();
  PostPendingEdit(UwagiSet);
  Q_EMIT memoDetached();
  closeCursor(ActiveSet);
  closeCursor(UwagiTempSet);
  UwagiSet.clearIndexFiles();
  UwagiSet.close();
}

void DescriptionTables::postShown() {
  if (PostShown)
    PostShown();
  else
    PostPendingEdit(ActiveSet);
}

bool DescriptionTables::CreateDescriptionTable(DbfCursor &cursor) {
  return cursor.createTable(DescriptionTable::fieldList(), false);
}

bool DescriptionTables::CreateFromStarter(DbfCursor &cursor, const QString &starterDbf) {
  if (starterDbf.isEmpty() || cursor.isOpen())
    return false;
  DbfCursor starter;
  starter.setFolder(QFileInfo(starterDbf).absolutePath());
  starter.setTableName(QFileInfo(starterDbf).fileName());
  try {
    starter.open();
    RequireDescriptionTable(starter);
    BuildKeyIndex(starter, DescriptionTable::loadedIndex());
  } catch (const VeldrError &) {
    // A shipped table that cannot be read leaves the new table empty, as it always started.
    return false;
  }
  // The copy stands outside the try block: a failed write must reach the caller as an error and
  // not pass for an unreadable starter, which would quietly give an empty table. It is written by
  // path, so the cursor is still closed afterwards and the caller opens it.
  starter.copyTo(cursor.filePath());
  return true;
}

void DescriptionTables::BuildKeyIndex(DbfCursor &cursor, const QString &indexFile) {
  cursor.buildIndex(indexFile, DescriptionTable::indexExpression());
}

bool DescriptionTables::FindKey(DbfCursor &cursor, const QByteArray &lookupName) {
  return cursor.find(DescriptionIndexKey(lookupName), true, false);
}

QByteArray DescriptionTables::StoredKey(const QByteArray &lookupName) {
  QByteArray key = DescriptionIndexKey(lookupName);
  while (key.endsWith(' '))
    key.chop(1);
  return key;
}

bool DescriptionTables::IsKeyRecord(const DbfCursor &cursor, const QByteArray &lookupName) {
  if (!cursor.isOpen() || !cursor.hasRecord() || cursor.state() == DbfCursor::State::Insert)
    return false;
  // Both sides are upper-cased, so a record stored as "bFull Screen" still matches its line; a
  // table made elsewhere may hold keys in mixed case.
  QByteArray stored = Ascii::upper(cursor.fieldText(DescriptionTable::keyField()));
  return stored == StoredKey(lookupName);
}

bool DescriptionTables::InsertDescription(DbfCursor &cursor, const QByteArray &lookupName,
                                          const QByteArray &text) {
  // The lock lives until the function returns or throws, so the search, the insert and the post
  // form one step and no second record of the key can slip in between.
  DbfTable::WriteLock locked = cursor.lockForWriting();
  if (FindKey(cursor, lookupName))
    return false;
  try {
    cursor.insert();
    cursor.setFieldText(DescriptionTable::keyField(), StoredKey(lookupName));
    // With an empty text the record is still added, with its key alone and the memo left unset.
    if (!text.isEmpty())
      cursor.setMemoText(DescriptionTable::textField(), text);
    cursor.post();
  } catch (const VeldrError &) {
    // Without the cancel the cursor would stay on the half-made record, and the next
    // PostPendingEdit would try to post it again.
    cursor.cancel();
    throw;
  }
  return true;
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
  // mkdir makes the last level only, so a missing parent gives false, as does a plain file already
  // standing at the path.
  return QDir().mkdir(path);
}

bool DescriptionTables::KasujKatalogGry(const QString &path, const QString &programDir) {
  if (!isGameFolder(path, programDir))
    return false;
  // This is the same cleaned form that isGameFolder tested, so the folder deleted is the one that
  // was checked.
  const QString folder = QDir::cleanPath(QDir(path).absolutePath());
  return deleteContents(folder) && QDir().rmdir(folder);
}

// An empty own table name means no game has been opened yet, so there is nothing to merge into and
// the answer is false.
bool DescriptionTables::OtherFileShown() const {
  return ActiveSet.isOpen() && !UwagiSet.tableName().isEmpty() &&
         !SameTable(ActiveSet.filePath(), UwagiSet.filePath());
}

DescriptionTables::LoadResult DescriptionTables::LoadDescriptionFile(const QString &dbfPath) {
  if (!IsLoadableDescriptionFile(dbfPath))
    return LoadResult::Missing;
  const QFileInfo chosen(FileNames::locate(dbfPath));
  // Posting comes after the Missing return but before any cursor moves: if it throws, the shown
  // and the loaded table are both as they were.
  postShown();

  // The chosen file is admitted first; the shown table stays until it is.
  const QString loadedFolder = UwagiTempSet.folder();
  // The folder, the name and the open state are kept so that a refused file can be undone on
  // UwagiTempSet.
  const QString loadedName = UwagiTempSet.tableName();
  const bool wasLoaded = UwagiTempSet.isOpen();
  UwagiTempSet.close();
  UwagiTempSet.setFolder(chosen.absolutePath());
  UwagiTempSet.setTableName(chosen.fileName());
  try {
    UwagiTempSet.open();
    RequireDescriptionTable(UwagiTempSet);
    BuildKeyIndex(UwagiTempSet, DescriptionTable::loadedIndex());
  } catch (const VeldrError &) {
    UwagiTempSet.close();
    UwagiTempSet.setFolder(loadedFolder);
    UwagiTempSet.setTableName(loadedName);
    if (wasLoaded) {
      try {
        UwagiTempSet.open();
        BuildKeyIndex(UwagiTempSet, DescriptionTable::loadedIndex());
      } catch (const VeldrError &) {
        closeCursor(UwagiTempSet); // the chosen file's error is the one reported
      }
    }
    // The inner handler has ended by now, so this rethrows the chosen file's error and not one
    // from reopening the earlier file.
    throw;
  }

  Q_EMIT memoDetached();
  ActiveSet.close();
  ActiveSet.setFolder(UwagiTempSet.folder());
  ActiveSet.setTableName(UwagiTempSet.tableName());
  try {
    // ActiveSet is a second cursor on the file UwagiTempSet already holds, with a position and an
    // index of its own.
    ActiveSet.open();
    BuildKeyIndex(ActiveSet, DescriptionTable::shownIndex());
  } catch (const VeldrError &) {
    closeCursor(UwagiTempSet);
    ActiveSet.close();
    ActiveSet.setFolder(UwagiSet.folder());
    ActiveSet.setTableName(UwagiSet.tableName());
    // The name is empty when no game has been opened; then no table is shown and the memo stays
    // detached.
    if (!ActiveSet.tableName().isEmpty()) {
      ActiveSet.open();
      BuildKeyIndex(ActiveSet, DescriptionTable::shownIndex());
      Q_EMIT memoAttached();
    }
    throw;
  }
  Q_EMIT memoAttached();
  return LoadResult::Loaded;
}

MergeReport DescriptionTables::MergeShownFile(const QString &historyDir) {
  if (!OtherFileShown())
    throw VeldrError(ErrorText::text("The shown descriptions are your own; load another "
                                     "description file to merge it."));
  postShown();
  if (!UwagiSet.isOpen())
    UwagiSet.open();
  // The index is rebuilt only when the cursor is not already ordered by the key expression; the
  // comparison ignores letter case.
  if (Ascii::upper(UwagiSet.indexExpression()) != Ascii::upper(DescriptionTable::indexExpression()))
    BuildKeyIndex(UwagiSet, DescriptionTable::ownIndex());
  DbfCursor shown;
  shown.setFolder(ActiveSet.folder());
  shown.setTableName(ActiveSet.tableName());
  // Opened after postShown, so this cursor reads the edit just posted from the file.
  shown.open();
  BuildKeyIndex(shown, DescriptionTable::shownIndex());
  return MergeDescriptions(UwagiSet, shown, historyDir);
}

MergeReport DescriptionTables::MergeStarterTable(const QString &starterDbf,
                                                 const QString &historyDir,
                                                 const KeyTexts &sameMeaning) {
  postShown();
  if (!UwagiSet.isOpen())
    UwagiSet.open();
  if (Ascii::upper(UwagiSet.indexExpression()) != Ascii::upper(DescriptionTable::indexExpression()))
    BuildKeyIndex(UwagiSet, DescriptionTable::ownIndex());
  DbfCursor starter;
  starter.setFolder(QFileInfo(starterDbf).absolutePath());
  starter.setTableName(QFileInfo(starterDbf).fileName());
  starter.open();
  // The check runs before MergeDescriptions, so a file that is no description table is refused
  // before a backup is made or the own table is changed.
  RequireDescriptionTable(starter);
  BuildKeyIndex(starter, DescriptionTable::loadedIndex());
  // The keys an older table lacks come with their shipped texts.
  return MergeDescriptions(UwagiSet, starter, historyDir, MergeKeys::AddMissing, sameMeaning);
}

// Closed cursors count as long as they carry a name, and a table that is both own and shown is
// listed twice.
QStringList DescriptionTables::ReadTables() const {
  QStringList tables;
  for (const DbfCursor *cursor : {&UwagiSet, &ActiveSet, &UwagiTempSet})
    if (!cursor->tableName().isEmpty())
      tables << cursor->filePath();
  return tables;
}

// The leading :: picks the free function; without it the name would find this member, which takes
// one argument.
void DescriptionTables::CheckSaveTarget(const QString &dbfPath) const {
  ::CheckSaveTarget(dbfPath, ReadTables());
}

void DescriptionTables::SaveShownAs(const QString &dbfPath) {
  if (!ActiveSet.isOpen())
    throw VeldrError(
        ErrorText::text("No description table is shown, so there is nothing to save."));
  SaveDescriptionsAs(ActiveSet, dbfPath, ReadTables());
}
