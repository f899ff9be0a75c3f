/*
 * Hands callers either the installed Shell or a system one built on first use, which passes links
 * to the desktop and starts programs detached.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QProcess>

namespace {

class SystemShell final : public Shell {
public:
  bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }

  bool startProgram(const QString &program, const QStringList &arguments, const QString &workingDir,
                    const QProcessEnvironment &environment) override {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDir);
    // An empty environment leaves the started program with this program's own variables, not with
    // none.
    if (!environment.isEmpty())
      process.setProcessEnvironment(environment);
    return process.startDetached();
  }
};

Shell *g_installed = nullptr;

} // namespace

Shell &Shell::instance() {
  static SystemShell system;
  return g_installed ? *g_installed : system;
}

void Shell::install(Shell *shell) {
  g_installed = shell;
}
