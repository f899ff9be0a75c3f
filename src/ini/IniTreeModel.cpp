/*
 * Presents the tree of lines to Qt views and turns each change the tree announces into the
 * matching begin/end call of QAbstractItemModel. The model stores no rows of its own: an index
 * carries a node id, and queries turn it back into a handle and ask the tree. The tree must
 * announce each change both before and after making it, since Qt needs the begin call while the
 * old shape still stands.
 */
#include "IniTreeModel.h"

#include "platform/AnsiCodec.h"

QString IniTreeModel::shownText(QByteArrayView line) {
  if (line.size() <= kShownLength)
    return AnsiCodec::toUnicode(line);
  // The cut is made on bytes before decoding, so the cost stays bounded: a line of 5000 bytes has
  // its first 4096 decoded.
  return AnsiCodec::toUnicode(line.first(kShownLength)) + QChar(0x2026);
}

IniTreeModel::IniTreeModel(IniTree &tree, QObject *parent)
    : QAbstractItemModel(parent), m_tree(tree) {
  m_tree.addListener(this);
}

IniTreeModel::~IniTreeModel() {
  m_tree.removeListener(this);
}

QModelIndex IniTreeModel::indexOf(IniNode node) const {
  if (!m_tree.contains(node))
    return QModelIndex();
  return createIndex(m_tree.row(node), 0, quintptr(node.id()));
}

IniNode IniTreeModel::nodeOf(const QModelIndex &index) const {
  if (!index.isValid() || index.model() != this)
    return IniNode();
  // The id may belong to a line since removed, so callers check contains() before relying on the
  // node.
  return IniNode::fromId(qint32(index.internalId()));
}

QModelIndex IniTreeModel::index(int row, int column, const QModelIndex &parent) const {
  if (column != 0 || (parent.isValid() && parent.column() != 0))
    return QModelIndex();
  const IniNode node = m_tree.child(nodeOf(parent), row);
  return node.isNull() ? QModelIndex() : createIndex(row, 0, quintptr(node.id()));
}

QModelIndex IniTreeModel::parent(const QModelIndex &child) const {
  const IniNode node = nodeOf(child);
  if (!m_tree.contains(node))
    return QModelIndex();
  return indexOf(m_tree.parent(node));
}

int IniTreeModel::rowCount(const QModelIndex &parent) const {
  if (parent.column() > 0)
    return 0;
  const IniNode node = nodeOf(parent);
  // A valid index of another model also gives the null node, which childCount() would take for the
  // top level; it must report no rows instead.
  if (parent.isValid() && !m_tree.contains(node))
    return 0;
  return m_tree.childCount(node);
}

int IniTreeModel::columnCount(const QModelIndex &) const {
  return 1;
}

bool IniTreeModel::hasChildren(const QModelIndex &parent) const {
  return rowCount(parent) > 0;
}

QVariant IniTreeModel::data(const QModelIndex &index, int role) const {
  const IniNode node = nodeOf(index);
  if (!m_tree.contains(node))
    return QVariant();
  switch (role) {
  case Qt::DisplayRole:
    return shownText(m_tree.textView(node));
  case BytesRole:
    return m_tree.text(node);
  default:
    return QVariant();
  }
}

Qt::ItemFlags IniTreeModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void IniTreeModel::nodeAboutToBeInserted(IniNode parent, int row) {
  beginInsertRows(indexOf(parent), row, row);
}

void IniTreeModel::nodeInserted(IniNode) {
  endInsertRows();
}

void IniTreeModel::nodeAboutToBeRemoved(IniNode node) {
  // Row and parent are read while the node is still in place; its descendants go with this single
  // row.
  const int row = m_tree.row(node);
  beginRemoveRows(indexOf(m_tree.parent(node)), row, row);
}

void IniTreeModel::nodeRemoved(IniNode, int) {
  endRemoveRows();
}

void IniTreeModel::nodeAboutToBeMoved(IniNode node, IniNode newParent, int newRow) {
  // newRow passes through unadjusted, as both sides count before the move: taking row 1 past row 3
  // of the same parent is newRow 4.
  const int row = m_tree.row(node);
  // The tree announces only real moves, which Qt always accepts.
  const bool accepted =
      beginMoveRows(indexOf(m_tree.parent(node)), row, row, indexOf(newParent), newRow);
  Q_ASSERT(accepted);
  Q_UNUSED(accepted);
}

void IniTreeModel::nodeMoved(IniNode) {
  endMoveRows();
}

void IniTreeModel::textChanged(IniNode node) {
  const QModelIndex index = indexOf(node);
  Q_EMIT dataChanged(index, index, {Qt::DisplayRole, BytesRole});
}

void IniTreeModel::treeAboutToBeReset() {
  beginResetModel();
}

void IniTreeModel::treeReset() {
  endResetModel();
}
