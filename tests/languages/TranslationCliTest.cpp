#include "TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

class TranslationCliTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;

  TestRegistry::CliRun check(const QByteArray &bytes) {
    const QString path = m_dir.filePath(QStringLiteral("t.xml"));
    TestRegistry::writeAll(path, bytes);
    return TestRegistry::runCli({QStringLiteral("check-translation"), path});
  }

private Q_SLOTS:
  void everythingApplies() {
    const TestRegistry::CliRun run =
        check("<Lang><FOblivionMain Caption=\"Game: \"><Gra1 Caption=\"Game\"/>"
              "<OpisyDialog><Item Name=\"xxx\" Value=\"a\\n?\\n\"/></OpisyDialog>"
              "</FOblivionMain></Lang>");
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray());
  }

  // One line per item the editor would not apply: line, window/control, attribute, reason.
  void listsRefusals() {
    const TestRegistry::CliRun run =
        check("<Lang>\n<FOblivionMain Name=\"x\">\n<DBMText Lines=\"a\" Hint=\"ok\"/>\n"
              "<Nothing/>\n</FOblivionMain>\n<fnowagra><LNowaICO Caption=\"\xB3\"/></fnowagra>\n"
              "<FMissing/>\n</Lang>\n");
    QCOMPARE(run.code, 4);
    QCOMPARE(run.out,
             QByteArray("2\tFOblivionMain\tName\ta control's name is never changed\n"
                        "3\tFOblivionMain/DBMText\tLines\tan edit field's content is never set "
                        "by a translation\n"
                        "4\tFOblivionMain/Nothing\t\tno such control in FOblivionMain\n"
                        "7\tFMissing\t\tno such window\n"));
  }

  // A file that is no well-formed XML cannot be checked: what came before the fault is still
  // listed, the fault goes to stderr.
  void notWellFormed() {
    const TestRegistry::CliRun run =
        check("<Lang><FOblivionMain><Add1 Tag=\"1\"/>\n<Gra1></FOblivionMain></Lang>");
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QByteArray("1\tFOblivionMain/Add1\tTag\tnever set by a translation\n"));
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.contains("line 2"));
  }

  void unreadableFile_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("none.xml"));
    QTest::newRow("folder") << m_dir.path();
  }

  void unreadableFile() {
    QFETCH(QString, path);
    const TestRegistry::CliRun run =
        TestRegistry::runCli({QStringLiteral("check-translation"), path});
    QCOMPARE(run.code, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.count('\n'), 1);
  }

  void usage() { QCOMPARE(TestRegistry::runCli({QStringLiteral("check-translation")}).code, 2); }
};

VELDR_TEST(TranslationCliTest)
#include "TranslationCliTest.moc"
