#pragma once

#include "platform/DbfCursor.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Description tables as whole files: users pass them around, so the program loads another one
// to look at, saves the shown one under another name and merges another one into its own,
// after a numbered copy of its own went into the History folder. Everything here works on
// cursors and paths; the main window only asks the user and shows the outcome.
//
// File names are compared as Windows compares them: a table and its memo file are found in any
// letter case, and two paths name one table when they lead to one file (links resolved).

// True when both paths lead to one table file: the same file after links are resolved, or one
// file under two names (a hard link: the same device and inode). A path without a file is taken as
// written, made absolute and clean, so two spellings of one missing file still count as one.
bool SameTable(const QString &a, const QString &b);

// Throws VeldrError unless the open cursor's table has the fields of a description table: a
// character field "klucz" and a memo field "tekst" (names in any letter case).
void RequireDescriptionTable(const DbfCursor &cursor);

// The folder of the numbered backups, one for all games: ProgramDir + "History".
QString HistoryDir(const QString &programDir);

// Copies the table at ownDbfPath and its memo file byte for byte into historyDir (created when
// missing) as base + ".dbf.~N~" and base + ".dbt.~N~", base being the table's file name up to
// its first ".", N the smallest number from 1 to 999 under which neither name is taken (in any
// letter case), so a stray memo copy never pairs with another table. Returns the path of the
// table's copy. Throws VeldrError, leaving no copy behind, when the table or its memo file is
// missing, the folder cannot be made, a copy cannot be written or 1 to 999 are all taken.
QString BackupDescriptionTable(const QString &ownDbfPath, const QString &historyDir);
// The memo file's copy that belongs to a table's copy made by BackupDescriptionTable.
QString BackupMemoPath(const QString &backupPath);

// The text without the bytes 0 to 39 (control characters, blank and ! " # $ % & '): what two
// descriptions are compared by, so that layout and a trailing "!" make no difference.
QByteArray StripForCompare(const QByteArray &text);

// How one own description takes in the other table's text of the same key.
enum class MergeOutcome {
  Filled,    // the own text was empty: it becomes the other text + CR LF
  Appended,  // own + CR LF + other + CR LF
  Unchanged, // the own text already says it (see MergeText)
  Skipped,   // the merged text would hold 0x1A, which a memo cannot store
};
struct MergedText {
  MergeOutcome outcome = MergeOutcome::Unchanged;
  QByteArray text; // the new own text (Filled, Appended)
};
// The merge of one key's texts. `other` is a text that is there: a memo with bytes, or one that
// could not be read, which counts as one empty line. The other text is left out only when the own
// text equals it (compared stripped, ASCII upper-cased) or already holds it as a whole block
// between the line breaks a merge writes around what it appends, so merging one file twice repeats
// nothing, while a text that merely occurs inside the own one ("Włączać" in "Nie włączać ...") is
// still added.
MergedText MergeText(const QByteArray &own, const QByteArray &other);

struct MergeReport {
  int filled = 0;
  int appended = 0;
  int unchanged = 0;
  int missing = 0; // keys of the other table that the own one lacks, not added
  int added = 0;   // keys of the other table that the own one lacked, added
  int skipped = 0;
  QList<QByteArray> skippedKeys;    // texts that could not be stored
  QList<QByteArray> unreadableKeys; // other texts that could not be read (taken as empty)
  QString backupPath;               // the copy of the own table made before the merge, if any
  QString backupMemoPath;           // and of its memo file
  bool changed() const { return filled + appended + added > 0; }
};

// Merges the descriptions of `other` into `own`: each record of `other` with a non-blank key, in
// key order, goes through MergeText against the own record of exactly that key (ASCII
// upper-cased, trailing blanks not significant; never a key that merely begins with it). Keys
// the own table lacks are not added. `other` is only read.
//
// The own table's write lock is held for the whole merge. Before anything is written: pending edits
// of both cursors are posted, both tables must be description tables (a "klucz" character field
// and a "tekst" memo), the own table must take posts (writable, every memo readable). A merge that
// changes no text writes nothing and makes no backup. Otherwise BackupDescriptionTable copies the
// own table into historyDir first, and the merged table is written beside the own one and put in
// its place all at once: a failure at any step throws VeldrError (naming both backup files once
// they exist) and leaves the own table as it was. Refuses two cursors on one file.
//
// With MergeKeys::AddMissing a key the own table lacks gets a record of its own with the other
// text (the shipped descriptions go into an older table so); it counts as added.
//
// The other table's keys and texts are read in the code page its header declares (the language
// driver byte) and converted to windows-1250; a table whose code page is unknown, or one text of
// which does not fit windows-1250, is refused whole, naming the code page, before anything is
// written.
//
// sameMeaning holds, by stored key (DescriptionTables::StoredKey), a text that says what the other
// table's text says in another language: an own text that already holds it as MergeText counts a
// text held (the shipped description in the other language, perhaps with the user's note below)
// takes nothing from the other table and counts as unchanged.
enum class MergeKeys { OwnOnly, AddMissing };
using KeyTexts = QHash<QByteArray, QByteArray>;
MergeReport MergeDescriptions(DbfCursor &own, DbfCursor &other, const QString &historyDir,
                              MergeKeys keys = MergeKeys::OwnOnly,
                              const KeyTexts &sameMeaning = {});

// The file a chosen save name stands for: ".dbf" in any letter case is kept, any other
// extension is replaced by ".dbf" and a name without one gets it. The memo file goes beside it
// under the same base name.
QString DescriptionSaveName(const QString &chosen);
// True when the table or its memo file already exists (in any letter case): the caller asks
// before replacing them.
bool DescriptionFilesExist(const QString &dbfPath);
// Throws VeldrError when dbfPath or its memo file is one of the tables in readTables (or their
// memo files), or any table open in this process: copying onto them would destroy what is being
// read.
void CheckSaveTarget(const QString &dbfPath, const QStringList &readTables);
// Writes a copy of the shown table (every shown record with its memo text, in the cursor's
// order) to dbfPath and its memo file, after CheckSaveTarget and after posting an edit pending
// on the cursor. An existing file named in another letter case is the one replaced. The new
// pair replaces the old one all at once, through temporary files; on a failure the old pair
// stays.
void SaveDescriptionsAs(DbfCursor &shown, const QString &dbfPath, const QStringList &readTables);

// True when the table exists and a memo file of the same base name lies beside it, both in any
// letter case. Whether it really is a description table is known only once it is opened.
bool IsLoadableDescriptionFile(const QString &dbfPath);
