/*
 * Feeds ini lines and bare names to the functions that make description table keys and compares
 * the bytes they return. A key line yields its name, trimmed, upper-cased and padded to 48 bytes;
 * section and comment lines come back as they were.
 */
#include "TestRegistry.h"

#include "ini/KeyName.h"

#include <QTest>

namespace {
QByteArray padded(const QByteArray &text) {
  return text + QByteArray(48 - text.size(), ' ');
}
} // namespace

class KeyNameTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void lookupName_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("key line") << QByteArray("bFull Screen=0") << padded("BFULL SCREEN");
    QTest::newRow("blanks and controls trimmed")
        << QByteArray("\t iSize W \x01= 1024") << padded("ISIZE W");
    QTest::newRow("first = splits") << QByteArray("sName=a=b") << padded("SNAME");
    // The '=' makes this a key line with an empty name, so 48 blanks are expected although a
    // section name follows.
    QTest::newRow("empty key") << QByteArray("=[Display]") << QByteArray(48, ' ');
    QTest::newRow("long key stays whole") << QByteArray(60, 'k') + "=1" << QByteArray(60, 'K');
    QTest::newRow("only a to z upper-cased")
        << QByteArray("s\xBF\xF3\xB3w=1") << padded("S\xBF\xF3\xB3W");
    QTest::newRow("section line unchanged") << QByteArray("[Display]") << QByteArray("[Display]");
    QTest::newRow("comment unchanged")
        << QByteArray(" ;bUse Joystick ") << QByteArray(" ;bUse Joystick ");
  }
  void lookupName() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    QCOMPARE(KeyLookupName(line), name);
  }

  void padKeyNameNeitherCutsNorUpperCases() {
    // The name trims to 5 bytes and gets 3 blanks to reach 8.
    QCOMPARE(PadKeyName(" iSize ", 8), QByteArray("iSize   "));
    QCOMPARE(PadKeyName("iSizeWidth", 8), QByteArray("iSizeWidth"));
  }
};

VELDR_TEST(KeyNameTest)
#include "KeyNameTest.moc"
