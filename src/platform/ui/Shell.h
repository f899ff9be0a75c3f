#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

// Everything the program starts outside itself: web and mail links, and the game. The program
// uses the system's; tests install a recording one. Each call says whether the start was made;
// what the started program does afterwards is not followed.
class Shell {
public:
  virtual ~Shell() = default;

  // A web page, a mail address, a steam:// link: opened by the desktop's handler. False when no
  // handler could be asked to open it.
  virtual bool openUrl(const QUrl &url) = 0;
  // Starts a program with its arguments as a list (no shell), in a working folder, with changes
  // to the environment (empty: the program's own), detached from this one. False when it could
  // not be started (a program that is not installed, say).
  virtual bool startProgram(const QString &program, const QStringList &arguments,
                            const QString &workingDir, const QProcessEnvironment &environment) = 0;

  static Shell &instance();
  // Installs another implementation (tests); nullptr puts the system's back.
  static void install(Shell *shell);
};
