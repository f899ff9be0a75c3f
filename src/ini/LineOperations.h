#pragma once

#include "IniTree.h"

#include <QByteArray>

#include <functional>

// The edits of the tree's pop-up menu and of the Move panel, on the document alone. The window's
// handlers read the selection, call one of these and act on the Outcome; nothing here knows about
// widgets, except the one thing a move needs from the view: which lines are displayed.
//
// Every operation takes the node it works on as a handle that may be null or stale (a node that
// left the tree); such a node counts as "no node".
namespace LineOperations {

// Texts of the new lines. The sub-line's text is in the program's code page, windows-1250.
inline const QByteArray kNewTopLevelLine = QByteArrayLiteral("Nowa sekcja /klucz");
inline const QByteArray kNewNestedLine = QByteArrayLiteral("Nowa sekcja / klucz");
inline const QByteArray kNewSubLine = QByteArrayLiteral("Nowy_klucz=warto\x9C\xE6");

// Whether the view shows a node's children. Only the moves of a line (not of a top-level node)
// depend on it: "the line displayed just above" a line lies inside an expanded sibling's block.
using ExpandedPredicate = std::function<bool(IniNode)>;

struct Outcome {
  // The tree changed: the document is to be marked modified. False means nothing happened and the
  // handler does nothing more (no selection step, no state change).
  bool changed = false;
  // The node to select and run the selection step on; null when the selection is left alone.
  IniNode select;
  // The node that was inserted or went to a new place. Its ancestors are to be expanded so that
  // its line shows. Null when nothing moved.
  IniNode placed;
};

// Inserts a new node with the given text right after the line `after` in file order: for a line,
// as the next line (its first sub-line when it has sub-lines; before the next section line when
// it is the last of its section); for a top-level node, after its whole block (as its first line
// when it is the last top-level node and has lines). With a null `after` the node goes to the end
// of the top level. Returns the new node.
IniNode insertAfter(IniTree &tree, IniNode after, QByteArray text);

// A commented copy (";" + the text) placed after the node. Selects the original, not the copy.
Outcome duplicate(IniTree &tree, IniNode node);

// A new line after the node: kNewTopLevelLine after a top-level node, kNewNestedLine after a
// line. Selects the new line.
Outcome addLine(IniTree &tree, IniNode node);

// kNewSubLine as the node's last child, or as the last top-level node when there is no node.
// Selects the new line.
Outcome addSubLine(IniTree &tree, IniNode node);

// Removes the node with all its descendants. Selects nothing; the handler drops any remembered
// node that left the tree with it (tree.contains() tells).
Outcome deleteLine(IniTree &tree, IniNode node);

// Move up and move down of the Move panel. A top-level node moves past the previous / next
// top-level node's whole block. A line moves past the line displayed above it / its next sibling
// and never leaves its section; moves that cannot be made change nothing. Both select the node
// they were given, which stays the moved line (also when the move is made by moving its
// neighbour instead).
Outcome moveUp(IniTree &tree, IniNode node, const ExpandedPredicate &isExpanded);
Outcome moveDown(IniTree &tree, IniNode node, const ExpandedPredicate &isExpanded);

} // namespace LineOperations
