#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Copies of INI files as they were on disk before the program wrote over them, in one folder
// (History/INI beside the description backups), named after the file and the moment:
// "<file name>.<yyyyMMdd-HHmmss>.bak", and "<file name>.<yyyyMMdd-HHmmss>-<n>.bak" for the n-th
// copy made within the same second. Of each file name the 30 newest copies are kept, and the
// oldest one (the file as the user first had it).
namespace IniBackups {

constexpr int kKept = 30;

// The folder of the INI backups inside the program's History folder.
QString folderIn(const QString &historyDir);

// Copies the file into the folder (made when missing), completely and flushed to the disk, under a
// name no other copy has, then drops the copies of that file name beyond those kept. Returns the
// copy's path. Throws VeldrError naming the file and the reason when no copy can be made; the
// file itself is never touched.
QString backUp(const QString &path, const QString &folder,
               const QDateTime &now = QDateTime::currentDateTime());

// The copies of a file name in the folder, newest first.
QStringList list(const QString &fileName, const QString &folder);

// One copy: its path, the moment its name gives (local time) and its size in bytes.
struct Entry {
  QString path;
  QDateTime time;
  qint64 size = 0;
};
// The copies of a file name in the folder with their times and sizes, newest first.
QList<Entry> entries(const QString &fileName, const QString &folder);

} // namespace IniBackups
