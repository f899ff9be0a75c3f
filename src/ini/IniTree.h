#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <cstddef>
#include <new>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

// A handle to one line of the document. It stays valid until that line is removed or the tree is
// refilled, and it is never given to another line afterwards, so IniTree::contains() tells a stale
// handle; a removed line that is put back (IniTree::insert() of what remove() returned) is the
// same line under the same handle. The null handle stands for "no node" and, as a parent, for the
// top level.
class IniNode {
public:
  constexpr IniNode() = default;

  static constexpr IniNode fromId(qint32 id) { return IniNode(id); }
  constexpr qint32 id() const { return m_id; }
  constexpr bool isNull() const { return m_id < 0; }
  constexpr explicit operator bool() const { return m_id >= 0; }

  friend constexpr bool operator==(IniNode, IniNode) = default;

private:
  constexpr explicit IniNode(qint32 id) : m_id(id) {}
  qint32 m_id = -1;
};

// Told about every change of an IniTree, before and after it, in the order a Qt item model needs.
// Rows follow Qt's conventions: for a move, newRow counts the new parent's children before the
// move. Every method does nothing unless overridden.
class IniTreeListener {
public:
  virtual ~IniTreeListener() = default;

  virtual void nodeAboutToBeInserted(IniNode parent, int row);
  virtual void nodeInserted(IniNode node);
  // The node leaves together with all its descendants.
  virtual void nodeAboutToBeRemoved(IniNode node);
  virtual void nodeRemoved(IniNode parent, int row);
  virtual void nodeAboutToBeMoved(IniNode node, IniNode newParent, int newRow);
  virtual void nodeMoved(IniNode node);
  // Before and after setText(): the old text can still be read before.
  virtual void textAboutToChange(IniNode node);
  virtual void textChanged(IniNode node);
  // The whole content is replaced (cleared, loaded from a file).
  virtual void treeAboutToBeReset();
  virtual void treeReset();
};

namespace IniTreeMemory {
// Memory for the large arrays of a big document (a loaded file's bytes, the node table): see
// allocate() for why they do not come from the ordinary heap.
void *allocate(std::size_t bytes);
void release(void *block, std::size_t bytes) noexcept;

template <typename T> struct BulkAllocator {
  using value_type = T;
  BulkAllocator() = default;
  template <typename U> BulkAllocator(const BulkAllocator<U> &) noexcept {}
  T *allocate(std::size_t n) { return static_cast<T *>(IniTreeMemory::allocate(n * sizeof(T))); }
  void deallocate(T *p, std::size_t n) noexcept { IniTreeMemory::release(p, n * sizeof(T)); }
  // Growing leaves plain bytes and numbers unset: they are written over at once.
  template <typename U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
  template <typename U, typename... A> void construct(U *p, A &&...args) {
    ::new (static_cast<void *>(p)) U(std::forward<A>(args)...);
  }
  friend bool operator==(const BulkAllocator &, const BulkAllocator &) { return true; }
};

template <typename T> using Vector = std::vector<T, BulkAllocator<T>>;
} // namespace IniTreeMemory

// The INI document: an ordered forest of lines, each node holding one line's bytes exactly as they
// were read or typed. The walk order (a node, its descendants, then its next sibling) is the order
// of the lines in the file, and a node's line number is its position in that order counting from 0.
//
// Beside the lines the tree keeps every byte of the file that no node shows, so that a file read
// and saved unchanged is the same file byte for byte: each line's own line end (CR LF, LF, CRs
// before an LF, none on a last line), the line as read when its text dropped CRs from inside it,
// the empty lines, and everything from a 0x1A byte on. Empty lines belong to their place in the
// file, between two lines, not to either line: when lines are removed or moved away, the empty
// lines around them stay where they were, joined into one run, and lines inserted or moved to a
// place go right after the line before it, ahead of the empty lines there. A new line ends with
// the line end most lines of the file use (newLineEnd()).
//
// Built for files of a million lines: the bytes of a loaded file stay in one block that the nodes
// point into (a line typed or changed later gets its own QByteArray); a node knows its parent and
// its row, and children are kept as arrays of ids, so parent/row/child are O(1). Line numbers come
// from a numbering of the whole walk, made again once after the shape of the tree changed and a
// line number is asked for.
//
// Every change goes through the operations below, and each one tells the listeners.
class IniTree {
public:
  IniTree() = default;
  IniTree(const IniTree &) = delete;
  IniTree &operator=(const IniTree &) = delete;

  void addListener(IniTreeListener *listener);
  void removeListener(IniTreeListener *listener);

  // --- reading -------------------------------------------------------------------------------
  // Asking about a node that is not in the tree is a mistake of the caller: debug builds stop on
  // it, others answer with an empty text, a null node, -1 or 0.

  int size() const { return m_count; }
  bool isEmpty() const { return m_count == 0; }
  // True when the node is in the tree: not null, not removed, not from before the last refill.
  bool contains(IniNode node) const;

  QByteArray text(IniNode node) const;
  // The same bytes without a copy; valid until the tree next changes.
  QByteArrayView textView(IniNode node) const;
  // Null for a top-level node.
  IniNode parent(IniNode node) const;
  bool isTopLevel(IniNode node) const { return parent(node).isNull(); }
  // The node's position among its parent's children (among the top-level nodes for a top-level
  // one).
  int row(IniNode node) const;
  // 0 for a top-level node.
  int depth(IniNode node) const;
  // A null parent stands for the top level.
  int childCount(IniNode parent) const;
  IniNode child(IniNode parent, int row) const;
  // True when ancestor is node itself or lies above it.
  bool isAncestorOrSelf(IniNode ancestor, IniNode node) const;

  // Walk order. Null past either end.
  IniNode first() const;
  IniNode last() const;
  IniNode next(IniNode node) const;
  IniNode previous(IniNode node) const;
  // The last node of the node's block in walk order: its last descendant, or itself.
  IniNode lastInBlock(IniNode node) const;

  // The line number (position in walk order from 0) and its inverse.
  int lineOf(IniNode node) const;
  IniNode nodeAtLine(int line) const;

  // Calls f(IniNode node, int depth) for every node in walk order; f must not change the tree.
  template <typename F> void walk(F &&f) const;
  // The same for f(QByteArrayView text, int depth), without looking each node up again.
  template <typename F> void walkTexts(F &&f) const {
    walk([&](IniNode node, int depth) { f(viewOf(m_slots[size_t(node.id() - m_base)]), depth); });
  }

  // --- the bytes around the lines -------------------------------------------------------------

  // The empty lines right before the line, as bytes (CRs and LFs).
  QByteArray emptyLinesBefore(IniNode node) const;
  // The bytes the line ends with: its own as read, newLineEnd() for a line made here; empty for a
  // last line read without a line end. (A line that no longer ends the file is written with
  // newLineEnd() in place of a line end without an LF.)
  QByteArray lineEnd(IniNode node) const;
  // The empty lines after the last line.
  QByteArray emptyLinesAtEnd() const { return m_emptyLinesAtEnd; }
  // Everything from the first 0x1A byte on, which ends the text: written back after the lines.
  QByteArray afterText() const { return m_afterText; }
  // The line end of new lines: the one most lines of the file read use; CR LF when they tie and
  // for a tree that was not read from a file.
  QByteArray newLineEnd() const { return m_newLineEnd; }

  // Calls f(QByteArrayView piece) with the bytes of the file the tree holds, in order and in
  // pieces: for each line in walk order the empty lines before it, its text (the line as read,
  // when its text dropped CRs and was not changed since), its line end; then the empty lines at
  // the end and the bytes from 0x1A on.
  template <typename F> void walkBytes(F &&f) const;

  // --- changing ------------------------------------------------------------------------------

  // The line end, the empty lines around the line and its place stay as they are.
  void setText(IniNode node, QByteArray text);
  // The new node becomes the row-th child of parent (a top-level node for a null parent), ending
  // with newLineEnd(), right after the line before it in walk order.
  IniNode insert(IniNode parent, int row, QByteArray text);
  // The new node becomes a sibling placed immediately before `before`.
  IniNode insertBefore(IniNode before, QByteArray text);
  // The new node becomes the last child of parent (the last top-level node for a null parent).
  IniNode appendChild(IniNode parent, QByteArray text);
  IniNode appendTopLevel(QByteArray text) { return appendChild(IniNode(), std::move(text)); }
  // As appendChild(), for a script's change that should leave the file's shape as it was: when
  // the node becomes the last line after a last line that had no line end, it has none either,
  // so the file still ends without one.
  IniNode appendKeepingShape(IniNode parent, QByteArray text);
  // What remove() took out of the tree: the removed lines, kept aside with their texts, line ends
  // and the empty lines among them, to be put back by insert(). Valid until the tree is refilled.
  class Removed {
  public:
    Removed() = default;
    bool isNull() const { return m_index < 0; }

  private:
    friend class IniTree;
    qint32 m_base = 0;
    qint32 m_index = -1;
    quint64 m_serial = 0;
  };

  // Removes the node with all its descendants. The empty lines before it join those after its
  // block, where they stood.
  Removed remove(IniNode node);
  // What remove() returned for a node that is removed and was not put back since (a listener
  // hears of a removal before remove() returns); the null Removed for any other node.
  Removed removal(IniNode node) const;
  // Puts removed lines back, once, as the row-th child of parent, under their old handles and with
  // all their bytes. Put back at the place they left (as undoing the removal does), the empty
  // lines that stood before them there go back before them, so the file's bytes are those from
  // before the removal. Returns the node, or the null node (changing nothing) when the lines are
  // not removed lines of this tree or the parent is not in the tree.
  IniNode insert(IniNode parent, int row, const Removed &lines);
  // Moves the node with its descendants so that it becomes newParent's child at newRow, where
  // newRow counts newParent's children before the move (as Qt's beginMoveRows does). Returns false
  // and changes nothing when the node would not move or would move into its own block.
  //
  // The empty lines before the node stay at its old place, joined with those after its block; at
  // the new place it goes right after the line before it. When the empty lines at the new place
  // begin with `emptyLinesBefore`, those go before the node instead: moving a node back to where
  // it came from with what emptyLinesBefore() said there restores the file's bytes exactly.
  bool move(IniNode node, IniNode newParent, int newRow, QByteArrayView emptyLinesBefore = {});
  bool moveBefore(IniNode node, IniNode before);
  bool moveToEnd(IniNode node, IniNode newParent);
  void clear();
  // Replaces the whole content with source's in one step, as a refill does; source is left
  // empty. Handles into either tree from before name no node afterwards.
  void takeContent(IniTree &source);
  // Exchanges the whole content (the lines and the bytes around them) with other's in one step,
  // as a refill does. The lines coming in from a tree of their own get handles no line of this
  // tree has had; lines that left this tree by an earlier exchange come back under their old
  // handles, with the removals of theirs that could still be put back. Exchanging twice with the
  // same tree gives back the content, handles and all: the undo of a replaced file. Each costs
  // no copy of the lines, only the tree's notice of a reset.
  void exchangeContent(IniTree &other);

  // Replaces the whole content in one step: the tree is emptied when the Refill starts, the nodes
  // appended through it are not announced one by one, and the listeners hear of a reset instead
  // when the Refill ends (also when it ends by an exception, keeping what was appended so far).
  class Refill {
  public:
    explicit Refill(IniTree &tree);
    ~Refill();
    Refill(const Refill &) = delete;
    Refill &operator=(const Refill &) = delete;

    IniNode appendChild(IniNode parent, QByteArray text);
    IniNode appendTopLevel(QByteArray text) { return appendChild(IniNode(), std::move(text)); }

    // For a loader: a block of the given size that the tree keeps, for the file's bytes. Asking
    // again resizes it, keeping its bytes. Nodes then take their text from a range of it.
    char *textBlock(qsizetype bytes);
    void reserveNodes(qsizetype count);
    // Without a line end the node ends with newLineEnd(); with one, with the bytes it was read
    // with.
    IniNode appendFromBlock(IniNode parent, qsizetype offset, qsizetype length);
    IniNode appendFromBlock(IniNode parent, qsizetype offset, qsizetype length,
                            QByteArrayView lineEnd);

    // The bytes around a node just appended, as read: the empty lines before it, and the line as
    // read when its text dropped CRs from inside it.
    void setEmptyLinesBefore(IniNode node, QByteArrayView emptyLines);
    void setLineAsRead(IniNode node, QByteArray line);
    // The empty lines after the last line, and the bytes from a 0x1A byte on. The line end of
    // new lines becomes the one that most lines read end with (LF or CR LF, the empty ones
    // counted too; CR LF when they tie).
    void setEnd(QByteArrayView emptyLines, QByteArray afterText);

  private:
    void countEnds(QByteArrayView emptyLines);

    IniTree &m_tree;
    qsizetype m_crLfEnds = 0;
    qsizetype m_lfEnds = 0;
  };

private:
  static constexpr qint32 kTopLevel = -1;
  static constexpr qint32 kNoChildren = -1;

  // A slot's line end.
  enum End : quint8 {
    kEndNew,  // newLineEnd()
    kEndCrLf, // CR LF
    kEndLf,   // LF
    kEndNone, // none: the last line of a file without a final line end
    kEndOdd,  // other bytes (CRs before the LF, a CR at the end), in m_oddEnds
  };
  enum Flag : quint8 {
    kRemoved = 1, // the line left the tree; a remove() may still put it back
    kAsRead = 2,  // its line as read, with CRs inside, is in m_linesAsRead
    kHasGap = 4,  // empty lines stand before it: their code is in m_gaps
  };
  // The empty lines before a slot's line, as a code: 0 none; n (1 to kGapRun) n CR LF;
  // kGapRun + n (n from 1 to kGapRun) n LF; kGapBytes + i any other bytes, m_gapBytes[i].
  static constexpr quint32 kGapRun = 16;
  static constexpr quint32 kGapBytes = 2 * kGapRun + 1;

  // A line of the block longer than this keeps its own copy instead.
  static constexpr qsizetype kMaxBlockLength = (qsizetype(1) << 26) - 1;

  // 24 bytes: a million lines take a million slots.
  struct Slot {
    // >= 0: offset of the text in m_block; < 0: ~index of its QByteArray in m_texts.
    qint64 text;
    quint32 length : 26; // of a text in m_block
    quint32 end : 3;     // End
    quint32 flags : 3;   // Flag
    qint32 parent;
    qint32 row;
    qint32 children; // index in m_childLists, or kNoChildren
  };

  // The children of one node. A loaded file's lines come in order, so each section's lines take
  // a run of one shared array, m_flatChildren; a list gets its own vector when it is first changed.
  struct ChildList {
    qint64 flatStart = -1; // >= 0: the ids are m_flatChildren[flatStart, flatStart + flatCount)
    qint32 flatCount = 0;
    std::vector<qint32> own;
  };

  // Slots are indexed from 0; a node's id is m_base + its slot index, and m_base moves past every
  // id handed out whenever the tree is refilled.
  qint32 indexOf(IniNode node) const; // -1 when the node is not in the tree
  IniNode nodeAt(qint32 index) const { return IniNode::fromId(m_base + index); }
  const Slot *slotOf(IniNode node) const;
  QByteArrayView viewOf(const Slot &slot) const;
  std::span<const qint32> childrenOf(qint32 parentIndex) const;
  std::span<const qint32> childrenOf(const ChildList &list) const;
  // The children as a vector that may be changed; a node without children gets an empty list.
  std::vector<qint32> &childrenForChange(qint32 parentIndex);
  qint32 newChildList(Slot &parent);
  void dropChildList(Slot &slot);
  qint64 storeText(QByteArray text);
  QByteArrayView gapView(quint32 gap) const;
  quint32 gapCode(QByteArrayView emptyLines);
  // The code of the empty lines before a slot's line (0 for none), and a new one.
  quint32 gapOf(qint32 index) const;
  void setGap(qint32 index, quint32 gap);
  QByteArrayView endView(qint32 index, const Slot &slot) const;
  // The bytes a save writes for the line before its line end.
  QByteArrayView bytesOf(qint32 index, const Slot &slot) const;
  // The empty lines after a node's block: before the next node in walk order, or at the end.
  QByteArrayView gapAfterBlock(qint32 index) const;
  void setGapAfterBlock(qint32 index, QByteArrayView emptyLines);
  qint32 nextAfterBlock(qint32 index) const;
  // The node's empty lines join those after its block, as it leaves its place.
  void leavePlace(qint32 index);
  // At its new place, the node takes the first empty lines there when they are `wanted`.
  void takePlace(qint32 index, QByteArrayView wanted);
  void setFlagsInBlock(qint32 index, bool removed);
  // The end of the ids the content's slots stand for.
  qint64 idEnd() const { return qint64(m_base) + qint64(m_slots.size()); }
  // Before a new slot: ids past the content's end that another content of this tree took (see
  // exchangeContent()) are passed over, so that a handle never names a second line.
  void passTakenIds();
  IniNode quietAppend(qint32 parentIndex, qint64 text, qsizetype length, quint8 end = kEndNew);
  void resetContent();
  // Swaps the lines and every byte kept beside them (not the ids' base nor the removal serials):
  // the one list of what a content is, for takeContent() and exchangeContent().
  void swapLines(IniTree &other);
  void renumberRows(qint32 parentIndex, int from);
  void ensureLines() const;
  void shapeChanged() { m_linesValid = false; }
  template <typename Method, typename... Args> void notify(Method method, Args... args);

  IniTreeMemory::Vector<Slot> m_slots;
  IniTreeMemory::Vector<char> m_block;
  std::vector<QByteArray> m_texts;
  std::vector<qint32> m_top;
  std::vector<ChildList> m_childLists;
  IniTreeMemory::Vector<qint32> m_flatChildren;
  std::vector<qint32> m_freeChildLists;
  qint32 m_base = 0;
  int m_count = 0;
  // The ids a tree hands out, and the contents that share them: every tree has its own id space
  // (m_ownSpace), and a content takes the space of the tree it was filled in or exchanged into.
  // m_issued is the end of the ids this tree has handed out to any content.
  static quint64 newIdSpace();
  const quint64 m_ownSpace = newIdSpace();
  quint64 m_idSpace = m_ownSpace;
  qint64 m_issued = 0;
  // The bytes around the lines.
  std::vector<QByteArray> m_gapBytes;
  std::unordered_map<qint32, quint32> m_gaps; // slot index: code, for slots with kHasGap
  std::unordered_map<qint32, QByteArray> m_oddEnds;
  std::unordered_map<qint32, QByteArray> m_linesAsRead;
  // The lines that remove() was asked for, each with the serial of its Removed.
  std::unordered_map<qint32, quint64> m_removals;
  quint64 m_nextRemoval = 1;
  QByteArray m_emptyLinesAtEnd;
  QByteArray m_afterText;
  QByteArray m_newLineEnd = QByteArrayLiteral("\r\n");
  std::vector<IniTreeListener *> m_listeners;

  // Walk-order numbering, made again on demand after the shape changed.
  mutable bool m_linesValid = true;
  mutable IniTreeMemory::Vector<qint32> m_lineOfSlot;
  mutable IniTreeMemory::Vector<qint32> m_slotAtLine;
};

template <typename F> void IniTree::walk(F &&f) const {
  // An explicit stack of (children, next index) keeps deep trees off the call stack.
  struct Level {
    std::span<const qint32> children;
    size_t next;
  };
  std::vector<Level> stack;
  stack.push_back({std::span<const qint32>(m_top), 0});
  while (!stack.empty()) {
    Level &level = stack.back();
    if (level.next == level.children.size()) {
      stack.pop_back();
      continue;
    }
    const qint32 index = level.children[level.next++];
    const int depth = static_cast<int>(stack.size()) - 1;
    f(nodeAt(index), depth);
    const qint32 children = m_slots[size_t(index)].children;
    if (children != kNoChildren)
      stack.push_back({childrenOf(m_childLists[size_t(children)]), 0});
  }
}

template <typename F> void IniTree::walkBytes(F &&f) const {
  int left = m_count;
  walk([&](IniNode node, int) {
    const qint32 index = node.id() - m_base;
    const Slot &slot = m_slots[size_t(index)];
    if (slot.flags & kHasGap)
      f(gapView(gapOf(index)));
    f(bytesOf(index, slot));
    QByteArrayView end = endView(index, slot);
    // Without an LF, anything written after the line would join it.
    if ((--left > 0 || !m_emptyLinesAtEnd.isEmpty()) && !end.endsWith('\n'))
      end = m_newLineEnd;
    f(end);
  });
  f(QByteArrayView(m_emptyLinesAtEnd));
  f(QByteArrayView(m_afterText));
}
