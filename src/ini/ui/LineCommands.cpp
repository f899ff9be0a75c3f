// The tree's pop-up menu and the Move panel: thin handlers over LineOperations. Each reads the
// selection, lets the core change the document (one step of the undo history), then shows the
// result in the view (the changed line's section expanded, the line selected) and marks the
// document modified, only when the tree did change: a command answered "Nie", or one that
// cannot be made, leaves the document as modified as it was.

#include "IniUndoStep.h"

#include "app/ui/TFOblivionMain.h"
#include "ini/IniKeys.h"
#include "ini/IniTreeModel.h"
#include "ini/KeyValue.h"
#include "ini/LineOperations.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorText.h"
#include "platform/HintMarkup.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

namespace {

QFont captionFont() {
  QFont font{QStringLiteral("Times New Roman")};
  font.setPixelSize(16);
  font.setBold(true);
  return font;
}

QLabel *panelLabel(QWidget *panel, const char *name, const QString &text, const QColor &colour) {
  auto *label = new QLabel(text, panel);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QLatin1String(name));
  label->setFont(captionFont());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

// A right click on the tree only opens the pop-up menu: the line the menu works on stays the
// selected one. The view would otherwise make the clicked line current on the press.
class RightClickKeepsSelection : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
    default:
      return QObject::eventFilter(watched, event);
    }
  }
};

// Expands every line above the node, so that the node's line shows.
void reveal(TFOblivionMain &window, IniNode node) {
  for (IniNode up = window.Tree.parent(node); up; up = window.Tree.parent(up))
    window.TreeViewINI->expand(window.TreeModel->indexOf(up));
}

// Makes the node the tree's selected line, with its section expanded and the line scrolled
// into view. Only the node's own ancestors are touched, so this costs no walk of the tree.
void selectLine(TFOblivionMain &window, IniNode node) {
  reveal(window, node);
  const QModelIndex index = window.TreeModel->indexOf(node);
  window.TreeViewINI->setCurrentIndex(index);
  window.TreeViewINI->scrollTo(index);
}

// Shows what a line operation did: the new or moved line's parent expanded, the line to select
// selected and the selection step run, the document marked modified. Nothing when nothing
// changed.
void showOutcome(TFOblivionMain &window, const LineOperations::Outcome &outcome) {
  if (!outcome.changed)
    return;
  if (outcome.placed)
    reveal(window, outcome.placed);
  if (outcome.select) {
    selectLine(window, outcome.select);
    window.TreeViewINIClick();
  }
  window.SetState(4);
}

LineOperations::ExpandedPredicate expandedInView(const TFOblivionMain &window) {
  return [&window](IniNode node) {
    return window.TreeViewINI->isExpanded(window.TreeModel->indexOf(node));
  };
}

} // namespace

void TFOblivionMain::buildMovePanel() {
  DragPanel *panel = DragPanelMove;
  panel->setFixedSize(336, 128);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  panel->setPalette(palette);

  LDPlMoveKlucz =
      panelLabel(panel, "LDPlMoveKlucz", QStringLiteral("Przenieś klucz"), QColor(0, 0, 128));
  LDPlMoveKlucz->move(20, 15);
  LDPlMoveKlucz->adjustSize();
  // The selection step sets this label's text without resizing it, so it spans the panel.
  LDPlMove_Klucz = panelLabel(panel, "LDPlMove_Klucz", QString(), QColor(0, 128, 0));
  LDPlMove_Klucz->setGeometry(20, 47, panel->width() - 28, 22);

  auto arrow = [&](const char *name, QStyle::StandardPixmap icon, int left, const QString &hint) {
    auto *button = new QToolButton(panel);
    button->setObjectName(QLatin1String(name));
    button->setIcon(style()->standardIcon(icon));
    button->setGeometry(left, 90, 23, 22);
    button->setAutoRaise(true);
    Hints::set(button, hint);
    return button;
  };
  BDPlMoveUp = arrow("BDPlMoveUp", QStyle::SP_ArrowUp, 79,
                     QStringLiteral("Przenieś do góry|Przenieś do góry"));
  BDPlMoveDn = arrow("BDPlMoveDn", QStyle::SP_ArrowDown, 137,
                     QStringLiteral("Przenieś na dół.|Przenieś na dół."));

  BDPlMoveZamknij = new QPushButton(QStringLiteral("Zamknij"), panel);
  BDPlMoveZamknij->setObjectName(QStringLiteral("BDPlMoveZamknij"));
  BDPlMoveZamknij->setGeometry(222, 87, 75, 25);
  Hints::set(BDPlMoveZamknij, QStringLiteral("Zamknij okno|Zamknij okno"));
}

void TFOblivionMain::connectLineCommands() {
  TreeViewINI->viewport()->installEventFilter(new RightClickKeepsSelection(TreeViewINI));

  connect(RozwinListe, &QAction::triggered, this, &TFOblivionMain::RozwinListeClick);
  connect(ZwinListe, &QAction::triggered, this, &TFOblivionMain::ZwinListeClick);
  connect(KopiaRow, &QAction::triggered, this, &TFOblivionMain::DuplikatRExecute);
  connect(DodajSINI, &QAction::triggered, this, &TFOblivionMain::DodajSINIClick);
  connect(DodajKINI, &QAction::triggered, this, &TFOblivionMain::DodajKINIClick);
  connect(KasujLinie, &QAction::triggered, this, &TFOblivionMain::KasujLinieClick);
  connect(PrzeniesWiersz, &QAction::triggered, this, &TFOblivionMain::PrzeniesWierszClick);
  Hints::set(PrzywrocDomyslna,
             QStringLiteral("Wartość klucza z domyślnego pliku INI gry|[]Ustawia wartość "
                            "zaznaczonego klucza na wartość tego samego klucza w tej samej sekcji "
                            "domyślnego pliku INI gry (dla gry Oblivion Oblivion_default.ini w "
                            "katalogu instalacji gry)."));
  // A disabled item's tooltip says why it is disabled.
  PopupMenutINI->setToolTipsVisible(true);
  connect(PopupMenutINI, &QMenu::aboutToShow, this, &TFOblivionMain::PopupMenutINIPopup);
  connect(PrzywrocDomyslna, &QAction::triggered, this, &TFOblivionMain::PrzywrocDomyslnaClick);
  connect(BDPlMoveUp, &QToolButton::clicked, this, &TFOblivionMain::BDPlMoveUpClick);
  connect(BDPlMoveDn, &QToolButton::clicked, this, &TFOblivionMain::BDPlMoveDnClick);
  connect(BDPlMoveZamknij, &QPushButton::clicked, this, &TFOblivionMain::BDPlMoveZamknijClick);
}

void TFOblivionMain::RozwinListeClick() {
  Guarded(this, [&] { TreeViewINI->expandAll(); });
}

void TFOblivionMain::ZwinListeClick() {
  Guarded(this, [&] { TreeViewINI->collapseAll(); });
}

void TFOblivionMain::DuplikatRExecute() {
  Guarded(this, [&] {
    const IniNode node = treeSelectedNode();
    if (!node)
      return;
    DragPanelKey->hide();
    UndoStep step(*this, KopiaRow, Tree.text(node));
    const LineOperations::Outcome outcome = LineOperations::duplicate(Tree, node);
    if (!outcome.changed)
      return;
    reveal(*this, outcome.placed);
    // The original stays the selected line and opens in the key panel; the commented copy
    // keeps its old value.
    selectLine(*this, outcome.select);
    TreeViewINI->setFocus();
    TreeViewINIClick();
    TreeViewINIDblClick();
    SetState(4);
  });
}

void TFOblivionMain::DodajSINIClick() {
  Guarded(this, [&] {
    const IniNode node = treeSelectedNode();
    if (!node)
      return;
    UndoStep step(*this, DodajSINI);
    showOutcome(*this, LineOperations::addLine(Tree, node));
  });
}

void TFOblivionMain::DodajKINIClick() {
  Guarded(this, [&] {
    UndoStep step(*this, DodajKINI);
    showOutcome(*this, LineOperations::addSubLine(Tree, treeSelectedNode()));
  });
}

void TFOblivionMain::KasujLinieClick() {
  Guarded(this, [&] {
    const IniNode node = treeSelectedNode();
    if (!node)
      return;
    const QString question =
        Messages.message(12) + IniTreeModel::shownText(Tree.textView(node)) + QStringLiteral(" ?");
    // "Nie" changes nothing, so the document is as modified as it was.
    if (!Dialogs::instance().confirm(this, question))
      return;
    UndoStep step(*this, KasujLinie, Tree.text(node));
    const LineOperations::Outcome outcome = LineOperations::deleteLine(Tree, node);
    if (!Tree.contains(SelectedNode))
      SelectedNode = IniNode();
    // The status bar keeps showing the deleted line until the next selection step.
    if (outcome.changed)
      SetState(4);
  });
}

void TFOblivionMain::PrzeniesWierszClick() {
  Guarded(this, [&] {
    if (!treeSelectedNode())
      return;
    // The panel names the line it moves: the selected one. The selection step makes that line
    // the remembered one too, which the buttons move, and puts its text into the label.
    TreeViewINIClick();
    DragPanelMove->move(132, 72);
    DragPanelMove->show();
    DragPanelMove->raise();
  });
}

void TFOblivionMain::BDPlMoveUpClick() {
  Guarded(this, [&] {
    UndoStep step(*this, PrzeniesWiersz,
                  Tree.contains(SelectedNode) ? Tree.text(SelectedNode) : QByteArray());
    showOutcome(*this, LineOperations::moveUp(Tree, SelectedNode, expandedInView(*this)));
  });
}

void TFOblivionMain::BDPlMoveDnClick() {
  Guarded(this, [&] {
    UndoStep step(*this, PrzeniesWiersz,
                  Tree.contains(SelectedNode) ? Tree.text(SelectedNode) : QByteArray());
    showOutcome(*this, LineOperations::moveDown(Tree, SelectedNode, expandedInView(*this)));
  });
}

void TFOblivionMain::BDPlMoveZamknijClick() {
  Guarded(this, [&] { DragPanelMove->hide(); });
}

void TFOblivionMain::PopupMenutINIPopup() {
  Guarded(this, [this] {
    QString problem = defaultIniProblem();
    if (problem.isEmpty()) {
      const IniNode line = treeSelectedNode();
      const std::optional<IniDefaults::LineKey> key = IniDefaults::keyOfLine(Tree, line);
      const IniDefaults *defaults = defaultValues();
      if (!key)
        problem = ErrorText::text("The selected line is not a key of a section.");
      else if (!defaults || !defaults->value(key->section, key->key))
        problem =
            ErrorText::text("The default INI file has no key \"%1\" in the section [%2].")
                .arg(IniTreeModel::shownText(key->key), IniTreeModel::shownText(key->section));
    }
    for (QAction *restore : {PrzywrocDomyslna, EdPrzywrocDomyslna}) {
      if (!restore)
        continue;
      restore->setEnabled(problem.isEmpty());
      restore->setToolTip(Hints::plainTooltip(
          problem.isEmpty() ? HintMarkup::shortPart(Hints::of(restore)) : problem));
    }
  });
}

void TFOblivionMain::PrzywrocDomyslnaClick() {
  Guarded(this, [this] {
    const IniNode line = treeSelectedNode();
    const IniDefaults *defaults = defaultValues();
    const std::optional<QByteArray> value =
        line && defaults ? defaults->valueOfLine(Tree, line) : std::nullopt;
    if (!value)
      return;
    const QByteArray old = Tree.text(line);
    // Only the value's bytes change, as the key panel writes them: the blanks around "=" stay.
    const QByteArray text = IniKeys::withValue(old, *value);
    if (text == old)
      return;
    {
      // "Przywróć wartość domyślną fDefaultFOV"
      UndoStep step(*this, PrzywrocDomyslna, KeyValue::keyPart(old).trimmed());
      writeKeyLine(line, text);
    }
    // The key panel open on this line shows the value it now holds, so that its "Zapisz" does
    // not write the old one back.
    if (!DragPanelKey->isHidden() && m_keyPanelLine == line)
      FillKeyPanel();
  });
}
