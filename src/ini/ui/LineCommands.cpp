// The tree's pop-up menu and the Move panel.

#include "app/ui/TFOblivionMain.h"

#include "platform/ui/DragPanel.h"

#include <QLabel>

void TFOblivionMain::buildMovePanel() {
  LDPlMove_Klucz = new QLabel(DragPanelMove);
  LDPlMove_Klucz->setObjectName(QStringLiteral("LDPlMove_Klucz"));
}

void TFOblivionMain::connectLineCommands() {}
