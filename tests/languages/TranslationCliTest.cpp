#include "TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

class TranslationCliTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;

  // Each call overwrites the t.xml of the call before, so a slot must finish with one result
  // before it depends on the file again.
  TestRegistry::CliRun check(const QByteArray &bytes) {
    const QString path = m_dir.filePath(QStringLiteral("t.xml"));
    TestRegistry::writeAll(path, bytes);
    return TestRegistry::runCli({QStringLiteral("check-translation"), path});
  }

private Q_SLOTS:
  void everythingApplies() {
    // The doubled backslashes put the two characters \n into the file, the form in which a
    // translation writes a line break.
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
    // Two things are accepted silently here: the Hint beside the refused Lines, and the window
    // written fnowagra with the byte B3, which is valid in windows-1250, the encoding of an
    // undeclared file.
    const TestRegistry::CliRun run =
        check("<Lang>\n<FOblivionMain Name=\"x\">\n<DBMText Lines=\"a\" Hint=\"ok\"/>\n"
              "<Nothing/>\n</FOblivionMain>\n<fnowagra><LNowaICO Caption=\"\xB3\"/></fnowagra>\n"
              "<FMissing/>\n</Lang>\n");
    QCOMPARE(run.code, 4);
    // The columns are separated by tabs, so an item without an attribute leaves two tabs in a row.
    QCOMPARE(run.out,
             QByteArray("2\tFOblivionMain\tName\ta control's name is never changed\n"
                        "3\tFOblivionMain/DBMText\tLines\tan edit field's content is never set "
                        "by a translation\n"
                        "4\tFOblivionMain/Nothing\t\tno such control in FOblivionMain\n"
                        "7\tFMissing\t\tno such window\n"));
  }

  // A caption before a field that no small screen could show beside it is named; one that fits
  // is not.
  void captionTooLongForItsField() {
    const TestRegistry::CliRun run =
        check("<Lang>\n<FNowaGra>\n<LNowaProducent Caption=\"" + QByteArray(101, 'P') +
              "\"/>\n<LNowaSciezkaINI Caption=\"" + QByteArray(120, 'I') +
              "\"/>\n</FNowaGra>\n<FVerLanguage>\n<Label3 Caption=\"" + QByteArray(81, 'F') +
              "\"/>\n</FVerLanguage>\n</Lang>\n");
    QCOMPARE(run.code, 4);
    QCOMPARE(run.out,
             QByteArray("3\tFNowaGra/LNowaProducent\tCaption\t101 characters are more than the "
                        "about 100 that fit beside the caption's field: the window would be too "
                        "wide for a small screen\n"
                        "7\tFVerLanguage/Label3\tCaption\t81 characters are more than the about "
                        "80 that fit beside the caption's field: the window would be too wide "
                        "for a small screen\n"));
  }

  // What the editor would apply changed, or shown otherwise than written, is listed with the
  // refusals in the file's order (on one line, the refusals first): a hostile file does not
  // pass.
  void listsWhatIsAppliedChanged() {
    const TestRegistry::CliRun run =
        check("<Lang>\n<FOblivionMain>\n<SearchText Width=\"0\" Height=\"-3\"/>\n"
              "<ButtonINIPrev Height=\"4000\" Tag=\"1\"/>\n"
              "<Add1 Caption=\"&lt;img src=&quot;probe.png&quot;&gt;\"/>\n"
              "<Gra1 Caption=\"" +
              QByteArray(500000, 'G') +
              "\"/>\n"
              "</FOblivionMain>\n</Lang>\n");
    QCOMPARE(run.code, 4);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out,
             QByteArray("3\tFOblivionMain/SearchText\tWidth\t0 pixels is too small to use the "
                        "control: it keeps the size it needs\n"
                        "3\tFOblivionMain/SearchText\tHeight\t-3 is out of range 0..4000: 0 is "
                        "used\n"
                        "3\tFOblivionMain/SearchText\tHeight\t0 pixels is too small to use the "
                        "control: it keeps the size it needs\n"
                        "4\tFOblivionMain/ButtonINIPrev\tTag\tnever set by a translation\n"
                        "4\tFOblivionMain/ButtonINIPrev\tHeight\tlarger than the height it lies "
                        "in (102 pixels): it is kept inside\n"
                        "5\tFOblivionMain/Add1\tCaption\tcontains mark-up (<img "
                        "src=\"probe.png\">), which is shown as the characters it is made of\n"
                        "6\tFOblivionMain/Gra1\tCaption\t500000 characters are more than the 200 "
                        "a caption can take: the text is cut\n"));
  }

  // One pixel is named in the singular.
  void onePixel() {
    const TestRegistry::CliRun run =
        check("<Lang>\n<FOblivionMain>\n<SearchText Width=\"1\"/>\n</FOblivionMain>\n</Lang>\n");
    QCOMPARE(run.code, 4);
    QCOMPARE(run.out, QByteArray("3\tFOblivionMain/SearchText\tWidth\t1 pixel is too small to use "
                                 "the control: it keeps the size it needs\n"));
  }

  // A file that is no well-formed XML cannot be checked: what came before the fault is still
  // listed, the fault goes to stderr.
  void notWellFormed() {
    const TestRegistry::CliRun run =
        check("<Lang><FOblivionMain><Add1 Tag=\"1\"/>\n<Gra1></FOblivionMain></Lang>");
    // The fault outranks the listed refusal, which alone would have given 4.
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QByteArray("1\tFOblivionMain/Add1\tTag\tnever set by a translation\n"));
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.contains("line 2"));
  }

  void unreadableFile_data() {
    QTest::addColumn<QString>("path");
    // Relies on no slot writing none.xml into the shared folder.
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
