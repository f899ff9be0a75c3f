// The description memo under the tree: it shows and edits the text of ActiveSet's current record,
// adds a record for a line that has none, and offers the description files in its pop-up menu.

#include "app/ui/TFOblivionMain.h"

#include "app/ui/TStatusBarIni.h"
#include "platform/AnsiCodec.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QMenu>
#include <QPlainTextEdit>

namespace {

const QByteArray kNewDescription =
    AnsiCodec::encode(QStringLiteral("Opis klucza - popraw lub wyczyść"), AnsiCodec::Purpose::Memo)
        .bytes;

// The memo's lines end in CR LF in the table and in LF in the editor.
QString toEditor(const QByteArray &memo) {
  return AnsiCodec::toUnicode(memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QByteArray toMemo(const QString &text) {
  QString crlf = text;
  crlf.replace(u'\n', QStringLiteral("\r\n"));
  return AnsiCodec::encode(crlf, AnsiCodec::Purpose::Memo).bytes;
}

// Focus changes of the memo, without those a pop-up menu causes.
class MemoFocusFilter : public QObject {
public:
  MemoFocusFilter(TFOblivionMain *window) : QObject(window), m_window(window) {}

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent *>(event)->reason();
      if (reason != Qt::PopupFocusReason) {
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

  connect(back, &QAction::triggered, this, [this] { SetState(3); });
  connect(PopupMenuOpisIni, &QMenu::aboutToShow, this, &TFOblivionMain::PopupMenuOpisIniPopup);
  connect(PopupMenuOpisIni, &QMenu::hovered, this,
          [this](QAction *action) { StatusBarIni->showHint(Hints::of(action).section(u'|', -1)); });
  connect(DBMText, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { PopupMenuOpisIni->popup(DBMText->mapToGlobal(at)); });

  connect(DBMText, &QPlainTextEdit::textChanged, this, [this] {
    if (m_showingDescription)
      return;
    Guarded(this, [this] {
      DbfCursor &active = Descriptions.ActiveSet;
      if (!active.isOpen() || !active.hasRecord())
        return;
      if (!active.isEditing())
        active.edit();
      active.setMemoText(DescriptionTable::textField(), toMemo(DBMText->toPlainText()));
    });
  });
  connect(&Descriptions, &DescriptionTables::memoDetached, this, [this] {
    m_showingDescription = true;
    DBMText->clear();
    DBMText->setReadOnly(true);
    m_showingDescription = false;
  });
  connect(&Descriptions, &DescriptionTables::memoAttached, this,
          [this] { showCurrentDescription(); });
  showCurrentDescription();
}

void TFOblivionMain::showCurrentDescription() {
  const DbfCursor &active = Descriptions.ActiveSet;
  m_showingDescription = true;
  DBMText->setReadOnly(!active.isOpen());
  DBMText->setPlainText(active.isOpen() && active.hasRecord()
                            ? toEditor(active.memoText(DescriptionTable::textField()))
                            : QString());
  m_showingDescription = false;
}

void TFOblivionMain::DBMTextEnter() {
  Guarded(this, [this] {
    DbfCursor &active = Descriptions.ActiveSet;
    if (!active.isOpen())
      return;
    StatusBarIni->setFontColor(QColor(255, 0, 0));
    StatusBarIni->setPanelText(0, QString::number(active.recNo()));
    if (DescriptionFound)
      return;
    active.insert();
    active.setFieldText(DescriptionTable::keyField(), CurrentKeyName);
    active.setMemoText(DescriptionTable::textField(), kNewDescription);
    active.post();
    showCurrentDescription();
    DescriptionFound = true;
    StatusBarIni->setFontColor(QColor(0, 0, 0));
    StatusBarIni->setPanelText(0, QString::number(active.recNo()));
  });
}

void TFOblivionMain::DBMTextExit() {
  Guarded(this, [this] {
    DbfCursor &active = Descriptions.ActiveSet;
    if (active.isOpen() && active.isEditing())
      active.post();
    SetState(3);
  });
}

void TFOblivionMain::PopupMenuOpisIniPopup() {
  StatusBarIni->setHintMode(true);
  StatusBarIni->setPanelWidth(0, 254);
  StatusBarIni->setPanelText(0, QString());
  StatusBarIni->setPanelText(1, QString());
  const QString shown = QFileInfo(Descriptions.ActiveSet.filePath()).fileName();
  const QString own = QFileInfo(Descriptions.UwagiSet.filePath()).fileName();
  findChild<QAction *>(QStringLiteral("UzupelnijOpis1"))->setEnabled(shown != own);
}
