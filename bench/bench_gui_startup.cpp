// Start of the editor to its shown main window, in-process on the offscreen platform: with the
// default game found in a Wine prefix, its 500-line INI file read into the tree and its
// 1,000-record description table opened, against a start with an empty game list; and the first
// start that makes the game's table from the shipped descriptions, against the next start that
// opens that table.

#include "app/ui/TFOblivionMain.h"
#include "games/GameLocation.h"
#include "platform/DbfCursor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

struct Machine {
  QTemporaryDir root;
  QString programDir = root.filePath(QStringLiteral("program"));
  QString prefix = root.filePath(QStringLiteral("prefix"));

  // A Wine prefix with the game and its INI file, and a program folder whose game list names
  // exactly those files, so the start asks nothing; with a description table of 1,000 records,
  // or none (the first start makes it).
  explicit Machine(bool withTable = true) {
    QDir().mkpath(programDir);
    const QString ini =
        prefix + QStringLiteral("/drive_c/users/jan/Documents/My Games/Oblivion/Oblivion.ini");
    QByteArray lines;
    for (int section = 0; section < 25; ++section) {
      lines += "[Section" + QByteArray::number(section) + "]\r\n";
      for (int key = 0; key < 19; ++key)
        lines += "iKey" + QByteArray::number(section * 19 + key) + "=" + QByteArray::number(key) +
                 "\r\n";
    }
    writeFile(ini, lines);
    writeFile(prefix + QStringLiteral("/drive_c/Games/Oblivion/Oblivion.exe"), "MZ");
    writeFile(prefix + QStringLiteral("/system.reg"),
              "WINE REGISTRY Version 2\n\n[Software\\\\Bethesda Softworks\\\\Oblivion] 1\n"
              "\"Installed Path\"=\"C:\\\\Games\\\\Oblivion\\\\\"\n");
    writeFile(prefix + QStringLiteral("/user.reg"),
              "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\"
              "Explorer\\\\Shell Folders] 1\n\"Personal\"=\"C:\\\\users\\\\jan\\\\Documents\"\n");
    qputenv("WINEPREFIX", QFile::encodeName(prefix));
    const QString exe = ExpectedExePath(prefix + QStringLiteral("/drive_c/Games/Oblivion/"));
    writeFile(programDir + QStringLiteral("/veldr-ini.INI"),
              "[Oblivion]\r\nnazwa=Oblivion\r\nEXE=" + QFile::encodeName(exe) +
                  "\r\nproducent=B\r\nsciezka=" + QFile::encodeName(ini) +
                  "\r\nSubDir=Oblivion\r\nikonka=\r\n");
    if (!withTable)
      return;
    DbfCursor table;
    table.setFolder(programDir + QStringLiteral("/Oblivion"));
    table.setTableName(QStringLiteral("Oblivion.dbf"));
    QDir().mkpath(table.folder());
    table.createTable({QStringLiteral("klucz;C;48;0"), QStringLiteral("tekst;M;10;0")});
    table.open();
    for (int i = 0; i < 1000; ++i) {
      table.insert();
      table.setFieldText(QStringLiteral("klucz"), "IKEY" + QByteArray::number(i));
      table.setMemoText(QStringLiteral("tekst"), "Description of key " + QByteArray::number(i));
      table.post();
    }
  }
};

// records: the description records the game's table must hold, or 0 when no game is expected.
void startOnce(const QString &programDir, qint64 records, benchmark::State &state) {
  TFOblivionMain window(
      StartupSettings::Load(ResolveProgramPaths(programDir + QStringLiteral("/veldr-ini"))));
  window.show();
  QApplication::processEvents();
  if (records > 0 && (window.Tree.size() != 500 || !window.Descriptions.ActiveSet.isOpen() ||
                      window.Descriptions.ActiveSet.recordCount() != records))
    state.SkipWithError("the game was not loaded");
}

// The number of records of the shipped Polish table beside this program.
qint64 shippedRecords() {
  DbfCursor table;
  table.setFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/descriptions"));
  table.setTableName(QStringLiteral("Oblivion-pl.dbf"));
  table.open();
  return table.recordCount();
}

void BM_StartWithGame(benchmark::State &state) {
  static Machine machine;
  for (auto _ : state)
    startOnce(machine.programDir, 1000, state);
}
BENCHMARK(BM_StartWithGame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_StartEmpty(benchmark::State &state) {
  static QTemporaryDir empty;
  static const bool listed = [] {
    writeFile(empty.filePath(QStringLiteral("veldr-ini.INI")), "");
    return true;
  }();
  Q_UNUSED(listed);
  qunsetenv("WINEPREFIX");
  for (auto _ : state)
    startOnce(empty.path(), 0, state);
}
BENCHMARK(BM_StartEmpty)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Every start is a first one: the game's table is gone and is made from the shipped one.
void BM_FirstStartMakesTheTable(benchmark::State &state) {
  static Machine machine(false);
  qputenv("WINEPREFIX", QFile::encodeName(machine.prefix));
  const QString folder = machine.programDir + QStringLiteral("/Oblivion");
  const qint64 records = shippedRecords();
  for (auto _ : state) {
    state.PauseTiming();
    QDir(folder).removeRecursively();
    state.ResumeTiming();
    startOnce(machine.programDir, records, state);
  }
}
BENCHMARK(BM_FirstStartMakesTheTable)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The starts after it open the table the first start made.
void BM_StartAfterTheFirst(benchmark::State &state) {
  static Machine machine(false);
  qputenv("WINEPREFIX", QFile::encodeName(machine.prefix));
  const qint64 records = shippedRecords();
  startOnce(machine.programDir, records, state);
  for (auto _ : state)
    startOnce(machine.programDir, records, state);
}
BENCHMARK(BM_StartAfterTheFirst)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
