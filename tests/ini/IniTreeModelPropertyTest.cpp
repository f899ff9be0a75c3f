#include "TestRegistry.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniTreeModel.h"
#include "ini/IniWriter.h"
#include "ini/LineOperations.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

// Random sequences of the document's edits, applied both to an IniTree (with its Qt model under
// QAbstractItemModelTester) and to a plain list of lines written here; after every step the two
// must agree on the walk order, the depths, the line numbers, the parents and rows, the model's
// indexes and the saved bytes, with every line end and empty line kept where it belongs.
//
// A failure names the seed and the step. VELDR_MODEL_SEED runs that one seed, VELDR_MODEL_STEPS
// sets the number of steps per seed (for long runs by hand).

namespace {

// --- the model: the file's lines in order, each with its depth ---------------------------------

struct Line {
  QByteArray text;
  int depth = 0;
  int id = 0;        // stays with the line through moves
  QByteArray end;    // its line end, as read or given
  QByteArray gap;    // the empty lines before it
  QByteArray asRead; // the line as read, when its text dropped CRs
};

bool beginsWithUtf16Mark(QByteArrayView bytes) {
  return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

class LineList {
public:
  std::vector<Line> lines;
  QByteArray emptyLinesAtEnd;
  QByteArray afterText;
  QByteArray newEnd = "\r\n";

  int size() const { return int(lines.size()); }
  int find(int id) const {
    for (int i = 0; i < size(); ++i)
      if (lines[size_t(i)].id == id)
        return i;
    return -1;
  }
  int depth(int i) const { return lines[size_t(i)].depth; }
  // Past the line's block (the line and the deeper lines right after it).
  int end(int i) const {
    int j = i + 1;
    while (j < size() && depth(j) > depth(i))
      ++j;
    return j;
  }
  bool hasChildren(int i) const { return i + 1 < size() && depth(i + 1) > depth(i); }
  int parentOf(int i) const {
    for (int j = i - 1; j >= 0; --j)
      if (depth(j) < depth(i))
        return j;
    return -1;
  }
  int previousSibling(int i) const {
    int j = i - 1;
    while (j >= 0 && depth(j) > depth(i))
      --j;
    return j >= 0 && depth(j) == depth(i) ? j : -1;
  }
  int nextSibling(int i) const {
    const int e = end(i);
    return e < size() && depth(e) == depth(i) ? e : -1;
  }
  int lastChild(int i) const {
    int last = -1;
    for (int j = i + 1; j < end(i); ++j)
      if (depth(j) == depth(i) + 1)
        last = j;
    return last;
  }
  // The children of parent (-1: the top level) as positions.
  std::vector<int> children(int parent) const {
    std::vector<int> result;
    const int childDepth = parent < 0 ? 0 : depth(parent) + 1;
    const int stop = parent < 0 ? size() : end(parent);
    for (int j = parent + 1; j < stop; ++j)
      if (depth(j) == childDepth)
        result.push_back(j);
    return result;
  }
  bool inBlock(int block, int i) const { return i >= block && i < end(block); }
  int topLevelOf(int i) const {
    while (depth(i) > 0)
      i = parentOf(i);
    return i;
  }

  // The empty lines before position i (after the last line for size()).
  QByteArray &gapAt(int i) { return i < size() ? lines[size_t(i)].gap : emptyLinesAtEnd; }

  // Takes the line's block out; the empty lines before it join those after it. The block keeps
  // the empty lines that were before it, to look for them where it goes.
  std::vector<Line> takeBlock(int i) {
    const int e = end(i);
    std::vector<Line> block(lines.begin() + i, lines.begin() + e);
    gapAt(e) = block.front().gap + gapAt(e);
    lines.erase(lines.begin() + i, lines.begin() + e);
    return block;
  }
  // Puts a block before position at, its first line at newDepth, right after the line before;
  // the empty lines there go before it when they begin with `wanted`.
  void putBlock(std::vector<Line> block, int at, int newDepth, const QByteArray &wanted) {
    const int shift = newDepth - block.front().depth;
    for (Line &line : block)
      line.depth += shift;
    block.front().gap.clear();
    QByteArray &there = gapAt(at);
    if (!wanted.isEmpty() && there.startsWith(wanted)) {
      block.front().gap = wanted;
      there.remove(0, wanted.size());
    }
    lines.insert(lines.begin() + at, block.begin(), block.end());
  }

  // The line's block leaves its place and comes back before the line now at position target
  // (outside the block; size() for the end), its first line at newDepth.
  void moveBlock(int i, int target, int newDepth, const QByteArray &wanted = {}) {
    const int e = end(i);
    std::vector<Line> block = takeBlock(i);
    if (target >= e)
      target -= e - i;
    putBlock(std::move(block), target, newDepth, wanted);
  }
  // The tree's moveBefore: false when the line would stay where it is.
  bool moveBefore(int i, int before) {
    if (inBlock(i, before) || (before == end(i) && depth(before) == depth(i)))
      return false;
    moveBlock(i, before, depth(before));
    return true;
  }
  void erase(int i) { takeBlock(i); }
  int insert(int at, int depth, QByteArray text, int id) {
    lines.insert(lines.begin() + at, Line{std::move(text), depth, id, newEnd, {}, {}});
    return at;
  }

  QByteArray bytes() const {
    QByteArray out;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line &line = lines[i];
      out += line.gap;
      out += !line.asRead.isEmpty() && QByteArray(line.asRead).replace("\r", "") == line.text
                 ? line.asRead
                 : line.text;
      const bool followed = i + 1 < lines.size() || !emptyLinesAtEnd.isEmpty();
      out += followed && !line.end.endsWith('\n') ? newEnd : line.end;
    }
    out += emptyLinesAtEnd + afterText;
    return beginsWithUtf16Mark(out) ? newEnd + out : out;
  }
};

// A file's lines as the loader reads them: the text ends at 0x1A; a line ends at LF, the CRs before
// it belong to its end and any other CR is dropped from its text; empty lines go before the next
// line; a section line ("[" and a "]" after it) at the top, the lines after a section inside it,
// the lines before the first section at the top.
LineList linesOfFile(QByteArray bytes) {
  LineList list;
  if (const qsizetype eof = bytes.indexOf('\x1A'); eof >= 0) {
    list.afterText = bytes.mid(eof);
    bytes.truncate(eof);
  }
  bool inSection = false;
  QByteArray gap;
  int crLf = 0, lf = 0;
  const QByteArrayList pieces = bytes.split('\n');
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    const bool last = i + 1 == pieces.size();
    QByteArray body = pieces[i];
    QByteArray end = last ? QByteArray() : QByteArray("\n");
    while (body.endsWith('\r')) {
      body.chop(1);
      end.prepend('\r');
    }
    crLf += end == "\r\n";
    lf += end == "\n";
    if (body.isEmpty()) {
      gap += end;
      continue;
    }
    const QByteArray text = QByteArray(body).replace("\r", "");
    const bool section = text.startsWith('[') && text.indexOf(']', 1) > 0;
    inSection = inSection || section;
    list.lines.push_back(
        Line{text, section || !inSection ? 0 : 1, 0, end, gap, text == body ? QByteArray() : body});
    gap.clear();
  }
  list.emptyLinesAtEnd = gap;
  list.newEnd = lf > crLf ? "\n" : "\r\n";
  return list;
}

const QByteArray kSmallFile = "; lines before the first section\r\n"
                              "\r\n"
                              "top=1\r\n"
                              "[General]\r\n"
                              "a=1\r\n"
                              "b=\r2\r\n"
                              "\r\n"
                              "[Display]\n"
                              "\n\r\r\n"
                              "c=3\r\r\n"
                              "[Empty]\r\n"
                              "\r\n"
                              "d=4\x1A"
                              "after\r\n";

// --- one run ------------------------------------------------------------------------------------

class Run {
public:
  Run(quint32 seed, const QString &path) : m_random(seed), m_path(path) {
    m_model = std::make_unique<IniTreeModel>(m_tree);
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  }

  QString lastStep() const { return m_step; }

  // Loads the file into the tree and the model. False when the test already failed.
  bool load() {
    IniLoader::load(m_path, m_tree);
    m_nodes.clear();
    m_ids.clear();
    m_expanded.clear();
    m_tracked.clear();
    m_removed.clear();
    m_list = linesOfFile(TestRegistry::readAll(m_path));
    for (Line &line : m_list.lines)
      line.id = m_nextId++;
    // The loaded nodes are matched to the model's lines by position; check() then compares the
    // rest.
    int at = 0;
    bool sameCount = m_tree.size() == m_list.size();
    m_tree.walk([&](IniNode node, int) {
      if (at < m_list.size())
        bind(m_list.lines[size_t(at)].id, node);
      ++at;
    });
    return sameCount && at == m_list.size();
  }

  void step() {
    const int choice = int(m_random.bounded(100));
    if (choice < 10)
      setText();
    else if (choice < 18)
      lineOperation(Op::Duplicate);
    else if (choice < 26)
      lineOperation(Op::AddLine);
    else if (choice < 32)
      lineOperation(Op::AddSubLine);
    else if (choice < 37)
      lineOperation(Op::Delete);
    else if (choice < 53)
      lineOperation(Op::Up);
    else if (choice < 69)
      lineOperation(Op::Down);
    else if (choice < 79)
      toggleExpanded();
    else if (choice < 82)
      rawInsert();
    else if (choice < 87)
      rawMove();
    else if (choice < 88)
      rawRemove();
    else if (choice < 89 && m_random.bounded(2) == 0)
      putBack();
    else if (choice < 89)
      removeAndPutBack();
    else if (choice < 90 && m_random.bounded(2) == 0)
      moveAndBack();
    else if (choice < 89)
      setAllExpanded(m_random.bounded(2) == 0);
    else if (choice < 90 && m_random.bounded(10) == 0)
      reload();
    else
      track();
  }

  // Compares the tree, the Qt model and the saved bytes with the list. Returns an empty text
  // when they agree, else what differs.
  QString check() const {
    if (m_tree.size() != m_list.size())
      return QStringLiteral("size %1, expected %2").arg(m_tree.size()).arg(m_list.size());
    // Each line's children, and the parent and row of the line being looked at, worked out from
    // the list in one pass each.
    std::vector<int> childCounts(size_t(m_list.size()), 0);
    std::vector<int> open;
    for (int i = 0; i < m_list.size(); ++i) {
      while (!open.empty() && m_list.depth(open.back()) >= m_list.depth(i))
        open.pop_back();
      if (!open.empty())
        ++childCounts[size_t(open.back())];
      open.push_back(i);
    }
    std::vector<int> lastAtDepth;
    std::vector<int> rowAtDepth;
    QString problem;
    int at = 0;
    m_tree.walk([&](IniNode node, int depth) {
      if (!problem.isEmpty())
        return;
      if (at >= m_list.size()) {
        problem = QStringLiteral("the walk goes past the last line");
        return;
      }
      const Line &line = m_list.lines[size_t(at)];
      const auto id = m_ids.find(node.id());
      if (id == m_ids.end() || id->second != line.id)
        problem = QStringLiteral("line %1 is another node").arg(at);
      else if (depth != line.depth || m_tree.depth(node) != line.depth)
        problem =
            QStringLiteral("line %1 at depth %2, expected %3").arg(at).arg(depth).arg(line.depth);
      else if (m_tree.textView(node) != line.text)
        problem = QStringLiteral("line %1 reads \"%2\"")
                      .arg(at)
                      .arg(QString::fromLatin1(m_tree.text(node)));
      else if (m_tree.lineOf(node) != at || m_tree.nodeAtLine(at) != node)
        problem = QStringLiteral("line %1 is numbered %2").arg(at).arg(m_tree.lineOf(node));
      if (!problem.isEmpty())
        return;
      const size_t d = size_t(line.depth);
      lastAtDepth.resize(d + 1);
      lastAtDepth[d] = line.id;
      rowAtDepth.resize(d + 1, -1); // deeper counters belonged to the previous line's block
      const int row = ++rowAtDepth[d];
      const IniNode parent = d == 0 ? IniNode() : nodeOf(lastAtDepth[d - 1]);
      const int children = childCounts[size_t(at)];
      const QModelIndex index = m_model->indexOf(node);
      if (m_tree.parent(node) != parent || m_tree.row(node) != row ||
          m_tree.child(parent, row) != node || m_tree.childCount(node) != children)
        problem = QStringLiteral("line %1: wrong parent, row or children").arg(at);
      else if (m_tree.previous(node) != m_tree.nodeAtLine(at - 1) ||
               m_tree.next(node) != m_tree.nodeAtLine(at + 1))
        problem = QStringLiteral("line %1: wrong neighbours in walk order").arg(at);
      else if (!index.isValid() || index.row() != row ||
               index.parent() != m_model->indexOf(parent) || m_model->rowCount(index) != children ||
               m_model->nodeOf(index) != node ||
               index.data(IniTreeModel::BytesRole).toByteArray() != line.text)
        problem = QStringLiteral("line %1: the Qt model disagrees").arg(at);
      ++at;
    });
    if (!problem.isEmpty())
      return problem;
    if (m_tree.first() != m_tree.nodeAtLine(0) || m_tree.last() != m_tree.nodeAtLine(at - 1))
      return QStringLiteral("first or last line wrong");
    if (m_model->rowCount() != int(m_list.children(-1).size()))
      return QStringLiteral("the Qt model has %1 top-level rows").arg(m_model->rowCount());
    if (IniWriter::toBytes(m_tree) != m_list.bytes())
      return QStringLiteral("the saved bytes differ");
    for (const auto &[id, index] : m_tracked) {
      const bool present = id >= 0 && m_list.find(id) >= 0;
      if (present ? m_model->nodeOf(index) != nodeOf(id) : index.isValid())
        return QStringLiteral("a persistent index lost its line %1").arg(id);
    }
    return {};
  }

private:
  enum class Op { Duplicate, AddLine, AddSubLine, Delete, Up, Down };

  IniNode nodeOf(int id) const {
    const auto it = m_nodes.find(id);
    return it == m_nodes.end() ? IniNode() : it->second;
  }
  int idOf(IniNode node) const {
    const auto it = m_ids.find(node.id());
    return node.isNull() || it == m_ids.end() ? -1 : it->second;
  }
  void bind(int id, IniNode node) {
    m_nodes[id] = node;
    m_ids[node.id()] = id;
  }
  bool isExpanded(int position) const {
    return m_expanded.count(m_list.lines[size_t(position)].id) > 0;
  }
  QString describe(int position) const {
    return position < 0 ? QStringLiteral("-")
                        : QStringLiteral("line %1 \"%2\"")
                              .arg(position)
                              .arg(QString::fromLatin1(m_list.lines[size_t(position)].text));
  }

  // A line of the document, now and then none or one that left it.
  struct Target {
    int position = -1; // -1: no line in the document
    IniNode node;
  };
  Target target() {
    const int roll = int(m_random.bounded(100));
    if (roll < 3 || m_list.size() == 0)
      return {};
    if (roll < 6 && !m_gone.empty())
      return {-1, m_gone[m_random.bounded(int(m_gone.size()))]};
    const int position = int(m_random.bounded(m_list.size()));
    return {position, nodeOf(m_list.lines[size_t(position)].id)};
  }
  int anyLine() { return m_list.size() == 0 ? -1 : int(m_random.bounded(m_list.size())); }

  QByteArray randomText() {
    static const QByteArray kLetters = "abcXYZ019=;[] _.\x9C\xE6\xB3\"";
    QByteArray text;
    for (int n = int(m_random.bounded(10)); n > 0; --n)
      text += kLetters[m_random.bounded(int(kLetters.size()))];
    return text;
  }

  // The lines of a block that leaves the tree: their indexes go, and so does their state in the
  // view.
  void lose(int position) {
    for (int j = position; j < m_list.end(position); ++j) {
      const int id = m_list.lines[size_t(j)].id;
      m_expanded.erase(id);
      // Its indexes stay invalid, also when the line is put back.
      for (auto &[tracked, index] : m_tracked)
        if (tracked == id)
          tracked = -1;
    }
  }

  void forget(int position) {
    lose(position);
    for (int j = position; j < m_list.end(position); ++j)
      m_gone.push_back(nodeOf(m_list.lines[size_t(j)].id));
    if (m_gone.size() > 64)
      m_gone.erase(m_gone.begin(), m_gone.begin() + 32);
  }

  void setText() {
    const int at = anyLine();
    if (at < 0)
      return;
    QByteArray text = randomText();
    m_step = QStringLiteral("set text of %1").arg(describe(at));
    m_list.lines[size_t(at)].text = text;
    m_tree.setText(nodeOf(m_list.lines[size_t(at)].id), text);
  }

  // Where a placed line goes after the line at `after` (-1: none): the position and the depth.
  std::pair<int, int> placeAfter(int after) const {
    const int n = m_list.size();
    if (after < 0)
      return {n, 0};
    if (m_list.depth(after) > 0)
      return {after + 1, after + 1 < n ? m_list.depth(after + 1) : 0};
    const int e = m_list.end(after);
    if (e < n)
      return {e, 0}; // before the next top-level line
    if (after + 1 < n)
      return {after + 1, 1}; // the last section: as its first line
    return {n, 0};
  }

  struct Expected {
    bool changed = false;
    int select = -1;
    int placed = -1;
    int created = -1; // the id of a new line, bound to the outcome's node
  };

  Expected modelOperation(Op op, int at) {
    Expected result;
    const auto add = [&](std::pair<int, int> place, QByteArray text) {
      result.created = m_nextId++;
      m_list.insert(place.first, place.second, std::move(text), result.created);
      return result.created;
    };
    if (op == Op::AddSubLine) {
      const int id = at < 0
                         ? add({m_list.size(), 0}, LineOperations::kNewSubLine)
                         : add({m_list.end(at), m_list.depth(at) + 1}, LineOperations::kNewSubLine);
      return {true, id, id, id};
    }
    if (at < 0)
      return {};
    const int self = m_list.lines[size_t(at)].id;
    switch (op) {
    case Op::Duplicate: {
      const int copy = add(placeAfter(at), ';' + m_list.lines[size_t(at)].text);
      return {true, self, copy, copy};
    }
    case Op::AddLine: {
      const int line = add(placeAfter(at), m_list.depth(at) == 0 ? LineOperations::kNewTopLevelLine
                                                                 : LineOperations::kNewNestedLine);
      return {true, line, line, line};
    }
    case Op::Delete:
      forget(at);
      m_list.erase(at);
      return {true, -1, -1, -1};
    case Op::Up:
      return moveUp(at) ? Expected{true, self, self, -1} : Expected{};
    case Op::Down:
      return moveDown(at, self);
    case Op::AddSubLine:
      break;
    }
    return {};
  }

  // The line displayed just above a line that is not top-level.
  int displayedAbove(int at) const {
    int above = m_list.previousSibling(at);
    if (above < 0)
      return m_list.parentOf(at);
    while (m_list.hasChildren(above) && isExpanded(above))
      above = m_list.lastChild(above);
    return above;
  }

  bool moveUp(int at) {
    if (m_list.depth(at) == 0) {
      const int previous = m_list.previousSibling(at);
      return previous >= 0 && m_list.moveBefore(at, previous);
    }
    const int above = displayedAbove(at);
    return m_list.depth(above) > 0 && m_list.moveBefore(at, above);
  }

  Expected moveDown(int at, int self) {
    const int next = m_list.nextSibling(at);
    if (next < 0)
      return {};
    const int nextId = m_list.lines[size_t(next)].id;
    if (m_list.depth(at) == 0) {
      // The two blocks change places; the one that moves is the line itself unless the next
      // block ends the document.
      const bool last = m_list.end(next) == m_list.size();
      if (last)
        m_list.moveBlock(next, at, 0);
      else
        m_list.moveBlock(at, m_list.end(next), 0);
      return {true, self, last ? nextId : self, -1};
    }
    const int after = next + 1;
    if (after < m_list.size() && m_list.depth(after) > 0) {
      m_list.moveBefore(at, after);
      return {true, self, self, -1};
    }
    if (after < m_list.size()) {
      const int section = m_list.topLevelOf(at);
      for (int j = section + 1; j < m_list.end(section); ++j)
        if (m_list.depth(j) > 1)
          return {};
    }
    // The next line comes up above this one instead.
    if (!moveUp(next))
      return {};
    return {true, self, nextId, -1};
  }

  void lineOperation(Op op) {
    static const char *const kNames[] = {"duplicate", "add line", "add sub-line",
                                         "delete",    "move up",  "move down"};
    const Target t = target();
    m_step =
        QStringLiteral("%1 of %2")
            .arg(QLatin1String(kNames[int(op)]),
                 t.position < 0 && t.node ? QStringLiteral("a stale node") : describe(t.position));
    const Expected expected = modelOperation(op, t.position);
    const LineOperations::ExpandedPredicate expanded = [this](IniNode node) {
      return m_expanded.count(idOf(node)) > 0;
    };
    LineOperations::Outcome outcome;
    switch (op) {
    case Op::Duplicate:
      outcome = LineOperations::duplicate(m_tree, t.node);
      break;
    case Op::AddLine:
      outcome = LineOperations::addLine(m_tree, t.node);
      break;
    case Op::AddSubLine:
      outcome = LineOperations::addSubLine(m_tree, t.node);
      break;
    case Op::Delete:
      outcome = LineOperations::deleteLine(m_tree, t.node);
      break;
    case Op::Up:
      outcome = LineOperations::moveUp(m_tree, t.node, expanded);
      break;
    case Op::Down:
      outcome = LineOperations::moveDown(m_tree, t.node, expanded);
      break;
    }
    if (outcome.changed)
      ++m_changes;
    if (expected.created >= 0 && outcome.placed && idOf(outcome.placed) < 0)
      bind(expected.created, outcome.placed);
    if (outcome.changed != expected.changed || idOf(outcome.select) != expected.select ||
        idOf(outcome.placed) != expected.placed)
      m_outcomeProblem = QStringLiteral("outcome changed=%1 select=%2 placed=%3, expected %4 %5 %6")
                             .arg(outcome.changed)
                             .arg(idOf(outcome.select))
                             .arg(idOf(outcome.placed))
                             .arg(expected.changed)
                             .arg(expected.select)
                             .arg(expected.placed);
  }

  void rawInsert() {
    const int parent = m_random.bounded(4) == 0 ? -1 : anyLine();
    const int count = int(m_list.children(parent).size());
    const int row = int(m_random.bounded(-1, count + 2));
    m_step = QStringLiteral("insert at row %1 of %2").arg(row).arg(describe(parent));
    const std::vector<int> children = m_list.children(parent);
    const int clamped = std::clamp(row, 0, count);
    const int at = clamped < count ? children[size_t(clamped)]
                                   : (parent < 0 ? m_list.size() : m_list.end(parent));
    const IniNode parentNode = parent < 0 ? IniNode() : nodeOf(m_list.lines[size_t(parent)].id);
    const QByteArray text = randomText() + "x"; // never empty: reloading would drop it
    const int id = m_nextId++;
    m_list.insert(at, parent < 0 ? 0 : m_list.depth(parent) + 1, text, id);
    bind(id, m_tree.insert(parentNode, row, text));
  }

  // Where row `row` of the line at `parent` (-1: the top level) is in the list, and its depth.
  std::pair<int, int> placeOf(int parent, int row) const {
    const std::vector<int> children = m_list.children(parent);
    const int clamped = std::clamp(row, 0, int(children.size()));
    const int at = clamped < int(children.size())
                       ? children[size_t(clamped)]
                       : (parent < 0 ? m_list.size() : m_list.end(parent));
    return {at, parent < 0 ? 0 : m_list.depth(parent) + 1};
  }

  // Puts back a block that rawRemove() took out, at a place of its own.
  void putBack() {
    if (m_removed.empty())
      return;
    const size_t which = size_t(m_random.bounded(int(m_removed.size())));
    auto [removed, block] = std::move(m_removed[which]);
    m_removed.erase(m_removed.begin() + qsizetype(which));
    const int parent = m_random.bounded(4) == 0 ? -1 : anyLine();
    const int row = int(m_random.bounded(-1, int(m_list.children(parent).size()) + 2));
    m_step = QStringLiteral("put back the %1 lines of \"%2\" at row %3 of %4")
                 .arg(block.size())
                 .arg(QString::fromLatin1(block.front().text))
                 .arg(row)
                 .arg(describe(parent));
    const auto [at, depth] = placeOf(parent, row);
    const QByteArray wanted = block.front().gap;
    const IniNode parentNode = parent < 0 ? IniNode() : nodeOf(m_list.lines[size_t(parent)].id);
    const IniNode node = m_tree.insert(parentNode, row, removed);
    if (node != nodeOf(block.front().id))
      m_outcomeProblem = QStringLiteral("the lines came back under another handle");
    for (const Line &line : block)
      m_gone.erase(std::remove(m_gone.begin(), m_gone.end(), nodeOf(line.id)), m_gone.end());
    m_list.putBlock(std::move(block), at, depth, wanted);
  }

  // A removal undone at once gives back the same bytes.
  void removeAndPutBack() {
    const int at = anyLine();
    if (at < 0)
      return;
    m_step = QStringLiteral("remove and put back %1").arg(describe(at));
    const QByteArray before = IniWriter::toBytes(m_tree);
    const IniNode node = nodeOf(m_list.lines[size_t(at)].id);
    const IniNode parent = m_tree.parent(node);
    const int row = m_tree.row(node);
    lose(at);
    if (m_tree.insert(parent, row, m_tree.remove(node)) != node ||
        IniWriter::toBytes(m_tree) != before)
      m_outcomeProblem = QStringLiteral("a removal put back changed the bytes");
  }

  // A move undone, with the empty lines the line had before it, gives back the same bytes.
  void moveAndBack() {
    const int at = anyLine();
    const int other = anyLine();
    if (at < 0 || m_list.inBlock(at, other))
      return;
    m_step = QStringLiteral("move %1 before %2 and back").arg(describe(at), describe(other));
    const QByteArray before = IniWriter::toBytes(m_tree);
    const IniNode node = nodeOf(m_list.lines[size_t(at)].id);
    const IniNode oldParent = m_tree.parent(node);
    const IniNode oldNext = m_tree.child(oldParent, m_tree.row(node) + 1);
    const QByteArray emptyLines = m_tree.emptyLinesBefore(node);
    if (!m_tree.moveBefore(node, nodeOf(m_list.lines[size_t(other)].id)))
      return;
    const int back = oldNext ? m_tree.row(oldNext) : m_tree.childCount(oldParent);
    if (!m_tree.move(node, oldParent, back, emptyLines) || IniWriter::toBytes(m_tree) != before)
      m_outcomeProblem = QStringLiteral("a move and its way back changed the bytes");
  }

  void rawMove() {
    const int at = anyLine();
    if (at < 0)
      return;
    const int parent = m_random.bounded(4) == 0 ? -1 : anyLine();
    const std::vector<int> children = m_list.children(parent);
    const int count = int(children.size());
    const int row = int(m_random.bounded(-1, count + 2));
    m_step =
        QStringLiteral("move %1 to row %2 of %3").arg(describe(at)).arg(row).arg(describe(parent));
    const IniNode node = nodeOf(m_list.lines[size_t(at)].id);
    const IniNode newParent = parent < 0 ? IniNode() : nodeOf(m_list.lines[size_t(parent)].id);
    bool expected = false;
    const int clamped = std::clamp(row, 0, count);
    const bool sameParent = m_list.parentOf(at) == parent;
    const int oldRow =
        sameParent ? int(std::find(children.begin(), children.end(), at) - children.begin()) : -1;
    // Now and then the empty lines there are asked for, as a move back asks for them.
    const QByteArray wanted = m_random.bounded(3) == 0   ? QByteArray("\r\n")
                              : m_random.bounded(2) == 0 ? m_list.lines[size_t(at)].gap
                                                         : QByteArray();
    if (!(parent >= 0 && m_list.inBlock(at, parent)) &&
        !(sameParent && (clamped == oldRow || clamped == oldRow + 1))) {
      const int before = clamped < count ? children[size_t(clamped)]
                                         : (parent < 0 ? m_list.size() : m_list.end(parent));
      m_list.moveBlock(at, before, parent < 0 ? 0 : m_list.depth(parent) + 1, wanted);
      expected = true;
    }
    if (m_tree.move(node, newParent, row, wanted) != expected)
      m_outcomeProblem = QStringLiteral("move answered %1").arg(!expected);
  }

  void rawRemove() {
    const int at = anyLine();
    if (at < 0)
      return;
    m_step = QStringLiteral("remove %1").arg(describe(at));
    const IniNode node = nodeOf(m_list.lines[size_t(at)].id);
    forget(at);
    std::vector<Line> block = m_list.takeBlock(at);
    m_removed.emplace_back(m_tree.remove(node), std::move(block));
    if (m_removed.size() > 8)
      m_removed.erase(m_removed.begin());
  }

  void toggleExpanded() {
    const int at = anyLine();
    if (at < 0)
      return;
    const int id = m_list.lines[size_t(at)].id;
    m_step = QStringLiteral("expand or collapse %1").arg(describe(at));
    if (!m_expanded.erase(id))
      m_expanded.insert(id);
  }

  void setAllExpanded(bool expanded) {
    m_step = expanded ? QStringLiteral("expand all") : QStringLiteral("collapse all");
    m_expanded.clear();
    if (expanded)
      for (const Line &line : m_list.lines)
        m_expanded.insert(line.id);
  }

  // Saves the document and loads it again, as a save and a reopen do.
  void reload() {
    m_step = QStringLiteral("save and reload");
    IniWriter::save(m_tree, m_path);
    for (const Line &line : m_list.lines)
      m_gone.push_back(nodeOf(line.id));
    load();
  }

  void track() {
    const int at = anyLine();
    if (at < 0)
      return;
    m_step = QStringLiteral("keep an index of %1").arg(describe(at));
    const int id = m_list.lines[size_t(at)].id;
    if (m_tracked.size() >= 6)
      m_tracked.erase(m_tracked.begin());
    m_tracked.emplace_back(id, QPersistentModelIndex(m_model->indexOf(nodeOf(id))));
  }

public:
  QString takeOutcomeProblem() { return std::exchange(m_outcomeProblem, QString()); }
  int lines() const { return m_list.size(); }
  // The line operations that changed the document.
  int changes() const { return m_changes; }

private:
  QRandomGenerator m_random;
  QString m_path;
  IniTree m_tree;
  std::unique_ptr<IniTreeModel> m_model;
  std::unique_ptr<QAbstractItemModelTester> m_tester;
  LineList m_list;
  int m_nextId = 0;
  std::unordered_map<int, IniNode> m_nodes;
  std::unordered_map<qint32, int> m_ids;
  std::set<int> m_expanded;
  std::vector<IniNode> m_gone;
  std::vector<std::pair<IniTree::Removed, std::vector<Line>>> m_removed;
  // -1 for an index whose line left the tree.
  std::vector<std::pair<int, QPersistentModelIndex>> m_tracked;
  QString m_step;
  QString m_outcomeProblem;
  int m_changes = 0;
};

int stepsPerSeed() {
  bool ok = false;
  const int steps = qEnvironmentVariableIntValue("VELDR_MODEL_STEPS", &ok);
  return ok && steps > 0 ? steps : 1500;
}

} // namespace

class IniTreeModelPropertyTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void treeFollowsTheLineModel_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<quint32>("seed");
    const QString real = TestRegistry::sharedFixtures(QStringLiteral("ini/oblivion-user-crlf.ini"));
    bool ok = false;
    const quint32 chosen = quint32(qEnvironmentVariableIntValue("VELDR_MODEL_SEED", &ok));
    const std::vector<quint32> seeds =
        ok ? std::vector<quint32>{chosen} : std::vector<quint32>{1, 2, 3};
    for (const quint32 seed : seeds) {
      QTest::addRow("small file, seed %u", seed) << QString() << seed;
      if (!real.isEmpty())
        QTest::addRow("oblivion-user-crlf.ini, seed %u", seed) << real << seed;
    }
  }
  void treeFollowsTheLineModel() {
    QFETCH(QString, file);
    QFETCH(quint32, seed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.ini"));
    TestRegistry::writeAll(path, file.isEmpty() ? kSmallFile : TestRegistry::readAll(file));
    Run run(seed, path);
    QVERIFY(run.load());
    QCOMPARE(run.check(), QString());
    const int steps = stepsPerSeed();
    QElapsedTimer timer;
    timer.start();
    for (int step = 1; step <= steps; ++step) {
      run.step();
      QString problem = run.takeOutcomeProblem();
      if (problem.isEmpty())
        problem = run.check();
      if (!problem.isEmpty() || QTest::currentTestFailed())
        QFAIL(qPrintable(QStringLiteral("seed %1, step %2 (%3): %4 — run again with "
                                        "VELDR_MODEL_SEED=%1 VELDR_MODEL_STEPS=%2")
                             .arg(seed)
                             .arg(step)
                             .arg(run.lastStep(), problem)));
    }
    qInfo("%d steps (%d changing line operations) in %lld ms, %d lines at the end", steps,
          run.changes(), qint64(timer.elapsed()), run.lines());
  }
};

VELDR_TEST(IniTreeModelPropertyTest)
#include "IniTreeModelPropertyTest.moc"
