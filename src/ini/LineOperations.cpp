#include "LineOperations.h"

#include <utility>

namespace LineOperations {

namespace {

bool expanded(const ExpandedPredicate &isExpanded, IniNode node) {
  return isExpanded && isExpanded(node);
}

// The line the view shows just above a line that is not top-level: the last displayed line of its
// previous sibling's block, or its parent when it is the first child. Worked out from the tree
// (not from the view's rows), so it is the same whether the line itself is scrolled into view or
// hidden in a collapsed section.
IniNode displayedAbove(const IniTree &tree, IniNode line, const ExpandedPredicate &isExpanded) {
  const int row = tree.row(line);
  if (row == 0)
    return tree.parent(line);
  IniNode above = tree.child(tree.parent(line), row - 1);
  while (tree.childCount(above) > 0 && expanded(isExpanded, above))
    above = tree.child(above, tree.childCount(above) - 1);
  return above;
}

// A line goes before the line displayed above it, unless that is a top-level node: lines do not
// leave their section. A line above it with expanded sub-lines takes it in among them.
Outcome moveLineUp(IniTree &tree, IniNode line, IniNode selected,
                   const ExpandedPredicate &isExpanded) {
  const IniNode above = displayedAbove(tree, line, isExpanded);
  if (tree.isTopLevel(above) || !tree.moveBefore(line, above))
    return {};
  return {true, selected, line};
}

// A top-level node goes before the previous top-level node. Which lines are displayed does not
// matter: walking up through the displayed lines always ends on that node.
Outcome moveTopLevelUp(IniTree &tree, IniNode node, IniNode selected) {
  const int row = tree.row(node);
  if (row == 0 || !tree.moveBefore(node, tree.child(IniNode(), row - 1)))
    return {};
  return {true, selected, node};
}

// True when no line of the section has sub-lines.
bool flatSection(const IniTree &tree, IniNode section) {
  for (int row = 0, count = tree.childCount(section); row < count; ++row)
    if (tree.childCount(tree.child(section, row)) > 0)
      return false;
  return true;
}

IniNode sectionOf(const IniTree &tree, IniNode node) {
  for (IniNode up = tree.parent(node); up; up = tree.parent(up))
    node = up;
  return node;
}

} // namespace

IniNode insertAfter(IniTree &tree, IniNode after, QByteArray text) {
  if (!tree.contains(after))
    return tree.appendTopLevel(std::move(text));
  const IniNode next = tree.next(after);
  if (!tree.isTopLevel(after))
    return next ? tree.insertBefore(next, std::move(text)) : tree.appendTopLevel(std::move(text));
  // A top-level node's new neighbour goes after its whole block, before the next top-level node.
  // After the last top-level node's block there is nothing to go before; the new node then leads
  // the block instead of ending it.
  if (const IniNode nextTop = tree.child(IniNode(), tree.row(after) + 1))
    return tree.insertBefore(nextTop, std::move(text));
  if (next)
    return tree.insertBefore(next, std::move(text));
  return tree.appendTopLevel(std::move(text));
}

Outcome duplicate(IniTree &tree, IniNode node) {
  if (!tree.contains(node))
    return {};
  const IniNode copy = insertAfter(tree, node, ';' + tree.text(node));
  return {true, node, copy};
}

Outcome addLine(IniTree &tree, IniNode node) {
  if (!tree.contains(node))
    return {};
  const IniNode line =
      insertAfter(tree, node, tree.isTopLevel(node) ? kNewTopLevelLine : kNewNestedLine);
  return {true, line, line};
}

Outcome addSubLine(IniTree &tree, IniNode node) {
  const IniNode line = tree.appendChild(tree.contains(node) ? node : IniNode(), kNewSubLine);
  return {true, line, line};
}

Outcome deleteLine(IniTree &tree, IniNode node) {
  if (!tree.contains(node))
    return {};
  tree.remove(node);
  return {true, IniNode(), IniNode()};
}

Outcome moveUp(IniTree &tree, IniNode node, const ExpandedPredicate &isExpanded) {
  if (!tree.contains(node))
    return {};
  if (tree.isTopLevel(node))
    return moveTopLevelUp(tree, node, node);
  return moveLineUp(tree, node, node, isExpanded);
}

Outcome moveDown(IniTree &tree, IniNode node, const ExpandedPredicate &isExpanded) {
  if (!tree.contains(node))
    return {};
  const IniNode parent = tree.parent(node);
  const IniNode next = tree.child(parent, tree.row(node) + 1);
  if (!next)
    return {}; // the last top-level node, or the last of its parent's lines

  if (!parent) {
    // Past the next top-level node's block; when that block ends the tree, the next node comes up
    // instead, which is the same move.
    if (const IniNode after = tree.child(IniNode(), tree.row(next) + 1))
      return tree.moveBefore(node, after) ? Outcome{true, node, node} : Outcome{};
    return moveTopLevelUp(tree, next, node);
  }

  const IniNode after = tree.next(next);
  if (after && !tree.isTopLevel(after)) {
    // The line goes before the node that follows its next sibling: after that sibling, or as its
    // first sub-line when the sibling has sub-lines.
    return tree.moveBefore(node, after) ? Outcome{true, node, node} : Outcome{};
  }
  // The next sibling ends the section (or the tree): it comes up above the line instead. At the
  // end of a section this is done only when no line of the section has sub-lines.
  if (after && !flatSection(tree, sectionOf(tree, node)))
    return {};
  return moveLineUp(tree, next, node, isExpanded);
}

} // namespace LineOperations
