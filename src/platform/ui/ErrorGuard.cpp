/*
 * Passes the error to whichever Dialogs implementation is currently installed.
 */
#include "ErrorGuard.h"

#include "Dialogs.h"

void ShowError(QWidget *parent, const QString &text) {
  Dialogs::instance().error(parent, text);
}
