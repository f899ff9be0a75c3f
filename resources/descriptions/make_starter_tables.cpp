// Writes the shipped description tables from their source file at build time:
//   make_starter_tables SOURCE.txt OUTPUT-FOLDER
// puts Oblivion-pl.dbf/.dbt and Oblivion-en.dbf/.dbt into the folder, with the program's own table
// engine. A fault in the source names its line and fails the build.

#include "descriptions/StarterDescriptions.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 3) {
    std::fprintf(stderr, "usage: make_starter_tables SOURCE.txt OUTPUT-FOLDER\n");
    return 2;
  }
  const QString source = arguments[1];
  const QString output = arguments[2];
  QFile file(source);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(source), qPrintable(file.errorString()));
    return 1;
  }
  try {
    const QList<StarterDescriptions::Entry> entries = StarterDescriptions::parse(file.readAll());
    if (!QDir().mkpath(output))
      throw VeldrError(QStringLiteral("cannot make the folder %1").arg(output));
    for (const auto language :
         {StarterDescriptions::Language::Polish, StarterDescriptions::Language::English})
      StarterDescriptions::writeTable(
          entries, language, QDir(output).filePath(StarterDescriptions::tableFileName(language)));
  } catch (const VeldrError &error) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(source), qPrintable(error.message()));
    return 1;
  }
  return 0;
}
