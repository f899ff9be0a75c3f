// veldr-ini-cli games [FILE]: the game list as the editor reads it, one line per game, its six
// values (name, executable, producer, INI file, description folder, icon) separated by tabs,
// with tabs, CR, LF and backslashes inside a value escaped. FILE is by default the editor's own
// game list, beside the editor or in its per-user folder, wherever the editor keeps it.
#include "CliCommand.h"

#include "app/PathFunc.h"
#include "games/GameList.h"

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
    return Cli::fail(QStringLiteral("Cannot open file \"%1\". No such file")
                         .arg(QDir::toNativeSeparators(path)));
  Cli::LineWriter out;
  for (const GameEntry &game : GameList::read(path)) {
    QList<QByteArray> fields;
    for (const QString &value :
         {game.name, game.exe, game.producer, game.ini, game.subDir, game.icon})
      fields << Cli::escaped(AnsiCodec::encode(value, AnsiCodec::Purpose::Memo).bytes);
    out.line({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
  }
  return Cli::kOk;
}

} // namespace

VELDR_CLI_COMMAND(games, "games", "games [FILE]", games)
