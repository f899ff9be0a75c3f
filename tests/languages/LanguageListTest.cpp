#include "TestRegistry.h"

#include "languages/LanguageList.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class LanguageListTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A new entry takes one more than the highest number, wherever that key stands.
  void nextKey_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("next");
    QTest::newRow("default list") << QStringList{QStringLiteral("Language_0")}
                                  << QStringLiteral("Language_1");
    // The largest number, 7, stands in the middle, so the result is 8 and not the last key's 2
    // plus one.
    QTest::newRow("highest not last")
        << QStringList{QStringLiteral("Language_0"), QStringLiteral("Language_7"),
                       QStringLiteral("Language_2")}
        << QStringLiteral("Language_8");
    // With nothing to count from, numbering starts at 0; the next row shows that a key of another
    // form counts as nothing.
    QTest::newRow("empty list") << QStringList{} << QStringLiteral("Language_0");
    QTest::newRow("other keys") << QStringList{QStringLiteral("Other")}
                                << QStringLiteral("Language_0");
    // At most three digits are read: of 1234 only 123 counts, and one more gives 124.
    QTest::newRow("three digits read")
        << QStringList{QStringLiteral("Language_1234")} << QStringLiteral("Language_124");
  }

  void nextKey() {
    QFETCH(QStringList, keys);
    QFETCH(QString, next);
    QCOMPARE(LanguageList::nextKey(keys), next);
  }

  void entryProblem_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringLiteral("DEU") << QStringLiteral("niemiecki") << true;
    // The semicolon separates the fields of a stored entry, as in PLK;polski;polish.xml, so one
    // inside a field would shift the fields after it.
    QTest::newRow("semicolon in code") << QStringLiteral("D;U") << QStringLiteral("x") << false;
    QTest::newRow("semicolon in name") << QStringLiteral("DEU") << QStringLiteral("a;b") << false;
    QTest::newRow("blank code") << QStringLiteral("  ") << QStringLiteral("x") << false;
    // The language's name has to fit the code page, unlike the translation file's name, which
    // fileNameOutsideTheCodePage stores in UTF-8.
    QTest::newRow("outside the code page")
        << QStringLiteral("JPN") << QStringLiteral("\u65E5\u672C") << false;
  }

  void entryProblem() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // entryProblem returns the reason for a refusal and an empty text for an accepted entry; only
    // emptiness is compared, not the wording.
    QCOMPARE(LanguageList::entryProblem(code, name).isEmpty(), accepted);
  }

  // A file is looked for by its name alone, in any letter case, in the folders in order; only a
  // regular file counts.
  void findFile() {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("own")));
    QDir().mkpath(dir.filePath(QStringLiteral("shipped")));
    TestRegistry::writeAll(dir.filePath(QStringLiteral("shipped/english.xml")), "<a/>");
    TestRegistry::writeAll(dir.filePath(QStringLiteral("own/German.XML")), "<a/>");
    TestRegistry::writeAll(dir.filePath(QStringLiteral("outside.xml")), "<a/>");
#ifdef Q_OS_UNIX
    QVERIFY(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("own/fifo.xml"))), 0600) == 0);
#endif
    const QStringList folders{dir.filePath(QStringLiteral("own")),
                              dir.filePath(QStringLiteral("shipped"))};
    QCOMPARE(LanguageList::findFile(QStringLiteral("english.xml"), folders),
             dir.filePath(QStringLiteral("shipped/english.xml")));
    QCOMPARE(LanguageList::findFile(QStringLiteral("german.xml"), folders),
             dir.filePath(QStringLiteral("own/German.XML")));
    QCOMPARE(LanguageList::findFile(QStringLiteral("../outside.xml"), folders), QString());
    QCOMPARE(LanguageList::findFile(QStringLiteral("C:\\x\\..\\outside.xml"), folders), QString());
    QCOMPARE(LanguageList::findFile(QStringLiteral("fifo.xml"), folders), QString());
    QCOMPARE(LanguageList::findFile(QStringLiteral(".."), folders), QString());
  }

  void qtLanguage() {
    QCOMPARE(LanguageList::qtLanguageFor(QStringLiteral("PLK")), QStringLiteral("pl"));
    // The code is matched in any letter case; an unknown one, as in the next line, gives an empty
    // string.
    QCOMPARE(LanguageList::qtLanguageFor(QStringLiteral("enu")), QStringLiteral("en"));
    QCOMPARE(LanguageList::qtLanguageFor(QStringLiteral("XYZ")), QString());
  }

  void entriesInTheSettingsFile() {
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("veldr-ini_Src.INI"));
    TestRegistry::writeAll(settings, "[Main]\r\nLangActive=0\r\n[Language]\r\n"
                                     "Language_0=PLK;polski;polish.xml\r\n");
    // The three calls edit the same file in turn, and the comparison at the end shows their sum:
    // untouched lines keep their place, and Language_1 is not renumbered when Language_0 goes.
    LanguageList::writeEntry(settings, QStringLiteral("Language_1"), QStringLiteral("DEU"),
                             QStringLiteral("niemiecki"), QStringLiteral("german.xml"));
    LanguageList::saveActiveLanguage(settings, 1);
    LanguageList::deleteKey(settings, QStringLiteral("Language_0"));
    QCOMPARE(TestRegistry::readAll(settings),
             QByteArray("[Main]\r\nLangActive=1\r\n[Language]\r\n"
                        "Language_1=DEU;niemiecki;german.xml\r\n"));
  }

  // A translation file's name is a file name, which here is UTF-8: the settings file holds it so.
  void fileNameOutsideTheCodePage() {
#ifdef Q_OS_WIN
    QSKIP("the settings file is in the code page there");
#endif
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("veldr-ini_Src.INI"));
    // The settings file does not exist yet: writeEntry creates it together with the section line.
    LanguageList::writeEntry(settings, QStringLiteral("Language_1"), QStringLiteral("RUS"),
                             QStringLiteral("rosyjski"), QStringLiteral("\u0440\u0443\u0441.xml"));
    QCOMPARE(TestRegistry::readAll(settings),
             QByteArray("[Language]\r\nLanguage_1=RUS;rosyjski;\xD1\x80\xD1\x83\xD1\x81.xml\r\n"));
  }

  void shippedTranslationsNameThemselves() {
    QTemporaryDir dir;
    TestRegistry::writeAll(dir.filePath(QStringLiteral("english.xml")),
                           "<?xml version=\"1.0\"?>\n<VELDR_INI Code=\"ENU\" Name=\"English\">"
                           "</VELDR_INI>");
    // A file without Code and Name cannot say which language it holds, so it is left out and one
    // entry remains.
    TestRegistry::writeAll(dir.filePath(QStringLiteral("anonymous.xml")), "<VELDR_INI/>");
    const auto shipped = LanguageList::shippedTranslations({dir.path()});
    QCOMPARE(shipped.size(), 1);
    QCOMPARE(shipped[0].code, QStringLiteral("ENU"));
    QCOMPARE(shipped[0].name, QStringLiteral("English"));
    QCOMPARE(shipped[0].file, QStringLiteral("english.xml"));
  }

  // A file is read by the same rule as when it is applied: its byte-order mark, its declaration,
  // else windows-1250.
  void shippedTranslationsInTheirEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The literals are split because a hex escape takes in every hex digit after it: the "e"
    // following \xC8 would otherwise become part of the number.
    QTest::newRow("windows-1250 without a declaration")
        << QByteArray("<VELDR_INI Code=\"CSY\" Name=\"\xC8"
                      "e\x9Atina \x96 \xB3\xF3"
                      "d\x9F\"/>");
    QTest::newRow("windows-1250 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1250\"?>"
                      "<VELDR_INI Code=\"CSY\" Name=\"\xC8"
                      "e\x9Atina \x96 \xB3\xF3"
                      "d\x9F\"/>");
    // utf16() gives two-byte units in the host's byte order; the mark FF FE put before them stands
    // for little-endian.
    const QString utf16 =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><VELDR_INI Code=\"CSY\" "
                       "Name=\"Čeština – łódź\"/>");
    QTest::newRow("UTF-16 with its mark")
        << QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
  }

  void shippedTranslationsInTheirEncoding() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    TestRegistry::writeAll(dir.filePath(QStringLiteral("czech.xml")), bytes);
    const auto shipped = LanguageList::shippedTranslations({dir.path()});
    QCOMPARE(shipped.size(), 1);
    QCOMPARE(shipped[0].code, QStringLiteral("CSY"));
    QCOMPARE(shipped[0].name, QStringLiteral("Čeština – łódź"));
  }
};

VELDR_TEST(LanguageListTest)
#include "LanguageListTest.moc"
