/*
 * Runs the program's "validate" command on INI files and checks its exit code, standard output and
 * standard error. The files are written once into a temporary folder that the tests share and only
 * read, apart from a set of real game files taken from the shared fixtures. Bad values must be
 * listed on standard output with exit code 4; a wrong call or an unreadable file must be explained
 * on standard error with code 2 or 1.
 */
#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
using Run = TestRegistry::CliRun;

Run validate(const QStringList &args) {
  return TestRegistry::runCli(QStringList{u"validate"_s} + args);
}

// The file is closed, and so flushed, on return, before the command reads it. Empty content
// succeeds too, as 0 bytes written equal a size of 0.
bool writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The messages are UTF-8 while the reported line keeps its own bytes, so one output line can mix
// two encodings and has to be compared as bytes.
const QByteArray kNotLogical = u"Akceptowana wartość: 0 lub 1 !"_s.toUtf8();
const QByteArray kNotInteger = u"To musi być liczba całkowita !"_s.toUtf8();
const QByteArray kNotReal = u"To musi być liczba rzeczywista !"_s.toUtf8();

} // namespace

class ValidateCliTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(m_dir.isValid(), "no temporary folder");
    // Numbers count from 0 and pass over the blank line, so "iSize H" is 3, not 4. Among the lines
    // that must not be reported are a commented one, a capital "B" key, an empty value and a line
    // without "=".
    QVERIFY(writeAll(m_dir.filePath(u"mixed.ini"_s), "bTop=2\r\n"         // 0: before any section
                                                     "[Display]\r\n"      // 1
                                                     "iSize W = 1024\r\n" // 2
                                                     "\r\n"               // (skipped)
                                                     "iSize H=10.5\r\n"   // 3
                                                     "fDefaultFOV=75,5\r\n"
                                                     "fNear=7.5E1\r\n"
                                                     ";bUseJoystick=7\r\n"
                                                     "sName=a=b\r\n"
                                                     "bFlag= 10\t\r\n" // 8: bytes kept as read
                                                     "BUpper=5\r\n"
                                                     "[b=1x]\r\n" // 10: a section, no check
                                                     "iEmpty=\r\n"
                                                     "iLiczba=\xB9\r\n" // 12: code page byte kept
                                                     "bare\n"));
    // Less usual forms that must pass: a real with no digit before its point and an integer
    // written with "$".
    QVERIFY(writeAll(m_dir.filePath(u"good.ini"_s), "[General]\nbX=1\nfY=-.5e-3\niZ=$FF\n"));
    QVERIFY(writeAll(m_dir.filePath(u"empty.ini"_s), ""));
    // A folder with a file's name exists but cannot be read as one, unlike the missing file.
    QVERIFY(QDir(m_dir.path()).mkdir(u"folder.ini"_s));
  }

  void reportsEveryFailingLine() {
    const Run run = validate({m_dir.filePath(u"mixed.ini"_s)});
    QCOMPARE(run.code, 4);
    // Each finding is number, tab, message, tab, line. "75,5" fails for its comma, and the tab
    // that ends "bFlag" stays while the line break is dropped.
    QCOMPARE(run.out, "0\t" + kNotLogical + "\tbTop=2\n" +            //
                          "3\t" + kNotInteger + "\tiSize H=10.5\n" +  //
                          "4\t" + kNotReal + "\tfDefaultFOV=75,5\n" + //
                          "8\t" + kNotLogical + "\tbFlag= 10\t\n" +   //
                          "12\t" + kNotInteger + "\tiLiczba=\xB9\n");
    QVERIFY(run.err.isEmpty());
  }

  void exitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stderrHas"); // "%D" stands for the temporary folder

    QTest::newRow("all values pass") << QStringList{u"%D/good.ini"_s} << 0 << u""_s;
    QTest::newRow("empty file") << QStringList{u"%D/empty.ini"_s} << 0 << u""_s;
    QTest::newRow("no file") << QStringList() << 2 << u"validate FILE"_s;
    // The file itself is valid, so only the number of arguments can cause code 2.
    QTest::newRow("two files") << QStringList{u"%D/good.ini"_s, u"%D/good.ini"_s} << 2
                               << u"validate FILE"_s;
    QTest::newRow("missing file") << QStringList{u"%D/none.ini"_s} << 1 << u"\"%D/none.ini\""_s;
    QTest::newRow("folder") << QStringList{u"%D/folder.ini"_s} << 1 << u"\"%D/folder.ini\""_s;
  }

  void exitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, stderrHas);
    for (QString &arg : args)
      arg.replace("%D"_L1, m_dir.path());
    stderrHas.replace("%D"_L1, m_dir.path());
    // Messages name paths with the system's separator.
    stderrHas = QDir::toNativeSeparators(stderrHas);
    const Run run = validate(args);
    QCOMPARE(run.code, code);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(stderrHas.toLocal8Bit()), run.err.constData());
    // An unreadable file gets exactly one line of explanation.
    if (code == 1)
      QCOMPARE(run.err.count('\n'), 1);
    if (code == 0)
      QVERIFY(run.err.isEmpty());
  }

  void realFilesPass_data() {
    QTest::addColumn<QString>("file");
    for (const char *name :
         {"oblivion-user-crlf.ini", "oblivion-near-vanilla.ini", "oblivion-russian-cp1251.ini",
          "oblivion-default-template-lf.ini", "fallout3-duplicate-keys.ini", "skyrim-small-lf.ini"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }

  // The games' own files hold only values of their keys' types: no false alarms.
  void realFilesPass() {
    QFETCH(QString, file);
    const QString path = TestRegistry::sharedFixtures(u"ini/"_s + file);
    VELDR_REQUIRE_SHARED_FIXTURES(path);
    const Run run = validate({path});
    // Compared before the exit code, so that a false alarm shows the reported lines and not just a
    // number.
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.code, 0);
  }

private:
  // Lives as long as the test object and removes the folder with it.
  QTemporaryDir m_dir;
};

VELDR_TEST(ValidateCliTest)
#include "ValidateCliTest.moc"
