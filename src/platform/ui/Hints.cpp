/*
 * Splits a hint into a tooltip and What's This help, and keeps the raw text as a dynamic property
 * that of() reads back. Both set() overloads overwrite all three, so a repeated call leaves
 * nothing of the former hint. The action made at the end starts the mode that shows the long part.
 */
#include "Hints.h"

#include "platform/HintMarkup.h"

#include <QAction>
#include <QTextDocument>
#include <QWhatsThis>
#include <QWidget>

namespace {
const char *const kHintProperty = "hint";

// A tooltip always shows its characters: a text Qt would take for rich text (a translation's
// "<img src=...>") is turned into plain text first.
QString literalTooltip(const QString &text) {
  // The conversion escapes the tags, and WhiteSpacePre keeps the spacing.
  return Qt::mightBeRichText(text)
             ? Qt::convertFromPlainText(QString(text).remove(u'\r'), Qt::WhiteSpacePre)
             : text;
}
} // namespace

void Hints::set(QWidget *widget, const QString &hint, bool withTooltip) {
  widget->setProperty(kHintProperty, hint);
  widget->setToolTip(withTooltip ? literalTooltip(HintMarkup::shortPart(hint)) : QString());
  const QString help = HintMarkup::longPart(hint);
  widget->setWhatsThis(help.isEmpty() ? QString() : HintMarkup::toRichText(help));
}

void Hints::set(QAction *action, const QString &hint) {
  action->setProperty(kHintProperty, hint);
  // With an empty short part, QAction falls back to a tooltip made from its own text.
  action->setToolTip(literalTooltip(HintMarkup::shortPart(hint)));
  const QString help = HintMarkup::longPart(hint);
  action->setWhatsThis(help.isEmpty() ? QString() : HintMarkup::toRichText(help));
}

QString Hints::of(const QObject *object) {
  // An object without the property gives an empty string.
  return object->property(kHintProperty).toString();
}

QString Hints::plainTooltip(const QString &text) {
  return literalTooltip(text);
}

QAction *Hints::createWhatsThisAction(QObject *parent) {
  auto *action = new QAction(QStringLiteral("&Co to jest ?"), parent);
  action->setObjectName(QStringLiteral("CoToJest"));
  action->setShortcuts({QKeySequence(Qt::Key_F1), QKeySequence(Qt::SHIFT | Qt::Key_F1)});
  action->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(action, &QAction::triggered, [] { QWhatsThis::enterWhatsThisMode(); });
  return action;
}
