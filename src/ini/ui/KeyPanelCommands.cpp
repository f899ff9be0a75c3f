// The key edit panel: a movable panel over the tree that edits one line as key and value, with
// a check of the value against the type the key's first letter announces.

#include "IniUndoStep.h"

#include "app/ui/TFOblivionMain.h"

#include "ini/IniKeys.h"
#include "ini/IniLines.h"
#include "ini/IniTreeModel.h"
#include "ini/KeyName.h"
#include "ini/KeyValue.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/TypedText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>

#include <limits>

namespace {

QFont panelFont(const char *family, int pixelSize) {
  QFont font{QLatin1String(family)};
  font.setPixelSize(pixelSize);
  font.setBold(true);
  return font;
}

void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

QLabel *caption(QWidget *panel, const char *name, const QString &text, const QColor &colour,
                QPoint at) {
  auto *label = new QLabel(text, panel);
  // The section's line is shown as it is written, whatever it holds.
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QLatin1String(name));
  label->setFont(panelFont("Times New Roman", 16));
  setColour(label, QPalette::WindowText, colour);
  label->move(at);
  label->adjustSize();
  return label;
}

// One square of the legend of type letters.
QLabel *legend(QWidget *panel, const char *name, const QString &letter, const QColor &colour,
               int left, const QString &hint) {
  auto *label = new QLabel(letter, panel);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(left, 112, 21, 21);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(panelFont("Tahoma", 13));
  label->setAutoFillBackground(true);
  setColour(label, QPalette::Window, Qt::white);
  setColour(label, QPalette::WindowText, colour);
  Hints::set(label, u'|' + hint);
  return label;
}

// The line's text after "Zapisz", or why it is refused. Each part the fields changed replaces
// only its own bytes: a new value those of the old one (the blanks around "=" and after the value
// stay), a new key the text before "=", a section's new name the name between its brackets. A
// line the fields leave as it is comes back unchanged.
struct PanelLine {
  QByteArray text;
  QString refusal;
};

PanelLine panelLine(const QByteArray &old, const QByteArray &key, const QByteArray &value,
                    bool section) {
  if (section && IniLines::isSectionLine(old)) {
    qsizetype start = 1, end = old.indexOf(']', 1);
    while (start < end && IniLines::isBlank(old[start]))
      ++start;
    while (end > start && IniLines::isBlank(old[end - 1]))
      --end;
    if (QByteArrayView(old).sliced(start, end - start) == value)
      return {old, {}};
    const IniKeys::NameFault fault = IniKeys::sectionNameFault(value);
    if (fault != IniKeys::NameFault::None)
      return {{}, IniKeys::nameFaultText(fault, true)};
    return {old.first(start) + value + old.sliced(end), {}};
  }
  QByteArray text = old;
  const IniKeys::Span span = IniKeys::valueSpan(old);
  if (QByteArrayView(old).sliced(span.start, span.length) != value)
    text = IniKeys::withValue(old, value);
  const qsizetype equals = old.indexOf('=');
  if (key != (equals < 0 ? QByteArray() : old.first(equals))) {
    // A name the line could not be read back with is refused; ";" before it switches the key
    // off, as the key field's hint tells.
    const IniKeys::NameFault fault = IniKeys::keyNameFault(IniLines::trimBlanks(key));
    if (fault != IniKeys::NameFault::None && fault != IniKeys::NameFault::KeyStartsComment)
      return {{}, IniKeys::nameFaultText(fault, false)};
    text = equals < 0 ? key + '=' + value : key + text.sliced(equals);
  }
  return {text, {}};
}

// The place right of a caption: its end plus 5 pixels, on the caption's own line.
void placeAfter(QLabel *label, QWidget *field) {
  label->adjustSize();
  field->move(label->geometry().right() + 1 + 5, field->y());
}

} // namespace

void TFOblivionMain::buildKeyPanel() {
  DragPanel *panel = DragPanelKey;
  panel->setFixedSize(359, 153);
  setColour(panel, QPalette::Window, panel->palette().color(QPalette::Button));

  const QColor navy(0, 0, 128);
  LDPlSection = caption(panel, "LDPlSection", QStringLiteral("Sekcja"), navy, {20, 10});
  LDPlSectionE = caption(panel, "LDPlSectionE", QString(), QColor(0, 128, 0), {20, 10});
  LDPlKey = caption(panel, "LDPlKey", QStringLiteral("Klucz"), navy, {20, 40});
  LDPlValue = caption(panel, "LDPlValue", QStringLiteral("Wartość"), navy, {20, 73});

  BLDPEditKey = new QLineEdit(panel);
  BLDPEditKey->setObjectName(QStringLiteral("BLDPEditKey"));
  BLDPEditKey->setGeometry(0, 38, 253, 24);
  BLDPEditKey->setFont(panelFont("Tahoma", 13));
  const QString keyHint = QStringLiteral(
      "Pole edycji nazwy klucza\r\n\r\nAby ustawić klucz jako nieaktywny wpisz // lub ;  przed "
      "nazwą klucza");
  Hints::set(BLDPEditKey, keyHint + u'|' + keyHint);

  // A key or value may be of any length; the field's default limit of 32,767 characters would
  // cut it on "Zapisz" even when it was not touched.
  BLDPEditKey->setMaxLength(std::numeric_limits<int>::max());

  BLDPEditValue = new QLineEdit(panel);
  BLDPEditValue->setMaxLength(std::numeric_limits<int>::max());
  BLDPEditValue->setObjectName(QStringLiteral("BLDPEditValue"));
  BLDPEditValue->setGeometry(0, 72, 197, 21);
  Hints::set(BLDPEditValue,
             QStringLiteral("Pole edycji wartości klucza.|Pole edycji wartości klucza."));

  LDPCharB = legend(panel, "LDPCharB", QStringLiteral("b"), QColor(128, 0, 0), 16,
                    QStringLiteral("Klucz zaczynający się od literki b to  zmienna logiczna "
                                   "akceptowane wartości to 0 i 1."));
  LDPCharS = legend(panel, "LDPCharS", QStringLiteral("s"), QColor(0, 0, 255), 43,
                    QStringLiteral("Klucz zaczynający się od literki s to  zmienna łańcuchowa "
                                   "akceptowane wartości to tekst."));
  LDPCharI = legend(panel, "LDPCharI", QStringLiteral("i"), QColor(255, 0, 0), 70,
                    QStringLiteral("Klucz zaczynający się od literki i to  zmienna numeryczna "
                                   "akceptowane wartości to liczby całkowite.."));
  LDPCharF = legend(panel, "LDPCharF", QStringLiteral("f"), QColor(255, 0, 255), 97,
                    QStringLiteral("Klucz zaczynający się od literki f to  zmienna numeryczna "
                                   "zmiennoprzecinkowa, akceptowane wartości to liczby "
                                   "rzeczywiste."));

  BLDPZapisz = new QPushButton(QStringLiteral("Zapisz"), panel);
  BLDPZapisz->setObjectName(QStringLiteral("BLDPZapisz"));
  // The panel's default button: Enter in either field writes the line.
  BLDPZapisz->setDefault(true);
  BLDPZapisz->setGeometry(166, 110, 75, 25);
  BLDPZamknij = new QPushButton(QStringLiteral("Zamknij"), panel);
  BLDPZamknij->setObjectName(QStringLiteral("BLDPZamknij"));
  BLDPZamknij->setGeometry(262, 110, 75, 25);

  QWidget::setTabOrder(BLDPZamknij, BLDPEditValue);
  QWidget::setTabOrder(BLDPEditValue, BLDPEditKey);
  QWidget::setTabOrder(BLDPEditKey, BLDPZapisz);

  placeAfter(LDPlSection, LDPlSectionE);
  placeAfter(LDPlKey, BLDPEditKey);
  placeAfter(LDPlValue, BLDPEditValue);

  connect(BLDPEditValue, &QLineEdit::textChanged, this, &TFOblivionMain::BLDPEditValueChange);
  connect(BLDPZapisz, &QPushButton::clicked, this, &TFOblivionMain::BLDPZapiszClick);
  connect(BLDPZamknij, &QPushButton::clicked, this, &TFOblivionMain::BLDPZamknijClick);
  for (QLineEdit *field : {BLDPEditKey, BLDPEditValue})
    connect(field, &QLineEdit::returnPressed, BLDPZapisz, &QPushButton::click);
}

void TFOblivionMain::TreeViewINIEnter() {
  TreeViewINIClick();
  TreeViewINIDblClick();
  if (!DragPanelKey->isVisible())
    return;
  // After the fill, so that the fill runs no type check; typing replaces the value.
  BLDPEditValue->setFocus(Qt::ShortcutFocusReason);
  BLDPEditValue->selectAll();
}

void TFOblivionMain::keyPanelClosed(bool hadFocus) {
  if (!hadFocus)
    return;
  const IniNode line = m_keyPanelLine;
  if (!line.isNull() && Tree.contains(line) && treeSelectedNode() != line) {
    TreeViewINI->setCurrentIndex(TreeModel->indexOf(line));
    TreeViewINIClick();
  }
  TreeViewINI->setFocus(Qt::OtherFocusReason);
}

void TFOblivionMain::TreeViewINIDblClick() {
  Guarded(this, [this] {
    // The panel edits the selected line; without one there is nothing to show.
    if (!treeSelectedNode())
      return;
    DragPanelKey->move(124, 40);
    // The captions may have been translated to other widths.
    placeAfter(LDPlSection, LDPlSectionE);
    placeAfter(LDPlKey, BLDPEditKey);
    placeAfter(LDPlValue, BLDPEditValue);
    DragPanelKey->show();
    DragPanelKey->raise();
    FillKeyPanel();
  });
}

void TFOblivionMain::FillKeyPanel() {
  const IniNode node = treeSelectedNode();
  if (!node)
    return;
  IniNode section = node;
  while (!Tree.isTopLevel(section))
    section = Tree.parent(section);
  LDPlSectionE->setText(IniTreeModel::shownText(Tree.textView(section)));
  LDPlSectionE->adjustSize();

  // The panel belongs to this line from now on, wherever the selection goes.
  m_keyPanelLine = node;
  const QByteArray line = Tree.text(node);
  // A section line has no key: the panel edits its name.
  m_keyPanelSection = IniLines::isSectionLine(line);
  BLDPEditKey->setEnabled(!m_keyPanelSection);
  BLDPEditKey->setPlaceholderText(
      m_keyPanelSection ? ErrorText::text("A section: its name is below") : QString());
  m_filledKey = m_keyPanelSection ? QByteArray() : KeyValue::keyPart(line);
  m_filledValue =
      m_keyPanelSection ? IniLines::sectionName(line).toByteArray() : KeyValue::valuePart(line);
  m_filledKeyText = AnsiCodec::toUnicode(m_filledKey);
  m_filledValueText = AnsiCodec::toUnicode(m_filledValue);
  BLDPEditKey->setText(m_filledKeyText);
  // A line whose first letter announces no type is shown in the field's own colour.
  const auto colour = KeyValue::typeColour(KeyValue::keyType(line));
  setColour(BLDPEditKey, QPalette::Text,
            colour ? QColor(colour->red, colour->green, colour->blue)
                   : QApplication::palette(BLDPEditKey).color(QPalette::Text));
  // The value field does not hold the focus here, so this fill runs no type check.
  BLDPEditValue->setText(m_filledValueText);
}

void TFOblivionMain::BLDPEditValueChange() {
  // Only what the user types is checked; the program's own fills are not.
  if (!BLDPEditValue->hasFocus())
    return;
  Guarded(this, [this] {
    const int message = KeyValue::typeCheckMessage(BLDPEditKey->text(), BLDPEditValue->text());
    if (message != KeyValue::kNoMessage)
      Dialogs::instance().warning(this, Messages.message(message));
  });
}

void TFOblivionMain::BLDPZapiszClick() {
  const bool hadFocus = DragPanelKey->isAncestorOf(QApplication::focusWidget());
  IniNode saved;        // the line the panel closed on
  QByteArray renamedTo; // its new text, when its description is another record's now
  Guarded(this, [&] {
    // The line the panel was filled from, wherever the selection is now.
    const IniNode node = m_keyPanelLine;
    if (node.isNull())
      return;
    if (!Tree.contains(node)) {
      DragPanelKey->hide();
      Dialogs::instance().warning(
          this, ErrorText::text("The line the key panel was opened on is no longer in the file, "
                                "so nothing was written."));
      return;
    }
    const QString keyText = BLDPEditKey->text();
    const QString valueText = BLDPEditValue->text();
    // Text the code page cannot hold is refused before anything is written.
    const std::optional<QByteArray> key =
        keyText == m_filledKeyText ? m_filledKey : TypedBytes(this, keyText);
    if (!key)
      return;
    const std::optional<QByteArray> value =
        valueText == m_filledValueText ? m_filledValue : TypedBytes(this, valueText);
    if (!value)
      return;
    const QByteArray old = Tree.text(node);
    const PanelLine line = panelLine(old, *key, *value, m_keyPanelSection);
    if (!line.refusal.isEmpty()) {
      Dialogs::instance().warning(this, line.refusal);
      return;
    }
    DragPanelKey->hide();
    saved = node;
    // Nothing changed (Enter, Enter on a line): nothing is written.
    if (line.text == old)
      return;
    {
      // "Zapisz fDefaultFOV"
      const QByteArray name = key->trimmed();
      UndoStep step(*this, BLDPZapisz, name.isEmpty() ? line.text : name);
      writeKeyLine(node, line.text);
    }
    if (DescriptionIndexKey(KeyLookupName(line.text)) != DescriptionIndexKey(KeyLookupName(old)))
      renamedTo = line.text;
  });
  // Descriptions belong to key names: a save that keeps the name leaves the table alone, and a
  // renamed key's description stays with the old name. Only an empty table gets the new name's
  // record.
  if (!renamedTo.isEmpty())
    Guarded(this, [&] {
      DbfCursor &active = Descriptions.ActiveSet;
      if (active.isOpen() && active.recordCount() == 0)
        DescriptionTables::InsertDescription(active, KeyLookupName(renamedTo), QByteArray());
    });
  // The status bar and the memo go to the line written, under its name as it now is, and show
  // what the table holds for it.
  if (saved && Tree.contains(saved)) {
    if (treeSelectedNode() != saved)
      TreeViewINI->setCurrentIndex(TreeModel->indexOf(saved));
    TreeViewINIClick();
  }
  if (DragPanelKey->isHidden())
    keyPanelClosed(hadFocus);
}

void TFOblivionMain::writeKeyLine(IniNode line, const QByteArray &text) {
  Tree.setText(line, text);
  SetState(4);
}

void TFOblivionMain::BLDPZamknijClick() {
  const bool hadFocus = DragPanelKey->isAncestorOf(QApplication::focusWidget());
  DragPanelKey->hide();
  keyPanelClosed(hadFocus);
}
