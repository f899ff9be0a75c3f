#include "TFOblivionMain.h"

#include "app/PathFunc.h"
#include "app/StartupSettings.h"
#include "platform/ui/ErrorGuard.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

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
} // namespace

int main(int argc, char **argv) {
  // Answered before anything else exists: no display is needed, and no window, lock or settings
  // file is created.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("veldr-ini " VELDR_VERSION "\n", stdout);
      return 0;
    }
  }

  VeldrApplication app(argc, argv);

  // Standard buttons and dialogs in Polish ("Tak", "Nie", "Anuluj").
  QTranslator qtTranslator;
  if (qtTranslator.load(QLocale(QLocale::Polish), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(&qtTranslator);

  // The application title names the program on the task bar and its single-instance lock.
  QApplication::setApplicationName(QStringLiteral("VELDR_INI"));

  StartupSettings settings;
  const bool started = Guarded(nullptr, [&] {
    settings = StartupSettings::Load(ResolveProgramPaths(QApplication::applicationFilePath()));
  });
  if (!started)
    return 1;

  TFOblivionMain window(settings);
  if (window.SecondInstance())
    return 0;
  window.show();
  return app.exec();
}
