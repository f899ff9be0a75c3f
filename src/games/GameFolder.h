#pragma once

#include <QString>

// A game's description folder inside the program folder, and the table files in it that are the
// game's own: its table (name + ".dbf") and the table's memo file, found in any letter case.
namespace GameFolder {

// Why the game's tables in `folder` cannot take the name `newName`, or an empty text when they
// can: another table pair of that name already lies there. Nothing to rename is no problem.
QString renameProblem(const QString &folder, const QString &oldName, const QString &newName);
// Renames the game's table pair to the new name; a pair of the new name already there is never
// overwritten. Throws VeldrError when the tables cannot be renamed, leaving them as they were.
void renameTables(const QString &folder, const QString &oldName, const QString &newName);

} // namespace GameFolder
