// "Porównaj INI" over two 100,000-key files of a game's shape (400 sections of 250 keys, CR LF
// ends, a comment here and there) that differ in every tenth value, next to GNU diff on the same
// two files in the same run, also as whole processes (veldr-ini-cli compare against diff), and the
// start-up of both alone (--version). The comparison is timed from the paths to the finished list:
// both files read and parsed once, every key looked up once, 10,000 findings of three rows each.
// Besides: the rows alone as the command prints them, the same without the reads, and against a
// missing second file, where every key becomes a finding of its own.
#include "compare/IniCompare.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>

namespace {

constexpr int kSections = 400;
constexpr int kKeysPerSection = 250;
constexpr int kKeys = kSections * kKeysPerSection;
constexpr int kDiffering = kKeys / 10;

QString g_file1, g_file2, g_missing;
QString g_cli; // veldr-ini-cli beside the benchmark
QByteArray g_bytes1, g_bytes2;

QByteArray generate(bool second) {
  static const char *const kPrefixes[] = {"f", "i", "b", "s", "u", "f"};
  static const char *const kWords[] = {"Shadow", "Water",   "Grass",   "Distance", "Fade",
                                       "Light",  "Actor",   "Blood",   "Texture",  "Reflect",
                                       "Audio",  "Setting", "Terrain", "Decal",    "Fog"};
  static const char *const kSectionNames[] = {"General", "Display", "Controls", "Water",
                                              "Audio",   "LOD",     "Grass",    "Havok"};
  QByteArray out;
  out.reserve(32 * qsizetype(kKeys));
  int n = 0;
  for (int section = 0; section < kSections; ++section) {
    out += '[' + QByteArray(kSectionNames[section % 8]) + QByteArray::number(section) + "]\r\n";
    for (int key = 0; key < kKeysPerSection; ++key, ++n) {
      if (key == 40)
        out += ";Settings below are read at start\r\n";
      const int prefix = n % 6;
      out += QByteArray(kPrefixes[prefix]) + kWords[n % 15] + kWords[(n / 15) % 15] +
             QByteArray::number(n) + '=';
      const bool changed = second && n % 10 == 9;
      switch (prefix) {
      case 0:
      case 5:
        out += QByteArray::number((n % 977) / 7.0 + (changed ? 0.5 : 0.0), 'f', 4);
        break;
      case 1:
        out += QByteArray::number(n * 7 % 100000 + (changed ? 1 : 0));
        break;
      case 2:
        out += (n / 2 + (changed ? 1 : 0)) % 2 ? "1" : "0";
        break;
      case 3:
        out +=
            "Data\\Textures\\Landscape" + QByteArray::number(n % 97 + (changed ? 1 : 0)) + ".dds";
        break;
      default:
        out += QByteArray::number(3619102270u - unsigned(n) * (changed ? 3 : 1));
      }
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

void check(benchmark::State &state, const IniCompare::Result &result, qsizetype findings) {
  if (result.findings.size() != findings)
    state.SkipWithError("the comparison did not find what the files differ in");
}

void BM_Compare(benchmark::State &state) {
  for (auto _ : state) {
    const IniCompare::Result result = IniCompare::compare(g_file1, g_file2);
    check(state, result, kDiffering);
    benchmark::DoNotOptimize(result.lines.data());
  }
}

// The rows alone, as veldr-ini-cli compare prints them.
void BM_CompareText(benchmark::State &state) {
  for (auto _ : state) {
    const QByteArray text = IniCompare::listText(g_file1, g_file2);
    if (text.count('\n') != 3 + 3 * kDiffering)
      state.SkipWithError("the comparison did not find what the files differ in");
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_GnuDiff(benchmark::State &state) {
  for (auto _ : state) {
    QProcess diff;
    diff.setStandardOutputFile(QProcess::nullDevice());
    diff.start(QStringLiteral("diff"), {g_file1, g_file2});
    if (!diff.waitForFinished(-1) || diff.exitStatus() != QProcess::NormalExit ||
        diff.exitCode() != 1)
      state.SkipWithError("diff did not run or found no difference");
  }
}

// Runs the program to its end; false when it did not end with that exit code.
bool runs(const QString &program, const QStringList &args, int code) {
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, args);
  return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == code;
}

void BM_CliCompare(benchmark::State &state) {
  for (auto _ : state)
    if (!runs(g_cli, {QStringLiteral("compare"), g_file1, g_file2}, 5))
      state.SkipWithError("veldr-ini-cli compare did not run or found no difference");
}

void BM_CliVersion(benchmark::State &state) {
  for (auto _ : state)
    if (!runs(g_cli, {QStringLiteral("--version")}, 0))
      state.SkipWithError("veldr-ini-cli did not run");
}

void BM_GnuDiffVersion(benchmark::State &state) {
  for (auto _ : state)
    if (!runs(QStringLiteral("diff"), {QStringLiteral("--version")}, 0))
      state.SkipWithError("diff did not run");
}

void BM_CompareBytes(benchmark::State &state) {
  for (auto _ : state) {
    const IniCompare::Result result = IniCompare::compareBytes(g_bytes1, g_bytes2);
    check(state, result, kDiffering);
    benchmark::DoNotOptimize(result.lines.data());
  }
}

void BM_CompareAgainstMissing(benchmark::State &state) {
  for (auto _ : state) {
    const IniCompare::Result result = IniCompare::compare(g_file1, g_missing);
    check(state, result, kKeys);
    benchmark::DoNotOptimize(result.lines.data());
  }
}

} // namespace

BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompareText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuDiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliCompare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuDiffVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompareBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompareAgainstMissing)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid())
    std::abort();
  g_cli = QFileInfo(QString::fromLocal8Bit(argv[0]))
              .absoluteDir()
              .filePath(QStringLiteral("veldr-ini-cli"));
  g_file1 = dir.filePath(QStringLiteral("Oblivion.ini"));
  g_file2 = dir.filePath(QStringLiteral("Oblivion-changed.ini"));
  g_missing = dir.filePath(QStringLiteral("missing.ini"));
  g_bytes1 = generate(false);
  g_bytes2 = generate(true);
  for (const auto &[path, bytes] : {std::pair(g_file1, g_bytes1), std::pair(g_file2, g_bytes2)}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      std::abort();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
