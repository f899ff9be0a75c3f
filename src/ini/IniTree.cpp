#include "IniTree.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

// The default handlers do nothing, so a listener overrides just the notices it needs.
void IniTreeListener::nodeAboutToBeInserted(IniNode, int) {}
void IniTreeListener::nodeInserted(IniNode) {}
void IniTreeListener::nodeAboutToBeRemoved(IniNode) {}
void IniTreeListener::nodeRemoved(IniNode, int) {}
void IniTreeListener::nodeAboutToBeMoved(IniNode, IniNode, int) {}
void IniTreeListener::nodeMoved(IniNode) {}
void IniTreeListener::textAboutToChange(IniNode) {}
void IniTreeListener::textChanged(IniNode) {}
void IniTreeListener::treeAboutToBeReset() {}
void IniTreeListener::treeReset() {}

// --- memory ----------------------------------------------------------------------------------

#ifdef Q_OS_LINUX
namespace {
// Blocks from this size on are mapped on their own, in huge pages where the system has them, and
// given all their pages at once. A million-line file fills tens of megabytes, and faulting them in
// 4 KiB at a time costs several times more than reading the file (much more under a hypervisor).
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 8192 and 8192 stay 8192.
std::size_t wholePages(std::size_t bytes) {
  const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}
} // namespace
#endif

// The size alone decides where the memory comes from, and release makes the same choice from the
// size it is given. A block must therefore be released with the byte count it was allocated with.
void *IniTreeMemory::allocate(std::size_t bytes) {
#ifdef Q_OS_LINUX
  if (bytes >= kHugePage) {
    // Map a huge page more than needed and cut the mapping down to an aligned start.
    const std::size_t length = wholePages(bytes);
    // The extra huge page guarantees an aligned start with the full length behind it. With 5 MiB
    // wanted and a mapping at 3 MiB, the aligned start is 4 MiB: 1 MiB is cut off in front and, as
    // the mapping ends at 10 MiB, another 1 MiB behind 9 MiB.
    void *mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
      throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start)
      ::munmap(mapped, aligned - start);
    if (const std::size_t tail = start + length + kHugePage - (aligned + length); tail > 0)
      ::munmap(reinterpret_cast<void *>(aligned + length), tail);
    void *block = reinterpret_cast<void *>(aligned);
    ::madvise(block, length, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    ::madvise(block, length, MADV_POPULATE_WRITE); // older kernels fault the pages in as used
#endif
    return block;
  }
#endif
  return ::operator new(bytes);
}

void IniTreeMemory::release(void *block, std::size_t bytes) noexcept {
#ifdef Q_OS_LINUX
  if (bytes >= kHugePage) {
    ::munmap(block, wholePages(bytes));
    return;
  }
#endif
  ::operator delete(block, bytes);
}

// --- listeners -------------------------------------------------------------------------------

void IniTree::addListener(IniTreeListener *listener) {
  // Adding a listener twice has no effect, so it gets each notice once.
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void IniTree::removeListener(IniTreeListener *listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                    m_listeners.end());
}

// Calls the listeners in the order they were added. The loop runs over m_listeners itself, so a
// handler must not add or remove listeners during the call.
template <typename Method, typename... Args> void IniTree::notify(Method method, Args... args) {
  for (IniTreeListener *listener : m_listeners)
    (listener->*method)(args...);
}

// --- reading ---------------------------------------------------------------------------------

qint32 IniTree::indexOf(IniNode node) const {
  if (node.isNull())
    return -1;
  // The subtraction is done in 64 bits so that an id far below or above m_base cannot wrap round
  // into a valid index.
  const qint64 index = qint64(node.id()) - m_base;
  if (index < 0 || index >= qint64(m_slots.size()))
    return -1;
  if (m_slots[size_t(index)].flags & kRemoved)
    return -1;
  return qint32(index);
}

bool IniTree::contains(IniNode node) const {
  return indexOf(node) >= 0;
}

// A node that is not in the tree stops a debug build; in a release build the caller gets null and
// answers with an empty value.
const IniTree::Slot *IniTree::slotOf(IniNode node) const {
  const qint32 index = indexOf(node);
  Q_ASSERT_X(index >= 0, "IniTree", "a node that is not in the tree");
  return index >= 0 ? &m_slots[size_t(index)] : nullptr;
}

QByteArrayView IniTree::viewOf(const Slot &slot) const {
  // A text at or above 0 is an offset into m_block; a negative one is the complement of an index
  // into m_texts. Index 0 is stored as -1 and index 4 as -5, so the two never overlap. The slot's
  // length counts only for block texts.
  if (slot.text >= 0)
    return QByteArrayView(m_block.data() + slot.text, slot.length);
  return m_texts[size_t(~slot.text)];
}

// A list is either a run in the shared m_flatChildren, as loading leaves it, or a vector of its
// own once it has been changed out of order. A flatStart of -1 marks the second form.
std::span<const qint32> IniTree::childrenOf(const ChildList &list) const {
  if (list.flatStart >= 0)
    return {m_flatChildren.data() + list.flatStart, size_t(list.flatCount)};
  return list.own;
}

std::span<const qint32> IniTree::childrenOf(qint32 parentIndex) const {
  if (parentIndex < 0)
    return m_top;
  const qint32 list = m_slots[size_t(parentIndex)].children;
  if (list == kNoChildren)
    return {};
  return childrenOf(m_childLists[size_t(list)]);
}

qint32 IniTree::newChildList(Slot &parent) {
  // Takes a list index given back by dropChildList before growing m_childLists. Growing may move
  // the lists, so a reference to one must not be held across this call.
  if (m_freeChildLists.empty()) {
    parent.children = qint32(m_childLists.size());
    m_childLists.emplace_back();
  } else {
    parent.children = m_freeChildLists.back();
    m_freeChildLists.pop_back();
  }
  return parent.children;
}

// Gives the child vector to be edited, making a list for a parent that has none. The caller has to
// leave at least one child in it or call dropChildList. The reference holds only until another
// list is created.
std::vector<qint32> &IniTree::childrenForChange(qint32 parentIndex) {
  if (parentIndex < 0)
    return m_top;
  Slot &parent = m_slots[size_t(parentIndex)];
  ChildList &list =
      m_childLists[size_t(parent.children == kNoChildren ? newChildList(parent) : parent.children)];
  // A run in the shared array cannot grow or shrink in the middle without shifting its neighbours,
  // so the first change copies it out. The old run stays unused in m_flatChildren.
  if (list.flatStart >= 0) {
    const std::span<const qint32> flat = childrenOf(list);
    list.own.assign(flat.begin(), flat.end());
    list.flatStart = -1;
    list.flatCount = 0;
  }
  return list.own;
}

// A parent whose last child left has no child list, so "has children" is a plain test.
void IniTree::dropChildList(Slot &slot) {
  if (slot.children == kNoChildren)
    return;
  // The entry is emptied before its index goes on the free list, so the next parent to get it
  // starts with no children. lastInBlock and next rely on this as well: they read the last or
  // first child without testing for an empty list.
  m_childLists[size_t(slot.children)] = ChildList();
  m_freeChildLists.push_back(slot.children);
  slot.children = kNoChildren;
}

QByteArray IniTree::text(IniNode node) const {
  const Slot *s = slotOf(node);
  if (s == nullptr)
    return QByteArray();
  if (s->text < 0)
    return m_texts[size_t(~s->text)];
  return QByteArray(m_block.data() + s->text, s->length);
}

// Makes no copy: the view points into the tree's storage, so it must not be kept across a change
// of this text or a refill. text() returns an array that can be kept.
QByteArrayView IniTree::textView(IniNode node) const {
  const Slot *s = slotOf(node);
  return s == nullptr ? QByteArrayView() : viewOf(*s);
}

IniNode IniTree::parent(IniNode node) const {
  const Slot *s = slotOf(node);
  return s != nullptr && s->parent >= 0 ? nodeAt(s->parent) : IniNode();
}

int IniTree::row(IniNode node) const {
  const Slot *s = slotOf(node);
  return s == nullptr ? -1 : s->row;
}

int IniTree::depth(IniNode node) const {
  const Slot *s = slotOf(node);
  int depth = 0;
  for (qint32 p = s == nullptr ? kTopLevel : s->parent; p >= 0; p = m_slots[size_t(p)].parent)
    ++depth;
  return depth;
}

// A null parent asks for the number of top-level nodes; a parent that is no longer in the tree has
// 0 children.
int IniTree::childCount(IniNode parent) const {
  if (parent.isNull())
    return int(m_top.size());
  const qint32 index = indexOf(parent);
  return index < 0 ? 0 : int(childrenOf(index).size());
}

IniNode IniTree::child(IniNode parent, int row) const {
  const qint32 parentIndex = indexOf(parent);
  if (!parent.isNull() && parentIndex < 0)
    return IniNode();
  const std::span<const qint32> children = childrenOf(parentIndex);
  if (row < 0 || size_t(row) >= children.size())
    return IniNode();
  return nodeAt(children[size_t(row)]);
}

bool IniTree::isAncestorOrSelf(IniNode ancestor, IniNode node) const {
  const qint32 a = indexOf(ancestor);
  if (a < 0)
    return false;
  // Climbs from the node towards the top, so the cost is its depth and not the size of the
  // ancestor's block. A node that is gone gives -1 and ends the loop at once.
  for (qint32 n = indexOf(node); n >= 0; n = m_slots[size_t(n)].parent)
    if (n == a)
      return true;
  return false;
}

IniNode IniTree::first() const {
  return m_top.empty() ? IniNode() : nodeAt(m_top.front());
}

IniNode IniTree::last() const {
  return m_top.empty() ? IniNode() : lastInBlock(nodeAt(m_top.back()));
}

// Follows the last child downwards until a line has none, which gives the last line of the block
// in file order. A node without children is its own last line.
IniNode IniTree::lastInBlock(IniNode node) const {
  qint32 index = indexOf(node);
  if (index < 0)
    return IniNode();
  while (m_slots[size_t(index)].children != kNoChildren)
    index = childrenOf(index).back();
  return nodeAt(index);
}

// Steps in file order: first child, then next sibling, then the next sibling of an ancestor. With
// section A holding a1 and a2 and then section B, a2 has no sibling after it, so the loop climbs
// to A and returns B.
IniNode IniTree::next(IniNode node) const {
  qint32 index = indexOf(node);
  if (index < 0)
    return IniNode();
  if (m_slots[size_t(index)].children != kNoChildren)
    return nodeAt(childrenOf(index).front());
  // The next sibling of the node or of its nearest ancestor that has one.
  for (;;) {
    const Slot &s = m_slots[size_t(index)];
    const std::span<const qint32> siblings = childrenOf(s.parent);
    if (size_t(s.row) + 1 < siblings.size())
      return nodeAt(siblings[size_t(s.row) + 1]);
    if (s.parent < 0)
      return IniNode();
    index = s.parent;
  }
}

IniNode IniTree::previous(IniNode node) const {
  const qint32 index = indexOf(node);
  if (index < 0)
    return IniNode();
  const Slot &s = m_slots[size_t(index)];
  // The line before a node is the last line inside the sibling above it, not that sibling itself.
  // Only a first child is directly preceded by its parent.
  if (s.row > 0)
    return lastInBlock(nodeAt(childrenOf(s.parent)[size_t(s.row) - 1]));
  return s.parent >= 0 ? nodeAt(s.parent) : IniNode();
}

// --- the bytes around the lines ----------------------------------------------------------------

namespace {
constexpr char kCrLfs[] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
constexpr char kLfs[] = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";

// n times the line end, when the bytes are that and n is at most max.
qsizetype runOf(QByteArrayView bytes, QByteArrayView end, qsizetype max) {
  if (bytes.size() % end.size() != 0 || bytes.size() / end.size() > max)
    return 0;
  for (qsizetype at = 0; at < bytes.size(); at += end.size())
    if (bytes.sliced(at, end.size()) != end)
      return 0;
  return bytes.size() / end.size();
}

QByteArray joined(QByteArrayView a, QByteArrayView b) {
  QByteArray bytes;
  bytes.reserve(a.size() + b.size());
  bytes.append(a).append(b);
  return bytes;
}
} // namespace

// Turns a gap code back into bytes. With runs of up to 16, code 3 is three CR LF, code 19 is three
// LF (19 - 16), and codes from kGapBytes on index m_gapBytes. The ranges are tested in rising
// order.
QByteArrayView IniTree::gapView(quint32 gap) const {
  if (gap == 0)
    return {};
  if (gap <= kGapRun)
    return QByteArrayView(kCrLfs, 2 * qsizetype(gap));
  if (gap <= 2 * kGapRun)
    return QByteArrayView(kLfs, qsizetype(gap - kGapRun));
  return m_gapBytes[size_t(gap - kGapBytes)];
}

// Packs the empty lines before a node into one number, so the usual short runs need no storage of
// their own. Mixed bytes such as CR LF LF fit neither run, and a run of 17 is too long; both are
// stored whole in m_gapBytes.
quint32 IniTree::gapCode(QByteArrayView emptyLines) {
  if (emptyLines.isEmpty())
    return 0;
  static_assert(sizeof kCrLfs == 2 * kGapRun + 1 && sizeof kLfs == kGapRun + 1);
  // There is one slot per line, so a larger slot costs memory on each of them: at 24 bytes a
  // million lines take 24 MB.
  static_assert(sizeof(Slot) == 24);
  if (const qsizetype n = runOf(emptyLines, "\r\n", kGapRun))
    return quint32(n);
  if (const qsizetype n = runOf(emptyLines, "\n", kGapRun))
    return kGapRun + quint32(n);
  // Runs stored here stay until the next refill; they come from odd files and from the rare
  // removal or move that joins two runs.
  m_gapBytes.push_back(emptyLines.toByteArray());
  return kGapBytes + quint32(m_gapBytes.size() - 1);
}

// The flag spares the lookup in m_gaps for lines with nothing before them. It must match the map
// exactly, as at() expects an entry to be there; setGap changes both together.
quint32 IniTree::gapOf(qint32 index) const {
  if (!(m_slots[size_t(index)].flags & kHasGap))
    return 0;
  return m_gaps.at(index);
}

void IniTree::setGap(qint32 index, quint32 gap) {
  Slot &slot = m_slots[size_t(index)];
  if (gap == 0) {
    if (slot.flags & kHasGap)
      m_gaps.erase(index);
    slot.flags = slot.flags & ~kHasGap;
    return;
  }
  slot.flags = slot.flags | kHasGap;
  m_gaps[index] = gap;
}

QByteArrayView IniTree::endView(qint32 index, const Slot &slot) const {
  switch (slot.end) {
  case kEndCrLf:
    return "\r\n";
  case kEndLf:
    return "\n";
  case kEndNone:
    return {};
  case kEndOdd:
    return m_oddEnds.at(index);
  // A line added by an edit stores no bytes of its own. Its end is looked up here each time, so it
  // follows whatever m_newLineEnd the tree has now.
  case kEndNew:
  default:
    return m_newLineEnd;
  }
}

// With "a\rb" read and "ab" as the text, the line is given as read. Once the text is set to "abc"
// the comparison fails and the text is given; set back to "ab", the line as read is given again.
// setText thus need not touch m_linesAsRead.
QByteArrayView IniTree::bytesOf(qint32 index, const Slot &slot) const {
  const QByteArrayView text = viewOf(slot);
  if (!(slot.flags & kAsRead))
    return text;
  // The line as read stands while the text is still what it gives without its CRs.
  const QByteArray &read = m_linesAsRead.at(index);
  qsizetype at = 0;
  for (const char c : read) {
    if (c == '\r')
      continue;
    if (at == text.size() || text[at] != c)
      return text;
    ++at;
  }
  return at == text.size() ? QByteArrayView(read) : text;
}

// Gives the first line after the node and all its descendants, or -1 when the block ends the file.
// The node must be linked in and not marked removed, since the walk goes through indexOf.
qint32 IniTree::nextAfterBlock(qint32 index) const {
  const IniNode after = next(lastInBlock(nodeAt(index)));
  return after ? after.id() - m_base : -1;
}

// Empty lines belong to the line after them; those after the last line have no such line and are
// held in m_emptyLinesAtEnd. This pair of methods hides the difference from leavePlace and
// takePlace.
QByteArrayView IniTree::gapAfterBlock(qint32 index) const {
  const qint32 after = nextAfterBlock(index);
  return after >= 0 ? gapView(gapOf(after)) : QByteArrayView(m_emptyLinesAtEnd);
}

void IniTree::setGapAfterBlock(qint32 index, QByteArrayView emptyLines) {
  const qint32 after = nextAfterBlock(index);
  if (after >= 0)
    setGap(after, gapCode(emptyLines));
  else
    m_emptyLinesAtEnd = emptyLines.toByteArray();
}

// Hands the empty lines before a block to whatever follows it, so that taking the block out loses
// none. Two before the block and one after it become three. It must run before the block is
// unlinked, while the line after it can still be found.
void IniTree::leavePlace(qint32 index) {
  // The slot keeps its code: a removed line that is put back looks for these empty lines.
  const quint32 gap = gapOf(index);
  if (gap != 0)
    setGapAfterBlock(index, joined(gapView(gap), gapAfterBlock(index)));
}

// The reverse of leavePlace, run once the block is linked in. If the empty lines at the new place
// begin with those wanted, they are split: of three with two wanted, two go before the block and
// one stays after it. Otherwise the block gets none and the place keeps all of its own, so no
// empty line is made up or lost.
void IniTree::takePlace(qint32 index, QByteArrayView wanted) {
  // A copy, because setGapAfterBlock may overwrite the bytes it would otherwise still be reading
  // from.
  const QByteArray there = gapAfterBlock(index).toByteArray();
  if (wanted.isEmpty() || !there.startsWith(wanted)) {
    setGap(index, 0);
    return;
  }
  setGap(index, gapCode(wanted));
  setGapAfterBlock(index, QByteArrayView(there).sliced(wanted.size()));
}

QByteArray IniTree::emptyLinesBefore(IniNode node) const {
  const Slot *s = slotOf(node);
  return s == nullptr ? QByteArray() : gapView(gapOf(indexOf(node))).toByteArray();
}

QByteArray IniTree::lineEnd(IniNode node) const {
  const Slot *s = slotOf(node);
  return s == nullptr ? QByteArray() : endView(indexOf(node), *s).toByteArray();
}

// Numbers the whole tree in one walk and keeps the answer while m_linesValid holds, so a series of
// lookups between edits pays for one walk. The tables change behind a const method, so even two
// readers must not call this at the same time.
void IniTree::ensureLines() const {
  if (m_linesValid)
    return;
  m_lineOfSlot.resize(m_slots.size());
  // m_count is the number of nodes in the tree without the removed ones, so the walk fills this
  // table exactly. The table by slot has room for removed slots too; lineOf turns those away
  // before reading it.
  m_slotAtLine.resize(size_t(m_count));
  qint32 line = 0;
  walk([&](IniNode node, int) {
    const qint32 index = node.id() - m_base;
    m_lineOfSlot[size_t(index)] = line;
    m_slotAtLine[size_t(line)] = index;
    ++line;
  });
  m_linesValid = true;
}

int IniTree::lineOf(IniNode node) const {
  const qint32 index = indexOf(node);
  if (index < 0)
    return -1;
  ensureLines();
  return m_lineOfSlot[size_t(index)];
}

IniNode IniTree::nodeAtLine(int line) const {
  if (line < 0 || line >= m_count)
    return IniNode();
  ensureLines();
  return nodeAt(m_slotAtLine[size_t(line)]);
}

// --- changing --------------------------------------------------------------------------------

void IniTree::renumberRows(qint32 parentIndex, int from) {
  const std::span<const qint32> children = childrenOf(parentIndex);
  for (size_t r = size_t(std::max(from, 0)); r < children.size(); ++r)
    m_slots[size_t(children[r])].row = qint32(r);
}

qint64 IniTree::storeText(QByteArray text) {
  m_texts.push_back(std::move(text));
  return ~qint64(m_texts.size() - 1);
}

// Changes the text alone: parent, children, line end and empty lines stay, even if the new text
// would or would not read as a section line. The notices go out even when the text is the same as
// before.
void IniTree::setText(IniNode node, QByteArray text) {
  const qint32 index = indexOf(node);
  Q_ASSERT_X(index >= 0, "IniTree::setText", "a node that is not in the tree");
  if (index < 0)
    return;
  notify(&IniTreeListener::textAboutToChange, node);
  Slot &s = m_slots[size_t(index)];
  if (s.text < 0)
    m_texts[size_t(~s.text)] = std::move(text);
  else
    s.text = storeText(std::move(text)); // the loaded bytes stay unused in the block
  notify(&IniTreeListener::textChanged, node);
}

IniNode IniTree::insert(IniNode parent, int row, QByteArray text) {
  const qint32 parentIndex = indexOf(parent);
  Q_ASSERT_X(parent.isNull() || parentIndex >= 0, "IniTree::insert", "parent not in the tree");
  if (!parent.isNull() && parentIndex < 0)
    return IniNode();
  // A row outside the list is clamped, so a negative one inserts first and a large one appends.
  // Listeners are told the clamped row.
  row = std::clamp(row, 0, int(childrenOf(parentIndex).size()));

  notify(&IniTreeListener::nodeAboutToBeInserted, parent, row);
  // Must come before the index is taken, as it may add filler slots and so change the next free
  // index.
  passTakenIds();
  const qint32 index = qint32(m_slots.size());
  // The new line has no empty lines of its own. Those before the node that stood at this row stay
  // with that node and so follow the new line.
  m_slots.push_back(Slot{storeText(std::move(text)), 0, kEndNew, 0, parentIndex, row, kNoChildren});
  std::vector<qint32> &children = childrenForChange(parentIndex);
  children.insert(children.begin() + row, index);
  renumberRows(parentIndex, row + 1);
  ++m_count;
  shapeChanged();
  const IniNode node = nodeAt(index);
  notify(&IniTreeListener::nodeInserted, node);
  return node;
}

IniNode IniTree::insertBefore(IniNode before, QByteArray text) {
  Q_ASSERT_X(contains(before), "IniTree::insertBefore", "a node that is not in the tree");
  if (!contains(before))
    return IniNode();
  return insert(parent(before), row(before), std::move(text));
}

IniNode IniTree::appendChild(IniNode parent, QByteArray text) {
  // The largest row is clamped to the number of children, which puts the node last.
  return insert(parent, std::numeric_limits<int>::max(), std::move(text));
}

IniNode IniTree::appendKeepingShape(IniNode parent, QByteArray text) {
  const IniNode before = last();
  const bool unended = m_emptyLinesAtEnd.isEmpty() && m_afterText.isEmpty() && before &&
                       m_slots[size_t(indexOf(before))].end == kEndNone;
  const IniNode node = appendChild(parent, std::move(text));
  if (unended && node && !next(node))
    m_slots[size_t(indexOf(node))].end = kEndNone;
  return node;
}

IniTree::Removed IniTree::remove(IniNode node) {
  const qint32 index = indexOf(node);
  Q_ASSERT_X(index >= 0, "IniTree::remove", "a node that is not in the tree");
  if (index < 0)
    return {};
  const qint32 parentIndex = m_slots[size_t(index)].parent;
  const int row = m_slots[size_t(index)].row;
  const IniNode parent = parentIndex >= 0 ? nodeAt(parentIndex) : IniNode();

  // Sent while the node is still linked and readable. The notice after the removal passes the
  // parent and row instead, because the node no longer resolves.
  notify(&IniTreeListener::nodeAboutToBeRemoved, node);
  leavePlace(index);
  std::vector<qint32> &siblings = childrenForChange(parentIndex);
  siblings.erase(siblings.begin() + row);
  renumberRows(parentIndex, row);
  if (parentIndex >= 0 && siblings.empty())
    dropChildList(m_slots[size_t(parentIndex)]);
  // The slots stay with their texts and children, marked removed, so their ids are never handed
  // out again and the lines can come back.
  setFlagsInBlock(index, true);
  shapeChanged();
  Removed removed;
  removed.m_base = m_base;
  removed.m_index = index;
  removed.m_serial = m_nextRemoval++;
  // The serial tells removals of the same line apart. If a line is removed, put back and removed
  // again, the handle from the first removal no longer matches and is refused.
  m_removals[index] = removed.m_serial;
  notify(&IniTreeListener::nodeRemoved, parent, row);
  return removed;
}

// Marks or unmarks a block and keeps m_count in step. It uses a list of its own instead of
// recursion, so depth does not use up the stack. Only linked children are reached: a child removed
// by itself before its section stays removed when the section comes back.
void IniTree::setFlagsInBlock(qint32 index, bool removed) {
  std::vector<qint32> pending{index};
  while (!pending.empty()) {
    Slot &s = m_slots[size_t(pending.back())];
    pending.pop_back();
    if (s.children != kNoChildren) {
      const std::span<const qint32> children = childrenOf(m_childLists[size_t(s.children)]);
      pending.insert(pending.end(), children.begin(), children.end());
    }
    if (removed) {
      s.flags = s.flags | kRemoved;
      --m_count;
    } else {
      s.flags = s.flags & ~kRemoved;
      ++m_count;
    }
  }
}

// Finds the removal of a line by its old node. It works out the index itself because indexOf
// refuses removed lines. Only the top node of a removed block has an entry; for the lines below it
// the result is null.
IniTree::Removed IniTree::removal(IniNode node) const {
  const qint64 index = node.isNull() ? -1 : qint64(node.id()) - m_base;
  const auto removal = index < 0 || index >= qint64(m_slots.size())
                           ? m_removals.end()
                           : m_removals.find(qint32(index));
  Removed removed;
  if (removal == m_removals.end())
    return removed;
  removed.m_base = m_base;
  removed.m_index = removal->first;
  removed.m_serial = removal->second;
  return removed;
}

IniNode IniTree::insert(IniNode parent, int row, const Removed &lines) {
  const qint32 parentIndex = indexOf(parent);
  const auto removal = m_removals.find(lines.m_index);
  // The lines come back only if no refill has changed m_base, this very removal is still open and
  // the parent is in the tree. A parent inside the removed block fails the last test, as it is
  // itself marked removed.
  if (lines.isNull() || lines.m_base != m_base || removal == m_removals.end() ||
      removal->second != lines.m_serial || (!parent.isNull() && parentIndex < 0))
    return IniNode();
  m_removals.erase(removal);
  const qint32 index = lines.m_index;
  row = std::clamp(row, 0, int(childrenOf(parentIndex).size()));

  notify(&IniTreeListener::nodeAboutToBeInserted, parent, row);
  std::vector<qint32> &children = childrenForChange(parentIndex);
  children.insert(children.begin() + row, index);
  m_slots[size_t(index)].parent = parentIndex;
  renumberRows(parentIndex, row);
  // Has to come before takePlace, which looks for the line after the block through indexOf and
  // would find nothing for lines still marked removed.
  setFlagsInBlock(index, false);
  shapeChanged();
  // The code is still that of the empty lines the line had before it when it was removed.
  takePlace(index, gapView(gapOf(index)).toByteArray());
  const IniNode node = nodeAt(index);
  notify(&IniTreeListener::nodeInserted, node);
  return node;
}

bool IniTree::move(IniNode node, IniNode newParent, int newRow, QByteArrayView emptyLinesBefore) {
  const qint32 index = indexOf(node);
  const qint32 newParentIndex = indexOf(newParent);
  if (index < 0 || (!newParent.isNull() && newParentIndex < 0))
    return false;
  if (!newParent.isNull() && isAncestorOrSelf(node, newParent))
    return false; // a node cannot go into its own block
  const qint32 oldParentIndex = m_slots[size_t(index)].parent;
  const int oldRow = m_slots[size_t(index)].row;
  newRow = std::clamp(newRow, 0, int(childrenOf(newParentIndex).size()));
  // Rows are counted with the node still in its old place, so its own row and the one after it
  // both mean where it already is. This also means a move within one parent involves at least two
  // children, so that list cannot become empty below.
  if (oldParentIndex == newParentIndex && (newRow == oldRow || newRow == oldRow + 1))
    return false;

  notify(&IniTreeListener::nodeAboutToBeMoved, node, newParent, newRow);
  // Copied first: the tree's own empty lines change on the way.
  const QByteArray wanted = emptyLinesBefore.toByteArray();
  leavePlace(index);
  std::vector<qint32> &oldSiblings = childrenForChange(oldParentIndex);
  oldSiblings.erase(oldSiblings.begin() + oldRow);
  // Taking the node out shifts later siblings up by one. Moving A in A B C D to row 3, before D,
  // inserts at 2 and gives B C A D; moving D to row 1 needs no correction.
  const int at = (oldParentIndex == newParentIndex && newRow > oldRow) ? newRow - 1 : newRow;
  if (oldParentIndex != newParentIndex) {
    renumberRows(oldParentIndex, oldRow);
    if (oldParentIndex >= 0 && oldSiblings.empty())
      dropChildList(m_slots[size_t(oldParentIndex)]);
  }
  // oldSiblings must not be used from here on: this call may create a list and so move all of
  // them.
  std::vector<qint32> &newSiblings = childrenForChange(newParentIndex);
  newSiblings.insert(newSiblings.begin() + at, index);
  m_slots[size_t(index)].parent = newParentIndex;
  // Within one parent the rows between the old and new place change in either direction, so
  // numbering starts at the smaller of the two.
  renumberRows(newParentIndex, oldParentIndex == newParentIndex ? std::min(oldRow, at) : at);
  shapeChanged();
  takePlace(index, wanted);
  notify(&IniTreeListener::nodeMoved, node);
  return true;
}

bool IniTree::moveBefore(IniNode node, IniNode before) {
  if (!contains(before))
    return false;
  return move(node, parent(before), row(before));
}

bool IniTree::moveToEnd(IniNode node, IniNode newParent) {
  if (!newParent.isNull() && !contains(newParent))
    return false;
  return move(node, newParent, childCount(newParent));
}

quint64 IniTree::newIdSpace() {
  static std::atomic<quint64> spaces{0};
  // Counts from 1 and is atomic, so trees made on different threads still get different spaces.
  return ++spaces;
}

void IniTree::passTakenIds() {
  // Only after an exchange was undone and the content that came back grows: the ids past its
  // end belong to the content that went out, which handles may still name.
  if (idEnd() >= m_issued)
    return;
  const Slot taken{0, 0, kEndNew, kRemoved, kTopLevel, 0, kNoChildren};
  // The fillers are marked removed and so name no node. With m_base 0, 100 slots and 150 ids
  // issued, slots 100 to 149 are filled and the next node gets id 150.
  m_slots.resize(size_t(m_issued - m_base), taken);
}

void IniTree::resetContent() {
  // The next ids start past every id handed out so far, so no handle from before the refill can
  // name a node after it. Only after some thousand million nodes do the ids start again at 0.
  const qint64 next = std::max(m_issued, idEnd());
  m_base = next > std::numeric_limits<qint32>::max() / 2 ? 0 : qint32(next);
  m_issued = m_base;
  m_idSpace = m_ownSpace;
  // Swapping with an empty container gives the memory back at once, where clear() on a vector
  // would keep its capacity.
  IniTreeMemory::Vector<Slot>().swap(m_slots);
  IniTreeMemory::Vector<char>().swap(m_block);
  std::vector<QByteArray>().swap(m_texts);
  std::vector<qint32>().swap(m_top);
  std::vector<ChildList>().swap(m_childLists);
  IniTreeMemory::Vector<qint32>().swap(m_flatChildren);
  std::vector<qint32>().swap(m_freeChildLists);
  m_count = 0;
  IniTreeMemory::Vector<qint32>().swap(m_lineOfSlot);
  IniTreeMemory::Vector<qint32>().swap(m_slotAtLine);
  std::vector<QByteArray>().swap(m_gapBytes);
  m_gaps.clear();
  m_oddEnds.clear();
  m_linesAsRead.clear();
  m_removals.clear();
  m_emptyLinesAtEnd.clear();
  m_afterText.clear();
  m_newLineEnd = QByteArrayLiteral("\r\n");
  shapeChanged();
}

void IniTree::clear() {
  // A refill that appends nothing: its constructor empties the tree and its destructor, at the end
  // of this line's scope, sends the reset notice.
  Refill refill(*this);
}

void IniTree::takeContent(IniTree &source) {
  if (&source == this)
    return;
  notify(&IniTreeListener::treeAboutToBeReset);
  source.notify(&IniTreeListener::treeAboutToBeReset);
  resetContent();
  swapLines(source);
  // The removals came over with serials counted by the source, so its counter comes with them.
  std::swap(m_nextRemoval, source.m_nextRemoval);
  // The nodes keep their slots and so their shape; only their ids start at this tree's base.
  source.resetContent();
  shapeChanged();
  source.notify(&IniTreeListener::treeReset);
  notify(&IniTreeListener::treeReset);
}

// Swaps the contents so that a second call brings the first ones back with their ids. If this tree
// has 100 lines from id 0 and the other 40, those 40 get ids 100 to 139 here. The second call
// finds the same id space and just swaps the bases, so nodes from before the first call resolve
// again.
void IniTree::exchangeContent(IniTree &other) {
  if (&other == this)
    return;
  notify(&IniTreeListener::treeAboutToBeReset);
  other.notify(&IniTreeListener::treeAboutToBeReset);
  m_issued = std::max(m_issued, idEnd());
  if (other.m_idSpace != m_idSpace) {
    // Lines from another tree take ids past every id this tree has handed out; what could be put
    // back into their old tree cannot be put back here.
    other.m_issued = std::max(other.m_issued, other.idEnd());
    other.m_base = m_issued > std::numeric_limits<qint32>::max() / 2 ? 0 : qint32(m_issued);
    other.m_removals.clear();
    other.m_idSpace = m_idSpace;
    m_issued = other.idEnd();
  }
  std::swap(m_base, other.m_base);
  swapLines(other);
  shapeChanged();
  other.shapeChanged();
  other.notify(&IniTreeListener::treeReset);
  notify(&IniTreeListener::treeReset);
}

// Swaps what belongs to the lines, but not m_base, the id space or m_issued, which each caller
// handles in its own way. The line number tables are left out too, so both trees need shapeChanged
// afterwards. A new member holding data of the lines belongs here and in resetContent.
void IniTree::swapLines(IniTree &other) {
  m_slots.swap(other.m_slots);
  m_block.swap(other.m_block);
  m_texts.swap(other.m_texts);
  m_top.swap(other.m_top);
  m_childLists.swap(other.m_childLists);
  m_flatChildren.swap(other.m_flatChildren);
  m_freeChildLists.swap(other.m_freeChildLists);
  std::swap(m_count, other.m_count);
  m_gapBytes.swap(other.m_gapBytes);
  m_gaps.swap(other.m_gaps);
  m_oddEnds.swap(other.m_oddEnds);
  m_linesAsRead.swap(other.m_linesAsRead);
  m_removals.swap(other.m_removals);
  m_emptyLinesAtEnd.swap(other.m_emptyLinesAtEnd);
  m_afterText.swap(other.m_afterText);
  m_newLineEnd.swap(other.m_newLineEnd);
}

// Appends without notices, for use inside a Refill. The parent index must be valid or negative for
// the top level, and text already in the slot's encoding. No filler slots are needed, as
// resetContent has just set m_issued to m_base.
IniNode IniTree::quietAppend(qint32 parentIndex, qint64 text, qsizetype length, quint8 end) {
  const qint32 index = qint32(m_slots.size());
  qint32 row;
  if (parentIndex < 0) {
    row = qint32(m_top.size());
    m_top.push_back(index);
  } else {
    Slot &parent = m_slots[size_t(parentIndex)];
    const qint32 listIndex = parent.children;
    if (listIndex == kNoChildren) {
      ChildList &list = m_childLists[size_t(newChildList(parent))];
      list.flatStart = qint64(m_flatChildren.size());
      list.flatCount = 1;
      m_flatChildren.push_back(index);
      row = 0;
    } else if (ChildList &list = m_childLists[size_t(listIndex)];
               list.flatStart >= 0 &&
               list.flatStart + list.flatCount == qint64(m_flatChildren.size())) {
      // The usual case while loading: the parent's run is the last one in the shared array.
      m_flatChildren.push_back(index);
      row = list.flatCount++;
    } else {
      // The parent's run is not at the end of the shared array: if A has three children there and
      // B has begun its own run after them, another child of A would land in B's run. A's list
      // therefore becomes a vector of its own.
      std::vector<qint32> &children = childrenForChange(parentIndex);
      row = qint32(children.size());
      children.push_back(index);
    }
  }
  m_slots.push_back(Slot{text, quint32(length), end, 0, parentIndex, row, kNoChildren});
  ++m_count;
  return nodeAt(index);
}

IniTree::Refill::Refill(IniTree &tree) : m_tree(tree) {
  // Listeners hear of the reset while the old content can still be read. The matching notice comes
  // from the destructor, so the tree counts as being reset for as long as this object lives.
  m_tree.notify(&IniTreeListener::treeAboutToBeReset);
  m_tree.resetContent();
}

IniTree::Refill::~Refill() {
  // Room reserved for nodes that did not come is given back.
  if (m_tree.m_slots.capacity() > 2 * m_tree.m_slots.size() + 4096)
    m_tree.m_slots.shrink_to_fit();
  if (m_tree.m_flatChildren.capacity() > 2 * m_tree.m_flatChildren.size() + 4096)
    m_tree.m_flatChildren.shrink_to_fit();
  m_tree.shapeChanged();
  m_tree.notify(&IniTreeListener::treeReset);
}

IniNode IniTree::Refill::appendChild(IniNode parent, QByteArray text) {
  const qint32 parentIndex = m_tree.indexOf(parent);
  Q_ASSERT_X(parent.isNull() || parentIndex >= 0, "IniTree::Refill", "parent not in the tree");
  if (!parent.isNull() && parentIndex < 0)
    return IniNode();
  return m_tree.quietAppend(parentIndex, m_tree.storeText(std::move(text)), 0);
}

// Sizes the block for the caller to fill; offsets given to appendFromBlock are checked against
// this size. The pointer holds until the next call, as resizing may move the block. Nodes store
// offsets and do not depend on its address.
char *IniTree::Refill::textBlock(qsizetype bytes) {
  m_tree.m_block.resize(size_t(bytes));
  return m_tree.m_block.data();
}

// The count is an estimate: more nodes still fit, at the cost of the arrays growing. For 3,200
// nodes there is room for 116 child lists.
void IniTree::Refill::reserveNodes(qsizetype count) {
  m_tree.m_slots.reserve(size_t(count));
  m_tree.m_flatChildren.reserve(size_t(count));
  m_tree.m_childLists.reserve(size_t(count / 32 + 16)); // sections run to some dozens of lines
}

IniNode IniTree::Refill::appendFromBlock(IniNode parent, qsizetype offset, qsizetype length) {
  const qint32 parentIndex = m_tree.indexOf(parent);
  Q_ASSERT_X(parent.isNull() || parentIndex >= 0, "IniTree::Refill", "parent not in the tree");
  Q_ASSERT_X(offset >= 0 && length >= 0 && offset + length <= qsizetype(m_tree.m_block.size()),
             "IniTree::Refill", "a range outside the text block");
  if (!parent.isNull() && parentIndex < 0)
    return IniNode();
  if (length > kMaxBlockLength) // a line of many megabytes keeps its own copy
    return appendChild(parent, QByteArray(m_tree.m_block.data() + offset, length));
  return m_tree.quietAppend(parentIndex, offset, length);
}

IniNode IniTree::Refill::appendFromBlock(IniNode parent, qsizetype offset, qsizetype length,
                                         QByteArrayView lineEnd) {
  const qint32 parentIndex = m_tree.indexOf(parent);
  Q_ASSERT_X(parent.isNull() || parentIndex >= 0, "IniTree::Refill", "parent not in the tree");
  Q_ASSERT_X(offset >= 0 && length >= 0 && offset + length <= qsizetype(m_tree.m_block.size()),
             "IniTree::Refill", "a range outside the text block");
  if ((!parent.isNull() && parentIndex < 0) || length > kMaxBlockLength) {
    // No such parent, or a line of many megabytes: the general way, its line end kept as it is.
    const IniNode node = appendFromBlock(parent, offset, length);
    if (!node.isNull()) {
      // Here even a plain CR LF is stored as an odd end, with its bytes. It reads back the same
      // but does not count towards the choice of end for new lines.
      m_tree.m_slots[size_t(node.id() - m_tree.m_base)].end = kEndOdd;
      m_tree.m_oddEnds[node.id() - m_tree.m_base] = lineEnd.toByteArray();
    }
    return node;
  }
  // Called for every line of a file: the usual ends are told apart byte by byte.
  quint8 end = kEndOdd;
  if (lineEnd.size() == 2 && lineEnd[0] == '\r' && lineEnd[1] == '\n') {
    end = kEndCrLf;
    ++m_crLfEnds;
  } else if (lineEnd.size() == 1 && lineEnd[0] == '\n') {
    end = kEndLf;
    ++m_lfEnds;
  } else if (lineEnd.isEmpty()) {
    end = kEndNone;
  }
  const IniNode node = m_tree.quietAppend(parentIndex, offset, length, end);
  if (end == kEndOdd)
    m_tree.m_oddEnds[node.id() - m_tree.m_base] = lineEnd.toByteArray();
  return node;
}

// Lets empty lines count in the choice of end for new lines. In CR LF, CR CR LF, LF the first
// counts as CR LF, the last as LF and the middle one as neither.
void IniTree::Refill::countEnds(QByteArrayView emptyLines) {
  // Each empty line is its CRs and an LF.
  qsizetype crs = 0;
  for (const char c : emptyLines) {
    if (c == '\r') {
      ++crs;
      continue;
    }
    if (crs == 1)
      ++m_crLfEnds;
    else if (crs == 0)
      ++m_lfEnds;
    crs = 0;
  }
}

void IniTree::Refill::setEmptyLinesBefore(IniNode node, QByteArrayView emptyLines) {
  const qint32 index = m_tree.indexOf(node);
  Q_ASSERT_X(index >= 0, "IniTree::Refill", "a node that is not in the tree");
  if (index < 0)
    return;
  m_tree.setGap(index, m_tree.gapCode(emptyLines));
  countEnds(emptyLines);
}

// Keeps the line with its CRs beside the text without them; bytesOf decides later which of the two
// to give. The flag and the map entry must be set together, since bytesOf reads the entry whenever
// the flag is set.
void IniTree::Refill::setLineAsRead(IniNode node, QByteArray line) {
  const qint32 index = m_tree.indexOf(node);
  Q_ASSERT_X(index >= 0, "IniTree::Refill", "a node that is not in the tree");
  if (index < 0)
    return;
  Slot &slot = m_tree.m_slots[size_t(index)];
  slot.flags = slot.flags | kAsRead;
  m_tree.m_linesAsRead[index] = std::move(line);
}

// Belongs after the last line, because the end for new lines is chosen from the counts gathered so
// far. Three LF against two CR LF give LF; a tie gives CR LF. Without this call the CR LF set by
// resetContent stays.
void IniTree::Refill::setEnd(QByteArrayView emptyLines, QByteArray afterText) {
  m_tree.m_emptyLinesAtEnd = emptyLines.toByteArray();
  m_tree.m_afterText = std::move(afterText);
  countEnds(emptyLines);
  m_tree.m_newLineEnd = m_lfEnds > m_crLfEnds ? QByteArrayLiteral("\n") : QByteArrayLiteral("\r\n");
}
