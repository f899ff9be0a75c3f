#pragma once

#include <QString>
#include <QStringList>

// A game's description folder inside the program folder, and the table files in it that are the
// game's own: its table (name + ".dbf") and the table's memo file, found in any letter case.
namespace GameFolder {

// Why the game's tables in `folder` cannot take the name `newName`, or an empty text when they
// can: another table pair of that name already lies there. Nothing to rename is no problem.
QString renameProblem(const QString &folder, const QString &oldName, const QString &newName);
// Renames the game's table pair to the new name; a pair of the new name already there is never
// overwritten. Throws VeldrError when the tables cannot be renamed, leaving them as they were.
void renameTables(const QString &folder, const QString &oldName, const QString &newName);

// What the folder holds, in name order (a folder's name ends in "/"), when it exists, holds
// something and holds no table of the game's name: adding the game onto it would make a folder
// of other files the game's own. Empty otherwise.
QStringList foreignEntries(const QString &folder, const QString &gameName);

// A few of the entries for a message: the first five, then "…" and how many there are.
QString listed(const QStringList &entries);

struct Removal {
  bool folderRemoved = false;
  QStringList kept; // what the folder still holds, when it stays
};
// Deletes the game's own files from its folder `programDir` + `subDir`: its table, the table's
// memo file and, unless another game shares the folder, the index files the program knows
// (cc.cdx, dd.cdx, tt.cdx); then the folder itself when nothing else is left and it is not
// shared. Anything else stays, and so does a read-only file. Only a real folder strictly inside
// programDir, named by a plain folder name, is touched; nothing outside it, no link followed.
Removal removeGameFiles(const QString &programDir, const QString &subDir, const QString &gameName,
                        bool shared);

} // namespace GameFolder
