// The selection step of the tree.

#include "app/ui/TFOblivionMain.h"

#include "app/ui/TStatusBarIni.h"
#include "ini/IniTreeModel.h"
#include "ini/KeyName.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorText.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"

#include <QLabel>
#include <QTreeView>

IniNode TFOblivionMain::treeSelectedNode() const {
  const IniNode node = TreeModel->nodeOf(TreeViewINI->currentIndex());
  return Tree.contains(node) ? node : IniNode();
}

void TFOblivionMain::TreeViewINIClick() {
  Guarded(this, [this] {
    SelectedNode = treeSelectedNode();
    if (!SelectedNode)
      return;
    const QByteArray text = Tree.text(SelectedNode);
    CurrentKeyName = KeyLookupName(text);
    LDPlMove_Klucz->setText(IniTreeModel::shownText(text));
    DbfCursor &active = Descriptions.ActiveSet;
    DescriptionFound = active.isOpen() && DescriptionTables::FindKey(active, CurrentKeyName);
    StatusBarIni->setFontColor(DescriptionFound ? QColor(0, 0, 0) : QColor(255, 0, 0));
    StatusBarIni->setPanelText(0, QString::number(Tree.lineOf(SelectedNode)));
    showSelectedKeyText();
    // The memo shows the key's own record, or nothing when the key has none.
    showCurrentDescription();
  });
}

void TFOblivionMain::showSelectedKeyText() {
  if (!SelectedNode || !Tree.contains(SelectedNode))
    return;
  // The key's name, and its value as the game ships it when the default INI file has one.
  std::optional<QString> shipped;
  if (const IniDefaults *defaults = defaultValues())
    if (const std::optional<QByteArray> value = defaults->valueOfLine(Tree, SelectedNode))
      shipped = IniTreeModel::shownText(*value);
  StatusBarIni->setKeyText(IniTreeModel::shownText(CurrentKeyName), shipped);
}

void TFOblivionMain::clearSelection() {
  // The lines shown before are gone: nothing names, describes or moves one of them until a line
  // of the new content is selected. A description edit still pending stays on its own record
  // and is written as it would have been.
  SelectedNode = IniNode();
  CurrentKeyName.clear();
  DescriptionFound = false;
  TreeViewINI->setCurrentIndex(QModelIndex());
  // The key and Move panels showed a line of the content that is gone.
  DragPanelKey->hide();
  DragPanelMove->hide();
  LDPlMove_Klucz->clear();
  StatusBarIni->setPanelText(0, QString());
  StatusBarIni->setPanelText(1, QString());
  // Without a key the memo is read-only and empty.
  showCurrentDescription();
}

void TFOblivionMain::TreeViewINIKeyUp(int key) {
  // The arrow keys always run the step; any other key that moved the highlight (Home, End, the
  // page keys, a letter) runs it too, so the status bar and the memo follow the highlight.
  if (key == Qt::Key_Up || key == Qt::Key_Down || treeSelectedNode() != SelectedNode)
    TreeViewINIClick();
}
