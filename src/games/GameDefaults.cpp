/*
 * Resolves the path of a game's default INI file: one named in the game list wins, and the install
 * folder is consulted only for the default game.
 */
#include "GameDefaults.h"

#include "GameLocation.h"
#include "platform/Ascii.h"

QString GameDefaults::InstallFolderDefaultIni(const QString &installDir) {
  if (installDir.isEmpty())
    return QString();
  return PathInAnyCase(installDir, {defaultIniName()});
}

QString GameDefaults::DefaultIniPath(const GameEntry &game, const QString &installDir) {
  const QString listed = Ascii::trimmed(game.defaultIni);
  if (!listed.isEmpty())
    return listed;
  return GameList::isDefaultGame(game.name) ? InstallFolderDefaultIni(installDir) : QString();
}
