#include "TestRegistry.h"

#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"

#include <QTest>

class AsciiTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void upperTouchesOnlyAsciiLetters() {
    // "ą" and "ś" in windows-1250 stay as they are.
    QCOMPARE(Ascii::upper(QByteArray("bFull Screen=\xB9\x9C")), QByteArray("BFULL SCREEN=\xB9\x9C"));
    QCOMPARE(Ascii::upper(QStringLiteral("sNazwa żółw")), QStringLiteral("SNAZWA żółW"));
  }

  void codecRoundTripsWindows1250() {
    const QByteArray bytes("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1");
    const QString text = AnsiCodec::toUnicode(bytes);
    QCOMPARE(text, QStringLiteral("Zażółć gęślą jaźń"));
    QCOMPARE(AnsiCodec::encode(text).bytes, bytes);
  }
};

VELDR_TEST(AsciiTest)
#include "AsciiTest.moc"
