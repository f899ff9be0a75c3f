#pragma once

#include "IniOutline.h"

#include "ini/IniTree.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QSet>

// The outline notation of IniOutline with the view's state: a "+" right after a node's dots
// marks a node whose children the view shows, e.g. "+[A]|.+a1|..x|[B]|.b1" (everything else is
// collapsed).
namespace ViewOutline {

// Builds the tree and returns the ids of the nodes marked expanded.
inline QSet<qint32> build(IniTree &tree, const QByteArray &outline) {
  QByteArrayList items = outline.isEmpty() ? QByteArrayList() : outline.split('|');
  QList<int> expandedLines;
  for (int line = 0; line < items.size(); ++line) {
    QByteArray &item = items[line];
    int depth = 0;
    while (depth < item.size() && item[depth] == '.')
      ++depth;
    if (depth < item.size() && item[depth] == '+') {
      item.remove(depth, 1);
      expandedLines << line;
    }
  }
  IniOutline::build(tree, items.join('|'));
  QSet<qint32> expanded;
  for (int line : expandedLines)
    expanded.insert(tree.nodeAtLine(line).id());
  return expanded;
}

// The first node in walk order with exactly this text; null for an empty text or none.
inline IniNode find(const IniTree &tree, const QByteArray &text) {
  IniNode found;
  if (!text.isEmpty())
    tree.walk([&](IniNode node, int) {
      if (found.isNull() && tree.textView(node) == text)
        found = node;
    });
  return found;
}

} // namespace ViewOutline
