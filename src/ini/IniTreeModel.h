#pragma once

#include "IniTree.h"

#include <QAbstractItemModel>

// A read-only item model over an IniTree, one row per line, one column. The tree does all the
// editing; the model follows its changes. Every query is O(1): a QModelIndex carries its node's
// id, and the node knows its parent and its row. The tree must outlive the model.
class IniTreeModel : public QAbstractItemModel, private IniTreeListener {
  Q_OBJECT
public:
  // The node's bytes as read, next to Qt::DisplayRole's text in the program's code page.
  static constexpr int BytesRole = Qt::UserRole;

  // How much of a line is shown: a line of megabytes would cost seconds at every repaint.
  static constexpr qsizetype kShownLength = 4096;

  // A line's text as the program shows it (in the tree, labels, the status bar): in the program's
  // code page, and past kShownLength cut with "…". The node itself keeps every byte.
  static QString shownText(QByteArrayView line);

  explicit IniTreeModel(IniTree &tree, QObject *parent = nullptr);
  ~IniTreeModel() override;

  IniTree &tree() const { return m_tree; }
  // An invalid index for a null node or one not in the tree, and the null node for an invalid
  // index.
  QModelIndex indexOf(IniNode node) const;
  IniNode nodeOf(const QModelIndex &index) const;

  QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
  void nodeAboutToBeInserted(IniNode parent, int row) override;
  void nodeInserted(IniNode node) override;
  void nodeAboutToBeRemoved(IniNode node) override;
  void nodeRemoved(IniNode parent, int row) override;
  void nodeAboutToBeMoved(IniNode node, IniNode newParent, int newRow) override;
  void nodeMoved(IniNode node) override;
  void textChanged(IniNode node) override;
  void treeAboutToBeReset() override;
  void treeReset() override;

  IniTree &m_tree;
};
