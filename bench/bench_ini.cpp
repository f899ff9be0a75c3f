// Loading, saving and walking a 1,000,000-line INI file, next to the floors they are measured
// against: reading the file and splitting its lines in a tight loop, and writing its bytes.
// A summary with the ratios and the peak memory of a load follows the benchmark table.
//
//   bench_ini                      everything
//   bench_ini --load-rss FILE      (used by the summary) loads FILE and prints the peak RSS in KiB
#include "GameIniFile.h"

#include "ini/IniBackups.h"
#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniTreeModel.h"
#include "ini/IniWriter.h"
#include "platform/FileState.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr int kLines = 1000000;
constexpr qsizetype kChunk = 256 * 1024;

QString g_input;  // the generated file
QString g_output; // where saves go, in the same folder
QByteArray g_bytes;
std::string g_self;

QByteArray generate() {
  return GameIniFile::generate(kLines);
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    std::abort();
}

void BM_ReadAndSplitLines(benchmark::State &state) {
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    QFile file(g_input);
    file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    qsizetype held = 0, lines = 0, bytes = 0;
    for (;;) {
      const qint64 got = file.read(buffer.data() + held, qint64(buffer.size()) - held);
      if (got <= 0)
        break;
      held += qsizetype(got);
      const char *data = buffer.data();
      qsizetype start = 0;
      while (const void *lf = std::memchr(data + start, '\n', size_t(held - start))) {
        const qsizetype end = static_cast<const char *>(lf) - data;
        bytes += end - start;
        ++lines;
        start = end + 1;
      }
      std::memmove(buffer.data(), data + start, size_t(held - start));
      held -= start;
    }
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(bytes);
  }
}

// The same with the whole file kept in memory and its lines listed, as a program that holds the
// lines must at least do.
void BM_ReadAllAndSplitLines(benchmark::State &state) {
  for (auto _ : state) {
    QFile file(g_input);
    file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const QByteArray data = file.readAll();
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    while (const void *lf = std::memchr(data.data() + start, '\n', size_t(data.size() - start))) {
      const qsizetype end = static_cast<const char *>(lf) - data.data();
      lines.emplace_back(data.data() + start, end - start);
      start = end + 1;
    }
    benchmark::DoNotOptimize(lines.data());
  }
}

void BM_Load(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto *tree = new IniTree;
    state.ResumeTiming();
    IniLoader::load(g_input, *tree);
    state.PauseTiming();
    state.counters["nodes"] = tree->size();
    delete tree;
    state.ResumeTiming();
  }
}

// Loading over a loaded tree, as opening another file does: the old lines are freed first.
void BM_Reload(benchmark::State &state) {
  IniTree tree;
  IniLoader::load(g_input, tree);
  for (auto _ : state)
    IniLoader::load(g_input, tree);
}

void BM_WriteBytes(benchmark::State &state) {
  for (auto _ : state) {
    QFile file(g_output);
    file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    file.write(g_bytes);
    file.close();
  }
}

// The same, made durable as a safe save must be before it replaces the old file.
void BM_WriteBytesSynced(benchmark::State &state) {
  for (auto _ : state) {
    QFile file(g_output);
    file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    file.write(g_bytes);
    ::fsync(file.handle());
    file.close();
  }
}

void BM_Save(benchmark::State &state) {
  IniTree tree;
  IniLoader::load(g_input, tree);
  for (auto _ : state)
    IniWriter::save(tree, g_output);
}

// A save over a file with a second name (a hard link): written in place, every name sees it.
void BM_SaveHardLinked(benchmark::State &state) {
  IniTree tree;
  IniLoader::load(g_input, tree);
  IniWriter::save(tree, g_output);
  const QString second = g_output + QStringLiteral(".link");
  std::error_code error;
  std::filesystem::remove(second.toStdString(), error);
  std::filesystem::create_hard_link(g_output.toStdString(), second.toStdString(), error);
  if (error) {
    state.SkipWithError("no hard links here");
    return;
  }
  for (auto _ : state)
    IniWriter::save(tree, g_output);
  std::filesystem::remove(second.toStdString(), error);
}

// The copy of the file that a save in place or veldr-ini-cli set makes first, apart from the save.
void BM_BackUp(benchmark::State &state) {
  QTemporaryDir history;
  for (auto _ : state) {
    const QString copy = IniBackups::backUp(g_input, history.path());
    state.PauseTiming();
    QFile::remove(copy);
    state.ResumeTiming();
  }
}

// The check a save makes under the file's lock just before its rename: the file's bytes read and
// hashed again, whatever its size and time say.
void BM_CheckBeforeReplace(benchmark::State &state) {
  const FileStamp stamp = FileStamp::read(g_input);
  for (auto _ : state)
    if (!stamp.sameContent(g_input))
      std::abort();
}

void BM_Walk(benchmark::State &state) {
  IniTree tree;
  IniLoader::load(g_input, tree);
  for (auto _ : state) {
    qsizetype bytes = 0;
    tree.walkTexts([&](QByteArrayView text, int depth) { bytes += text.size() + depth; });
    benchmark::DoNotOptimize(bytes);
  }
}

// Walk order by next(), as a search from the first line to the last goes.
void BM_WalkByNext(benchmark::State &state) {
  IniTree tree;
  IniLoader::load(g_input, tree);
  for (auto _ : state) {
    qsizetype bytes = 0;
    for (IniNode node = tree.first(); node; node = tree.next(node))
      bytes += tree.textView(node).size();
    benchmark::DoNotOptimize(bytes);
  }
}

// What one edit costs the line numbers: the numbering is made again on the next question.
void BM_LineNumbersAfterAnEdit(benchmark::State &state) {
  IniTree tree;
  IniLoader::load(g_input, tree);
  const IniNode a = tree.child(IniNode(), 10);
  const IniNode b = tree.child(IniNode(), 20);
  for (auto _ : state) {
    tree.moveBefore(b, a);
    benchmark::DoNotOptimize(tree.lineOf(tree.last()));
    tree.moveBefore(a, b);
    benchmark::DoNotOptimize(tree.lineOf(tree.last()));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// What a view asks per painted row: index, parent, row count, line number and text.
void BM_ModelRow(benchmark::State &state) {
  IniTree tree;
  IniLoader::load(g_input, tree);
  IniTreeModel model(tree);
  const QModelIndex lastSection = model.index(model.rowCount() - 1, 0);
  int row = 0;
  for (auto _ : state) {
    const QModelIndex index = model.index(row, 0, lastSection);
    benchmark::DoNotOptimize(model.parent(index));
    benchmark::DoNotOptimize(model.rowCount(index));
    benchmark::DoNotOptimize(tree.lineOf(model.nodeOf(index)));
    benchmark::DoNotOptimize(model.data(index));
    row = (row + 1) % model.rowCount(lastSection);
  }
}

BENCHMARK(BM_ReadAndSplitLines)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadAllAndSplitLines)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WriteBytes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WriteBytesSynced)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SaveHardLinked)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BackUp)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CheckBeforeReplace)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_WalkByNext)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_LineNumbersAfterAnEdit)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ModelRow)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the summary.
class Collector : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration)
        ms[run.run_name.function_name] = run.GetAdjustedRealTime() *
                                         benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                                         benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
};

long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Peak memory of a load, measured in a fresh process so nothing else of this program counts.
long loadPeakRssKiB() {
  QProcess child;
  child.start(QString::fromStdString(g_self), {QStringLiteral("--load-rss"), g_input});
  if (!child.waitForFinished(120000))
    return -1;
  return child.readAllStandardOutput().trimmed().toLong();
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load-rss") == 0) {
    const long before = peakRssKiB();
    IniTree tree;
    IniLoader::load(QString::fromLocal8Bit(argv[2]), tree);
    std::printf("%ld\n", peakRssKiB());
    std::fprintf(stderr, "%d nodes; peak RSS before the load %ld KiB\n", tree.size(), before);
    return 0;
  }
  g_self = argv[0];

  QTemporaryDir dir;
  g_input = dir.filePath(QStringLiteral("big.ini"));
  g_output = dir.filePath(QStringLiteral("saved.ini"));
  {
    const QByteArray text = generate();
    writeFile(g_input, text);
    std::printf("generated %d lines, %.1f MB, in %s\n", kLines, double(text.size()) / 1e6,
                qPrintable(dir.path()));
  }
  {
    IniTree tree;
    IniLoader::load(g_input, tree);
    g_bytes = IniWriter::toBytes(tree); // what a save writes: the file as it was read
  }
  const long rss = loadPeakRssKiB();

  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  auto &ms = collector.ms;
  const auto ratio = [&](const char *a, const char *b) {
    return ms.count(a) && ms.count(b) && ms[b] > 0 ? ms[a] / ms[b] : 0.0;
  };
  std::printf("\nsummary\n");
  std::printf("  load   %7.1f ms  = %.2f x read+split through a buffer (%.1f ms), budget 3 x\n"
              "                      %.2f x read whole+split into a line list (%.1f ms)\n",
              ms["BM_Load"], ratio("BM_Load", "BM_ReadAndSplitLines"), ms["BM_ReadAndSplitLines"],
              ratio("BM_Load", "BM_ReadAllAndSplitLines"), ms["BM_ReadAllAndSplitLines"]);
  std::printf("  reload %7.1f ms  = %.2f x read+split\n", ms["BM_Reload"],
              ratio("BM_Reload", "BM_ReadAndSplitLines"));
  std::printf("  save   %7.1f ms  = %.2f x writing the bytes (%.1f ms), %.2f x with fsync "
              "(%.1f ms), budget 1.5 x\n",
              ms["BM_Save"], ratio("BM_Save", "BM_WriteBytes"), ms["BM_WriteBytes"],
              ratio("BM_Save", "BM_WriteBytesSynced"), ms["BM_WriteBytesSynced"]);
  std::printf("  backup %7.1f ms (the copy into History/INI before a save in place)\n",
              ms["BM_BackUp"]);
  std::printf("  check  %7.1f ms (the file's bytes compared again before the rename)\n",
              ms["BM_CheckBeforeReplace"]);
  std::printf("  walk   %7.1f ms (walk()), %.1f ms (next())\n", ms["BM_Walk"], ms["BM_WalkByNext"]);
  std::printf("  peak RSS of a load in a fresh process: %.1f MB, budget 250 MB\n",
              double(rss) / 1024);
  return 0;
}
