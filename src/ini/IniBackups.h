#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Copies of INI files as they were on disk before the program wrote over them, kept in the
// History/INI folder beside the description backups. The copies belong to the file they were made
// of, the file the path really leads to (RealPath), never to a file name: each file has a folder
// of its own, "<file name>-<hash of its path>", with the file's path written in "file.txt" beside
// the copies. A copy is named "<n>.<yyyyMMdd-HHmmss>.bak": n counts the copies of the file in the
// order they were made (the copies are ordered by it, never by the clock) and the moment is in
// UTC; the copies of edits that were never saved end in ".edits.bak". Of each file the 30 newest
// copies are kept, and the oldest one of the file itself (the file as the user first had it); the
// copy just made is never dropped.
//
// Copies that earlier versions made straight in History/INI, "<file name>.<yyyyMMdd-HHmmss>.bak"
// (local time), are only ever read: they are listed, as old copies, for a file of that name as
// long as no other file of that name has a folder of its own, and never dropped.
namespace IniBackups {

constexpr int kKept = 30;

// The folder of the INI backups inside the program's History folder.
QString folderIn(const QString &historyDir);

// The folder of the copies of one file inside the folder of the backups (it need not exist yet).
QString folderOf(const QString &path, const QString &folder);

// Copies the file into its folder (made when missing), completely and flushed to the disk, under a
// name no other copy has (an existing copy is never replaced), then drops that file's copies
// beyond those kept. Returns the copy's path. Only a regular file is copied. Throws VeldrError
// naming the file and the reason when no copy can be made; the file itself is never touched.
QString backUp(const QString &path, const QString &folder,
               const QDateTime &now = QDateTime::currentDateTimeUtc());

// Keeps bytes that were never saved (the edits the user drops to read the file again) among the
// file's copies, marked as such; as backUp() otherwise.
QString keepEdits(const QString &path, QByteArrayView bytes, const QString &folder,
                  const QDateTime &now = QDateTime::currentDateTimeUtc());

// One copy: its path, the moment it was made (local time), its size in bytes and what it holds.
struct Entry {
  enum class Kind {
    Copy,         // the file as it was on disk
    UnsavedEdits, // edits that were dropped without being saved
    OldCopy,      // made by an earlier version, known by the file's name alone
  };
  QString path;
  QDateTime time;
  qint64 size = 0;
  Kind kind = Kind::Copy;
};

// The copies of the file (which need not exist any more), the last made first, then the old
// copies of its name, newest first.
QList<Entry> entries(const QString &path, const QString &folder);
// The paths of entries().
QStringList list(const QString &path, const QString &folder);

} // namespace IniBackups
