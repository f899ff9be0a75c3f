/*
 * Runs the compare command on pairs of INI files and checks its exit code, standard output and
 * standard error. One temporary folder is filled before the first test, and the tests only read
 * from it, so they do not depend on each other's order. A table of argument lists covers the exit
 * codes, one test pins the exact bytes of a small listing, and the last compares the command's
 * output with the rows IniCompare::compare returns in this process.
 */
#include "TestRegistry.h"

#include "compare/IniCompare.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using TestRegistry::runCli;

class CompareCliTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(m_dir.isValid(), "no temporary folder");
    TestRegistry::writeAll(m_dir.filePath(u"a.ini"_s),
                           "[General]\r\nsName=\xA3uk\r\nbFoo=1\r\niOnly=7\r\n");
    // Equal to a.ini only if case, key order and line ends are ignored. The bytes A3 and B3 are
    // the upper and lower case of one letter in Windows-1250, so the values match only when case
    // is folded beyond ASCII.
    TestRegistry::writeAll(m_dir.filePath(u"a-copy.ini"_s),
                           "[GENERAL]\nbfoo=1\nsname=\xB3UK\niOnly=7\n");
    // Against a.ini: sName is equal, bFoo has another value, iOnly is absent, and sPath exists
    // only here.
    TestRegistry::writeAll(m_dir.filePath(u"b.ini"_s),
                           "[General]\r\nsName=\xA3uk\r\nbFoo=0\r\n[New]\r\nsPath='C:\\Gry'\r\n");
    // The length is given because the text holds zero bytes: without it the array would end after
    // the first three bytes.
    TestRegistry::writeAll(m_dir.filePath(u"utf16.ini"_s), QByteArray("\xFF\xFE[\0S\0]\0", 8));
    QVERIFY(QDir(m_dir.path()).mkdir(u"folder.ini"_s));
  }

  void exitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stderrHas"); // "%D" stands for the temporary folder

    QTest::newRow("no files") << QStringList{u"compare"_s} << 2 << u"compare FILE1 FILE2"_s;
    QTest::newRow("one file") << QStringList{u"compare"_s, u"%D/a.ini"_s} << 2
                              << u"compare FILE1 FILE2"_s;
    QTest::newRow("three files") << QStringList{u"compare"_s, u"%D/a.ini"_s, u"%D/a.ini"_s,
                                                u"%D/a.ini"_s}
                                 << 2 << u"compare FILE1 FILE2"_s;
    QTest::newRow("missing file 1")
        << QStringList{u"compare"_s, u"%D/none.ini"_s, u"%D/a.ini"_s} << 1 << u"\"%D/none.ini\""_s;
    QTest::newRow("missing file 2")
        << QStringList{u"compare"_s, u"%D/a.ini"_s, u"%D/none.ini"_s} << 1 << u"\"%D/none.ini\""_s;
    QTest::newRow("folder") << QStringList{u"compare"_s, u"%D/a.ini"_s, u"%D/folder.ini"_s} << 1
                            << u"\"%D/folder.ini\""_s;
    QTest::newRow("UTF-16") << QStringList{u"compare"_s, u"%D/utf16.ini"_s, u"%D/a.ini"_s} << 1
                            << u"UTF-16"_s;
    // An empty expected text is contained in anything, so for this row and the next the emptiness
    // check on standard error is what counts.
    QTest::newRow("same keys") << QStringList{u"compare"_s, u"%D/a.ini"_s, u"%D/a-copy.ini"_s} << 0
                               << u""_s;
    QTest::newRow("differences") << QStringList{u"compare"_s, u"%D/a.ini"_s, u"%D/b.ini"_s} << 5
                                 << u""_s;
  }

  void exitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, stderrHas);
    for (QString &arg : args)
      arg.replace(u"%D"_s, m_dir.path());
    stderrHas.replace(u"%D"_s, m_dir.path());
    // Messages name paths with the system's separator.
    stderrHas = QDir::toNativeSeparators(stderrHas);
    const TestRegistry::CliRun run = runCli(args);
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.contains(stderrHas.toLocal8Bit()), run.err.constData());
    // A file that cannot be compared gives exactly one line of message, with its line feed.
    if (code == 1)
      QCOMPARE(run.err.count('\n'), 1);
    if (code != 5)
      QVERIFY(run.out.isEmpty());
    if (code == 0 || code == 5)
      QVERIFY(run.err.isEmpty());
  }

  // The rows as the editor lists them, LF after each, the files' bytes unchanged.
  void printsTheList() {
    const TestRegistry::CliRun run =
        runCli({u"compare"_s, m_dir.filePath(u"a.ini"_s), m_dir.filePath(u"b.ini"_s)});
    QCOMPARE(run.code, 5);
    // sName is equal in both files and so gets no row. bFoo appears once with each value, in the
    // first half only; a key found in one file alone ends in an asterisk. The quotes around
    // sPath's value are not printed.
    QCOMPARE(run.out, QByteArray("-------------------------------------\n"
                                 "*   Plik 1 -> Plik 2    * \n"
                                 "-------------------------------------\n"
                                 "bFoo;  1\n"
                                 "bFoo;  0\n"
                                 "-------------------------------------\n"
                                 "iOnly;  7 * \n"
                                 "-------------------------------------\n"
                                 "-------------------------------------\n"
                                 "*   Plik 2 -> Plik 1    * \n"
                                 "-------------------------------------\n"
                                 "                          \n"
                                 "sPath;  C:\\Gry * \n"
                                 "-------------------------------------\n"));
  }

  // The command runs the editor's comparison on real files: the same rows.
  void realFilesAsTheEditorLists() {
    const QString path1 = TestRegistry::sharedFixtures(u"ini/oblivion-near-vanilla.ini"_s);
    const QString path2 = TestRegistry::sharedFixtures(u"ini/oblivion-russian-cp1251.ini"_s);
    VELDR_REQUIRE_SHARED_FIXTURES(path1);
    VELDR_REQUIRE_SHARED_FIXTURES(path2);
    // The expected text comes from the same comparison code, so this test checks how the command
    // prints the rows, not whether the rows are right.
    QByteArray expected;
    for (const IniCompare::Line &line : IniCompare::compare(path1, path2).lines)
      expected += line.text + '\n';
    const TestRegistry::CliRun run = runCli({u"compare"_s, path1, path2});
    QCOMPARE(run.code, 5);
    QCOMPARE(run.out, expected);
  }

private:
  QTemporaryDir m_dir;
};

VELDR_TEST(CompareCliTest)
#include "CompareCliTest.moc"
