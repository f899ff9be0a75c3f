#include "TestRegistry.h"

#include "platform/OwnFileText.h"

#include <QTest>

using OwnFileText::Encoding;

class OwnFileTextTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A value in valid UTF-8 reads as UTF-8; any other bytes (files written in the code page) read
  // in the code page. Read in the code page alone, everything is the code page.
  void decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("utf8");     // read where the files are UTF-8
    QTest::addColumn<QString>("codePage"); // read where they are in the code page
    QTest::newRow("ASCII") << QByteArray("C:\\Gry\\x.ini") << QStringLiteral("C:\\Gry\\x.ini")
                           << QStringLiteral("C:\\Gry\\x.ini");
    QTest::newRow("UTF-8") << QByteArray("/home/\xC3\xB1\xD0\xB6") << QStringLiteral("/home/ñж")
                           << QStringLiteral("/home/Ă±Đ¶");
    QTest::newRow("windows-1250") << QByteArray("/gry/\xA3\xF3\x64\x9F")
                                  << QStringLiteral("/gry/Łódź") << QStringLiteral("/gry/Łódź");
    QTest::newRow("cut UTF-8 sequence")
        << QByteArray("a\xC5") << QStringLiteral("aĹ") << QStringLiteral("aĹ");
    QTest::newRow("overlong encoding")
        << QByteArray("\xC0\xAF") << QStringLiteral("ŔŻ") << QStringLiteral("ŔŻ");
  }
  void decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, utf8);
    QFETCH(QString, codePage);
    QCOMPARE(OwnFileText::decode(bytes, Encoding::Utf8), utf8);
    QCOMPARE(OwnFileText::decode(bytes, Encoding::CodePageWhereItFits), utf8);
    QCOMPARE(OwnFileText::decode(bytes, Encoding::CodePage), codePage);
  }

  // Written as UTF-8 any text a line can hold goes; in the code page only what it holds; where
  // it fits, the code page, else UTF-8. What no line holds is refused every way, naming the
  // character.
  void encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("utf8");     // empty: refused
    QTest::addColumn<QByteArray>("codePage"); // empty: refused
    QTest::addColumn<QString>("named");       // part of the UTF-8 refusal
    QTest::addColumn<bool>("fits");           // where it fits, written in the code page
    QTest::newRow("Polish") << QStringLiteral("Łódź") << QByteArray("\xC5\x81\xC3\xB3\x64\xC5\xBA")
                            << QByteArray("\xA3\xF3\x64\x9F") << QString() << true;
    QTest::newRow("outside the code page")
        << QStringLiteral("/home/ñandú/Кино") << QStringLiteral("/home/ñandú/Кино").toUtf8()
        << QByteArray() << QString() << false;
    QTest::newRow("emoji") << QStringLiteral("a\U0001F600") << QByteArray("a\xF0\x9F\x98\x80")
                           << QByteArray() << QString() << false;
    // In the code page "Ĺ‚" is C5 82, which would read back as the UTF-8 of "ł".
    QTest::newRow("code page bytes that read as UTF-8")
        << QStringLiteral("Ĺ‚") << QByteArray("\xC4\xB9\xE2\x80\x9A") << QByteArray("\xC5\x82")
        << QString() << false;
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) << QByteArray() << QByteArray()
                         << QStringLiteral("U+0000") << false;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QByteArray() << QByteArray()
                               << QStringLiteral("U+000A") << false;
    QTest::newRow("Ctrl+Z") << QStringLiteral("a\u001A") << QByteArray() << QByteArray()
                            << QStringLiteral("U+001A") << false;
    QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD800) << QByteArray()
                                    << QByteArray() << QStringLiteral("U+D800") << false;
  }
  void encode() {
    QFETCH(QString, text);
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, codePage);
    QFETCH(QString, named);
    QFETCH(bool, fits);
    const AnsiCodec::Encoded asUtf8 = OwnFileText::encode(text, Encoding::Utf8);
    QCOMPARE(asUtf8.bytes, utf8);
    QCOMPARE(asUtf8.ok(), !utf8.isEmpty());
    QVERIFY2(asUtf8.refusal.contains(named), qPrintable(asUtf8.refusal));
    const AnsiCodec::Encoded inCodePage = OwnFileText::encode(text, Encoding::CodePage);
    QCOMPARE(inCodePage.bytes, codePage);
    QCOMPARE(inCodePage.ok(), !codePage.isEmpty());
    const AnsiCodec::Encoded whereItFits = OwnFileText::encode(text, Encoding::CodePageWhereItFits);
    QCOMPARE(whereItFits.bytes, fits ? codePage : utf8);
    QCOMPARE(whereItFits.refusal, asUtf8.refusal);
    if (whereItFits.ok())
      QCOMPARE(OwnFileText::decode(whereItFits.bytes, Encoding::CodePageWhereItFits), text);
  }

  void thisSystemWritesUtf8() {
#ifdef Q_OS_WIN
    QCOMPARE(OwnFileText::systemEncoding(), Encoding::CodePageWhereItFits);
#else
    QCOMPARE(OwnFileText::systemEncoding(), Encoding::Utf8);
#endif
    QCOMPARE(OwnFileText::decode("\xC3\xB1"), QStringLiteral("ñ"));
  }
};

VELDR_TEST(OwnFileTextTest)
#include "OwnFileTextTest.moc"
