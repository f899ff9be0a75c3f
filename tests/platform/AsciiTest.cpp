#include "TestRegistry.h"

#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

class AsciiTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void upperTouchesOnlyAsciiLetters() {
    // "ą" and "ś" in windows-1250 stay as they are.
    QCOMPARE(Ascii::upper(QByteArray("bFull Screen=\xB9\x9C")),
             QByteArray("BFULL SCREEN=\xB9\x9C"));
    QCOMPARE(Ascii::upper(QStringLiteral("sNazwa żółw")), QStringLiteral("SNAZWA żółW"));
  }

  void codecRoundTripsWindows1250() {
    const QByteArray bytes("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1");
    const QString text = AnsiCodec::toUnicode(bytes);
    QCOMPARE(text, QStringLiteral("Zażółć gęślą jaźń"));
    QCOMPARE(AnsiCodec::encode(text).bytes, bytes);
  }

  // Typed text becomes bytes or is refused whole, naming the first character that cannot go;
  // never a substitute byte.
  void encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("memo");
    QTest::addColumn<QByteArray>("bytes"); // when accepted
    QTest::addColumn<QString>("named");    // part of the refusal; empty when accepted
    QTest::newRow("euro and Polish") << QStringLiteral("\u20AC \u0144\u00F3") << false
                                     << QByteArray("\x80 \xF1\xF3") << QString();
    QTest::newRow("ñ") << QStringLiteral("Espa\u00F1a") << false << QByteArray()
                       << QStringLiteral("\"\u00F1\" (U+00F1)");
    QTest::newRow("emoji, whole code point")
        << QStringLiteral("a\U0001F600b") << false << QByteArray()
        << QStringLiteral("\"\U0001F600\" (U+1F600)");
    QTest::newRow("first refused character named")
        << QStringLiteral("\u65E5\u00F1") << false << QByteArray() << QStringLiteral("U+65E5");
    QTest::newRow("lone surrogate")
        << QString(QChar(0xD800)) << false << QByteArray() << QStringLiteral("U+D800");
    QTest::newRow("LF in a line") << QStringLiteral("a\nb") << false << QByteArray()
                                  << QStringLiteral("U+000A");
    QTest::newRow("CR in a line") << QStringLiteral("a\rb") << false << QByteArray()
                                  << QStringLiteral("U+000D");
    QTest::newRow("NUL in a line")
        << QString(QChar(0)) << false << QByteArray() << QStringLiteral("U+0000");
    QTest::newRow("Ctrl+Z in a line")
        << QStringLiteral("\u001A") << false << QByteArray() << QStringLiteral("U+001A");
    QTest::newRow("tab in a line")
        << QStringLiteral("a\tb") << false << QByteArray("a\tb") << QString();
    QTest::newRow("lines in a memo")
        << QStringLiteral("a\r\nb") << true << QByteArray("a\r\nb") << QString();
    QTest::newRow("Ctrl+Z in a memo")
        << QStringLiteral("a\u001A") << true << QByteArray() << QStringLiteral("U+001A");
  }

  void encode() {
    QFETCH(QString, text);
    QFETCH(bool, memo);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    const AnsiCodec::Encoded encoded =
        AnsiCodec::encode(text, memo ? AnsiCodec::Purpose::Memo : AnsiCodec::Purpose::Line);
    QCOMPARE(encoded.ok(), named.isEmpty());
    QVERIFY2(encoded.refusal.contains(named), qPrintable(encoded.refusal));
    QCOMPARE(encoded.bytes, bytes);
  }

  // Every byte shows as one character and goes back as itself, also the five bytes windows-1250
  // leaves undefined.
  void everyByteRoundTrips() {
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
      all[i] = char(i);
    const QString text = AnsiCodec::toUnicode(all);
    QCOMPARE(text.size(), 256);
    // NUL, CR, LF and 0x1A are no text a user types into a memo or a line.
    QString typed = text;
    for (const char16_t c : {u'\0', u'\n', u'\r', u'\x1A'})
      typed.remove(QChar(c));
    QByteArray expected = all;
    for (const char c : {'\0', '\n', '\r', '\x1A'})
      expected.remove(expected.indexOf(c), 1);
    QCOMPARE(AnsiCodec::encode(typed).bytes, expected);
  }

  // The program's own table of the code page, used where the system has no converter, agrees
  // with the system's converter on every byte from 0x80 to 0xFF, both ways.
  void ownTableMatchesConverter() {
    QStringDecoder decoder("windows-1250");
    QStringEncoder encoder("windows-1250");
    if (!decoder.isValid() || !encoder.isValid())
      QSKIP("this system has no windows-1250 converter to compare with");
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const QByteArray bytes(1, char(byte));
      const QString decoded = decoder.decode(bytes);
      decoder.resetState();
      const char16_t own = AnsiCodec::builtInUnit(static_cast<unsigned char>(byte));
      const QByteArray label = QByteArray::number(byte, 16);
      if (decoded.size() != 1 || decoded[0] == QChar::ReplacementCharacter) {
        // Undefined in the code page: the byte keeps its Latin-1 meaning.
        QVERIFY2(own == char16_t(byte), label.constData());
        continue;
      }
      QVERIFY2(own == decoded[0].unicode(), label.constData());
      const QByteArray back = encoder.encode(QString(QChar(own)));
      encoder.resetState();
      QVERIFY2(back == bytes, label.constData());
    }
  }
};

VELDR_TEST(AsciiTest)
#include "AsciiTest.moc"
