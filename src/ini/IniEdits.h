#pragma once

#include "IniTree.h"

#include <QByteArray>

#include <memory>
#include <vector>

// The changes one command made to an IniTree, kept as one step that can be undone and made again.
// While a Recording is alive, every operation of the tree (set text, insert, remove, move) is
// noted with what it takes to reverse it; undo() reverses them last first, redo() makes them
// again first first. Each costs what the operations themselves cost (the changed lines' texts,
// the siblings renumbered), never a walk or a copy of the file; the one step whose size is the
// file is replaceContent().
//
// A step names lines by their handles, so it holds for the tree it was recorded in, taken through
// the steps in order as an undo history takes it: undo() expects the tree as the step left it,
// redo() as the step found it. The bytes around the lines (line ends, empty lines) come back
// exactly: a file saved after any number of undos is the file as it was before those steps.
class IniEdits {
public:
  IniEdits();
  ~IniEdits();
  IniEdits(IniEdits &&) noexcept;
  IniEdits &operator=(IniEdits &&) noexcept;

  // True when nothing was recorded: the command changed nothing.
  bool isEmpty() const { return m_edits.empty(); }
  // False when the tree was refilled while recording; such a step cannot be undone.
  bool isUsable() const { return !m_refilled; }

  void undo(IniTree &tree);
  void redo(IniTree &tree);

  // Replaces the tree's whole content with `content`'s (a file read into a tree of its own) as
  // the step's operation; `content` is left holding the tree's old content, which the step keeps.
  void replaceContent(IniTree &tree, IniTree &content);

  // The line to show once the step was undone or made again: the line it changed, or where a
  // line it took away or put back stood (the line before that place, else its parent, else the
  // line after it). Null when the step replaced the whole content or no such line is left.
  IniNode lineAfterUndo(const IniTree &tree) const;
  IniNode lineAfterRedo(const IniTree &tree) const;

  // Notes every operation of the tree into `edits` while it lives.
  class Recording {
  public:
    Recording(IniTree &tree, IniEdits &edits);
    ~Recording();
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

  private:
    class Listener;
    IniTree &m_tree;
    std::unique_ptr<Listener> m_listener;
  };

private:
  struct Edit;
  static IniNode place(const IniTree &tree, IniNode parent, int row);
  static IniNode shown(const IniTree &tree, const Edit &edit, bool undone);

  std::vector<Edit> m_edits;
  bool m_refilled = false;
};
