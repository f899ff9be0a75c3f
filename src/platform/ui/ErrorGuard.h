#pragma once

#include "platform/Error.h"

#include <QString>

#include <exception>

class QWidget;

// The one place that shows an error no handler caught: the standard error box with the error's
// own text. The program keeps running.
void ShowError(QWidget *parent, const QString &text);

// Runs a handler's body; an error ends the body, is shown, and the handler returns false.
// No exception ever crosses a Qt signal.
template <typename Body> bool Guarded(QWidget *parent, Body &&body) {
  try {
    body();
    return true;
  } catch (const VeldrError &error) {
    ShowError(parent, error.message());
  } catch (const std::exception &error) {
    ShowError(parent, QString::fromLocal8Bit(error.what()));
  }
  return false;
}
