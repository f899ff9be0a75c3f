#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QString>

// The caption a control shows: an action's or button's text, a menu's title, a label's text;
// empty for anything else.
inline QString captionOf(const QObject *object) {
  if (auto *action = qobject_cast<const QAction *>(object))
    return action->text();
  if (auto *menu = qobject_cast<const QMenu *>(object))
    return menu->title();
  if (auto *group = qobject_cast<const QGroupBox *>(object))
    return group->title();
  if (auto *label = qobject_cast<const QLabel *>(object))
    return label->text();
  if (auto *button = qobject_cast<const QAbstractButton *>(object))
    return button->text();
  return QString();
}
