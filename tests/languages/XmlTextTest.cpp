/*
 * Checks XML file decoding and encoding against literal byte strings: the encoding is detected,
 * text comes out, and saving gives the expected bytes or a refusal. The small helpers build UTF-16
 * and UTF-32 input on their own, so the expected bytes do not come from the code under test. In
 * the round-trip tests the result of decode is handed back to encode as the format to write, which
 * ties detection and saving together. The two directions fail differently: decode throws, while
 * encode returns a refusal message and no bytes.
 */
#include "TestRegistry.h"

#include "languages/XmlText.h"
#include "platform/Error.h"

#include <QTest>

namespace {
QByteArray utf16le(const QString &text) {
  // Copies the code units as they lie in memory, so the result is little-endian only on a
  // little-endian host. The size counts 16-bit units, hence the doubling.
  return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QByteArray utf16be(const QString &text) {
  QByteArray bytes;
  // Walks code units, not characters, so a surrogate pair is written as two units in order, each
  // high byte first: ż (U+017C) gives 01 7C.
  for (const QChar c : text)
    bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  return bytes;
}

QByteArray utf32(const QString &text, bool bigEndian) {
  QByteArray bytes;
  // toUcs4 joins surrogate pairs, so each character takes exactly four bytes. The shifts run 24,
  // 16, 8, 0 for big-endian and 0, 8, 16, 24 otherwise: U+1F600 gives 00 01 F6 00 or 00 F6 01 00.
  for (const char32_t c : text.toUcs4())
    for (int i = 0; i < 4; ++i)
      bytes.append(char(c >> (bigEndian ? 24 - 8 * i : 8 * i)));
  return bytes;
}

// Also used for the UTF-32 rows, where the declared name UTF-16 does not match the bytes; the
// expected encoding there can only come from the byte pattern. The emoji needs a surrogate pair in
// UTF-16.
const QString kDeclared16 =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<t>Zażółć \U0001F600</t>");

// Builds the format argument for encode. Its own text stays empty, because encode takes the text
// to write separately.
XmlText::Decoded format(const QByteArray &encoding, bool byteOrderMark = false) {
  XmlText::Decoded result;
  result.encoding = encoding;
  result.byteOrderMark = byteOrderMark;
  return result;
}
} // namespace

// Qt Test pairs the slots by name: it runs the one ending in _data to fill the table, then calls
// its partner once per row. Column names and types must match the QFETCH lines exactly, or the
// fetch fails at run time.
class XmlTextTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The byte-order mark decides first, then the declaration, else windows-1250; whatever was
  // read goes back byte for byte.
  void decodeAndBack_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::addColumn<QString>("text");
    const QString polish = QStringLiteral("<t>Zażółć gęślą jaźń</t>\r\n");
    const QString declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    QTest::newRow("no declaration: windows-1250")
        << QByteArray("<t>Za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9 ja\x9F\xF1</t>\r\n")
        << QByteArray("windows-1250") << false << polish;
    // The empty expected text means "do not compare the text" here; only the encoding and the
    // round trip are checked. Byte 0x1A is left out because encode refuses that character, as
    // encodeRefuses_data shows.
    QTest::newRow("every byte of the code page") << [] {
      QByteArray all;
      // The counter is an int because an unsigned 8-bit one would wrap before reaching 256 and
      // never end the loop.
      for (int b = 1; b < 256; ++b)
        if (b != 0x1A)
          all.append(char(b));
      return all;
    }() << QByteArray("windows-1250") << false << QString();
    QTest::newRow("empty file") << QByteArray() << QByteArray("windows-1250") << false << QString();
    QTest::newRow("declaration UTF-8")
        << (declared + polish).toUtf8() << QByteArray("UTF-8") << false << declared + polish;
    // The encoding is reported in the declaration's own spelling, so this row expects lower case;
    // the comparison is case-sensitive.
    QTest::newRow("declaration in single quotes, lower case")
        << QByteArray("<?xml version='1.0' encoding='utf-8'?><t>\xC5\xBC</t>")
        << QByteArray("utf-8") << false
        << QStringLiteral("<?xml version='1.0' encoding='utf-8'?><t>ż</t>");
    QTest::newRow("declaration windows-1250")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1250\"?><t>\xBF</t>")
        << QByteArray("Windows-1250") << false
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1250\"?><t>ż</t>");
    // Byte B1 is ą in ISO-8859-2 but ± in windows-1250, so falling back to the default would show
    // up in the text.
    QTest::newRow("declaration ISO-8859-2")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><t>\xB1</t>")
        << QByteArray("ISO-8859-2") << false
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><t>ą</t>");
    // Without the closing ?> the declaration does not count. Had UTF-8 been believed, the lone BF
    // would be invalid.
    QTest::newRow("declaration without its end")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" <t>\xBF</t>")
        << QByteArray("windows-1250") << false
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" <t>ż</t>");
    QTest::newRow("UTF-8 mark over a windows-1250 declaration")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1250\"?>\xC5\xBC")
        << QByteArray("UTF-8") << true
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>ż");
    // Exactly one mark is removed. The second stays in the text as U+FEFF, which is what lets
    // encode restore all six bytes.
    QTest::newRow("UTF-8 mark twice: the second is text")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF<t/>") << QByteArray("UTF-8") << true
        << QStringLiteral("\uFEFF<t/>");
    QTest::newRow("UTF-16 LE mark")
        << QByteArray("\xFF\xFE") + utf16le(polish) << QByteArray("UTF-16LE") << true << polish;
    QTest::newRow("UTF-16 BE mark")
        << QByteArray("\xFE\xFF") + utf16be(polish) << QByteArray("UTF-16BE") << true << polish;
    // This mark begins with FF FE, the whole UTF-16 LE mark, so the longer one has to be
    // recognised first. The explicit length 4 keeps the zero bytes, at which a plain literal would
    // be cut.
    QTest::newRow("UTF-32 LE mark") << QByteArray("\xFF\xFE\0\0", 4) + utf32(polish, false)
                                    << QByteArray("UTF-32LE") << true << polish;
    QTest::newRow("UTF-32 BE mark") << QByteArray("\0\0\xFE\xFF", 4) + utf32(polish, true)
                                    << QByteArray("UTF-32BE") << true << polish;
    QTest::newRow("UTF-16 LE, a character outside the basic plane")
        << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("<t>\U0001F600</t>"))
        << QByteArray("UTF-16LE") << true << QStringLiteral("<t>\U0001F600</t>");
  }

  void decodeAndBack() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    QFETCH(bool, byteOrderMark);
    QFETCH(QString, text);
    // A failing QCOMPARE or QVERIFY2 returns from the lambda, not from the slot, so the remaining
    // checks of the row are skipped.
    TestRegistry::row([&] {
      const XmlText::Decoded decoded = XmlText::decode(bytes);
      QCOMPARE(decoded.encoding, encoding);
      QCOMPARE(decoded.byteOrderMark, byteOrderMark);
      // An empty text beside non-empty bytes marks a row whose text is not compared; for the empty
      // file it is a real expectation.
      if (!text.isEmpty() || bytes.isEmpty())
        QCOMPARE(decoded.text, text);
      const XmlText::Encoded encoded = XmlText::encode(decoded.text, decoded);
      QVERIFY2(encoded.ok(), qPrintable(encoded.refusal));
      QCOMPARE(encoded.bytes, bytes);
    });
  }

  // A file in UTF-16 or UTF-32 without a byte-order mark is known by how its declaration's first
  // characters come out; saved, it gets the mark, so every reader knows it at once.
  void unicodeWithoutMark_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("mark");
    // The opening "<?" tells the four apart: 3C 00 3F 00 and 00 3C 00 3F for UTF-16, 3C 00 00 00
    // and 00 00 00 3C for UTF-32.
    QTest::newRow("UTF-16 LE") << utf16le(kDeclared16) << QByteArray("UTF-16LE")
                               << QByteArray("\xFF\xFE");
    QTest::newRow("UTF-16 BE") << utf16be(kDeclared16) << QByteArray("UTF-16BE")
                               << QByteArray("\xFE\xFF");
    QTest::newRow("UTF-32 LE") << utf32(kDeclared16, false) << QByteArray("UTF-32LE")
                               << QByteArray("\xFF\xFE\0\0", 4);
    QTest::newRow("UTF-32 BE") << utf32(kDeclared16, true) << QByteArray("UTF-32BE")
                               << QByteArray("\0\0\xFE\xFF", 4);
  }

  void unicodeWithoutMark() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, mark);
    TestRegistry::row([&] {
      const XmlText::Decoded decoded = XmlText::decode(bytes);
      QCOMPARE(decoded.text, kDeclared16);
      QCOMPARE(decoded.encoding, encoding);
      // The flag reports what was read, so it is false here even though encode goes on to write a
      // mark.
      QVERIFY(!decoded.byteOrderMark);
      const XmlText::Encoded encoded = XmlText::encode(decoded.text, decoded);
      QVERIFY2(encoded.ok(), qPrintable(encoded.refusal));
      // The saved file is therefore two or four bytes longer than the one read, and otherwise
      // identical.
      QCOMPARE(encoded.bytes, mark + bytes);
    });
  }

  // Bytes the named encoding does not allow, or an encoding the system cannot read, are an
  // error: never a text with replacement characters that a save would write back.
  void decodeRefuses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The declaration is needed to select UTF-8; without it the bytes would be read as
    // windows-1250, where FF is an ordinary character.
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QTest::newRow("invalid UTF-8") << utf8 + "<t>\xFF</t>" << QStringLiteral("not valid UTF-8");
    QTest::newRow("UTF-8 cut in a character")
        << utf8 + "<t>\xC5" << QStringLiteral("not valid UTF-8");
    QTest::newRow("UTF-8 mark, invalid bytes")
        << QByteArray("\xEF\xBB\xBF\xC3\x28") << QStringLiteral("not valid UTF-8");
    // Seven bytes: the mark, two whole units and the single byte 3E, half of a third.
    QTest::newRow("UTF-16 with an odd last byte")
        << QByteArray("\xFF\xFE<\0t\0>", 7) << QStringLiteral("not valid UTF-16LE");
    // The unit 00 D8 is the high surrogate D800, followed by ">" instead of a low surrogate.
    QTest::newRow("UTF-16 lone surrogate")
        << QByteArray("\xFF\xFE<\0\x00\xD8>\0", 8) << QStringLiteral("not valid UTF-16LE");
    QTest::newRow("unknown encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-no-such-thing\"?><t/>")
        << QStringLiteral("\"x-no-such-thing\", which this system cannot read");
    QTest::newRow("Shift_JIS cut in a character")
        << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><t>\x82")
        << QStringLiteral("not valid Shift_JIS");
  }

  void decodeRefuses() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    TestRegistry::row([&] {
      try {
        XmlText::decode(bytes);
        // Reached only if decode returns normally. An exception of another type is not caught
        // here.
        QFAIL("decoded");
      } catch (const VeldrError &error) {
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
      }
    });
  }

  // A character the encoding cannot hold refuses the whole text, naming it; nothing is
  // substituted.
  void encodeRefuses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("named");
    QTest::newRow("windows-1250: ñ") << QStringLiteral("<t>España</t>")
                                     << QByteArray("windows-1250") << QStringLiteral("U+00F1");
    // The refusal must name the whole code point, not one of its two surrogates, D83D or DE00.
    QTest::newRow("windows-1250: outside the basic plane")
        << QStringLiteral("<t>\U0001F600</t>") << QByteArray("windows-1250")
        << QStringLiteral("U+1F600");
    QTest::newRow("windows-1250: Ctrl+Z")
        << QStringLiteral("<t>\x1A</t>") << QByteArray("windows-1250")
        << QStringLiteral("U+001A (Ctrl+Z), which cannot be written into the file");
    // The ą before it can be encoded, so the refusal has to name the character that fails, not the
    // first non-ASCII one.
    QTest::newRow("ISO-8859-2: euro sign")
        << QStringLiteral("<t>ą €</t>") << QByteArray("ISO-8859-2") << QStringLiteral("U+20AC");
    QTest::newRow("ISO-8859-2: outside the basic plane, named whole")
        << QStringLiteral("<t>\U0001F600</t>") << QByteArray("ISO-8859-2")
        << QStringLiteral("U+1F600");
    QTest::newRow("UTF-8: lone surrogate")
        << QStringLiteral("<t>") + QChar(0xD800) + QStringLiteral("</t>") << QByteArray("UTF-8")
        << QStringLiteral("U+D800");
    QTest::newRow("UTF-16: lone low surrogate")
        << QString(QChar(0xDC00)) << QByteArray("UTF-16LE") << QStringLiteral("U+DC00");
    // The text is plain ASCII, so it is the encoding name itself that is refused.
    QTest::newRow("unknown encoding") << QStringLiteral("<t/>") << QByteArray("x-no-such-thing")
                                      << QStringLiteral("\"x-no-such-thing\"");
  }

  void encodeRefuses() {
    QFETCH(QString, text);
    QFETCH(QByteArray, encoding);
    QFETCH(QString, named);
    TestRegistry::row([&] {
      const XmlText::Encoded encoded = XmlText::encode(text, format(encoding));
      QVERIFY(!encoded.ok());
      QVERIFY2(encoded.refusal.contains(named), qPrintable(encoded.refusal));
      // A refusal leaves no partial output that a caller could write to disk.
      QVERIFY(encoded.bytes.isEmpty());
    });
  }

  // A new text gets the mark its format asks for, in the encoding's byte order.
  void encodeWritesTheMark_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8 with mark") << QByteArray("UTF-8") << true << QByteArray("\xEF\xBB\xBFż");
    QTest::newRow("UTF-8 without") << QByteArray("UTF-8") << false << QByteArray("ż");
    QTest::newRow("UTF-16 LE") << QByteArray("UTF-16LE") << true
                               << QByteArray("\xFF\xFE\x7C\x01", 4);
    QTest::newRow("UTF-16 BE") << QByteArray("UTF-16BE") << true
                               << QByteArray("\xFE\xFF\x01\x7C", 4);
    // A name without a byte order means little-endian, and the mark is written although the flag
    // is false: FF FE, then ż as 7C 01.
    QTest::newRow("UTF-16 as its declaration names it: little-endian, with the mark")
        << QByteArray("UTF-16") << false << QByteArray("\xFF\xFE\x7C\x01", 4);
    QTest::newRow("UTF-16 BE, always with the mark")
        << QByteArray("utf-16be") << false << QByteArray("\xFE\xFF\x01\x7C", 4);
    // Eight bytes: the four-byte mark, then U+017C low byte first.
    QTest::newRow("UTF-32") << QByteArray("UTF-32") << false
                            << QByteArray("\xFF\xFE\0\0\x7C\x01\0\0", 8);
    QTest::newRow("windows-1250") << QByteArray("windows-1250") << false << QByteArray("\xBF");
  }

  void encodeWritesTheMark() {
    QFETCH(QByteArray, encoding);
    QFETCH(bool, byteOrderMark);
    QFETCH(QByteArray, bytes);
    TestRegistry::row([&] {
      const XmlText::Encoded encoded =
          XmlText::encode(QStringLiteral("ż"), format(encoding, byteOrderMark));
      QVERIFY2(encoded.ok(), qPrintable(encoded.refusal));
      QCOMPARE(encoded.bytes, bytes);
    });
  }

  void declaredEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("double quotes")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>") << QByteArray("UTF-8");
    QTest::newRow("blanks around =")
        << QByteArray("<?xml version=\"1.0\" encoding = 'ISO-8859-2' ?>")
        << QByteArray("ISO-8859-2");
    // The attribute belongs to the element after the declaration, so the search must stop at ?>.
    QTest::newRow("no encoding") << QByteArray("<?xml version=\"1.0\"?><a encoding=\"UTF-8\"/>")
                                 << QByteArray();
    // One leading blank is enough: a declaration counts only from the very first byte.
    QTest::newRow("not at the start")
        << QByteArray(" <?xml version=\"1.0\" encoding=\"UTF-8\"?>") << QByteArray();
    QTest::newRow("no declaration") << QByteArray("<a/>") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
  }

  void declaredEncoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    TestRegistry::row([&] { QCOMPARE(XmlText::declaredEncoding(bytes), encoding); });
  }
};

// The .moc include has to follow the class, since a Q_OBJECT class defined in a .cpp file needs
// its generated code compiled in the same unit.
VELDR_TEST(XmlTextTest)
#include "XmlTextTest.moc"
