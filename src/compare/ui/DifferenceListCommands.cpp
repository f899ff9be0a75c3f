// Comparing the edited INI file with another one, and the difference list: a movable panel over
// the tree whose rows lead to their key in the tree and carry a value into the key edit panel.

#include "app/ui/TFOblivionMain.h"

#include "compare/IniCompare.h"
#include "ini/IniTreeModel.h"
#include "ini/Search.h"
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// The size is in pixels, not points, so the text keeps its proportion to the panel's fixed heights
// of 25 and 27 pixels.
QFont tahoma(int pixelSize, bool bold) {
  QFont font{QStringLiteral("Tahoma")};
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Changes one role in the widget's own palette and keeps the others, so calls for different roles
// add up. The background roles also switch on auto-fill, without which a plain child widget would
// let its parent's colour show through.
void paint(QWidget *widget, QPalette::ColorRole role, const QColor &colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
  if (role == QPalette::Window || role == QPalette::Base)
    widget->setAutoFillBackground(true);
}

// Hands the list's Enter key to the window.
class ListKeys : public QObject {
public:
  explicit ListKeys(TFOblivionMain *window) : QObject(window), m_window(window) {}

protected:
  // Returning true ends the event here, so the list does not also act on Enter; other keys return
  // false and still move the selection as usual.
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_window->ListBoxDiffKeyPress(key);
        return true;
      }
    }
    return false;
  }

private:
  TFOblivionMain *m_window;
};

// "Oblivion.ini → Oblivion_default.ini"; two files of one name with their folders.
QString comparedNames(const QString &file1, const QString &file2) {
  const QFileInfo one(file1), two(file2);
  QString name1 = one.fileName(), name2 = two.fileName();
  if (name1.compare(name2, Qt::CaseInsensitive) == 0) {
    name1 = QDir::toNativeSeparators(one.absoluteDir().dirName() + u'/' + name1);
    name2 = QDir::toNativeSeparators(two.absoluteDir().dirName() + u'/' + name2);
  }
  return name1 + QStringLiteral(" → ") + name2;
}

} // namespace

void TFOblivionMain::buildDifferencePanel() {
  DragPanel *panel = DragPanelDiff;
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(2);
  paint(panel, QPalette::Window, palette().color(QPalette::Highlight).darker(150));
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(0);

  LDiff = new QLabel(QStringLiteral("Lista różnic w plikach INI"), panel);
  LDiff->setTextFormat(Qt::PlainText);
  LDiff->setObjectName(QStringLiteral("LDiff"));
  LDiff->setFixedHeight(25);
  LDiff->setAlignment(Qt::AlignCenter);
  LDiff->setFont(tahoma(13, true));
  paint(LDiff, QPalette::Window, QColor(240, 251, 255));
  paint(LDiff, QPalette::WindowText, Qt::black);
  column->addWidget(LDiff);

  // Which file is "Plik 1" and which "Plik 2" of the list's headers; shown once there is a list.
  LDiffPliki = new QLabel(panel);
  LDiffPliki->setTextFormat(Qt::PlainText);
  LDiffPliki->setObjectName(QStringLiteral("LDiffPliki"));
  LDiffPliki->setAlignment(Qt::AlignCenter);
  LDiffPliki->setWordWrap(true);
  LDiffPliki->setFont(tahoma(11, false));
  LDiffPliki->setContentsMargins(2, 0, 2, 3);
  paint(LDiffPliki, QPalette::Window, QColor(240, 251, 255));
  paint(LDiffPliki, QPalette::WindowText, Qt::black);
  LDiffPliki->hide();
  column->addWidget(LDiffPliki);

  ListBoxDiff = new QListWidget(panel);
  ListBoxDiff->setObjectName(QStringLiteral("ListBoxDiff"));
  ListBoxDiff->setFont(tahoma(11, false));
  ListBoxDiff->setUniformItemSizes(true);
  paint(ListBoxDiff, QPalette::Base, palette().color(QPalette::ToolTipBase));
  paint(ListBoxDiff, QPalette::Text, QColor(128, 0, 0));
  ListBoxDiff->setContextMenuPolicy(Qt::CustomContextMenu);
  ListBoxDiff->installEventFilter(new ListKeys(this));
  column->addWidget(ListBoxDiff, 1);

  APDiff = new QWidget(panel);
  APDiff->setObjectName(QStringLiteral("APDiff"));
  APDiff->setFixedHeight(27);
  paint(APDiff, QPalette::Window, QColor(247, 231, 168));
  auto *bottom = new QVBoxLayout(APDiff);
  bottom->setContentsMargins(0, 0, 0, 0);
  SBOKDiff = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                             QStringLiteral("Zamknij okno"), APDiff);
  SBOKDiff->setObjectName(QStringLiteral("SBOKDiff"));
  SBOKDiff->setFont(tahoma(13, true));
  SBOKDiff->setFlat(true);
  Hints::set(SBOKDiff, QStringLiteral("Zamknij"));
  bottom->addWidget(SBOKDiff);
  column->addWidget(APDiff);

  PopupMenuCopyDiff = new QMenu(ListBoxDiff);
  PopupMenuCopyDiff->setObjectName(QStringLiteral("PopupMenuCopyDiff"));
  Return2 = PopupMenuCopyDiff->addAction(QStringLiteral("Powrót"));
  Return2->setObjectName(QStringLiteral("Return2"));
  Kopiujwarto1 = PopupMenuCopyDiff->addAction(QStringLiteral("Kopiuj wartość"));
  Kopiujwarto1->setObjectName(QStringLiteral("Kopiujwarto1"));

  connect(Nowewyszukiwanie1, &QAction::triggered, this, &TFOblivionMain::CompareINIExecute);
  connect(Pokawyniki1, &QAction::triggered, this, &TFOblivionMain::Pokawyniki1Click);
  Hints::set(PorownajDomyslny,
             QStringLiteral("Porównaj plik INI z domyślnym plikiem INI gry|[]Porównuje plik INI, "
                            "tak jak jest zapisany na dysku, z domyślnym plikiem INI gry (dla gry "
                            "Oblivion Oblivion_default.ini w katalogu instalacji gry). Lista "
                            "różnic pokazuje każdy zmieniony klucz; [B]Kopiuj wartość[] na "
                            "wartości z domyślnego pliku przenosi ją do edytowanego pliku."));
  // A disabled item's tooltip says why it is disabled.
  CompareFilesIni->setToolTipsVisible(true);
  connect(CompareFilesIni, &QMenu::aboutToShow, this, &TFOblivionMain::updateDefaultIniCommands);
  // The file may have been put in place (or taken away) while the user was in another program:
  // Ctrl+D works at once when they come back, without a look into the menu first.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
              updateDefaultIniCommands();
          });
  connect(PorownajDomyslny, &QAction::triggered, this, &TFOblivionMain::PorownajDomyslnyClick);
  connect(SBOKDiff, &QPushButton::clicked, this, &TFOblivionMain::SBOKDiffClick);
  connect(ListBoxDiff, &QListWidget::itemDoubleClicked, this, [this] { ListBoxDiffDblClick(); });
  connect(Kopiujwarto1, &QAction::triggered, this, &TFOblivionMain::Kopiujwarto1Click);
  connect(ListBoxDiff, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    PopupMenuCopyDiff->popup(ListBoxDiff->viewport()->mapToGlobal(at));
  });
  // A save (the history's clean state), a file read again or a restored copy (a reset of the
  // tree) may change the files or what the document holds beside them.
  connect(UndoStack, &QUndoStack::cleanChanged, this, [this] { refreshDifferences(); });
  connect(TreeModel, &QAbstractItemModel::modelReset, this, [this] { refreshDifferences(); });
}

// Returns false on a cancelled dialog and leaves CompareFilePath as it was, which lets
// CompareINIExecute() fall back on the earlier choice.
bool TFOblivionMain::WskazPlikiINIExecute() {
  FileDialogOptions options;
  options.title = Messages.message(10);
  options.filter = QStringLiteral("*.ini| *.INI");
  options.defaultExtension = QStringLiteral("ini");
  options.startDir =
      CurrentIniPath.isEmpty() ? QString() : QFileInfo(CurrentIniPath).absolutePath();
  const QString chosen = Dialogs::instance().openFileName(this, options);
  if (chosen.isEmpty())
    return false;
  CompareFilePath = chosen;
  return true;
}

void TFOblivionMain::CompareINIExecute() {
  Guarded(this, [this] {
    // Without a file of the editor's there is nothing to compare.
    if (CurrentIniPath.isEmpty())
      return;
    WskazPlikiINIExecute();
    // A cancelled choice compares again with the file chosen before, if any.
    if (CompareFilePath.trimmed().isEmpty())
      return;
    compareWith(CompareFilePath);
  });
}

void TFOblivionMain::PorownajDomyslnyClick() {
  Guarded(this, [this] {
    if (CurrentIniPath.isEmpty())
      return;
    // The file may have gone since the menu was built.
    updateDefaultIniCommands();
    // An empty text means the default file can be compared; any other text is the reason shown to
    // the user.
    if (const QString problem = defaultIniProblem(); !problem.isEmpty()) {
      Dialogs::instance().warning(this, problem);
      return;
    }
    // The file chosen for "Nowe wyszukiwanie" stays the one it repeats.
    compareWith(DefaultIniPath);
  });
}

void TFOblivionMain::compareWith(const QString &file2) {
  IniCompare::Result result;
  // Stamped before they are read: a change while they are read shows as a change of them.
  ComparedFiles compared{CurrentIniPath, file2, FileStamp::taken(CurrentIniPath),
                         FileStamp::taken(file2), QString()};
  {
    BusyCursor busy;
    // A file that cannot be read is reported; the list stays as it was.
    result = IniCompare::compare(CurrentIniPath, file2);
  }
  Differences = std::move(result);
  m_compared = std::move(compared);
  m_differenceRowsCaption.clear();
  showDifferences(-1);
  showComparedFiles();
  Pokawyniki1Click();
  if (DragPanelDiff->isVisible()) {
    ListBoxDiff->setFocus();
    if (ListBoxDiff->count() > 1)
      ListBoxDiff->setCurrentRow(1);
  }
}

void TFOblivionMain::showDifferences(int row) {
  ListBoxDiff->clear();
  for (const IniCompare::Line &line : Differences.lines) {
    // The two headers read in the interface's language; every other row is the files' bytes.
    if (line.finding < 0 && line.text == IniCompare::kHeader1)
      ListBoxDiff->addItem(ErrorText::text("*   File 1 -> File 2    * "));
    else if (line.finding < 0 && line.text == IniCompare::kHeader2)
      ListBoxDiff->addItem(ErrorText::text("*   File 2 -> File 1    * "));
    else
      ListBoxDiff->addItem(IniTreeModel::shownText(line.text));
  }
  if (row >= 0 && row < ListBoxDiff->count())
    ListBoxDiff->setCurrentRow(row);
}

void TFOblivionMain::showDifferenceRows(IniCompare::Result rows, const QString &caption) {
  Differences = std::move(rows);
  // Rows made of something else than two files on disk: nothing to make them again from.
  m_compared.reset();
  m_differenceRowsCaption = caption;
  showDifferences(-1);
  showComparedFiles();
}

void TFOblivionMain::showComparedFiles() {
  if (!m_compared) {
    LDiffPliki->setText(m_differenceRowsCaption);
    LDiffPliki->setToolTip(QString());
    LDiffPliki->setVisible(!m_differenceRowsCaption.isEmpty());
    return;
  }
  QString text = comparedNames(m_compared->file1, m_compared->file2);
  if (!m_compared->outOfDate.isEmpty())
    text += u'\n' + ErrorText::text("The list is out of date: %1").arg(m_compared->outOfDate);
  if (IniModified && m_compared->file1 == CurrentIniPath)
    text += u'\n' + ErrorText::text("Edits not saved are not in the list.");
  LDiffPliki->setText(text);
  LDiffPliki->setToolTip(
      ErrorText::text("File 1: %1").arg(QDir::toNativeSeparators(m_compared->file1)) + u'\n' +
      ErrorText::text("File 2: %1").arg(QDir::toNativeSeparators(m_compared->file2)));
  LDiffPliki->show();
}

void TFOblivionMain::refreshDifferences() {
  if (!m_compared)
    return;
  ComparedFiles &compared = *m_compared;
  const FileStamp now1 = FileStamp::taken(compared.file1);
  const FileStamp now2 = FileStamp::taken(compared.file2);
  if (now1 != compared.stamp1 || now2 != compared.stamp2) {
    // Nobody asked for this comparison: a file that cannot be read is no error box, only the
    // list's mark. The next change of the files tries again.
    compared.stamp1 = now1;
    compared.stamp2 = now2;
    try {
      IniCompare::Result result;
      {
        BusyCursor busy;
        result = IniCompare::compare(compared.file1, compared.file2);
      }
      Differences = std::move(result);
      compared.outOfDate.clear();
      showDifferences(ListBoxDiff->currentRow());
    } catch (const VeldrError &error) {
      compared.outOfDate = error.message();
    }
  }
  showComparedFiles();
}

void TFOblivionMain::Pokawyniki1Click() {
  refreshDifferences();
  DragPanelDiff->show();
  DragPanelDiff->raise();
}

// Only hides the panel: the rows and Differences stay, so Pokawyniki1Click() can show the same
// result again.
void TFOblivionMain::SBOKDiffClick() {
  DragPanelDiff->hide();
}

// Leads from the current row to its key in the tree: puts the key's name into SearchText, selects
// the line and returns its node. Otherwise it warns and returns an empty node, so callers need no
// message of their own.
IniNode TFOblivionMain::findSelectedDifference() {
  const int row = ListBoxDiff->currentRow();
  const IniCompare::Line *line =
      row >= 0 && row < Differences.lines.size() ? &Differences.lines[row] : nullptr;
  // With one differing key in pass 1, rows 0 to 2 are the frame, row 3 shows file 1's value, row 4
  // file 2's and row 5 is a separator. Rows 3 and 4 both lead to finding 0; the others hold -1.
  const IniCompare::Finding *finding =
      line && line->finding >= 0 ? &Differences.findings[line->finding] : nullptr;
  // The key is looked for in the finding's own section; a frame row, or a key that only the
  // other file has, leads nowhere.
  IniNode found;
  if (finding && !(finding->kind == IniCompare::Finding::Kind::Missing && finding->pass == 2)) {
    SearchText->setText(AnsiCodec::toUnicode(finding->key));
    // The tree is searched as it stands now. A key that was removed since the comparison is not
    // found and ends in the same warning as a frame row.
    found = IniSearch::findKeyInSection(Tree, finding->section, finding->key);
  }
  if (!found) {
    Dialogs::instance().warning(this, Messages.message(3));
    return IniNode();
  }
  selectFoundLine(found);
  return found;
}

void TFOblivionMain::ListBoxDiffDblClick() {
  Guarded(this, [this] { findSelectedDifference(); });
}

void TFOblivionMain::ListBoxDiffKeyPress(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter)
    ListBoxDiffDblClick();
}

void TFOblivionMain::Kopiujwarto1Click() {
  Guarded(this, [this] {
    const int row = ListBoxDiff->currentRow();
    // A row can stay current after it has been deselected, so having a current row is not enough:
    // the user must see which value is copied.
    if (row < 0 || !ListBoxDiff->currentItem() || !ListBoxDiff->currentItem()->isSelected()) {
      Dialogs::instance().warning(this, Messages.message(13));
      return;
    }
    // A node is returned only for a row within the list that has a finding, so the two indexes
    // below need no check. The call also selects the line that TreeViewINIDblClick() then works
    // on.
    if (!findSelectedDifference())
      return;
    // The value comes from the finding itself, as the other file holds it: never from the row's
    // text, whose marker of a missing key must not reach the file.
    const IniCompare::Line &line = Differences.lines[row];
    const IniCompare::Finding &finding = Differences.findings[line.finding];
    // For a key with 5 in file 1 and 7 in file 2, the first row gives 5 and the second 7. A row
    // "name;  5 * " from pass 1 gives plain 5.
    const QByteArray value = line.showsSecondValue ? finding.value2 : finding.value1;
    TreeViewINI->setFocus();
    TreeViewINIDblClick();
    // Filled after TreeViewINIDblClick(), so the finding's value is what the field holds last. The
    // file's bytes are kept beside the decoded text that the field receives.
    m_filledValue = value;
    m_filledValueText = AnsiCodec::toUnicode(value);
    BLDPEditValue->setText(m_filledValueText);
    BLDPEditValue->setFocus();
  });
}
