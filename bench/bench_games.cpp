// The game list and the default game's lookup on inputs far beyond real ones: game list files of
// 1,000 and 2,000 games read as the editor and `veldr-ini-cli games` read them (the latter also
// as a whole process), and a libraryfolders.vdf of 16 MB of "{" met by the Steam library lookup.
#include "games/GameList.h"
#include "games/SteamLibraries.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &folder() {
  static QTemporaryDir dir;
  return dir;
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

// A game list of `games` sections as the editor writes them.
const QString &gameList(int games) {
  static QHash<int, QString> paths;
  if (!paths.contains(games)) {
    QByteArray bytes;
    for (int i = 0; i < games; ++i) {
      const QByteArray name = "Game " + QByteArray::number(i);
      bytes += '[' + name + "]\r\nnazwa=" + name + "\r\nExe=C:\\Games\\" + name + "\\game.exe\r\n" +
               "producent=Studio " + QByteArray::number(i % 37) + "\r\nsciezka=/home/u/games/" +
               name + "/game.ini\r\nSubDir=" + name + "\r\nikonka=/home/u/icons/" + name +
               ".bmp\r\n";
    }
    const QString path = folder().filePath(QStringLiteral("games%1.INI").arg(games));
    writeFile(path, bytes);
    paths.insert(games, path);
  }
  return paths[games];
}

void BM_ReadGameList(benchmark::State &state) {
  const QString &path = gameList(int(state.range(0)));
  for (auto _ : state) {
    const QList<GameEntry> games = GameList::read(path);
    if (games.size() != state.range(0))
      state.SkipWithError("wrong number of games");
    benchmark::DoNotOptimize(games);
  }
}
BENCHMARK(BM_ReadGameList)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

QString cliPath() {
  return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path() +
         QStringLiteral("/veldr-ini-cli");
}

// `veldr-ini-cli games FILE`, the whole process from start to its last line.
void BM_CliGames(benchmark::State &state) {
  const QString &path = gameList(int(state.range(0)));
  for (auto _ : state) {
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.start(cliPath(), {QStringLiteral("games"), path});
    if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0)
      state.SkipWithError("veldr-ini-cli games failed");
  }
}
BENCHMARK(BM_CliGames)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A Steam root whose libraryfolders.vdf is 16 MB of "{": what one lookup of the libraries costs.
void BM_SteamLibrariesDeepVdf(benchmark::State &state) {
  const QString root = folder().filePath(QStringLiteral("Steam"));
  static const bool written = [&] {
    writeFile(root + QStringLiteral("/steamapps/libraryfolders.vdf"),
              QByteArray(16 * 1024 * 1024 - 1, '{'));
    return true;
  }();
  Q_UNUSED(written);
  for (auto _ : state)
    benchmark::DoNotOptimize(SteamLibraries::libraries({root}));
}
BENCHMARK(BM_SteamLibrariesDeepVdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
