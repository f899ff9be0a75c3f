// A UTF-8 byte-order mark at the start of the edited file. The file is read and saved with it as
// it is, but the game takes the mark for three characters of the first line, and a section header
// behind it for no header: the bar above the tree says so and offers to remove the mark.

#include "IniUndoStep.h"

#include "app/ui/TFOblivionMain.h"
#include "ini/IniLoader.h"
#include "ini/IniTreeModel.h"
#include "platform/ErrorText.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/NoticeBar.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qsizetype kMarkLength = 3;

// Tells the window of every change that may give the first line the mark or take it away.
class MarkWatch : public IniTreeListener {
public:
  MarkWatch(TFOblivionMain &window, IniTree &tree) : m_window(window), m_tree(tree) {
    m_tree.addListener(this);
  }
  ~MarkWatch() override { m_tree.removeListener(this); }

  void nodeInserted(IniNode) override { m_window.showByteOrderMarkBar(); }
  void nodeRemoved(IniNode, int) override { m_window.showByteOrderMarkBar(); }
  void nodeMoved(IniNode) override { m_window.showByteOrderMarkBar(); }
  void textChanged(IniNode) override { m_window.showByteOrderMarkBar(); }
  void treeReset() override { m_window.showByteOrderMarkBar(true); }

private:
  TFOblivionMain &m_window;
  IniTree &m_tree;
};

// The first line's bytes as a save writes them: the line as read when its text dropped CRs.
QByteArray firstLineBytes(const IniTree &tree) {
  QByteArray bytes;
  bool taken = false;
  // The first piece is the line itself: no empty lines stand before a line with the mark.
  tree.walkBytes([&](QByteArrayView piece) {
    if (!taken) {
      bytes = piece.toByteArray();
      taken = true;
    }
  });
  return bytes;
}

} // namespace

void TFOblivionMain::buildByteOrderMarkBar() {
  QFrame *bar = NoticeBar::make(RPG21, "PanelZnacznikBOM", &LZnacznikBOM, "LZnacznikBOM");
  PanelZnacznikBOM = bar;
  const auto button = [bar](const char *name, const QString &caption, const QString &hint) {
    return NoticeBar::addButton(bar, name, caption, hint);
  };
  BUsunBOM = button("BUsunBOM", QStringLiteral("Usuń znacznik BOM"),
                    QStringLiteral("Usuń znacznik BOM|Usuwa z początku pliku trzy bajty "
                                   "znacznika (EF BB BF); poza tym pierwsza linia zostaje bez "
                                   "zmian. Zmianę można cofnąć, a plik zmienia się dopiero po "
                                   "zapisaniu."));
  BZostawBOM = button("BZostawBOM", QStringLiteral("Zostaw"),
                      QStringLiteral("Zostaw|Ukrywa ten pasek; plik zachowuje znacznik."));
  connect(BUsunBOM, &QPushButton::clicked, this, &TFOblivionMain::BUsunBOMClick);
  connect(BZostawBOM, &QPushButton::clicked, this, &TFOblivionMain::BZostawBOMClick);
  if (auto *column = qobject_cast<QVBoxLayout *>(RPG21->layout()))
    column->insertWidget(0, bar);
  m_byteOrderMarkWatch = std::make_unique<MarkWatch>(*this, Tree);
}

void TFOblivionMain::showByteOrderMarkBar(bool refilled) {
  if (refilled)
    m_byteOrderMarkKept = false;
  if (!IniLoader::beginsWithUtf8Mark(Tree)) {
    PanelZnacznikBOM->hide();
    return;
  }
  if (m_byteOrderMarkKept)
    return;
  const QByteArrayView line = Tree.textView(Tree.first()).sliced(kMarkLength);
  const QString file = QDir::toNativeSeparators(CurrentIniPath);
  LZnacznikBOM->setText(
      IniLoader::isSectionLine(line)
          ? ErrorText::text("The file \"%1\" begins with a UTF-8 byte-order mark (the bytes EF BB "
                            "BF). The game reads it as part of the first line, so it does not see "
                            "the section %2 nor its keys.")
                .arg(file, IniTreeModel::shownText(line.toByteArray()).trimmed())
          : ErrorText::text("The file \"%1\" begins with a UTF-8 byte-order mark (the bytes EF BB "
                            "BF), which the game reads as part of the first line.")
                .arg(file));
  PanelZnacznikBOM->show();
}

void TFOblivionMain::BUsunBOMClick() {
  Guarded(this, [this] {
    if (!IniLoader::beginsWithUtf8Mark(Tree))
      return;
    const IniNode first = Tree.first();
    // The key panel's fields hold the line as it was.
    if (m_keyPanelLine == first)
      DragPanelKey->hide();
    const QByteArray rest = firstLineBytes(Tree).sliced(kMarkLength);
    {
      // "Usuń znacznik BOM [General]"
      UndoStep step(*this, BUsunBOM, Tree.text(first).sliced(kMarkLength));
      // A mark alone on its line leaves no empty line in the tree: the line goes.
      if (rest.isEmpty()) {
        Tree.remove(first);
      } else {
        Tree.setText(first, rest);
        // A section header the mark hid is one again: the lines the mark kept out of it become its
        // keys, as a new reading of the file makes them, each with the empty lines before it.
        if (IniLoader::isSectionLine(Tree.textView(first)))
          for (IniNode next = Tree.child(IniNode(), Tree.row(first) + 1);
               next && !IniLoader::isSectionLine(Tree.textView(next));
               next = Tree.child(IniNode(), Tree.row(first) + 1))
            if (!Tree.move(next, first, Tree.childCount(first), Tree.emptyLinesBefore(next)))
              break;
      }
    }
    if (!Tree.contains(SelectedNode)) {
      SelectedNode = IniNode();
      DragPanelMove->hide();
    }
    SetState(4);
  });
}

void TFOblivionMain::BZostawBOMClick() {
  m_byteOrderMarkKept = true;
  PanelZnacznikBOM->hide();
}
