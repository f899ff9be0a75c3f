#pragma once

#include <QString>

class QAction;
class QWidget;
class QObject;

// Gives a control its hint "short|long": the short part as tooltip (none when empty or when
// `withTooltip` is false), the long part, rendered from its bracket tags, as What's This help.
// The hint as given stays in the property "hint", where a translation replaces it.
namespace Hints {
void set(QWidget *widget, const QString &hint, bool withTooltip = true);
void set(QAction *action, const QString &hint);
QString of(const QObject *object);
// A tooltip that shows the text's characters as they are, never as rich text.
QString plainTooltip(const QString &text);

// The What's This command "&Co to jest ?" (F1 and Shift+F1): the next click on a control shows
// its long hint.
QAction *createWhatsThisAction(QObject *parent);
} // namespace Hints
