// The description memo under the tree: it shows and edits the text of ActiveSet's current record,
// adds a record for a line that has none, and offers the description files in its pop-up menu.

#include "app/ui/TFOblivionMain.h"

#include "app/ui/TStatusBarIni.h"
#include "descriptions/DescriptionFiles.h"
#include "descriptions/StarterDescriptions.h"
#include "games/GameList.h"
#include "ini/IniTreeModel.h"
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/QuitSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// The memo's lines end in CR LF in the table and in LF in the editor.
QString toEditor(const QByteArray &memo) {
  return AnsiCodec::toUnicode(memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString withCrLf(QString text) {
  return text.replace(u'\n', QStringLiteral("\r\n"));
}

// A text the memo accepted, as the memo file holds it.
QByteArray memoBytes(const QString &typed) {
  const AnsiCodec::Encoded memo = AnsiCodec::encode(withCrLf(typed), AnsiCodec::Purpose::Memo);
  if (!memo.ok())
    throw VeldrError(memo.refusal);
  return memo.bytes;
}

// Both texts of a key, joined as a merge joins them: the user's own first, then the other one
// unless the own text already holds it.
QByteArray bothTexts(const QByteArray &mine, const QByteArray &theirs) {
  if (theirs.isEmpty())
    return mine;
  const MergedText merged = MergeText(mine, theirs);
  return merged.outcome == MergeOutcome::Filled || merged.outcome == MergeOutcome::Appended
             ? merged.text
             : mine;
}

// Focus moves of the memo inside the main window. Focus that comes and goes with the window's
// activation (a message box, a file dialog, another program) or with a pop-up or the menu bar is
// no entering or leaving: an error box shown on entering would otherwise enter again when it
// closes, without end.
class MemoFocusFilter : public QObject {
public:
  MemoFocusFilter(TFOblivionMain *window) : QObject(window), m_window(window) {}

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      switch (static_cast<QFocusEvent *>(event)->reason()) {
      case Qt::ActiveWindowFocusReason:
      case Qt::PopupFocusReason:
      case Qt::MenuBarFocusReason:
        break;
      default:
        if (event->type() == QEvent::FocusIn)
          m_window->DBMTextEnter();
        else
          m_window->DBMTextExit();
      }
    }
    return false;
  }

private:
  TFOblivionMain *m_window;
};

} // namespace

void TFOblivionMain::buildDescriptionPanel() {
  // Above the memo while another description file is shown: typing goes into that file.
  LOpisyPlik = new QLabel(RPG22);
  LOpisyPlik->setObjectName(QStringLiteral("LOpisyPlik"));
  LOpisyPlik->setTextFormat(Qt::PlainText);
  LOpisyPlik->setWordWrap(true);
  LOpisyPlik->setAutoFillBackground(true);
  LOpisyPlik->setContentsMargins(4, 2, 4, 2);
  QPalette notice = LOpisyPlik->palette();
  notice.setColor(QPalette::Window, QColor(255, 243, 191));
  notice.setColor(QPalette::WindowText, Qt::black);
  LOpisyPlik->setPalette(notice);
  LOpisyPlik->hide();
  if (auto *column = qobject_cast<QVBoxLayout *>(RPG22->layout()))
    column->insertWidget(0, LOpisyPlik);

  // While another program's change keeps a typed text from being written: the text waits here,
  // under the memo that shows the table's text, until the user chooses.
  auto *bar = new QFrame(RPG22);
  bar->setObjectName(QStringLiteral("PanelOpisInny"));
  bar->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  bar->setAutoFillBackground(true);
  bar->setPalette(notice);
  auto *barColumn = new QVBoxLayout(bar);
  barColumn->setContentsMargins(4, 2, 4, 2);
  auto *said = new QLabel(bar);
  said->setObjectName(QStringLiteral("LOpisInny"));
  said->setTextFormat(Qt::PlainText);
  said->setWordWrap(true);
  barColumn->addWidget(said);
  auto *barRow = new QHBoxLayout;
  barColumn->addLayout(barRow);
  auto *mine = new QPlainTextEdit(bar);
  mine->setObjectName(QStringLiteral("DBMTextMoj"));
  // The user's own text stays theirs to edit until they choose: typing goes on here.
  mine->setTabChangesFocus(true);
  connect(mine, &QPlainTextEdit::textChanged, this, [this, mine] {
    if (!m_descriptionConflict)
      return;
    const QString typed = mine->toPlainText();
    if (typed == m_descriptionConflict->mine)
      return;
    // What can never be written is taken back at once, as in the memo.
    const AnsiCodec::Encoded memo = AnsiCodec::encode(withCrLf(typed), AnsiCodec::Purpose::Memo);
    if (!memo.ok()) {
      {
        const QSignalBlocker quiet(mine);
        mine->setPlainText(m_descriptionConflict->mine);
        mine->moveCursor(QTextCursor::End);
      }
      Dialogs::instance().warning(this, memo.refusal);
      return;
    }
    m_descriptionConflict->mine = typed;
  });
  mine->setMaximumHeight(4 * mine->fontMetrics().lineSpacing() + 12);
  barRow->addWidget(mine, 1);
  auto *choices = new QVBoxLayout;
  barRow->addLayout(choices);
  auto choice = [&](const char *name, const QString &caption, void (TFOblivionMain::*click)()) {
    auto *button = new QPushButton(caption, bar);
    button->setObjectName(QLatin1String(name));
    choices->addWidget(button);
    connect(button, &QPushButton::clicked, this, click);
  };
  choice("BOpisIch", QStringLiteral("Zostaw ich tekst"), &TFOblivionMain::BOpisIchClick);
  choice("BOpisMoj", QStringLiteral("Użyj mojego"), &TFOblivionMain::BOpisMojClick);
  choice("BOpisOba", QStringLiteral("Zachowaj oba"), &TFOblivionMain::BOpisObaClick);
  bar->hide();
  PanelOpisInny = bar;
  if (auto *column = qobject_cast<QVBoxLayout *>(RPG22->layout()))
    column->insertWidget(column->indexOf(DBMText) + 1, bar);

  // Tab moves on through the window; a description holds only what is typed as text.
  DBMText->setTabChangesFocus(true);
  DBMText->installEventFilter(new MemoFocusFilter(this));
  DBMText->setContextMenuPolicy(Qt::CustomContextMenu);

  PopupMenuOpisIni = new QMenu(DBMText);
  PopupMenuOpisIni->setObjectName(QStringLiteral("PopupMenuOpisIni"));
  auto item = [this](const char *name, const QString &caption, const QString &hint) {
    QAction *action = PopupMenuOpisIni->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
      Hints::set(action, hint);
    return action;
  };
  QAction *back = item("MenuItemPowrot", QStringLiteral("Powrót"), QString());
  PopupMenuOpisIni->setDefaultAction(back);
  item("MenuItemLoad", QStringLiteral("Pobierz plik opisu"), QStringLiteral("Inne opisy kluczy. "));
  item("MenuItemRestore", QStringLiteral("Przywróć domyślny"),
       QStringLiteral("Domyślny opis kluczy."));
  item("MenuItemSave", QStringLiteral("Zapisz jako ..."), QStringLiteral("Zapis opisu kluczy. "));
  item("UzupelnijOpis1", QStringLiteral("Pobierz opisy"), QString());
  item("UzupelnijProgramu1", QStringLiteral("Uzupełnij opisami programu"),
       QStringLiteral("Opisy kluczy dołączone do programu."));

  DialogTitle(this, "SaveDialogOpis", QStringLiteral("Zapis pliku"));

  connect(back, &QAction::triggered, this, [this] { SetState(3); });
  connect(findChild<QAction *>(QStringLiteral("MenuItemLoad")), &QAction::triggered, this,
          &TFOblivionMain::MenuItemLoadClick);
  connect(findChild<QAction *>(QStringLiteral("MenuItemRestore")), &QAction::triggered, this,
          &TFOblivionMain::MenuItemRestoreClick);
  connect(findChild<QAction *>(QStringLiteral("MenuItemSave")), &QAction::triggered, this,
          &TFOblivionMain::MenuItemSaveClick);
  connect(findChild<QAction *>(QStringLiteral("UzupelnijOpis1")), &QAction::triggered, this,
          &TFOblivionMain::UzupelnijOpis1Click);
  connect(findChild<QAction *>(QStringLiteral("UzupelnijProgramu1")), &QAction::triggered, this,
          &TFOblivionMain::UzupelnijProgramu1Click);
  connect(PopupMenuOpisIni, &QMenu::aboutToShow, this, &TFOblivionMain::PopupMenuOpisIniPopup);
  connect(PopupMenuOpisIni, &QMenu::hovered, this,
          [this](QAction *action) { StatusBarIni->showHint(Hints::of(action).section(u'|', -1)); });
  connect(DBMText, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { PopupMenuOpisIni->popup(DBMText->mapToGlobal(at)); });

  connect(DBMText, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_showingDescription)
      Guarded(this, [this] { takeTypedDescription(); });
  });
  // The highlight may move while the memo keeps the focus (a search, a shortcut): what was typed
  // is written for its own key before the selection step names another one.
  connect(TreeViewINI->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (Descriptions.ActiveSet.isOpen() && Descriptions.ActiveSet.isEditing())
      Guarded(this, [this] { postTypedDescription(); });
  });
  // What is typed is written a moment after the last keystroke, not only on leaving the memo:
  // a program that is killed or loses its display keeps the text.
  m_descriptionPause = new QTimer(this);
  m_descriptionPause->setSingleShot(true);
  m_descriptionPause->setInterval(700);
  connect(m_descriptionPause, &QTimer::timeout, this,
          [this] { Guarded(this, [this] { postTypedDescription(); }); });
  // A new table of the default game starts with the descriptions that ship with the program.
  Descriptions.StarterTable = [this] { return starterDescriptionTable(); };
  // Before the tables close or change, the memo's text is written, or kept beside another
  // program's change.
  Descriptions.PostShown = [this] { postPendingDescription(); };
  connect(&Descriptions, &DescriptionTables::memoDetached, this, [this] {
    // The table is about to go: a text still waiting in the bar keeps both texts.
    if (m_descriptionConflict)
      Guarded(this, [this] { settleDescriptionConflict(); });
    showDescription(QString(), true);
    showShownFile();
  });
  connect(&Descriptions, &DescriptionTables::memoAttached, this, [this] {
    // The reopened table is asked again for the last selected key, so the memo never shows or
    // edits another key's record under it.
    DbfCursor &active = Descriptions.ActiveSet;
    DescriptionFound = active.isOpen() && DescriptionTables::FindKey(active, CurrentKeyName);
    showCurrentDescription();
    showShownFile();
  });
  showCurrentDescription();
}

void TFOblivionMain::showShownFile() {
  const bool other = Descriptions.OtherFileShown();
  if (other)
    LOpisyPlik->setText(
        ErrorText::text("Shown: the descriptions of %1. What you type is written into that file.")
            .arg(QDir::toNativeSeparators(Descriptions.ActiveSet.filePath())));
  LOpisyPlik->setVisible(other);
}

void TFOblivionMain::showDescriptionHints() {
  // An empty memo that takes typing says what to do, greyed; the key's record comes with the
  // first change.
  DBMText->setPlaceholderText(DBMText->isReadOnly()
                                  ? QString()
                                  : ErrorText::text("Key description - correct it or clear it"));
  showShownFile();
}

void TFOblivionMain::showDescription(const QString &text, bool readOnly) {
  QScopedValueRollback<bool> showing(m_showingDescription, true);
  DBMText->setReadOnly(readOnly);
  showDescriptionHints();
  DBMText->setPlainText(text);
  m_shownDescription = text;
}

void TFOblivionMain::showCurrentDescription() {
  const DbfCursor &active = Descriptions.ActiveSet;
  // Without a table, or before any line was selected, there is no key to describe.
  if (!active.isOpen() || CurrentKeyName.isEmpty()) {
    showDescription(QString(), true);
    return;
  }
  // While a typed text waits in the bar, descriptions are read, not written.
  const bool waiting = m_descriptionConflict.has_value();
  // Only the selected key's own record is shown; a key without one shows an empty memo until
  // the user's first change gives it its record.
  if (!DescriptionFound || !DescriptionTables::IsKeyRecord(active, CurrentKeyName)) {
    if (waiting && m_descriptionConflict->key == CurrentKeyName)
      m_descriptionConflict->theirs.clear();
    showDescription(QString(), waiting);
    return;
  }
  try {
    const QByteArray text = active.memoText(DescriptionTable::textField());
    // The text the waiting one would be written over is the one shown last.
    if (waiting && m_descriptionConflict->key == CurrentKeyName)
      m_descriptionConflict->theirs = text;
    showDescription(toEditor(text), waiting);
  } catch (const VeldrError &) {
    // A text that cannot be read is not edited either: typing would replace it unseen.
    showDescription(QString(), true);
    throw;
  }
}

void TFOblivionMain::takeTypedDescription() {
  DbfCursor &active = Descriptions.ActiveSet;
  if (!active.isOpen() || CurrentKeyName.isEmpty() || m_descriptionConflict)
    return;
  const QString typed = DBMText->toPlainText();
  AnsiCodec::Encoded memo = AnsiCodec::encode(withCrLf(typed), AnsiCodec::Purpose::Memo);
  if (!memo.ok()) {
    // The change is taken back before the warning, so the warning comes once and the memo
    // shows what the table will hold.
    const int cursorAt = DBMText->textCursor().position();
    const int back = cursorAt - int(typed.size() - m_shownDescription.size());
    showDescription(m_shownDescription, DBMText->isReadOnly());
    QTextCursor cursor = DBMText->textCursor();
    cursor.setPosition(std::clamp(back, 0, int(m_shownDescription.size())));
    DBMText->setTextCursor(cursor);
    Dialogs::instance().warning(this, memo.refusal);
    return;
  }
  // The memo edits only the selected key's own record.
  if (!active.isEditing() && !DescriptionTables::IsKeyRecord(active, CurrentKeyName)) {
    if (DescriptionFound)
      DescriptionFound = DescriptionTables::FindKey(active, CurrentKeyName);
    if (!DescriptionFound) {
      // The first change of an undescribed key's memo gives the key its record.
      bool added = false;
      try {
        added = DescriptionTables::InsertDescription(active, CurrentKeyName, memo.bytes);
      } catch (const VeldrError &) {
        // A table that takes no record takes no typing either.
        showDescription(QString(), true);
        throw;
      }
      DescriptionFound = true;
      StatusBarIni->setFontColor(QColor(0, 0, 0));
      StatusBarIni->setPanelText(0, QString::number(active.recNo()));
      // Not added: another program described the key meanwhile.
      if (added)
        m_shownDescription = typed;
      else
        startDescriptionConflict(CurrentKeyName, typed);
      return;
    }
  }
  if (!active.isEditing()) {
    try {
      active.edit();
    } catch (const VeldrError &) {
      // Another program changed the record since it was shown: the memo shows what the table
      // holds now, and the typed text waits beside it.
      if (!active.refusedAsChanged())
        throw;
      startDescriptionConflict(CurrentKeyName, typed);
      return;
    }
    // The record may have moved on since the memo showed it without this edit noticing (an
    // earlier edit, refused, was dropped while the memo kept its text): the typed text then
    // waits beside the table's one as well.
    if (toEditor(active.memoText(DescriptionTable::textField())) != m_shownDescription) {
      active.cancel();
      startDescriptionConflict(CurrentKeyName, typed);
      return;
    }
  }
  active.setMemoText(DescriptionTable::textField(), memo.bytes);
  m_shownDescription = typed;
  m_typedKey = CurrentKeyName;
  m_typedText = typed;
  m_descriptionPause->start();
}

void TFOblivionMain::postTypedDescription() {
  m_descriptionPause->stop();
  DbfCursor &active = Descriptions.ActiveSet;
  if (!active.isOpen() || !active.isEditing())
    return;
  // The edit's own key and text: the memo may show another line, or none, by now.
  const QByteArray key = m_typedKey;
  const QString typed = m_typedText;
  try {
    DescriptionTables::PostPendingEdit(active);
  } catch (const VeldrError &) {
    if (!active.refusedAsChanged())
      throw;
    startDescriptionConflict(key, typed);
  }
}

void TFOblivionMain::postPendingDescription() {
  postTypedDescription();
  // Nothing may drop a text that waits for the user's choice: it keeps both.
  if (m_descriptionConflict)
    settleDescriptionConflict();
}

void TFOblivionMain::startDescriptionConflict(const QByteArray &key, const QString &typed) {
  if (m_descriptionConflict && m_descriptionConflict->key != key)
    settleDescriptionConflict();
  // The text the typed one would be written over: the memo shows it when the key is the selected
  // one (showCurrentDescription notes it), else it is read here.
  QByteArray theirs;
  DbfCursor &active = Descriptions.ActiveSet;
  if (key != CurrentKeyName && active.isOpen() && DescriptionTables::FindKey(active, key))
    theirs = active.memoText(DescriptionTable::textField());
  m_descriptionConflict = DescriptionConflict{key, theirs, typed};
  // A keystroke brought the bar: the next ones go on into the user's own text, not into the
  // memo, which now shows the other program's.
  const bool typing = DBMText->hasFocus();
  showDescriptionConflict();
  if (typing)
    findChild<QPlainTextEdit *>(QStringLiteral("DBMTextMoj"))->setFocus(Qt::OtherFocusReason);
}

void TFOblivionMain::showDescriptionConflict() {
  DbfCursor &active = Descriptions.ActiveSet;
  if (m_descriptionConflict) {
    const QByteArray key = DescriptionTables::StoredKey(m_descriptionConflict->key);
    findChild<QLabel *>(QStringLiteral("LOpisInny"))
        ->setText(ErrorText::text("Another program changed the description of %1 before your "
                                  "text was written. The memo shows the table's text now; yours "
                                  "waits below. Nothing is written until you choose.")
                      .arg(AnsiCodec::toUnicode(key)));
    auto *mine = findChild<QPlainTextEdit *>(QStringLiteral("DBMTextMoj"));
    if (mine->toPlainText() != m_descriptionConflict->mine) {
      const QSignalBlocker quiet(mine);
      mine->setPlainText(m_descriptionConflict->mine);
      mine->moveCursor(QTextCursor::End);
    }
  }
  const bool barWanted = m_descriptionConflict.has_value();
  if (barWanted == PanelOpisInny->isHidden()) {
    // The bar takes its room from the tree: three lines of the memo stay readable above it, and
    // the area has its height back when the bar closes.
    const int lineSpacing = DBMText->fontMetrics().lineSpacing();
    if (barWanted) {
      m_descriptionHeightBeforeBar = descriptionAreaHeight();
      DBMText->setMinimumHeight(3 * lineSpacing + 2 * DBMText->frameWidth() +
                                2 * int(DBMText->document()->documentMargin()));
    }
    PanelOpisInny->setVisible(barWanted);
    if (!barWanted) {
      DBMText->setMinimumHeight(16);
      if (m_descriptionHeightBeforeBar > 0)
        setDescriptionAreaHeight(m_descriptionHeightBeforeBar);
    }
  }
  // The memo shows the selected key's record as the table holds it now.
  DescriptionFound = active.isOpen() && !CurrentKeyName.isEmpty() &&
                     DescriptionTables::FindKey(active, CurrentKeyName);
  if (SelectedNode)
    StatusBarIni->setFontColor(DescriptionFound ? QColor(0, 0, 0) : QColor(255, 0, 0));
  showCurrentDescription();
}

bool TFOblivionMain::writeOverDescriptionConflict(const QByteArray &text) {
  DbfCursor &active = Descriptions.ActiveSet;
  DescriptionConflict &conflict = *m_descriptionConflict;
  const QString textField = DescriptionTable::textField();
  {
    // No other program writes between the comparison and the post.
    DbfTable::WriteLock locked = active.lockForWriting();
    const bool found = DescriptionTables::FindKey(active, conflict.key);
    if ((found ? active.memoText(textField) : QByteArray()) == conflict.theirs) {
      try {
        if (!found) {
          DescriptionTables::InsertDescription(active, conflict.key, text);
        } else {
          active.edit();
          active.setMemoText(textField, text);
          DescriptionTables::PostPendingEdit(active);
        }
        return true;
      } catch (const VeldrError &) {
        if (!active.refusedAsChanged())
          throw;
      }
    }
  }
  // A change came after the bar was shown: the bar stays, over the record's text as it is now.
  conflict.theirs =
      DescriptionTables::FindKey(active, conflict.key) ? active.memoText(textField) : QByteArray();
  showDescriptionConflict();
  return false;
}

void TFOblivionMain::endDescriptionConflict() {
  m_descriptionConflict.reset();
  showDescriptionConflict();
}

void TFOblivionMain::settleDescriptionConflict() {
  // Each refused attempt has read the record again; a table that keeps changing under a lock
  // it honours does not exist, so a few attempts settle it.
  for (int attempt = 0; attempt < 3 && m_descriptionConflict; ++attempt) {
    const QByteArray mine = memoBytes(m_descriptionConflict->mine);
    if (writeOverDescriptionConflict(bothTexts(mine, m_descriptionConflict->theirs)))
      endDescriptionConflict();
  }
}

void TFOblivionMain::BOpisIchClick() {
  Guarded(this, [this] { endDescriptionConflict(); });
}

void TFOblivionMain::BOpisMojClick() {
  Guarded(this, [this] {
    if (!m_descriptionConflict)
      return;
    const QByteArray mine = memoBytes(m_descriptionConflict->mine);
    if (writeOverDescriptionConflict(mine))
      endDescriptionConflict();
  });
}

void TFOblivionMain::BOpisObaClick() {
  Guarded(this, [this] {
    if (!m_descriptionConflict)
      return;
    const QByteArray mine = memoBytes(m_descriptionConflict->mine);
    if (writeOverDescriptionConflict(bothTexts(mine, m_descriptionConflict->theirs)))
      endDescriptionConflict();
  });
}

void TFOblivionMain::SaveDescriptionsNow() {
  // No box may stop the session from ending: a text that cannot be written is reported on the
  // error output.
  try {
    postPendingDescription();
  } catch (const VeldrError &error) {
    std::fprintf(stderr, "veldr-ini: %s\n", qPrintable(error.message()));
  }
}

void TFOblivionMain::WatchSessionEnd() {
  auto *quitSignals = new QuitSignals(this);
  connect(quitSignals, &QuitSignals::received, this, [this](int signal) {
    SaveDescriptionsNow();
    QCoreApplication::exit(128 + signal);
  });
#ifndef QT_NO_SESSIONMANAGER
  connect(qApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager &) { SaveDescriptionsNow(); });
#endif
}

void TFOblivionMain::DBMTextEnter() {
  Guarded(this, [this] {
    const DbfCursor &active = Descriptions.ActiveSet;
    if (!active.isOpen())
      return;
    // Entering adds nothing: a key gets its record when its text is first changed.
    StatusBarIni->setFontColor(QColor(255, 0, 0));
    StatusBarIni->setPanelText(0, DescriptionFound &&
                                          DescriptionTables::IsKeyRecord(active, CurrentKeyName)
                                      ? QString::number(active.recNo())
                                      : QString());
  });
}

void TFOblivionMain::DBMTextExit() {
  const IniNode line = SelectedNode;
  const bool waiting = m_descriptionConflict.has_value();
  Guarded(this, [this] {
    postTypedDescription();
    SetState(3);
  });
  // Another program changed the record while the user typed: once the click that left the memo
  // is done, the line comes back, showing the table's text, with the typed one in the bar below.
  if (!waiting && m_descriptionConflict)
    QTimer::singleShot(0, this, [this, line] { showConflictLine(line); });
}

void TFOblivionMain::showConflictLine(IniNode line) {
  Guarded(this, [&] {
    if (!m_descriptionConflict || !Tree.contains(line))
      return;
    TreeViewINI->setCurrentIndex(TreeModel->indexOf(line));
    TreeViewINIClick();
  });
}

void TFOblivionMain::PopupMenuOpisIniPopup() {
  StatusBarIni->setHintMode(true);
  StatusBarIni->setPanelWidth(0, 254);
  StatusBarIni->setPanelText(0, QString());
  StatusBarIni->setPanelText(1, QString());
  // Only another file, wherever it lies and whatever its name, can be merged into the own one.
  findChild<QAction *>(QStringLiteral("UzupelnijOpis1"))->setEnabled(Descriptions.OtherFileShown());
  findChild<QAction *>(QStringLiteral("UzupelnijProgramu1"))
      ->setEnabled(Descriptions.UwagiSet.isOpen() && !starterDescriptionTable().isEmpty());
}

QString TFOblivionMain::starterDescriptionTable() const {
  // The shipped descriptions are those of the default game's keys.
  if (!GameList::isDefaultGame(QFileInfo(DescriptionTableName).completeBaseName()))
    return {};
  return StarterDescriptions::findTable(
      Settings.LanguageCodes.value(Settings.LangActive),
      StarterDescriptions::searchFolders(QCoreApplication::applicationDirPath()));
}
