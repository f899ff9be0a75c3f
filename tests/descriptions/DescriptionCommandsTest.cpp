/*
 * Runs the command line's description commands against a table in a fresh temporary folder and
 * checks exit codes, output bytes and the files left behind. One test writes records and reads
 * them back by list and by key; the other feeds bad input from a table of cases. Code 0 means
 * success, 1 a table that cannot be read, 2 unusable arguments and 3 a key that was not found.
 */
#include "TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Run = TestRegistry::CliRun;
using TestRegistry::runCli;

} // namespace

class DescriptionCommandsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void setListAndDescribe() {
    QTemporaryDir dir;
    // The file does not exist yet, so the first set-description call also has to create the table.
    const QString table = dir.filePath(QStringLiteral("Oblivion.dbf"));
    // A failed QCOMPARE in a lambda leaves only the lambda, so the test goes on to the later
    // checks.
    const auto set = [&](const QString &key, const QString &text) {
      const Run run = runCli({QStringLiteral("set-description"), table, key, text});
      QCOMPARE(run.code, 0);
    };
    set(QStringLiteral("iSize H"), QStringLiteral("Wysokość\r\nokna\t\\px"));
    set(QStringLiteral("  bFull Screen "), QStringLiteral("first"));
    set(QStringLiteral("bfull screen"), QStringLiteral("replaced"));
    // A key that only begins another key gets its own record.
    set(QStringLiteral("iSize"), QStringLiteral("own"));
    // A key longer than the key field keeps one record, found by its whole name.
    const QString longKey = QStringLiteral("s") + QString(59, u'L');
    set(longKey, QStringLiteral("long 1"));
    set(longKey, QStringLiteral("long 2"));

    const Run list = runCli({QStringLiteral("descriptions"), table});
    QCOMPARE(list.code, 0);
    // Keys come back trimmed, in upper case and sorted. Texts are in the table's code page, with
    // CR, LF, tab and backslash escaped so that each record stays on one line. The long key of 60
    // characters is cut to the 48 of the key field: "SL" and 46 more L.
    QCOMPARE(list.out, QByteArray("BFULL SCREEN\treplaced\n"
                                  "ISIZE\town\n"
                                  "ISIZE H\tWysoko\x9C\xE6\\r\\nokna\\t\\\\px\n") +
                           "SL" + QByteArray(46, 'L') + "\tlong 2\n");
    QCOMPARE(runCli({QStringLiteral("describe"), table, longKey}).out, QByteArray("long 2\n"));
    // Only the key itself is found, never a key it begins.
    QCOMPARE(runCli({QStringLiteral("describe"), table, QStringLiteral("iSiz")}).code, 3);

    Run found = runCli({QStringLiteral("describe"), table, QStringLiteral("bFull Screen")});
    QCOMPARE(found.code, 0);
    QCOMPARE(found.out, QByteArray("replaced\n"));
    found = runCli({QStringLiteral("describe"), table, QStringLiteral("ISIZE H")});
    // Unlike the list, describe writes the text unescaped and adds one line feed.
    QCOMPARE(found.out, QByteArray("Wysoko\x9C\xE6\r\nokna\t\\px\n"));
    const Run missing = runCli({QStringLiteral("describe"), table, QStringLiteral("sNothing")});
    QCOMPARE(missing.code, 3);
    QCOMPARE(missing.out, QByteArray());
  }

  // Each case names its arguments, the table's bytes and the expected code. An argument error is
  // found without a table, so those cases leave it out.
  void failures_data() {
    QTest::addColumn<QStringList>("args"); // "TABLE" stands for the table's path
    QTest::addColumn<QByteArray>("table"); // bytes of TABLE; empty: no file
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no table named")
        << QStringList{QStringLiteral("descriptions")} << QByteArray() << 2;
    QTest::newRow("describe without key")
        << QStringList{QStringLiteral("describe"), QStringLiteral("TABLE")} << QByteArray() << 2;
    QTest::newRow("missing table")
        << QStringList{QStringLiteral("descriptions"), QStringLiteral("TABLE")} << QByteArray()
        << 1;
    QTest::newRow("damaged table")
        << QStringList{QStringLiteral("describe"), QStringLiteral("TABLE"), QStringLiteral("k")}
        << QByteArray("\x83 short") << 1;
    QTest::newRow("text the code page cannot hold")
        << QStringList{QStringLiteral("set-description"), QStringLiteral("TABLE"),
                       QStringLiteral("k"), QStringLiteral("日本")}
        << QByteArray() << 2;
    QTest::newRow("key with Ctrl+Z")
        << QStringList{QStringLiteral("set-description"), QStringLiteral("TABLE"),
                       QStringLiteral("k\u001A"), QStringLiteral("t")}
        << QByteArray() << 2;
    // The letter has no place in the table's code page. Even a lookup is refused with 2 here, not
    // answered with the "not found" code 3.
    QTest::newRow("key the code page cannot hold")
        << QStringList{QStringLiteral("describe"), QStringLiteral("TABLE"),
                       QStringLiteral("Espa\u00F1a")}
        << QByteArray() << 2;
  }
  void failures() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, table);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.dbf"));
    if (!table.isEmpty()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(table);
    }
    // Replaces the word wherever it occurs in an argument, so no other argument of a case may
    // contain TABLE in capitals.
    args.replaceInStrings(QStringLiteral("TABLE"), path);
    const Run run = runCli(args);
    QCOMPARE(run.code, exitCode);
    QVERIFY(!run.err.isEmpty());
    // A file failure is reported in exactly one line; argument errors are not held to that length.
    if (exitCode == 1)
      QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(QFile::exists(path), !table.isEmpty()); // nothing created on a failure
  }
};

VELDR_TEST(DescriptionCommandsTest)
#include "DescriptionCommandsTest.moc"
