#pragma once

#include "GameList.h"

#include <QString>

// Where a game keeps its settings as shipped: its default INI file, which the editor compares the
// game's INI file with and takes a key's default value from.
namespace GameDefaults {

// The default game's own default INI file, in its install folder.
inline QString defaultIniName() {
  return QStringLiteral("Oblivion_default.ini");
}

// Oblivion_default.ini in the install folder, found in any letter case; empty when the folder is
// empty. The file may not exist.
QString InstallFolderDefaultIni(const QString &installDir);

// A game's default INI file: the one its game-list entry names (blanks around dropped); else,
// for the default game, Oblivion_default.ini in the install folder. Empty when neither applies;
// the file named may not exist.
QString DefaultIniPath(const GameEntry &game, const QString &installDir);

} // namespace GameDefaults
