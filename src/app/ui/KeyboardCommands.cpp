// The keyboard as desktop users expect it: each shortcut runs the very handler that its mouse
// path runs, and the menus show the shortcuts of their items.

#include "TFOblivionMain.h"

#include "platform/ui/DragPanel.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>

namespace {

// A shortcut of the whole window.
template <typename Slot>
void windowShortcut(TFOblivionMain *window, const QKeySequence &keys, Slot slot) {
  auto *shortcut = new QShortcut(keys, window);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, window, slot);
}

// Keys of the tree: Enter opens the key panel, as the double click does.
class TreeKeys : public QObject {
public:
  explicit TreeKeys(TFOblivionMain *window) : QObject(window), m_window(window) {}

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto *key = static_cast<QKeyEvent *>(event);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          key->modifiers() == Qt::NoModifier) {
        m_window->TreeViewINIEnter();
        return true;
      }
    }
    return false;
  }

private:
  TFOblivionMain *m_window;
};

} // namespace

void TFOblivionMain::connectKeyboard() {
  // Ctrl+O, Ctrl+S, Ctrl+Shift+S, Ctrl+Z and Ctrl+Y are the shortcuts of the "Plik" and "Edycja"
  // menus' items.
  // Into the search box, as a click there: its focus step runs.
  windowShortcut(this, QKeySequence::Find,
                 [this] { SearchText->setFocus(Qt::ShortcutFocusReason); });
  // The search buttons' keys, which search only while their button may.
  windowShortcut(this, QKeySequence(Qt::Key_F3), [this] {
    if (ButtonININext->isEnabled())
      ButtonININextClick();
  });
  windowShortcut(this, QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] {
    if (ButtonINIPrev->isEnabled())
      ButtonINIPrevClick();
  });
  // F10 opens the menu bar at its first menu, as on every desktop.
  windowShortcut(this, QKeySequence(Qt::Key_F10), [this] {
    const QList<QAction *> titles = MainMenuINI->actions();
    for (QAction *title : titles)
      if (title->isVisible() && title->isEnabled()) {
        MainMenuINI->setActiveAction(title);
        break;
      }
  });
  windowShortcut(this, QKeySequence(Qt::Key_Escape), [this] {
    // A tool window of this one ("Poprawki INI…") leaves this window's shortcuts live while it
    // is active: there Escape closes it, as in any dialog, and nothing here.
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeWindow());
        dialog && dialog != window()) {
      dialog->reject();
      return;
    }
    const bool inKeyPanel = DragPanelKey->isAncestorOf(QApplication::focusWidget());
    DragPanelKey->hide();
    keyPanelClosed(inKeyPanel);
    DragPanelMove->hide();
    DragPanelDiff->hide();
  });

  Zakocz1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Zakocz1->setShortcutContext(Qt::WindowShortcut);
  addAction(Zakocz1);
  PorownajDomyslny->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  PorownajDomyslny->setShortcutContext(Qt::WindowShortcut);
  addAction(PorownajDomyslny);

  // The tree's own keys, shown in its pop-up menu.
  KasujLinie->setShortcut(QKeySequence::Delete);
  KasujLinie->setShortcutContext(Qt::WidgetShortcut);
  TreeViewINI->addAction(KasujLinie);
  for (const auto &[keys, up] :
       {std::pair{Qt::ALT | Qt::Key_Up, true}, std::pair{Qt::ALT | Qt::Key_Down, false}}) {
    auto *move = new QShortcut(QKeySequence(keys), TreeViewINI);
    move->setContext(Qt::WidgetShortcut);
    connect(move, &QShortcut::activated, this, [this, up = up] {
      // As "Przenieś" does: the selected line becomes the one the buttons move.
      TreeViewINIClick();
      if (up)
        BDPlMoveUpClick();
      else
        BDPlMoveDnClick();
    });
  }
  TreeViewINI->installEventFilter(new TreeKeys(this));
}
