#pragma once

#include "ScriptedDialogs.h"

#include "app/ui/TFOblivionMain.h"

#include <QTemporaryDir>

#include <memory>

// What the widget tests of the main window start from: a fresh program folder, scripted dialogs
// and, when asked, the window itself with its tree model under QAbstractItemModelTester.
class WindowFixture {
protected:
  // The folder and the dialogs only; the test makes the window itself.
  void startFolder();
  // The folder, the dialogs and the window (not shown); a description table it makes from now on
  // starts empty.
  void startWindow();
  // The window goes first (closing it may still ask), then every scripted answer must have been
  // used and no unexpected question asked; a failure fails the running test.
  void finish();

  StartupSettings startupSettings() const;

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::unique_ptr<TFOblivionMain> m_window;
};
