#include "TranslationApplier.h"

#include "platform/HintMarkup.h"
#include "platform/ui/Hints.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTextDocument>
#include <QVariant>
#include <QWidget>

namespace {

using TranslationTable::Property;

// Set on a widget whose hint shows no tooltip (the memo, a menu), so that every later hint keeps
// it that way.
const char *const kNoTooltipProperty = "translationHintWithoutTooltip";

// What a control showed before the first translation changed it, kept on the control itself so
// that the built-in interface can come back.
const char *const kBuiltInCaption = "translationBuiltInCaption";
const char *const kBuiltInHint = "translationBuiltInHint";
const char *const kBuiltInGeometry = "translationBuiltInGeometry";

void remember(QObject *object, const char *name, const QVariant &value) {
  if (!object->property(name).isValid())
    object->setProperty(name, value);
}

QString captionOf(const QObject *object, const QWidget *window) {
  if (object == window)
    return window->windowTitle();
  if (auto *label = qobject_cast<const QLabel *>(object))
    return label->text();
  if (auto *button = qobject_cast<const QAbstractButton *>(object))
    return button->text();
  if (auto *menu = qobject_cast<const QMenu *>(object))
    return menu->title();
  if (auto *action = qobject_cast<const QAction *>(object))
    return action->text();
  return QString();
}

QObject *findIn(QObject *parent, const QString &name) {
  for (QObject *child : parent->children()) {
    if (child->objectName() == name)
      return child;
    // Another window (a dialog this one owns) keeps its controls to itself; a pop-up menu is a
    // window too, but its items are this window's.
    if (auto *widget = qobject_cast<QWidget *>(child);
        widget && widget->isWindow() && !qobject_cast<QMenu *>(widget))
      continue;
    if (QObject *found = findIn(child, name))
      return found;
  }
  return nullptr;
}

QString withNewLines(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString oneLine(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
}

void setCaption(QObject *object, QWidget *window, const QString &text) {
  if (object == window) {
    window->setWindowTitle(oneLine(text));
  } else if (auto *label = qobject_cast<QLabel *>(object)) {
    // Qt guesses rich text from the first tag: a file's "<img src=...>" would load a local file.
    label->setTextFormat(Qt::PlainText);
    label->setText(withNewLines(text));
  } else if (auto *button = qobject_cast<QAbstractButton *>(object)) {
    button->setText(withNewLines(text));
  } else if (auto *menu = qobject_cast<QMenu *>(object)) {
    menu->setTitle(withNewLines(text));
  } else if (auto *action = qobject_cast<QAction *>(object)) {
    action->setText(withNewLines(text));
  }
}

void setHint(QObject *object, const QString &hint) {
  if (auto *menu = qobject_cast<QMenu *>(object)) {
    // A menu shows its hint through its item in the parent menu.
    Hints::set(menu, hint, false);
    Hints::set(menu->menuAction(), hint);
  } else if (auto *action = qobject_cast<QAction *>(object)) {
    Hints::set(action, hint);
  } else if (auto *widget = qobject_cast<QWidget *>(object)) {
    // A widget built with a hint but no tooltip keeps showing none.
    if (widget->toolTip().isEmpty() && !HintMarkup::shortPart(Hints::of(widget)).isEmpty())
      widget->setProperty(kNoTooltipProperty, true);
    // The hint helper keeps every tooltip literal.
    Hints::set(widget, hint, !widget->property(kNoTooltipProperty).toBool());
  }
}

void setGeometry(QObject *object, Property property, int value) {
  auto *widget = qobject_cast<QWidget *>(object);
  if (!widget)
    return;
  QRect geometry = widget->geometry();
  switch (property) {
  case Property::Left:
    geometry.moveLeft(value);
    break;
  case Property::Top:
    geometry.moveTop(value);
    break;
  case Property::Width:
    geometry.setWidth(value);
    break;
  case Property::Height:
    geometry.setHeight(value);
    break;
  default:
    return;
  }
  widget->setGeometry(geometry);
}

QWidget *windowNamed(const QList<QWidget *> &windows, const QString &name) {
  for (QWidget *window : windows)
    if (window && window->objectName() == name)
      return window;
  return nullptr;
}

} // namespace

QObject *TranslationApplier::findControl(QWidget *window, const QString &name) {
  return name.isEmpty() ? nullptr : findIn(window, name);
}

std::optional<QString> TranslationApplier::ApplyTranslation(const TranslationFile &file,
                                                            const QList<QWidget *> &windows) {
  for (const TranslationAssignment &assignment : file.assignments) {
    // The table is asked again: an assignment made by other means than the reader sets nothing
    // the table does not allow either.
    const TranslationTable::Window *entry = TranslationTable::findWindow(assignment.window);
    if (!entry)
      continue;
    const TranslationTable::Control *control =
        assignment.control.isEmpty() ? nullptr
                                     : TranslationTable::findControl(*entry, assignment.control);
    if (!assignment.control.isEmpty() && !control)
      continue;
    const TranslationTable::Control target =
        control ? *control : TranslationTable::windowItself(*entry);
    if (!TranslationTable::allows(target, assignment.property))
      continue;
    QWidget *window = windowNamed(windows, entry->name);
    if (!window)
      continue;
    QObject *object = control ? findControl(window, control->name) : window;
    if (!object)
      continue;
    switch (assignment.property) {
    case Property::Caption:
    case Property::Title:
      remember(object, kBuiltInCaption, captionOf(object, window));
      setCaption(object, window, assignment.text);
      break;
    case Property::Hint:
      remember(object, kBuiltInHint, Hints::of(object));
      setHint(object, assignment.text);
      break;
    default:
      if (auto *widget = qobject_cast<QWidget *>(object))
        remember(widget, kBuiltInGeometry, widget->geometry());
      setGeometry(object, assignment.property, assignment.number);
    }
  }
  return file.messagesText;
}

void TranslationApplier::RestoreBuiltIn(const QList<QWidget *> &windows) {
  for (QWidget *window : windows) {
    if (!window)
      continue;
    QList<QObject *> objects{window};
    objects += window->findChildren<QObject *>();
    for (QObject *object : std::as_const(objects)) {
      if (const QVariant caption = object->property(kBuiltInCaption); caption.isValid())
        setCaption(object, window, caption.toString());
      if (const QVariant hint = object->property(kBuiltInHint); hint.isValid())
        setHint(object, hint.toString());
      if (const QVariant geometry = object->property(kBuiltInGeometry); geometry.isValid())
        if (auto *widget = qobject_cast<QWidget *>(object))
          widget->setGeometry(geometry.toRect());
    }
  }
}
