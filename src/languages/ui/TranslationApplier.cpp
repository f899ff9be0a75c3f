#include "TranslationApplier.h"

#include "platform/HintMarkup.h"
#include "platform/ui/Hints.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTextDocument>
#include <QVariant>
#include <QWidget>

#include <algorithm>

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
  if (auto *group = qobject_cast<const QGroupBox *>(object))
    return group->title();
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
  } else if (auto *group = qobject_cast<QGroupBox *>(object)) {
    group->setTitle(oneLine(text));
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

QRect builtInGeometry(const QWidget *widget) {
  const QVariant remembered = widget->property(kBuiltInGeometry);
  return remembered.isValid() ? remembered.toRect() : widget->geometry();
}

// A control whose geometry a file changed, made usable again: at least the size it needs (its
// size hint, or the smaller size the program gave it) and inside its parent (or where the
// program put it).
void keepUsable(QWidget *widget) {
  const QRect builtIn = builtInGeometry(widget);
  QRect geometry = widget->geometry();
  const QSize hint = widget->sizeHint();
  const QSize needed(hint.width() >= 0 ? std::min(hint.width(), builtIn.width()) : builtIn.width(),
                     hint.height() >= 0 ? std::min(hint.height(), builtIn.height())
                                        : builtIn.height());
  geometry.setSize(geometry.size().expandedTo(needed));
  const QRect area = widget->parentWidget() ? widget->parentWidget()->rect().united(builtIn)
                                            : geometry.united(builtIn);
  geometry.setSize(geometry.size().boundedTo(area.size()));
  geometry.moveLeft(std::clamp(geometry.left(), area.left(), area.right() + 1 - geometry.width()));
  geometry.moveTop(std::clamp(geometry.top(), area.top(), area.bottom() + 1 - geometry.height()));
  widget->setGeometry(geometry);
}

// True when the widget now covers a control of its parent that it did not cover as built.
bool coversAnother(const QWidget *widget) {
  const QWidget *parent = widget->parentWidget();
  if (!parent)
    return false;
  const QRect builtIn = builtInGeometry(widget);
  for (const QObject *child : parent->children()) {
    const auto *sibling = qobject_cast<const QWidget *>(child);
    if (!sibling || sibling == widget || sibling->isWindow())
      continue;
    if (!builtIn.intersects(builtInGeometry(sibling)) &&
        widget->geometry().intersects(sibling->geometry()))
      return true;
  }
  return false;
}

// After a file set its geometry, every control it moved or sized is usable, inside its parent
// and over no other control; one that would cover another keeps the place the program gave it.
// Putting one back can uncover a clash of another, so the check goes on until nothing changes;
// each pass puts back one control at least, so it ends.
void settleGeometry(const QList<QPointer<QWidget>> &changed) {
  for (QWidget *widget : changed)
    if (widget)
      keepUsable(widget);
  for (qsizetype pass = 0; pass <= changed.size(); ++pass) {
    bool putBack = false;
    for (QWidget *widget : changed) {
      if (widget && widget->geometry() != builtInGeometry(widget) && coversAnother(widget)) {
        widget->setGeometry(builtInGeometry(widget));
        putBack = true;
      }
    }
    if (!putBack)
      break;
  }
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
  // The controls whose geometry the file sets, settled once all of it is applied.
  QList<QPointer<QWidget>> placed;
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
    const QString text = TranslationTable::capped(assignment.text, assignment.property);
    switch (assignment.property) {
    case Property::Caption:
    case Property::Title:
      remember(object, kBuiltInCaption, captionOf(object, window));
      setCaption(object, window, text);
      break;
    case Property::Hint:
      remember(object, kBuiltInHint, Hints::of(object));
      setHint(object, text);
      break;
    default:
      if (auto *widget = qobject_cast<QWidget *>(object)) {
        remember(widget, kBuiltInGeometry, widget->geometry());
        if (!placed.contains(widget))
          placed << widget;
      }
      setGeometry(object, assignment.property, assignment.number);
    }
  }
  settleGeometry(placed);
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
