#include "IniEdits.h"

#include <utility>

struct IniEdits::Edit {
  enum class Kind { Text, Insert, Remove, Move, Content };
  Kind kind = Kind::Text;
  IniNode node;
  // Insert and Remove: the line's place. Move: the place it left.
  IniNode parent;
  int row = 0;
  // Move: the place it went to.
  IniNode newParent;
  int newRow = 0;
  // Text: the old and the new text. Move: the empty lines before the line at its old and at its
  // new place.
  QByteArray before, after;
  // Remove: the removed lines once the removal was made; Insert: once it was undone.
  IniTree::Removed removed;
  // Content: the content that is not in the tree.
  std::unique_ptr<IniTree> content;
};

// Hears the tree's operations as they are made. Each "about to" notice comes while the tree is
// still as it was, so the place a line leaves and the text it loses can be read then.
class IniEdits::Recording::Listener : public IniTreeListener {
public:
  Listener(IniTree &tree, IniEdits &edits) : m_tree(tree), m_edits(edits.m_edits), m_owner(edits) {}

  void textAboutToChange(IniNode node) override {
    Edit edit;
    edit.kind = Edit::Kind::Text;
    edit.node = node;
    edit.before = m_tree.text(node);
    m_edits.push_back(std::move(edit));
  }
  void textChanged(IniNode node) override { m_edits.back().after = m_tree.text(node); }

  void nodeInserted(IniNode node) override {
    Edit edit;
    edit.kind = Edit::Kind::Insert;
    edit.node = node;
    edit.parent = m_tree.parent(node);
    edit.row = m_tree.row(node);
    m_edits.push_back(std::move(edit));
  }

  void nodeAboutToBeRemoved(IniNode node) override {
    Edit edit;
    edit.kind = Edit::Kind::Remove;
    edit.node = node;
    edit.parent = m_tree.parent(node);
    edit.row = m_tree.row(node);
    m_edits.push_back(std::move(edit));
  }
  void nodeRemoved(IniNode, int) override {
    m_edits.back().removed = m_tree.removal(m_edits.back().node);
  }

  void nodeAboutToBeMoved(IniNode node, IniNode, int) override {
    Edit edit;
    edit.kind = Edit::Kind::Move;
    edit.node = node;
    edit.parent = m_tree.parent(node);
    edit.row = m_tree.row(node);
    edit.before = m_tree.emptyLinesBefore(node);
    m_edits.push_back(std::move(edit));
  }
  void nodeMoved(IniNode node) override {
    Edit &edit = m_edits.back();
    edit.newParent = m_tree.parent(node);
    edit.newRow = m_tree.row(node);
    edit.after = m_tree.emptyLinesBefore(node);
  }

  // A refill leaves none of the handles the step names.
  void treeAboutToBeReset() override { m_owner.m_refilled = true; }

private:
  IniTree &m_tree;
  std::vector<Edit> &m_edits;
  IniEdits &m_owner;
};

IniEdits::IniEdits() = default;
IniEdits::~IniEdits() = default;
IniEdits::IniEdits(IniEdits &&) noexcept = default;
IniEdits &IniEdits::operator=(IniEdits &&) noexcept = default;

IniEdits::Recording::Recording(IniTree &tree, IniEdits &edits)
    : m_tree(tree), m_listener(std::make_unique<Listener>(tree, edits)) {
  m_tree.addListener(m_listener.get());
}

IniEdits::Recording::~Recording() {
  m_tree.removeListener(m_listener.get());
}

namespace {
// The row a move is given (counted before the move, as IniTree::move() counts it) for the node to
// end up as the finalRow-th child of parent.
int rowBeforeMove(const IniTree &tree, IniNode node, IniNode parent, int finalRow) {
  return tree.parent(node) == parent && finalRow > tree.row(node) ? finalRow + 1 : finalRow;
}
} // namespace

void IniEdits::undo(IniTree &tree) {
  for (auto edit = m_edits.rbegin(); edit != m_edits.rend(); ++edit) {
    switch (edit->kind) {
    case Edit::Kind::Text:
      tree.setText(edit->node, edit->before);
      break;
    case Edit::Kind::Insert:
      edit->removed = tree.remove(edit->node);
      break;
    case Edit::Kind::Remove:
      tree.insert(edit->parent, edit->row, edit->removed);
      break;
    case Edit::Kind::Move:
      tree.move(edit->node, edit->parent, rowBeforeMove(tree, edit->node, edit->parent, edit->row),
                edit->before);
      break;
    case Edit::Kind::Content:
      tree.exchangeContent(*edit->content);
      break;
    }
  }
}

void IniEdits::redo(IniTree &tree) {
  for (Edit &edit : m_edits) {
    switch (edit.kind) {
    case Edit::Kind::Text:
      tree.setText(edit.node, edit.after);
      break;
    case Edit::Kind::Insert:
      tree.insert(edit.parent, edit.row, edit.removed);
      break;
    case Edit::Kind::Remove:
      edit.removed = tree.remove(edit.node);
      break;
    case Edit::Kind::Move:
      tree.move(edit.node, edit.newParent,
                rowBeforeMove(tree, edit.node, edit.newParent, edit.newRow), edit.after);
      break;
    case Edit::Kind::Content:
      tree.exchangeContent(*edit.content);
      break;
    }
  }
}

void IniEdits::replaceContent(IniTree &tree, IniTree &content) {
  auto kept = std::make_unique<IniTree>();
  kept->exchangeContent(content);
  tree.exchangeContent(*kept);
  Edit edit;
  edit.kind = Edit::Kind::Content;
  edit.content = std::move(kept);
  m_edits.push_back(std::move(edit));
}

IniNode IniEdits::place(const IniTree &tree, IniNode parent, int row) {
  if (!parent.isNull() && !tree.contains(parent))
    return IniNode();
  if (row > 0)
    return tree.child(parent, row - 1);
  if (parent)
    return parent;
  return tree.child(parent, row);
}

IniNode IniEdits::shown(const IniTree &tree, const Edit &edit, bool undone) {
  IniNode line;
  switch (edit.kind) {
  case Edit::Kind::Text:
  case Edit::Kind::Move:
    line = edit.node;
    break;
  case Edit::Kind::Insert:
    line = undone ? place(tree, edit.parent, edit.row) : edit.node;
    break;
  case Edit::Kind::Remove:
    line = undone ? edit.node : place(tree, edit.parent, edit.row);
    break;
  case Edit::Kind::Content:
    break;
  }
  return tree.contains(line) ? line : IniNode();
}

IniNode IniEdits::lineAfterUndo(const IniTree &tree) const {
  return m_edits.empty() ? IniNode() : shown(tree, m_edits.front(), true);
}

IniNode IniEdits::lineAfterRedo(const IniTree &tree) const {
  return m_edits.empty() ? IniNode() : shown(tree, m_edits.back(), false);
}
