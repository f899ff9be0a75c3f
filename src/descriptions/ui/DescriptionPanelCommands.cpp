// The description memo under the tree: it shows and edits the text of ActiveSet's current record,
// adds a record for a line that has none, and offers the description files in its pop-up menu.

#include "app/ui/TFOblivionMain.h"

#include "app/ui/TStatusBarIni.h"
#include "descriptions/StarterDescriptions.h"
#include "games/GameList.h"
#include "platform/AnsiCodec.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextCursor>

#include <algorithm>

namespace {

const QByteArray kNewDescription =
    AnsiCodec::encode(QStringLiteral("Opis klucza - popraw lub wyczyść"), AnsiCodec::Purpose::Memo)
        .bytes;

// The memo's lines end in CR LF in the table and in LF in the editor.
QString toEditor(const QByteArray &memo) {
  return AnsiCodec::toUnicode(memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString withCrLf(QString text) {
  return text.replace(u'\n', QStringLiteral("\r\n"));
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
  // A new table of the default game starts with the descriptions that ship with the program.
  Descriptions.StarterTable = [this] { return starterDescriptionTable(); };
  connect(&Descriptions, &DescriptionTables::memoDetached, this,
          [this] { showDescription(QString(), true); });
  connect(&Descriptions, &DescriptionTables::memoAttached, this, [this] {
    // The reopened table is asked again for the last selected key, so the memo never shows or
    // edits another key's record under it.
    DbfCursor &active = Descriptions.ActiveSet;
    DescriptionFound = active.isOpen() && DescriptionTables::FindKey(active, CurrentKeyName);
    showCurrentDescription();
  });
  showCurrentDescription();
}

void TFOblivionMain::showDescription(const QString &text, bool readOnly) {
  QScopedValueRollback<bool> showing(m_showingDescription, true);
  DBMText->setReadOnly(readOnly);
  DBMText->setPlainText(text);
  m_shownDescription = text;
}

void TFOblivionMain::showCurrentDescription() {
  const DbfCursor &active = Descriptions.ActiveSet;
  if (!active.isOpen()) {
    showDescription(QString(), true);
    return;
  }
  // Only the selected key's own record is shown; a key without one shows an empty memo until
  // entering the memo gives it its record.
  if (!DescriptionFound || !active.hasRecord()) {
    showDescription(QString(), false);
    return;
  }
  try {
    showDescription(toEditor(active.memoText(DescriptionTable::textField())), false);
  } catch (const VeldrError &) {
    // A text that cannot be read is not edited either: typing would replace it unseen.
    showDescription(QString(), true);
    throw;
  }
}

void TFOblivionMain::takeTypedDescription() {
  DbfCursor &active = Descriptions.ActiveSet;
  // The memo edits only the selected key's own record.
  if (!active.isOpen() || !active.hasRecord() || !DescriptionFound)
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
  if (!active.isEditing())
    active.edit();
  active.setMemoText(DescriptionTable::textField(), memo.bytes);
  m_shownDescription = typed;
}

void TFOblivionMain::postPendingDescription() {
  DbfCursor &active = Descriptions.ActiveSet;
  if (active.isOpen() && active.isEditing())
    DescriptionTables::PostPendingEdit(active);
}

void TFOblivionMain::DBMTextEnter() {
  Guarded(this, [this] {
    DbfCursor &active = Descriptions.ActiveSet;
    if (!active.isOpen())
      return;
    StatusBarIni->setFontColor(QColor(255, 0, 0));
    StatusBarIni->setPanelText(0, QString::number(active.recNo()));
    // A table without a current record (an empty one) gets the key's record whatever the last
    // lookup said, so that typed text has a record to go to.
    if (DescriptionFound && active.hasRecord())
      return;
    try {
      active.insert();
      active.setFieldText(DescriptionTable::keyField(), CurrentKeyName);
      active.setMemoText(DescriptionTable::textField(), kNewDescription);
      active.post();
    } catch (const VeldrError &) {
      // No insert stays pending for the next leaving to post again, and with no record of its
      // own the key's memo takes no typing.
      active.cancel();
      DescriptionFound = false;
      showDescription(QString(), true);
      throw;
    }
    DescriptionFound = true;
    showCurrentDescription();
    StatusBarIni->setFontColor(QColor(0, 0, 0));
    StatusBarIni->setPanelText(0, QString::number(active.recNo()));
  });
}

void TFOblivionMain::DBMTextExit() {
  Guarded(this, [this] {
    postPendingDescription();
    SetState(3);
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
