#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <source_location>
#include <utility>

// Every test class of a subsystem registers itself here, so one executable per subsystem runs
// them all without a hand-kept list.
namespace TestRegistry {
using Factory = std::function<QObject *()>;
int add(const char *name, Factory factory);
// Runs every registered class (or only those named with -class NAME); returns the number of
// classes that failed.
int runAll(int argc, char **argv);

// Points HOME and the XDG folders at a fresh temporary folder, so no test touches the real
// home folder or meets another run's lock file. Called first thing in main().
void isolateEnvironment();

// The shared fixtures that came from real programs (../shared/fixtures). Empty when that folder
// is absent, and tests then skip.
QString sharedFixtures(const QString &relative);
// Small fixtures of our own (tests/fixtures).
QString ownFixture(const QString &relative);

// A file's bytes, or "<missing>" when it cannot be read, so a missing file never equals
// expected content.
QByteArray readAll(const QString &path);
// Writes the bytes, replacing the file; a failure fails the running test.
void writeAll(const QString &path, const QByteArray &bytes);

// A description table at `path`, made by the program's own engine, holding (key, text) records in
// the order given.
void writeDescriptionTable(const QString &path,
                           const QList<std::pair<QByteArray, QByteArray>> &rows);

// One run of veldr-ini-cli from the build folder.
struct CliRun {
  int code = -1; // -1: it did not end normally
  QByteArray out;
  QByteArray err;
};
CliRun runCli(const QStringList &args);
// The same for a copy of the command elsewhere (beside a program folder of its own).
CliRun runCli(const QString &program, const QStringList &args);

// Fails the running test with the text of the exception being handled.
void failOnException(const std::source_location &where);

// Runs the body of one data row so that an exception escaping it fails that row alone: QTest
// ends the whole test class at an exception that escapes a test function, and the rows and
// functions after it never run. QVERIFY, QCOMPARE and QFAIL inside the body end it as usual.
template <typename Body>
void row(Body &&body, std::source_location where = std::source_location::current()) {
  try {
    body();
  } catch (...) {
    failOnException(where);
  }
}
} // namespace TestRegistry

#define VELDR_TEST(Class)                                                                          \
  static const int veldrTestRegistered_##Class =                                                   \
      TestRegistry::add(#Class, [] { return static_cast<QObject *>(new Class); });

// Registers a class whose behaviour exists only on Unix; elsewhere it is not run. (A skip in
// initTestCase() would also end the classes run after it in the same executable.)
#ifdef Q_OS_UNIX
#define VELDR_UNIX_TEST(Class) VELDR_TEST(Class)
#else
#define VELDR_UNIX_TEST(Class)
#endif

// Skips the current test when the shared fixtures folder is missing.
#define VELDR_REQUIRE_SHARED_FIXTURES(path)                                                        \
  do {                                                                                             \
    if ((path).isEmpty())                                                                          \
      QSKIP("../shared/fixtures is absent: the tests on real files are skipped");                  \
  } while (false)

// The file name ending of this system's executables.
#ifdef Q_OS_WIN
#define VELDR_EXE_SUFFIX ".exe"
#else
#define VELDR_EXE_SUFFIX ""
#endif

// Skips the current test (or data row) where what it exercises exists only on Unix: FIFOs,
// character devices under /dev, inotify, hard links made with link().
#ifdef Q_OS_UNIX
#define VELDR_UNIX_ONLY(what)                                                                      \
  do {                                                                                             \
  } while (false)
#else
#define VELDR_UNIX_ONLY(what) QSKIP(what ": Unix only")
#endif
