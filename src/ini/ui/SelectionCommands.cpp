// The selection step of the tree.

#include "app/ui/TFOblivionMain.h"

#include "app/ui/TStatusBarIni.h"
#include "ini/IniTreeModel.h"
#include "ini/KeyName.h"
#include "platform/AnsiCodec.h"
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
    LDPlMove_Klucz->setText(AnsiCodec::toUnicode(text));
    DbfCursor &active = Descriptions.ActiveSet;
    DescriptionFound = active.isOpen() && active.find(CurrentKeyName, false, false);
    StatusBarIni->setFontColor(DescriptionFound ? QColor(0, 0, 0) : QColor(255, 0, 0));
    StatusBarIni->setPanelText(0, QString::number(Tree.lineOf(SelectedNode)));
    StatusBarIni->setPanelText(1, AnsiCodec::toUnicode(CurrentKeyName));
    // The memo follows the record the lookup left current.
    showCurrentDescription();
  });
}

void TFOblivionMain::TreeViewINIKeyUp(int key) {
  if (key == Qt::Key_Up || key == Qt::Key_Down)
    TreeViewINIClick();
}
