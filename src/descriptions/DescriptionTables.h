#pragma once

#include "DescriptionFiles.h"
#include "platform/DbfCursor.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The layout every description table shares: one record per key, the key in "klucz", the
// description in the memo "tekst", ordered by the upper-cased key.
namespace DescriptionTable {
inline QString keyField() {
  return QStringLiteral("klucz");
}
inline QString textField() {
  return QStringLiteral("tekst");
}
inline QString indexExpression() {
  return QStringLiteral("Upper(klucz)");
}
inline QStringList fieldList() {
  return {QStringLiteral("klucz;C;48;0"), QStringLiteral("tekst;M;10;0")};
}
// Names of the in-memory indexes of the three cursors.
inline QString ownIndex() {
  return QStringLiteral("cc.cdx");
}
inline QString shownIndex() {
  return QStringLiteral("dd.cdx");
}
inline QString loadedIndex() {
  return QStringLiteral("tt.cdx");
}
} // namespace DescriptionTable

// The current game's description tables as the main window holds them: three cursors with fixed
// roles, the game's description folder and table name, and the steps that open, create and
// remove them. No widgets: the window owns one of these, binds its memo to ActiveSet and
// follows memoDetached / memoAttached.
class DescriptionTables : public QObject {
  Q_OBJECT
public:
  explicit DescriptionTables(QObject *parent = nullptr) : QObject(parent) {}

  // The current game's own table: the user's descriptions, the target of a merge.
  DbfCursor UwagiSet;
  // The shown table: the tree's lookups, the memo under the tree, the source of a copy or merge.
  // The own table, or another description file after it was loaded.
  DbfCursor ActiveSet;
  // Another description file being loaded.
  DbfCursor UwagiTempSet;

  // Set when a game becomes current; OpisyKluczy adds the closing separator to DescriptionDir.
  QString DescriptionDir;
  QString DescriptionTableName = QStringLiteral("Oblivion.dbf");
  // Asked when the current game's table is missing: the description table whose records the new
  // table starts with (the shipped descriptions of the default game), or an empty path for an
  // empty table. Unset, every new table starts empty.
  std::function<QString()> StarterTable;
  // Writes an edit pending on ActiveSet before the tables close or change; raises VeldrError when
  // it cannot. Unset, the edit is posted as it is. The window sets it to write the memo's text its
  // own way, so that another program's change to the record never simply drops what was typed.
  std::function<void()> PostShown;

  // Closes every cursor and opens the current game's table on UwagiSet and ActiveSet, each with
  // its index, creating the folder and the table when the table file is missing: a copy of the
  // records of StarterTable when it names one that can be read, else an empty table. An edit
  // pending on ActiveSet (through PostShown) or UwagiSet is posted first, so no typed text is
  // lost. Errors of the
  // table engine raise VeldrError and leave the remaining steps undone.
  void OpisyKluczy();

  // Closes every cursor (a game's folder is about to be renamed or deleted), posting an edit
  // still pending on ActiveSet or UwagiSet first. The memo lets go of ActiveSet.
  void CloseTables();

  // True when the shown table is another file than the own one (by where the paths lead, not
  // by their names): only then can its descriptions be merged into the own table.
  bool OtherFileShown() const;

  // Shows another description file: the table at dbfPath on UwagiTempSet and ActiveSet, each
  // with its index, after an edit pending on ActiveSet was posted. Missing, changing nothing,
  // when the file or a memo file beside it (any letter case) does not exist. The file is opened
  // on UwagiTempSet before ActiveSet lets go of the shown table, so a file the table engine
  // refuses (no table, damaged) raises VeldrError with the shown table as it was; should
  // ActiveSet itself fail, it goes back to the own table. memoDetached comes before ActiveSet
  // changes and memoAttached after.
  enum class LoadResult { Loaded, Missing };
  LoadResult LoadDescriptionFile(const QString &dbfPath);

  // Merges the shown file's descriptions into the own table (MergeDescriptions, with the numbered
  // backup into historyDir first), after posting an edit pending on ActiveSet. UwagiSet is
  // opened and given its index when it lacks them; ActiveSet keeps its place (a cursor of its
  // own walks the shown file). Throws VeldrError when no other file is shown. The caller reopens
  // the own table afterwards.
  MergeReport MergeShownFile(const QString &historyDir);
  // Merges the descriptions of the table at starterDbf (the shipped ones) into the own table in
  // the same way, backup first, after posting an edit pending on ActiveSet; keys the own table
  // lacks are added with their shipped texts; an own text that `sameMeaning` gives for its key
  // (the shipped text in another language) takes nothing in. The caller reopens the own table
  // afterwards.
  MergeReport MergeStarterTable(const QString &starterDbf, const QString &historyDir,
                                const KeyTexts &sameMeaning = {});

  // The tables the program reads: the own, the shown and the loaded one. None of them may be
  // the target of a copy.
  QStringList ReadTables() const;
  // Throws VeldrError when "Zapisz jako ..." may not write to dbfPath (see CheckSaveTarget).
  void CheckSaveTarget(const QString &dbfPath) const;
  // Copies the shown table, an edit pending on it included, to dbfPath and its memo file.
  void SaveShownAs(const QString &dbfPath);

  // Creates an empty description table at the cursor's folder and file name; false when the
  // cursor is open or the file exists.
  static bool CreateDescriptionTable(DbfCursor &cursor);
  // Creates the table at the cursor's folder and file name as a copy of the records of the
  // description table at starterDbf, in key order. False, writing nothing, when starterDbf is
  // empty, or is no description table that can be read; a failed write raises VeldrError.
  static bool CreateFromStarter(DbfCursor &cursor, const QString &starterDbf);
  // Orders the cursor by the upper-cased key, as every description cursor is ordered.
  static void BuildKeyIndex(DbfCursor &cursor, const QString &indexFile);
  // Finds the record of a tree line's key (its lookup name, KeyLookupName) on an indexed cursor
  // and makes it current: the key must equal the stored one (DescriptionIndexKey; trailing blanks
  // do not count), so a key never finds another key's record that merely begins with it. On a
  // miss the last record becomes current, as a search that finds nothing leaves the cursor.
  static bool FindKey(DbfCursor &cursor, const QByteArray &lookupName);
  // The key a new record of a tree line's description is stored under: the lookup name's first
  // kKeyNameWidth characters, ASCII upper-cased, without trailing blanks; what FindKey finds.
  static QByteArray StoredKey(const QByteArray &lookupName);
  // Adds the record of a tree line's key (its lookup name) with the given text, unless the table
  // already holds a record of that key: a table holds at most one record per key. Runs under the
  // table's write lock, so another program's record of the key, appended meanwhile, is seen.
  // Either way the key's record is current afterwards; true when it was added.
  static bool InsertDescription(DbfCursor &cursor, const QByteArray &lookupName,
                                const QByteArray &text);
  // True when the cursor stands on the record of a tree line's key (its lookup name), not
  // inserting one.
  static bool IsKeyRecord(const DbfCursor &cursor, const QByteArray &lookupName);
  // Writes an edit still pending on the cursor. When that fails the edit is dropped as the error
  // goes on, so the next step is not blocked by it and the error is reported once.
  static void PostPendingEdit(DbfCursor &cursor);

  // Creates the folder (one level) when it does not exist; true when it exists afterwards.
  static bool ZrobKatalogGry(const QString &path);
  // Deletes a game's description folder with everything in it, in listing order, stopping at the
  // first entry that cannot go (a read-only file counts as one) and then leaving the folder.
  // Only a real folder strictly inside programDir is touched: never programDir itself, nothing
  // outside it, and no symbolic link is followed. True when the folder is gone.
  static bool KasujKatalogGry(const QString &path, const QString &programDir);

private:
  void postShown();

Q_SIGNALS:
  // The memo under the tree must let go of ActiveSet: the cursors are about to change.
  void memoDetached();
  // ActiveSet is open on the game's table again; the memo may bind to it.
  void memoAttached();
};
