// veldr-ini-cli tweak-status and apply-tweak.
#include "TestRegistry.h"

#include "ini/IniBackups.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;
using Run = TestRegistry::CliRun;

// The spaces around "bFull Screen = 1 " are deliberate: the status must still report the value as
// a bare 1, and the backup must keep them byte for byte.
const QByteArray kFile = "[General]\r\n"
                         "SIntroSequence=BethesdaLogo\r\n"
                         "[Display]\r\n"
                         "bFull Screen = 1 \r\n"
                         "iSize W=1024\r\n";
// One entry for each case: a name in other letter case with an empty value to set, a value the
// file already has, a key to remove (";-"), and a key whose section the file lacks.
const QByteArray kTweak = "; en: Test\r\n"
                          "[general]\r\n"
                          "sintrosequence=\r\n"
                          "[Display]\r\n"
                          "iSize W=1024\r\n"
                          ";-bFull Screen\r\n"
                          "[Grass]\r\n"
                          "iMinGrassSize=120\r\n";
} // namespace

class TweakCliTest : public QObject {
  Q_OBJECT

  QString path(const QString &name) const { return m_dir.filePath(name); }

  // The command beside a program folder of its own: the backups go into its History/INI.
  Run run(const QStringList &args) { return TestRegistry::runCli(m_cli, args); }

  // Finds backups only because the command under test runs from m_program; run from the build
  // folder, it would not leave them here.
  QStringList backups() const {
    return IniBackups::list(path(u"Oblivion.ini"_s), m_program.filePath(u"History/INI"_s));
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid() && m_program.isValid());
    m_cli = m_program.filePath(QStringLiteral("veldr-ini-cli" VELDR_EXE_SUFFIX));
    QVERIFY(QFile::copy(QStringLiteral(VELDR_BIN_DIR "/veldr-ini-cli" VELDR_EXE_SUFFIX), m_cli));
    writeAll(path(u"Intro [Oblivion].ini"_s), kTweak);
    writeAll(path(u"Other [OblivionPrefs].ini"_s), "[A]\r\nb=1\r\n");
    writeAll(path(u"bad.ini"_s), "[A]\r\nnot a setting\r\n");
  }

  // Runs before each test and each data row, so backup counts start at zero and the INI is back to
  // kFile. The tweak files are written once, in initTestCase, and stay.
  void init() {
    QDir(m_program.filePath(u"History"_s)).removeRecursively();
    writeAll(path(u"Oblivion.ini"_s), kFile);
  }

  void statusThenApplyThenStatus() {
    const QStringList args{path(u"Oblivion.ini"_s), path(u"Intro [Oblivion].ini"_s)};
    Run result = run(QStringList{u"tweak-status"_s} + args);
    QCOMPARE(result.err, QByteArray());
    // Fields are state, section, key, the tweak's value and the file's value, split by tabs. Names
    // are spelled as in the tweak, so "general" stands for the file's [General]. An empty field is
    // an empty value, a removal or a key that is not there.
    QCOMPARE(result.out, QByteArray("differs\tgeneral\tsintrosequence\t\tBethesdaLogo\n"
                                    "applied\tDisplay\tiSize W\t1024\t1024\n"
                                    "differs\tDisplay\t;-bFull Screen\t\t1\n"
                                    "missing\tGrass\tiMinGrassSize\t120\t\n"));
    // One setting that differs or is missing is enough for 5; the same command gives 0 once all
    // four are applied.
    QCOMPARE(result.code, 5);

    result = run(QStringList{u"apply-tweak"_s} + args);
    QCOMPARE(result.code, 0);
    QCOMPARE(result.err, QByteArray());
    // The file's own spelling SIntroSequence stays though the tweak writes it in lower case; the
    // removed key loses its whole line, and the new section goes at the end.
    QCOMPARE(readAll(path(u"Oblivion.ini"_s)),
             QByteArray("[General]\r\nSIntroSequence=\r\n[Display]\r\niSize W=1024\r\n"
                        "[Grass]\r\niMinGrassSize=120\r\n"));
    // The file as it was went into the backups first.
    QCOMPARE(backups().size(), 1);
    QCOMPARE(readAll(backups().first()), kFile);

    // The removed key now counts as applied because it is absent.
    result = run(QStringList{u"tweak-status"_s} + args);
    QCOMPARE(result.code, 0);
    // Applied already: nothing is written, no second backup is made.
    result = run(QStringList{u"apply-tweak"_s} + args);
    QCOMPARE(result.code, 0);
    QCOMPARE(backups().size(), 1);
  }

  // Exit codes tell the refusals apart: 4 for a tweak whose bracketed name is another file, 1 for
  // one that cannot be read, 2 for wrong arguments.
  void refusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("a tweak for another file")
        << QStringList{u"apply-tweak"_s, u"Other [OblivionPrefs].ini"_s} << 4
        << QByteArray("is for the file OblivionPrefs");
    QTest::newRow("its state neither")
        << QStringList{u"tweak-status"_s, u"Other [OblivionPrefs].ini"_s} << 4
        << QByteArray("is for the file OblivionPrefs");
    QTest::newRow("no tweak") << QStringList{u"apply-tweak"_s, u"bad.ini"_s} << 1
                              << QByteArray("\"not a setting\" is no setting");
    QTest::newRow("a missing tweak")
        << QStringList{u"tweak-status"_s, u"none.ini"_s} << 1 << QByteArray("No such file");
    QTest::newRow("an unknown option")
        << QStringList{u"apply-tweak"_s, u"Intro [Oblivion].ini"_s, u"--all"_s} << 2
        << QByteArray("usage:");
  }

  void refusals() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    // The INI path goes between command and tweak, and options follow: "apply-tweak", "Intro
    // [Oblivion].ini", "--all" runs as apply-tweak, Oblivion.ini, the tweak, --all.
    QStringList full{args[0], path(u"Oblivion.ini"_s), path(args[1])};
    full += args.mid(2);
    const Run result = run(full);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.contains(message), result.err.constData());
    // A refusal must come before any write, so neither the INI nor the backups change.
    QCOMPARE(readAll(path(u"Oblivion.ini"_s)), kFile);
    QVERIFY(backups().isEmpty());
  }

private:
  QTemporaryDir m_dir, m_program;
  QString m_cli;
};

VELDR_TEST(TweakCliTest)
#include "TweakCliTest.moc"
