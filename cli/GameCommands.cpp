// The default game on this machine, found as the editor finds it at start-up.

#include "CliCommand.h"

#include "games/GameDefaults.h"
#include "games/GameLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kGameNotFound = 3;

QByteArray pathBytes(const QString &path) {
  return QFile::encodeName(QDir::toNativeSeparators(path));
}

// One line each, name and path between them a tab: "prefix" (only where there is one),
// "install", "documents", "ini" when the standard INI file exists and "default" when the install
// folder holds the game's default INI file, and "start" with the URL or command "Uruchom grę"
// would use (as a POSIX shell would need it quoted) when it would start the game. Exit 3 when the
// install folder was not found; what was found is printed all the same.
int findGame(const QStringList &args) {
  if (!args.isEmpty())
    return Cli::usage();
  const DefaultGameLocation location = GameRegistry::forSystem()->locate();
  Cli::LineWriter out;
  if (!location.prefix.isEmpty())
    out.line({"prefix", pathBytes(location.prefix)});
  out.line({"install", pathBytes(location.installDir)});
  out.line({"documents", pathBytes(location.personalDir)});
  const QString ini = StandardIniPath(location);
  if (!ini.isEmpty() && QFileInfo(ini).isFile())
    out.line({"ini", pathBytes(ini)});
  const QString defaults = GameDefaults::InstallFolderDefaultIni(location.installDir);
  if (!defaults.isEmpty() && QFileInfo(defaults).isFile())
    out.line({"default", pathBytes(defaults)});
  if (const QString start = LaunchCommandLine(LaunchFor(location)); !start.isEmpty())
    out.line({"start", start.toUtf8()});
  return location.installDir.isEmpty() ? kGameNotFound : Cli::kOk;
}

} // namespace

VELDR_CLI_COMMAND(findGame, "find-game", "find-game", findGame)
