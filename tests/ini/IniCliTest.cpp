/*
 * Runs the command line program through runCli and checks its exit code, its two output streams
 * and the files it leaves behind. The setup step fills one temporary folder with inputs, and the
 * tests that follow read them and write their results into the same folder. Two of the tests are
 * driven by tables, one written out by hand and one built from a folder of shared fixture files.
 */
#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
using TestRegistry::readAll;
using Run = TestRegistry::CliRun;
using TestRegistry::runCli;

// True only when the file opened and took the full length. The file closes on return, so a program
// started afterwards can read the bytes.
bool writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class IniCliTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test calls this once before the other tests and runs none of them if a check here fails, so
  // they can rely on these inputs.
  void initTestCase() {
    QVERIFY2(m_dir.isValid(), "no temporary folder");
    // Mixes LF and CR LF ends and holds an empty line, a line of blanks and a byte outside ASCII,
    // so a resave that normalised any of these would change the bytes.
    QVERIFY(writeAll(m_dir.filePath(QStringLiteral("good.ini")),
                     ";head\n[S]\r\n\r\nk=\xB9\t1\r\n   \r\n[T]\r\n"));
    QVERIFY(writeAll(m_dir.filePath(QStringLiteral("plain-file")), "x"));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.ini")));
    // The length is given because the bytes hold NULs, and a plain literal would end at the first
    // one.
    QVERIFY(writeAll(m_dir.filePath(QStringLiteral("utf16.ini")),
                     QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x31\0", 16)));
  }

  // Code 2 goes with a wrong command line and a piece of the usage text, 1 with a file that cannot
  // be read or written and 0 with success.
  void exitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stderrHas"); // "%D" stands for the temporary folder

    QTest::newRow("no command") << QStringList() << 2 << u"usage: veldr-ini-cli"_s;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << 2 << u"tree FILE"_s;
    QTest::newRow("tree without a file") << QStringList{u"tree"_s} << 2 << u"tree FILE"_s;
    QTest::newRow("tree with two files")
        << QStringList{u"tree"_s, u"%D/good.ini"_s, u"x"_s} << 2 << u"resave IN OUT"_s;
    QTest::newRow("resave without OUT")
        << QStringList{u"resave"_s, u"%D/good.ini"_s} << 2 << u"resave IN OUT"_s;
    QTest::newRow("tree of a missing file")
        << QStringList{u"tree"_s, u"%D/none.ini"_s} << 1 << u"\"%D/none.ini\""_s;
    QTest::newRow("tree of a folder")
        << QStringList{u"tree"_s, u"%D/folder.ini"_s} << 1 << u"\"%D/folder.ini\""_s;
    QTest::newRow("resave of a missing file")
        << QStringList{u"resave"_s, u"%D/none.ini"_s, u"%D/out-missing.ini"_s} << 1
        << u"\"%D/none.ini\""_s;
    // The parent of the target is a regular file, so the input reads well and only the writing can
    // fail.
    QTest::newRow("resave into a folder that is a file")
        << QStringList{u"resave"_s, u"%D/good.ini"_s, u"%D/plain-file/out.ini"_s} << 1
        << u"\"%D/plain-file/out.ini\""_s;
    // A UTF-16 file is refused by every command, and nothing is written from it.
    for (const char *command : {"tree", "validate"})
      QTest::addRow("%s of a UTF-16 file", command)
          << QStringList{QLatin1String(command), u"%D/utf16.ini"_s} << 1 << u"UTF-16"_s;
    // Takes one argument more than the commands in the loop above, so it has a row of its own.
    QTest::newRow("search of a UTF-16 file")
        << QStringList{u"search"_s, u"%D/utf16.ini"_s, u"k"_s} << 1 << u"UTF-16"_s;
    QTest::newRow("resave of a UTF-16 file")
        << QStringList{u"resave"_s, u"%D/utf16.ini"_s, u"%D/out-missing.ini"_s} << 1 << u"UTF-16"_s;
    QTest::newRow("tree") << QStringList{u"tree"_s, u"%D/good.ini"_s} << 0 << u""_s;
    QTest::newRow("resave") << QStringList{u"resave"_s, u"%D/good.ini"_s, u"%D/out.txt"_s} << 0
                            << u""_s;
  }

  void exitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, stderrHas);
    // The rows are built with a marker because they stay fixed text; the real folder goes in here,
    // in the arguments and the expected message alike.
    for (QString &arg : args)
      arg.replace(QLatin1String("%D"), m_dir.path());
    stderrHas.replace(QLatin1String("%D"), m_dir.path());
    // Messages name paths with the system's separator.
    stderrHas = QDir::toNativeSeparators(stderrHas);
    const Run run = runCli(args);
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.contains(stderrHas.toLocal8Bit()), run.err.constData());
    // A failure over a file gives exactly one line on stderr and nothing on stdout. Usage errors,
    // code 2, are not held to this.
    if (code == 1) {
      QCOMPARE(run.err.count('\n'), 1);
      QVERIFY(run.out.isEmpty());
    }
    if (code == 0)
      QVERIFY(run.err.isEmpty());
    // Checked after every row, though only the two failing resaves that name this file could
    // create it.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("out-missing.ini"))));
  }

  void treeShowsEveryNodeInWalkOrder() {
    const Run run = runCli({QStringLiteral("tree"), m_dir.filePath(QStringLiteral("good.ini"))});
    QCOMPARE(run.code, 0);
    // Each line holds a running number, the depth and the text, parted by tabs: "k=" is node 2 at
    // depth 1, under [S]. The empty line of the input gets no number, while the line of blanks is
    // node 3.
    QCOMPARE(run.out,
             QByteArray("0\t0\t;head\n1\t0\t[S]\n2\t1\tk=\xB9\t1\n3\t1\t   \n4\t0\t[T]\n"));
  }

  void resaveWritesExactlyOut() {
    // No extension rule here: the named file is written as named, over an existing one.
    const QString out = m_dir.filePath(QStringLiteral("exact.txt"));
    QVERIFY(writeAll(out, "old"));
    QCOMPARE(
        runCli({QStringLiteral("resave"), m_dir.filePath(QStringLiteral("good.ini")), out}).code,
        0);
    QCOMPARE(readAll(out), readAll(m_dir.filePath(QStringLiteral("good.ini"))));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("exact.INI"))));
  }

  // A read-only target is refused: exit 1 naming it, the file as it was, still read-only.
  void resaveRefusesAReadOnlyTarget() {
    const QString out = m_dir.filePath(QStringLiteral("read-only.ini"));
    QVERIFY(writeAll(out, "old"));
    QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const Run run =
        runCli({QStringLiteral("resave"), m_dir.filePath(QStringLiteral("good.ini")), out});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QFile::encodeName(u'"' + QDir::toNativeSeparators(out) + u'"')),
             run.err.constData());
    QVERIFY2(run.err.contains("read-only"), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(readAll(out), QByteArray("old"));
    // Only the write bits are compared, since the system may report other read bits than those
    // set.
    QCOMPARE(QFileInfo(out).permissions() &
                 (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    // Made writable again so that the temporary folder can be cleared where a read-only file
    // cannot be deleted.
    QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner);
  }

  // Byte for byte the same file, whatever its line ends and empty lines.
  void realFilesSurviveResave_data() {
    QTest::addColumn<QString>("file");
    const QString folder = TestRegistry::sharedFixtures(QStringLiteral("ini"));
    VELDR_REQUIRE_SHARED_FIXTURES(folder);
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.ini")}, QDir::Files))
      QTest::newRow(qPrintable(name)) << name;
  }

  void realFilesSurviveResave() {
    QFETCH(QString, file);
    const QString in = TestRegistry::sharedFixtures(QStringLiteral("ini/") + file);
    // The result goes to the temporary folder, so the shared fixture is only read.
    const QString out = m_dir.filePath(file);
    const Run run = runCli({QStringLiteral("resave"), in, out});
    QCOMPARE(run.code, 0);
    QCOMPARE(readAll(out), readAll(in));
  }

private:
  // Shared by all tests of the class, so a new test needs file names that no other one uses. The
  // folder is removed with the object.
  QTemporaryDir m_dir;
};

VELDR_TEST(IniCliTest)
#include "IniCliTest.moc"
