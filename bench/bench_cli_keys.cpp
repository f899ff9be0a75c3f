// veldr-ini-cli get and set on a 1,000,000-line INI file next to what players' scripts reach for,
// crudini --get / --set and python3's configparser, all as whole processes in one run. get asks
// for the last key of the last section; set gives that key a new value each time, so every run
// writes the file (through a temporary file flushed to the disk before it replaces the old one,
// as every save of ours is), with and without the backup copy it makes first. The peers take tens
// of seconds on a file this size and run twice each. A summary with the ratios follows the table.
// Needs crudini (scripts/deps.sh) and python3.
#include "GameIniFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int kLines = 1000000;

QString g_cli;     // veldr-ini-cli, copied beside a program folder of its own
QString g_history; // where its backups go
QString g_file;
QString g_section, g_key; // the last key of the last section
QByteArray g_value;       // what get must print

const char *const kConfigparser =
    "import configparser, sys\n"
    "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
    "c.optionxform = str\n"
    "c.read(sys.argv[1], encoding='latin-1')\n"
    "print(c[sys.argv[2]][sys.argv[3]])\n";

// Runs the program to its end; the error when it did not end with exit 0 or printed something
// other than `out` (when given).
QString run(const QString &program, const QStringList &args, const QByteArray &out = {}) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
    return program + QStringLiteral(" did not run");
  if (process.exitCode() != 0)
    return program + QStringLiteral(" failed: ") +
           QString::fromLocal8Bit(process.readAllStandardError());
  if (!out.isEmpty() && process.readAllStandardOutput().trimmed() != out)
    return program + QStringLiteral(" printed another value");
  return {};
}

void check(benchmark::State &state, const QString &error) {
  if (!error.isEmpty())
    state.SkipWithError(error.toLocal8Bit().constData());
}

const QStringList &where() {
  static const QStringList args{g_file, g_section, g_key};
  return args;
}

void BM_VeldrGet(benchmark::State &state) {
  for (auto _ : state)
    check(state, run(g_cli, QStringList{QStringLiteral("get")} + where(), g_value));
}

void BM_CrudiniGet(benchmark::State &state) {
  for (auto _ : state)
    check(state,
          run(QStringLiteral("crudini"), QStringList{QStringLiteral("--get")} + where(), g_value));
}

void BM_ConfigparserGet(benchmark::State &state) {
  for (auto _ : state)
    check(state,
          run(QStringLiteral("python3"),
              QStringList{QStringLiteral("-c"), QLatin1String(kConfigparser)} + where(), g_value));
}

// A value that the key does not have yet.
QString nextValue() {
  static int n = 0;
  return QString::number(++n);
}

void BM_VeldrSet(benchmark::State &state) {
  for (auto _ : state) {
    check(state, run(g_cli, QStringList{QStringLiteral("set")} + where() << nextValue()));
    state.PauseTiming();
    QDir(g_history).removeRecursively();
    state.ResumeTiming();
  }
}

void BM_VeldrSetNoBackup(benchmark::State &state) {
  for (auto _ : state)
    check(state, run(g_cli, QStringList{QStringLiteral("set")} + where()
                                << nextValue() << QStringLiteral("--no-backup")));
}

void BM_CrudiniSet(benchmark::State &state) {
  for (auto _ : state)
    check(state, run(QStringLiteral("crudini"), QStringList{QStringLiteral("--set")} + where()
                                                    << nextValue()));
}

BENCHMARK(BM_VeldrGet)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CrudiniGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ConfigparserGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_VeldrSet)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_VeldrSetNoBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CrudiniSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

class Collector : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        ms[run.run_name.function_name] = run.GetAdjustedRealTime() *
                                         benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                                         benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid())
    return 1;
  // The copy's program folder is the temporary one, so the backups of set land there.
  g_cli = dir.filePath(QStringLiteral("veldr-ini-cli"));
  g_history = dir.filePath(QStringLiteral("History"));
  const QString built = QFileInfo(QString::fromLocal8Bit(argv[0]))
                            .absoluteDir()
                            .filePath(QStringLiteral("veldr-ini-cli"));
  if (!QFile::copy(built, g_cli)) {
    std::fprintf(stderr, "no veldr-ini-cli beside the benchmark (%s)\n", qPrintable(built));
    return 1;
  }
  g_file = dir.filePath(QStringLiteral("Oblivion.ini"));
  const QByteArray bytes = GameIniFile::generate(kLines);
  QFile file(g_file);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    return 1;
  file.close();
  const qsizetype open = bytes.lastIndexOf('[');
  g_section = QString::fromLatin1(bytes.mid(open + 1, bytes.indexOf(']', open) - open - 1));
  const qsizetype eq = bytes.lastIndexOf('=');
  const qsizetype start = bytes.lastIndexOf('\n', eq) + 1;
  g_key = QString::fromLatin1(bytes.mid(start, eq - start));
  g_value = bytes.mid(eq + 1, bytes.indexOf('\r', eq) - eq - 1);
  std::printf("generated %d lines, %.1f MB; get and set [%s] %s\n", kLines,
              double(bytes.size()) / 1e6, qPrintable(g_section), qPrintable(g_key));

  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  auto &ms = collector.ms;
  const auto times = [&](const char *peer, const char *ours) {
    return ms.count(peer) && ms.count(ours) && ms[ours] > 0 ? ms[peer] / ms[ours] : 0.0;
  };
  std::printf("\nsummary (whole processes)\n");
  std::printf("  get  %8.1f ms: %6.0f x faster than crudini --get (%.0f ms), "
              "%6.0f x than configparser (%.0f ms); goal 100 x\n",
              ms["BM_VeldrGet"], times("BM_CrudiniGet", "BM_VeldrGet"), ms["BM_CrudiniGet"],
              times("BM_ConfigparserGet", "BM_VeldrGet"), ms["BM_ConfigparserGet"]);
  std::printf("  set  %8.1f ms with its backup, %.1f ms without: %.0f x and %.0f x faster than "
              "crudini --set (%.0f ms); goal 20 x\n",
              ms["BM_VeldrSet"], ms["BM_VeldrSetNoBackup"], times("BM_CrudiniSet", "BM_VeldrSet"),
              times("BM_CrudiniSet", "BM_VeldrSetNoBackup"), ms["BM_CrudiniSet"]);
  return 0;
}
