#pragma once

#include "languages/Translation.h"

#include <QList>
#include <QString>

#include <optional>

class QObject;
class QWidget;

// Applies a read translation file to the program's windows.
namespace TranslationApplier {

// Sets every assignment of the file on its window (found among `windows` by objectName) and
// control (found inside that window by objectName: a widget, a menu or an action). A window or
// control that is not there is passed over, and so is anything TranslationTable does not allow,
// whoever made the file. Texts are shown as plain text: a label the file gives a caption shows it
// as it stands, and a hint's tooltip never becomes rich text; captions and hints are cut at
// their lengths. Geometry keeps every control usable: at least the size it needs (its size hint,
// or the smaller size the program gave it), inside its parent, and over no control it did not
// overlap as the program built it (a control that would is left where the program put it). Returns
// the message table's text when the file gives one, for the caller to rebuild the table from.
std::optional<QString> ApplyTranslation(const TranslationFile &file,
                                        const QList<QWidget *> &windows);

// Puts back every caption, hint and geometry that a translation changed, as the program built
// them.
void RestoreBuiltIn(const QList<QWidget *> &windows);

// The object named `name` inside `window`: its widgets, menus and actions, not those of another
// window it holds (a dialog it owns); pop-up menus and their items count as the window's. Null
// when there is none.
QObject *findControl(QWidget *window, const QString &name);

} // namespace TranslationApplier
