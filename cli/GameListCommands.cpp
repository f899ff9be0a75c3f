// veldr-ini-cli games [FILE]: the game list as the editor reads it, one line per game, its seven
// values (name, executable, producer, INI file, description folder, icon, default INI file) as
// the bytes the file
// holds, separated by tabs, with tabs, CR, LF and backslashes inside a value escaped. FILE is by
// default the editor's own game list, beside the editor or in its per-user folder, wherever the
// editor keeps it.
#include "CliCommand.h"

#include "app/PathFunc.h"
#include "games/GameList.h"
#include "platform/ProfileIni.h"

#include <QDir>
#include <QFileInfo>

namespace {

int games(const QStringList &args) {
  if (args.size() > 1)
    return Cli::usage();
  const QString path =
      args.isEmpty()
          ? ResolveProgramPaths(QDir(Cli::programFolder()).filePath(QStringLiteral("veldr-ini")))
                .GameListFileName
          : args[0];
  if (!QFileInfo(path).isFile())
    return Cli::fail(QStringLiteral("Cannot open file \"%1\". No such file.")
                         .arg(QDir::toNativeSeparators(path)));
  Cli::LineWriter out;
  // The values as the file holds their bytes, whatever their encoding or characters.
  for (const GameList::StoredGame &game : GameList::readStored(ProfileIni(path))) {
    QList<QByteArray> fields;
    for (const QByteArray &value : game.values)
      fields << Cli::escaped(value);
    out.line({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
  }
  return Cli::kOk;
}

} // namespace

VELDR_CLI_COMMAND(games, "games", "games [FILE]", games)
