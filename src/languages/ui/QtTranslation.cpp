#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {
// The translation in use; the application holds it while it is installed.
std::unique_ptr<QTranslator> &installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}
} // namespace

void QtTranslation::use(const QString &language) {
  std::unique_ptr<QTranslator> &current = installed();
  if (current) {
    QCoreApplication::removeTranslator(current.get());
    current.reset();
  }
  // Qt's source texts are English: an English translation would only fall through to them.
  if (language.isEmpty() || language == QLatin1String("en") ||
      language.startsWith(QLatin1String("en_")))
    return;
  auto translator = std::make_unique<QTranslator>();
  if (translator->load(QStringLiteral("qtbase_") + language,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator.get()))
    current = std::move(translator);
}
