// The undo history over a large file: 10,000 edits (set text, insert, remove, move, a quarter
// each, spread over the file) recorded as 10,000 steps, then all undone and all made again. Run
// on a 100,000-line and a 1,000,000-line file: an undo or redo costs the size of its step, never a
// walk of the file, so the time per step is the same on both.
#include "GameIniFile.h"

#include "ini/IniEdits.h"
#include "ini/IniLoader.h"
#include "ini/IniTree.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kSteps = 10000;

// One loaded tree per file size, kept between the runs (each run leaves it as it found it).
IniTree &treeOf(int lines) {
  static std::map<int, std::unique_ptr<IniTree>> trees;
  auto &tree = trees[lines];
  if (!tree) {
    tree = std::make_unique<IniTree>();
    QByteArray bytes = GameIniFile::generate(lines);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    IniLoader::load(buffer, QStringLiteral("bench.ini"), *tree);
  }
  return *tree;
}

// Key lines spread evenly over the file, one for each step, none the first of its section.
std::vector<IniNode> spreadLines(const IniTree &tree) {
  std::vector<IniNode> keys;
  tree.walk([&](IniNode node, int depth) {
    if (depth == 1 && tree.row(node) > 0)
      keys.push_back(node);
  });
  std::vector<IniNode> chosen;
  const size_t stride = keys.size() / kSteps;
  for (size_t i = 0; i < size_t(kSteps); ++i)
    chosen.push_back(keys[i * stride]);
  return chosen;
}

// Each step one operation on its own line.
std::vector<IniEdits> makeSteps(IniTree &tree, const std::vector<IniNode> &lines) {
  std::vector<IniEdits> steps(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    IniEdits::Recording recording(tree, steps[i]);
    const IniNode line = lines[i];
    switch (i % 4) {
    case 0:
      tree.setText(line, tree.text(line) + "1");
      break;
    case 1:
      tree.insertBefore(line, "bNewKey=1");
      break;
    case 2:
      tree.remove(line);
      break;
    default:
      tree.move(line, tree.parent(line), 0);
      break;
    }
  }
  return steps;
}

void undoAll(IniTree &tree, std::vector<IniEdits> &steps) {
  for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    step->undo(tree);
}

void redoAll(IniTree &tree, std::vector<IniEdits> &steps) {
  for (IniEdits &step : steps)
    step.redo(tree);
}

void BM_RecordEdits(benchmark::State &state) {
  IniTree &tree = treeOf(int(state.range(0)));
  const std::vector<IniNode> lines = spreadLines(tree);
  for (auto _ : state) {
    std::vector<IniEdits> steps = makeSteps(tree, lines);
    state.PauseTiming();
    undoAll(tree, steps);
    state.ResumeTiming();
  }
  state.counters["per step"] = benchmark::Counter(
      double(kSteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UndoAll(benchmark::State &state) {
  IniTree &tree = treeOf(int(state.range(0)));
  const std::vector<IniNode> lines = spreadLines(tree);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<IniEdits> steps = makeSteps(tree, lines);
    state.ResumeTiming();
    undoAll(tree, steps);
  }
  state.counters["per step"] = benchmark::Counter(
      double(kSteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RedoAll(benchmark::State &state) {
  IniTree &tree = treeOf(int(state.range(0)));
  const std::vector<IniNode> lines = spreadLines(tree);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<IniEdits> steps = makeSteps(tree, lines);
    undoAll(tree, steps);
    state.ResumeTiming();
    redoAll(tree, steps);
    state.PauseTiming();
    undoAll(tree, steps);
    state.ResumeTiming();
  }
  state.counters["per step"] = benchmark::Counter(
      double(kSteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_RecordEdits)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoAll)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoAll)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
