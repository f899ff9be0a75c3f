/*
 * Checks how an ini line splits into key and value, which colour its first letter gives, and
 * whether a value fits its type. QTest runs a slot once per row of the _data table named after it,
 * so a new case is a new row and the test body stays as it is. Number texts are tested alone
 * first, then through the type check, which answers with a message number. The last test has no
 * table and feeds characters beyond ASCII.
 */
#include "TestRegistry.h"

#include "ini/KeyValue.h"

#include <QTest>

using namespace Qt::StringLiterals;

class KeyValueTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The first = splits the line. The key keeps its blanks, the value loses those at both ends, and
  // a line without = is all value with an empty key.
  void split_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("section line") << "[Display]"_ba
                                  << ""_ba
                                  << "[Display]"_ba;
    QTest::newRow("blank before =") << "iSize W = 1024"_ba
                                    << "iSize W "_ba
                                    << "1024"_ba;
    QTest::newRow("second = in the value") << "sName=a=b"_ba
                                           << "sName"_ba
                                           << "a=b"_ba;
    QTest::newRow("commented key") << ";bUseJoystick=1"_ba
                                   << ";bUseJoystick"_ba
                                   << "1"_ba;
    QTest::newRow("empty value") << "bX="_ba
                                 << "bX"_ba
                                 << ""_ba;
    QTest::newRow("empty key") << "=5"_ba
                               << ""_ba
                               << "5"_ba;
    // Trimming stops at 0x20: the tab, \r and \x1F around the value go, but \x7F stays, and so
    // does the blank inside the value.
    QTest::newRow("blanks and controls around both parts") << "\t k \x01= \t 1 2\x7F \r\x1F"_ba
                                                           << "\t k \x01"_ba
                                                           << "1 2\x7F"_ba;
    QTest::newRow("bare word trimmed") << "  bare word\t"_ba
                                       << ""_ba
                                       << "bare word"_ba;
    // 0xA0 is the no-break space in the windows code pages, yet it stays. Trimming must neither
    // count it as a blank nor read bytes above 127 as negative, and so as smaller than a blank.
    QTest::newRow("code page bytes kept") << "s\xB9=\xA0\xB9\xA0"_ba
                                          << "s\xB9"_ba
                                          << "\xA0\xB9\xA0"_ba;
  }

  void split() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QCOMPARE(KeyValue::keyPart(line), key);
    QCOMPARE(KeyValue::valuePart(line), value);
  }

  // The first byte of the line decides alone, so no = is needed, and a blank or comment mark
  // before the letter takes the colour away.
  void colour_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("rgb"); // -1: no type, the field keeps its colour

    QTest::newRow("b maroon") << "bUseJoystick=1"_ba << 0x800000;
    QTest::newRow("s blue") << "sName=a"_ba << 0x0000FF;
    QTest::newRow("i red") << "iSize W = 1024"_ba << 0xFF0000;
    QTest::newRow("f fuchsia") << "fDefaultFOV=75"_ba << 0xFF00FF;
    QTest::newRow("letter of a line without =") << "bare"_ba << 0x800000;
    QTest::newRow("; comment") << ";bUseJoystick=1"_ba << -1;
    QTest::newRow("// comment") << "//iX=1"_ba << -1;
    QTest::newRow("upper-case letter") << "BFull Screen=0"_ba << -1;
    QTest::newRow("blank first") << " bX=0"_ba << -1;
    QTest::newRow("section") << "[Display]"_ba << -1;
    QTest::newRow("digit") << "1x=2"_ba << -1;
    QTest::newRow("other letter") << "uX=2"_ba << -1;
    QTest::newRow("empty") << ""_ba << -1;
  }

  void colour() {
    QFETCH(QByteArray, line);
    QFETCH(int, rgb);
    const std::optional<KeyValue::Rgb> colour = KeyValue::typeColour(KeyValue::keyType(line));
    // Packs the parts as 0xRRGGBB: maroon is 0x80 << 16 = 0x800000. A packed colour of byte-sized
    // parts is not negative, which leaves -1 free for none.
    const int got = colour ? (colour->red << 16 | colour->green << 8 | colour->blue) : -1;
    QCOMPARE(got, rgb);
    QCOMPARE(KeyValue::keyType(QString::fromLatin1(line)), KeyValue::keyType(line));
  }

  void integerText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");

    // Decimal texts are limited by value, however many zeros lead. Hexadecimal texts are limited
    // to eight digits, so $FFFFFFFF passes although it is above 2147483647. A sign goes before the
    // prefix.
    const char *const accepted[] = {"0",
                                    "-0",
                                    "+7",
                                    "  12",
                                    "2147483647",
                                    "-2147483648",
                                    "000000002147483647",
                                    "$0",
                                    "$7FFFFFFF",
                                    "$FFFFFFFF",
                                    "$ffffffff",
                                    "x1F",
                                    "X1f",
                                    "0x10",
                                    "0XaBcD",
                                    "-$1",
                                    "+0x8",
                                    "$12345678",
                                    "0x00000001",
                                    "  -$80000000"};
    // 0x000000001 is worth 1 but has nine digits, so it is refused. Blanks may only lead: one at
    // the end, after the sign or after the prefix fails, and so does a tab.
    const char *const refused[] = {
        "",           "-",           "+",           " ",          "$",           "x",   "0x",
        "2147483648", "-2147483649", "99999999999", "$123456789", "0x000000001", "12 ", "1.0",
        "1e3",        "1,5",         "$G",          "0x-1",       "--1",         "- 1", "\t1",
        "1 2",        "0b1",         "$ 1",         "1$"};
    for (const char *text : accepted)
      QTest::addRow("ok \"%s\"", text) << QByteArray(text) << true;
    for (const char *text : refused)
      QTest::addRow("bad \"%s\"", text) << QByteArray(text) << false;
  }

  void integerText() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QCOMPARE(KeyValue::isIntegerText(text), accepted);
  }

  void realText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");

    // Unlike an integer, a real may have blanks at both ends. Digits may be missing on one side of
    // the point, but not on both.
    const char *const accepted[] = {
        "0", "75.5", "7.5E1", "7.5e+1", "-1", "+1", "5.", ".5", "-.5", "+5.e3", "1E5", "1e-3",
        "   1.5   ", "00012.500", "0.0", "123456789012345678901234567890",
        // The extended range: its largest value, texts just below the point of overflow (also
        // when leading zeros and the exponent have to be lined up), and values that underflow.
        "1e4932", "1.18973149535723176502e4932", "-1.18973149535723176502e4932",
        "1189731495357231765053511589829488667965e4893", "1.18973149535723176505e4932",
        "0.0001189731495357231765053511589829488667965e4936", "1e-4951", "1e-5000",
        "1e-99999999999999999999", "0e99999999999"};
    // The limit lies between two texts that differ in the last of 40 digits: with 39 digits after
    // the first, e4893 amounts to e4932. Behind "0." the same digits need e4933, so digits and
    // exponent must be weighed together. The exponent of the last text does not fit in 64 bits and
    // must not wrap round to a small one.
    const char *const refused[] = {"",
                                   " ",
                                   ".",
                                   "-",
                                   "+",
                                   "-.",
                                   "e5",
                                   ".e5",
                                   "1e",
                                   "1e+",
                                   "1e-",
                                   "75,5",
                                   "1.5.2",
                                   "1..5",
                                   "1 5",
                                   "1.5x",
                                   "x1",
                                   "$10",
                                   "0x10",
                                   "inf",
                                   "nan",
                                   "1e5.5",
                                   "1e 5",
                                   "- 1",
                                   "+-1",
                                   "\t1",
                                   "1\t",
                                   "1e4933",
                                   "1.2e4932",
                                   "-1.2e4932",
                                   "1189731495357231765053511589829488667966e4893",
                                   "0.1189731495357231765053511589829488667966e4933",
                                   "1e99999999999999999999"};
    for (const char *text : accepted)
      QTest::addRow("ok \"%s\"", text) << QByteArray(text) << true;
    for (const char *text : refused)
      QTest::addRow("bad \"%s\"", text) << QByteArray(text) << false;
  }

  void realText() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QCOMPARE(KeyValue::isRealText(text), accepted);
  }

  void typeCheck_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("message");

    // Message 0 means no objection; 14, 15 and 16 report a bad value for a b, i and f key.
    QTest::newRow("b 0") << u"bUseJoystick"_s << u"0"_s << 0;
    QTest::newRow("b 1") << u"bUseJoystick"_s << u"1"_s << 0;
    QTest::newRow("b 01") << u"bX"_s << u"01"_s << 0;
    QTest::newRow("b 10") << u"bX"_s << u"10"_s << 14;
    QTest::newRow("b 00") << u"bX"_s << u"00"_s << 14;
    QTest::newRow("b 2") << u"bX"_s << u"2"_s << 14;
    QTest::newRow("b blank 0") << u"bX"_s << u" 0"_s << 14;
    QTest::newRow("i 1024") << u"iSize W "_s << u"1024"_s << 0;
    QTest::newRow("i minus alone") << u"iX"_s << u"-"_s << 15;
    QTest::newRow("i real") << u"iX"_s << u"1.5"_s << 15;
    QTest::newRow("f 75,5") << u"fDefaultFOV"_s << u"75,5"_s << 16;
    QTest::newRow("f 75.5") << u"fDefaultFOV"_s << u"75.5"_s << 0;
    QTest::newRow("f 7.5E1") << u"fDefaultFOV"_s << u"7.5E1"_s << 0;
    QTest::newRow("s anything") << u"sName"_s << u"a=b"_s << 0;
    QTest::newRow("commented key") << u";bUseJoystick"_s << u"7"_s << 0;
    QTest::newRow("upper-case letter") << u"IX"_s << u"x"_s << 0;
    QTest::newRow("empty key") << u""_s << u"7"_s << 0;
    // An empty value passes but a single blank does not, so the value must not be trimmed before
    // the test for emptiness.
    QTest::newRow("empty value") << u"iX"_s << u""_s << 0;
    QTest::newRow("blank value") << u"iX"_s << u" "_s << 15;
    // Only the first character of the key counts: an edited "iX" turned "fX" checks a real.
    QTest::newRow("f key with an integer-only value") << u"fX"_s << u"1.5"_s << 0;
  }

  void typeCheck() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, message);
    QCOMPARE(KeyValue::typeCheckMessage(key, value), message);
    // The views point into temporary byte arrays that live until the call returns; views kept in
    // variables would dangle.
    QCOMPARE(KeyValue::typeCheckMessage(QByteArrayView(key.toLatin1()),
                                        QByteArrayView(value.toLatin1())),
             message);
  }

  // The edit fields hold Unicode: characters beyond ASCII never pass a check, nor announce a type.
  void typeCheckOfUnicodeFields() {
    QCOMPARE(KeyValue::typeCheckMessage(u"iX"_s, u"1\u2081"_s), 15); // subscript one
    QCOMPARE(KeyValue::typeCheckMessage(u"fX"_s, u"\uFF11"_s), 16);  // full-width one
    // U+0130 has the low byte 0x30, the code of "0", so a check that cut characters down to bytes
    // would accept it.
    QCOMPARE(KeyValue::typeCheckMessage(u"bX"_s, u"\u0130"_s), 14);
    // Cut down to a byte, this key would be a b key with the bad value "b" and give 14.
    QCOMPARE(KeyValue::typeCheckMessage(u"\u0162X"_s, u"b"_s), 0);     // "b" | 0x100
    QCOMPARE(KeyValue::keyType(u"\u0169"_s), KeyValue::KeyType::None); // "i" | 0x100
  }
};

VELDR_TEST(KeyValueTest)
#include "KeyValueTest.moc"
