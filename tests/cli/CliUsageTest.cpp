// veldr-ini-cli's own options and its manual page.
#include "TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString manualPage() {
  return QStringLiteral(VELDR_SOURCE_DIR "/resources/man/veldr-ini-cli.1");
}

// The command names of the usage text, whose lines read "  veldr-ini-cli NAME ARGUMENTS".
QStringList commandsOfUsage(const QByteArray &usage) {
  static const QRegularExpression line(u"^  veldr-ini-cli ([a-z][a-z-]*)"_s,
                                       QRegularExpression::MultilineOption);
  QStringList names;
  for (const QRegularExpressionMatch &match : line.globalMatch(QString::fromUtf8(usage)))
    names << match.captured(1);
  names.sort();
  return names;
}

// The names of the manual page's subsections (".SS NAME"), one for each command.
QStringList sectionsOfManualPage(const QByteArray &page) {
  static const QRegularExpression section(u"^\\.SS +(\\S+) *$"_s,
                                          QRegularExpression::MultilineOption);
  QStringList names;
  for (const QRegularExpressionMatch &match : section.globalMatch(QString::fromUtf8(page)))
    names << match.captured(1);
  names.sort();
  return names;
}

} // namespace

class CliUsageTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Asked for, the usage text goes to standard output with exit 0; anything that is not a
  // command stays a usage error with the text on standard error.
  void usageText_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("onStdout");

    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << true;
    QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << true;
    QTest::newRow("no arguments") << QStringList() << 2 << false;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << 2 << false;
    QTest::newRow("unknown option") << QStringList{u"--verbose"_s} << 2 << false;
    QTest::newRow("--help with more") << QStringList{u"--help"_s, u"tree"_s} << 2 << false;
    QTest::newRow("--version with more") << QStringList{u"--version"_s, u"x"_s} << 2 << false;
  }
  void usageText() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(bool, onStdout);
    const TestRegistry::CliRun run = TestRegistry::runCli(args);
    QCOMPARE(run.code, code);
    const QByteArray &usage = onStdout ? run.out : run.err;
    const QByteArray &other = onStdout ? run.err : run.out;
    QVERIFY2(usage.startsWith("usage: veldr-ini-cli COMMAND"), usage.constData());
    QVERIFY(usage.contains("  veldr-ini-cli tree FILE\n"));
    QCOMPARE(other, QByteArray());
  }

  void version() {
    const TestRegistry::CliRun run = TestRegistry::runCli({u"--version"_s});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QByteArray("veldr-ini-cli " VELDR_VERSION "\n"));
    QCOMPARE(run.err, QByteArray());
  }

  // A command added without its section in the manual page (or a section left behind by a
  // removed command) fails here.
  void manualPageDescribesEveryCommand() {
    const TestRegistry::CliRun run = TestRegistry::runCli({u"--help"_s});
    QCOMPARE(run.code, 0);
    const QStringList commands = commandsOfUsage(run.out);
    QVERIFY2(commands.size() >= 10, run.out.constData());
    QCOMPARE(sectionsOfManualPage(TestRegistry::readAll(manualPage())), commands);
  }

  // Every command's section tells its exit status.
  void manualPageGivesExitStatusOfEachCommand() {
    const QString page = QString::fromUtf8(TestRegistry::readAll(manualPage()));
    const QStringList sections = page.split(u"\n.SS "_s).mid(1);
    QVERIFY(!sections.isEmpty());
    for (const QString &section : sections)
      QVERIFY2(section.contains(u"Exit status: 0 "_s), qPrintable(section.section(u'\n', 0, 0)));
  }

  // The page is well-formed troff: groff reads it without a warning.
  void manualPageFormats() {
    const QString groff = QStandardPaths::findExecutable(u"groff"_s);
    if (groff.isEmpty())
      QSKIP("groff is not installed: the manual page's markup is not checked");
    QProcess process;
    process.start(groff, {u"-man"_s, u"-ww"_s, u"-z"_s, u"-Tutf8"_s, manualPage()});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());
  }
};

VELDR_TEST(CliUsageTest)
#include "CliUsageTest.moc"
