#include "TFOblivionMain.h"

#include "VeldrIcon.h"
#include "app/PathFunc.h"
#include "app/StartupSettings.h"
#include "languages/ui/QtTranslation.h"
#include "platform/ui/ErrorGuard.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// Last line of defence: an error escaping an event handler is shown like any other and the
// program keeps running.
class VeldrApplication : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject *receiver, QEvent *event) override {
    bool result = false;
    Guarded(nullptr, [&] { result = QApplication::notify(receiver, event); });
    return result;
  }
};

// The INI file to open: the first argument that is no option ("--" ends the options), made
// absolute here, where the start's own folder is known.
QString fileArgument(const QStringList &arguments) {
  bool options = true;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString &argument = arguments.at(i);
    if (options && argument == QStringLiteral("--"))
      options = false;
    else if (!options || !argument.startsWith(u'-'))
      return QFileInfo(argument).absoluteFilePath();
  }
  return QString();
}

// The editor is a window program on Windows: started from a console, its standard output goes
// nowhere until it joins that console (when its output is not sent elsewhere already).
void answerInTheConsole() {
#ifdef Q_OS_WIN
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
  }
#endif
}
} // namespace

int main(int argc, char **argv) {
  // Answered before anything else exists: no display is needed, and no window, lock or settings
  // file is created.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      answerInTheConsole();
      std::fputs("veldr-ini " VELDR_VERSION "\n", stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      answerInTheConsole();
      std::fputs(
          "Usage: veldr-ini [FILE]\n"
          "Edits a game's INI or CFG file as a tree of sections and keys; without FILE, the\n"
          "current game's file (Oblivion.ini at first).\n"
          "\n"
          "  FILE       the INI or CFG file to open; when the editor runs already, that copy\n"
          "             opens it\n"
          "  --help     show this text and exit\n"
          "  --version  show the version and exit\n"
          "\n"
          "The command-line companion is veldr-ini-cli(1).\n",
          stdout);
      return 0;
    }
  }

  VeldrApplication app(argc, argv);

  // Standard buttons and dialogs in Polish ("Tak", "Nie", "Anuluj") until a language is applied.
  QtTranslation::use(QStringLiteral("pl"));

  // The application title names the program on the task bar and its single-instance lock.
  QApplication::setApplicationName(QStringLiteral("VELDR_INI"));
  // The desktop entry, so that task bars group the window under the program's icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("veldr-ini"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("veldr-ini"), VeldrIcon()));

  StartupSettings settings;
  const bool started = Guarded(nullptr, [&] {
    settings = StartupSettings::Load(ResolveProgramPaths(QApplication::applicationFilePath()));
  });
  if (!started)
    return 1;

  const QString file = fileArgument(QApplication::arguments());
  TFOblivionMain window(settings);
  if (window.SecondInstance()) {
    // The running copy opens the file, with its own question about unsaved edits. When it does
    // not take it, this copy says so and ends with a failure.
    if (!file.isEmpty() && !window.HandOverFile(file))
      return 1;
    return 0;
  }
  window.show();
  // A logout, a kill or a lost display still writes the description being typed.
  window.WatchSessionEnd();
  if (!file.isEmpty())
    QTimer::singleShot(0, &window, [&window, file] { window.OpenIniFile(file); });
  return app.exec();
}
