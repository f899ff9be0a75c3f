/*
 * Collects test classes and runs them one after another through QTest, and gives tests the helpers
 * they share for files, fixtures, child processes and description tables. The classes gather in
 * one list through add, and runAll later walks it in order of registration. isolateEnvironment has
 * to come first, before the application object, so that Qt and the code under test see a throwaway
 * home. Helpers that write report a failure to the running test function and return.
 */
#include "TestRegistry.h"

#include "games/GameLocation.h"

#include "descriptions/DescriptionTables.h"
#include "platform/DbfCursor.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <memory>
#include <vector>

namespace {
struct Entry {
  const char *name;
  TestRegistry::Factory factory;
};

// The list is built on the first call, so a class can register during static initialisation from
// another translation unit, whichever is initialised first.
std::vector<Entry> &entries() {
  static std::vector<Entry> list;
  return list;
}
} // namespace

int TestRegistry::add(const char *name, Factory factory) {
  entries().push_back({name, std::move(factory)});
  return static_cast<int>(entries().size());
}

// Counts failed classes, not failed functions: a class with three failing functions adds 1. With
// "-class FileDialogTest -v2" QTest gets the program name and "-v2"; a trailing "-class" with no
// name after it is passed on as it is.
int TestRegistry::runAll(int argc, char **argv) {
  // "-class NAME" picks one class; everything else goes to QTest unchanged.
  QByteArray only;
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    if (qstrcmp(argv[i], "-class") == 0 && i + 1 < argc) {
      only = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  int failed = 0;
  for (const Entry &entry : entries()) {
    if (!only.isEmpty() && only != entry.name)
      continue;
    // The object is destroyed before the next class is made, also when its run throws.
    std::unique_ptr<QObject> test(entry.factory());
    // An exception that escapes a test function is that class's failure, not the end of the
    // executable: QTest reports it and throws it on.
    try {
      if (QTest::qExec(test.get(), static_cast<int>(args.size()), args.data()) != 0)
        ++failed;
    } catch (const std::exception &error) {
      std::fprintf(stderr, "FAIL!  : %s: an exception escaped: %s\n", entry.name, error.what());
      ++failed;
    } catch (...) {
      std::fprintf(stderr, "FAIL!  : %s: an exception escaped\n", entry.name);
      ++failed;
    }
  }
  return failed;
}

// Gives an empty string when nothing exists at the path, while ownFixture returns its path
// unchecked.
QString TestRegistry::sharedFixtures(const QString &relative) {
  const QString path = QDir(QStringLiteral(VELDR_SHARED_FIXTURES)).filePath(relative);
  return QFileInfo::exists(path) ? path : QString();
}

QString TestRegistry::ownFixture(const QString &relative) {
  return QDir(QStringLiteral(VELDR_TEST_FIXTURES)).filePath(relative);
}

void TestRegistry::isolateEnvironment() {
  // Static, so the folder outlasts this call and is removed at normal exit. With a root of /tmp/r,
  // HOME becomes /tmp/r and XDG_DATA_HOME /tmp/r/data.
  static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/veldr-test-home-XXXXXX"));
  const QByteArray root = QFile::encodeName(home.path());
  const char *const dirs[][2] = {{"HOME", ""},
                                 {"XDG_RUNTIME_DIR", "/run"},
                                 {"XDG_DATA_HOME", "/data"},
                                 {"XDG_CONFIG_HOME", "/config"},
                                 {"XDG_CACHE_HOME", "/cache"}};
  for (const auto &dir : dirs) {
    const QByteArray path = root + dir[1];
    QDir().mkpath(QFile::decodeName(path));
    // Qt expects the runtime directory to be open to its owner alone.
    QFile::setPermissions(QFile::decodeName(path),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(dir[0], path);
  }
  // No Wine prefix of the machine's is ever read; a test that wants one names its own.
  qunsetenv("WINEPREFIX");
  // Nor the machine's registry: the system's registry is the Wine prefixes' under the isolated
  // home, which hold none unless a test makes one.
  GameRegistry::replaceSystem(
      [](const LocatorEnvironment &env) { return GameRegistry::forWinePrefixes(env); });
}

QByteArray TestRegistry::readAll(const QString &path) {
  QFile file(path);
  // The marker keeps a file that cannot be opened distinct from an empty one in a comparison.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestRegistry::writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
}

TestRegistry::CliRun TestRegistry::runCli(const QStringList &args) {
  return runCli(QStringLiteral(VELDR_BIN_DIR "/veldr-ini-cli"), args);
}

TestRegistry::CliRun TestRegistry::runCli(const QString &program, const QStringList &args) {
  QProcess process;
  process.start(program, args);
  CliRun run;
  // A program that does not start, crashes or runs past 60 seconds leaves the result at its
  // defaults; exit code and output are filled in only after a normal exit.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
    return run;
  run.code = process.exitCode();
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

void TestRegistry::failOnException(const std::source_location &where) {
  QString what;
  try {
    // Rethrows the exception being handled to learn its type, so this may be called only from
    // within a catch block: with no current exception, it ends the process.
    throw;
  } catch (const VeldrError &error) {
    what = error.message();
  } catch (const std::exception &error) {
    what = QString::fromLocal8Bit(error.what());
  } catch (...) {
    what = QStringLiteral("an exception of unknown type");
  }
  QTest::qFail(qPrintable(QStringLiteral("An exception escaped the row: ") + what),
               where.file_name(), int(where.line()));
}

void TestRegistry::writeDescriptionTable(const QString &path,
                                         const QList<std::pair<QByteArray, QByteArray>> &rows) {
  DbfCursor cursor;
  cursor.setTableName(path);
  // On failure QVERIFY leaves this helper only; the calling test goes on without the rows.
  QVERIFY(DescriptionTables::CreateDescriptionTable(cursor));
  cursor.open();
  for (const auto &[key, text] : rows) {
    cursor.insert();
    cursor.setFieldText(DescriptionTable::keyField(), key);
    cursor.setMemoText(DescriptionTable::textField(), text);
    cursor.post();
  }
}
