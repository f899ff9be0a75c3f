// The search strip's walk over a 1,000,000-line INI file: from the first line to a hit on the last
// one (and upwards from the last to the first), as a substring and with wildcards, with and
// without letter case, next to the floor of walking the same lines by next() and summing their
// lengths. Every search here looks at every line once. Apart from the file, one long line that a
// naive search would compare almost in full at every position: a 3,000-byte pattern that differs
// from the line only in its last byte, in a 2 MB line.
#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/Search.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kLines = 1000000;

IniTree *g_tree = nullptr;

// Sections of forty keys of every type with a comment here and there, CR LF ends, blank lines
// between sections; about 40 bytes a line. Only the last line holds "needle".
QByteArray generate() {
  static const char *const kPrefixes[] = {"b", "s", "i", "f"};
  static const char *const kWords[] = {"Shadow", "Water", "Grass",   "Distance", "Fade",  "Light",
                                       "Actor",  "Blood", "Texture", "Reflect",  "Audio", "Size"};
  QByteArray out;
  out.reserve(42 * qsizetype(kLines));
  int written = 0;
  for (int section = 0; written < kLines - 1; ++section) {
    out += "[Section" + QByteArray::number(section) + "]\r\n";
    ++written;
    for (int key = 0; key < 39 && written < kLines - 1; ++key, ++written) {
      const int n = section * 39 + key;
      if (key == 17) {
        out += ";" + QByteArray(kWords[n % 12]) + " settings below are read at start\r\n";
        continue;
      }
      out += QByteArray(kPrefixes[n % 4]) + kWords[n % 12] + kWords[(n / 12) % 12] +
             QByteArray::number(n) + "=";
      out += n % 4 == 1 ? "Data\\Textures\\Landscape" + QByteArray::number(n % 97) + ".dds"
                        : QByteArray::number(n * 7 % 100000);
      out += "\r\n";
    }
    out += "\r\n";
  }
  out += "sLastKey=the needle at the end\r\n";
  return out;
}

void searchDown(benchmark::State &state, const char *pattern, IniSearch::Options options) {
  const IniNode first = g_tree->first();
  const IniNode last = g_tree->last();
  for (auto _ : state) {
    const IniNode hit = IniSearch::findNext(*g_tree, first, pattern, options);
    if (hit != last)
      state.SkipWithError("the search did not stop at the last line");
    benchmark::DoNotOptimize(hit);
  }
}

void BM_WalkByNext(benchmark::State &state) {
  for (auto _ : state) {
    qsizetype bytes = 0;
    for (IniNode node = g_tree->first(); node; node = g_tree->next(node))
      bytes += g_tree->textView(node).size();
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_SubstringAnyCase(benchmark::State &state) {
  searchDown(state, "NEEDLE", {false, false});
}
void BM_SubstringMatchCase(benchmark::State &state) {
  searchDown(state, "needle", {false, true});
}
void BM_WildcardAnywhereAnyCase(benchmark::State &state) {
  searchDown(state, "*needle*", {true, false});
}
void BM_WildcardAnywhereMatchCase(benchmark::State &state) {
  searchDown(state, "*needle*", {true, true});
}
void BM_WildcardEndAnyCase(benchmark::State &state) {
  searchDown(state, "s*=*the end", {true, false});
}

void BM_UpwardSubstringAnyCase(benchmark::State &state) {
  const IniNode first = g_tree->first();
  const IniNode last = g_tree->last();
  for (auto _ : state) {
    const IniNode hit = IniSearch::findPrevious(*g_tree, last, "[SECTION0]", {false, false});
    if (hit != first)
      state.SkipWithError("the search did not stop at the first line");
    benchmark::DoNotOptimize(hit);
  }
}

// "aaa…ab" against "aaa…a": no hit, and every position of the line begins 2,999 equal bytes.
void longLine(benchmark::State &state, IniSearch::Options options) {
  const QByteArray line(2000000, 'a');
  const QByteArray pattern =
      options.wholeNames ? '*' + QByteArray(2999, 'a') + "b*" : QByteArray(2999, 'a') + 'b';
  for (auto _ : state) {
    const IniSearch::Matcher matcher(pattern, options); // once per search, so timed with it
    if (matcher.matches(line))
      state.SkipWithError("a hit where there is none");
  }
  state.SetBytesProcessed(state.iterations() * line.size());
}

void BM_LongLineSubstringAnyCase(benchmark::State &state) {
  longLine(state, {false, false});
}
void BM_LongLineSubstringMatchCase(benchmark::State &state) {
  longLine(state, {false, true});
}
void BM_LongLineWildcardAnyCase(benchmark::State &state) {
  longLine(state, {true, false});
}

} // namespace

BENCHMARK(BM_WalkByNext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringAnyCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringMatchCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildcardAnywhereAnyCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildcardAnywhereMatchCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildcardEndAnyCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpwardSubstringAnyCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineSubstringAnyCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineSubstringMatchCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineWildcardAnyCase)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.ini"));
  {
    const QByteArray bytes = generate();
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      std::abort();
  }
  IniTree tree;
  IniLoader::load(path, tree);
  if (tree.size() != kLines)
    std::abort();
  g_tree = &tree;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
