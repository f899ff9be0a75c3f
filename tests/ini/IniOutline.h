#pragma once

#include "ini/IniTree.h"

#include <QByteArrayList>
#include <QString>

#include <cstring>

// Trees written as outlines for compact test tables: nodes in walk order separated by "|", one
// leading "." per level below the top, e.g. "[A]|.a1|..x|[B]".
namespace IniOutline {

// The texts go into the tree's text block, as a loaded file's do; lines added by a test then
// get their own storage, so both kinds meet in every test.
inline void build(IniTree &tree, const QByteArray &outline) {
  IniTree::Refill refill(tree);
  if (outline.isEmpty())
    return;
  const QByteArrayList items = outline.split('|');
  char *block = refill.textBlock(outline.size());
  qsizetype used = 0;
  QList<IniNode> lastAtDepth;
  for (const QByteArray &item : items) {
    int depth = 0;
    while (depth < item.size() && item[depth] == '.')
      ++depth;
    const qsizetype length = item.size() - depth;
    std::memcpy(block + used, item.constData() + depth, size_t(length));
    lastAtDepth.resize(depth + 1);
    const IniNode parent = depth == 0 ? IniNode() : lastAtDepth[depth - 1];
    lastAtDepth[depth] = refill.appendFromBlock(parent, used, length);
    used += length;
  }
}

inline QByteArray of(const IniTree &tree) {
  QByteArrayList items;
  tree.walk([&](IniNode node, int depth) { items << QByteArray(depth, '.') + tree.text(node); });
  return items.join('|');
}

// Every way of finding a node's place must agree: the walk, the line numbering, next/previous,
// parent/row/child and depth. Returns the first disagreement, or an empty text.
inline QString inconsistency(const IniTree &tree) {
  int line = 0;
  IniNode before;
  QString problem;
  tree.walk([&](IniNode node, int depth) {
    if (!problem.isEmpty())
      return;
    const auto fail = [&](const char *what) {
      problem = QStringLiteral("line %1 (%2): %3")
                    .arg(line)
                    .arg(QString::fromLatin1(tree.text(node)), QLatin1String(what));
    };
    if (!tree.contains(node))
      fail("walked node not in the tree");
    else if (tree.lineOf(node) != line)
      fail("lineOf differs from the walk");
    else if (tree.nodeAtLine(line) != node)
      fail("nodeAtLine differs from the walk");
    else if (tree.previous(node) != before)
      fail("previous differs from the walk");
    else if (!before.isNull() && tree.next(before) != node)
      fail("next differs from the walk");
    else if (tree.child(tree.parent(node), tree.row(node)) != node)
      fail("child(parent, row) is another node");
    else if (tree.depth(node) != depth)
      fail("depth differs from the walk");
    before = node;
    ++line;
  });
  if (problem.isEmpty() && line != tree.size())
    problem = QStringLiteral("walk saw %1 nodes, size is %2").arg(line).arg(tree.size());
  if (problem.isEmpty() && tree.last() != before)
    problem = QStringLiteral("last() is not the walk's last node");
  if (problem.isEmpty() && !before.isNull() && !tree.next(before).isNull())
    problem = QStringLiteral("next() of the last node is not null");
  if (problem.isEmpty() && tree.first() != tree.nodeAtLine(0))
    problem = QStringLiteral("first() is not line 0");
  return problem;
}

} // namespace IniOutline
