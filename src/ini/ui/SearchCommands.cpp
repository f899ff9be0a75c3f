// The search strip under the tree: the search box with its focus step and Enter key, and the
// buttons that find the next and the previous matching line.

#include "app/ui/TFOblivionMain.h"

#include "ini/IniTreeModel.h"
#include "ini/Search.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/TypedText.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {

// Hands the search box's focus and key events to the window's handlers.
class SearchTextEvents : public QObject {
public:
  explicit SearchTextEvents(TFOblivionMain *window) : QObject(window), m_window(window) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::FocusIn) {
      // Only a focus that moves into the box counts: not the focus coming back when the window
      // is activated again or a message box or pop-up menu closes, or the search position would
      // go back to the top after every "Brak danych !".
      const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_window->SearchTextEnter();
    } else if (event->type() == QEvent::KeyPress) {
      m_window->SearchTextKeyDown(static_cast<QKeyEvent *>(event)->key());
    }
    return QObject::eventFilter(watched, event);
  }

private:
  TFOblivionMain *m_window;
};

IniSearch::Options searchOptions(const TFOblivionMain &window) {
  return {window.CBFragment->isChecked(), window.CBLiterki->isChecked()};
}

} // namespace

void TFOblivionMain::selectFoundLine(IniNode hit) {
  // Only the hit's own ancestors are expanded, so a hit deep in a big document costs no walk of
  // the view.
  TreeViewINI->setFocus();
  for (IniNode up = Tree.parent(hit); up; up = Tree.parent(up))
    TreeViewINI->expand(TreeModel->indexOf(up));
  const QModelIndex index = TreeModel->indexOf(hit);
  TreeViewINI->setCurrentIndex(index);
  TreeViewINI->scrollTo(index);
  TreeViewINIClick();
  SelectedNode = TreeModel->nodeOf(TreeViewINI->currentIndex());
}

void TFOblivionMain::connectSearchCommands() {
  SearchText->installEventFilter(new SearchTextEvents(this));
  connect(ButtonININext, &QPushButton::clicked, this, &TFOblivionMain::ButtonININextClick);
  connect(ButtonINIPrev, &QPushButton::clicked, this, &TFOblivionMain::ButtonINIPrevClick);
  // A button greyed out by a miss comes back once a search could find something new: from
  // another line, for another text or with other options.
  const auto searchAgain = [this] {
    ButtonININext->setEnabled(true);
    ButtonINIPrev->setEnabled(true);
  };
  connect(TreeViewINI->selectionModel(), &QItemSelectionModel::currentChanged, this, searchAgain);
  connect(SearchText, &QLineEdit::textChanged, this, searchAgain);
  connect(CBFragment, &QCheckBox::toggled, this, searchAgain);
  connect(CBLiterki, &QCheckBox::toggled, this, searchAgain);
}

void TFOblivionMain::SearchTextEnter() {
  Guarded(this, [&] {
    // A focus the window does not really hold (it is inactive, or the focus only passes by)
    // starts nothing.
    if (!SearchText->hasFocus())
      return;
    // The next downward search starts from the top; the highlight moves there, and the
    // status bar and the memo follow it.
    TreeViewINI->setCurrentIndex(TreeModel->indexOf(Tree.first()));
    TreeViewINIClick();
    ButtonININext->setEnabled(true);
  });
}

void TFOblivionMain::SearchTextKeyDown(int key) {
  // Enter is the downward button's key, as F3 is: nothing while a miss keeps it greyed out.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && SearchText->hasFocus() &&
      ButtonININext->isEnabled())
    ButtonININextClick();
}

void TFOblivionMain::ButtonININextClick() {
  Guarded(this, [&] {
    ButtonINIPrev->setEnabled(true);
    const IniNode start = treeSelectedNode();
    if (!start)
      return;
    const auto pattern = TypedBytes(this, SearchText->text());
    if (!pattern)
      return;
    const IniNode hit = IniSearch::findNext(Tree, start, *pattern, searchOptions(*this));
    if (hit) {
      selectFoundLine(hit);
    } else {
      ButtonININext->setEnabled(false);
      Dialogs::instance().warning(this, Messages.message(3));
    }
  });
}

void TFOblivionMain::ButtonINIPrevClick() {
  Guarded(this, [&] {
    ButtonININext->setEnabled(true);
    const IniNode start = treeSelectedNode();
    if (!start)
      return;
    const auto pattern = TypedBytes(this, SearchText->text());
    if (!pattern)
      return;
    const IniNode hit = IniSearch::findPrevious(Tree, start, *pattern, searchOptions(*this));
    if (hit) {
      selectFoundLine(hit);
    } else {
      ButtonINIPrev->setEnabled(false);
      Dialogs::instance().warning(this, Messages.message(3));
    }
  });
}
