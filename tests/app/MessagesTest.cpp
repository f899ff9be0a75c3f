/*
 * Checks how the message table gets its Polish texts, joins them into one text with CRLF line
 * ends, and is read back from such a text after a translation replaced it. The tests start from
 * filled(), and those about rebuilding put their own text into MessagesText and call
 * RebuildMessages, which takes the entries out and leaves the remainder there.
 */
#include "TestRegistry.h"

#include "app/Messages.h"

#include <QTest>

class MessagesTest : public QObject {
  Q_OBJECT

  static MessageTable filled() {
    MessageTable table;
    table.FillMessages();
    table.BuildMessagesText();
    return table;
  }

  // With count 2 and end "?" this gives "T0", "T1" and "?" on three lines, the last without a line
  // break.
  static QString numbered(int count, const QString &end) {
    QString text;
    for (int n = 0; n < count; ++n)
      text += QStringLiteral("T%1\r\n").arg(n);
    return text + end;
  }

private Q_SLOTS:
  void afterStart() {
    const MessageTable table = filled();
    QCOMPARE(table.Messages.size(), 29);
    QCOMPARE(table.message(0), QStringLiteral("xxx"));
    QCOMPARE(table.message(2), QStringLiteral("Pliku nie skasowano "));
    QCOMPARE(table.message(6), QStringLiteral("Ten plik istnieje - nadpisać ?"));
    QCOMPARE(table.message(12), QStringLiteral("Skasować "));
    QCOMPARE(table.message(20), QStringLiteral("Zapisać ?"));
    QCOMPARE(table.message(21),
             QStringLiteral("Ścieżka dostępu do pliku \"Oblivion.ini\" różni się od zdefiniowanej "
                            "w liście gier, poprawić ?"));
    QCOMPARE(table.message(28), QStringLiteral("?"));
    // Indexes just outside 0 to 28 give an empty string instead of failing.
    QCOMPARE(table.message(29), QString());
    QCOMPARE(table.message(-1), QString());
    QVERIFY(table.MessagesText.startsWith(QStringLiteral("xxx\r\nPliku nie zapisano !\r\n")));
    QVERIFY(table.MessagesText.endsWith(QStringLiteral("Zapisać pozycję menu ?\r\n?\r\n")));
  }

  void rebuild_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("leftOver");

    const MessageTable polish = filled();
    // The 29th entry, "?", is one character long and so is read as the terminator: 29 entries
    // become 28 and "?" stays behind.
    QTest::newRow("own text: 28 entries, terminator dropped")
        << polish.MessagesText << polish.Messages.mid(0, 28) << QStringLiteral("?");

    QStringList translated;
    for (int n = 0; n < 28; ++n)
      translated << QStringLiteral("T%1").arg(n);
    QTest::newRow("translation of 28 and the terminator")
        << QStringLiteral("  \r\n") + numbered(28, QStringLiteral("?\r\n")) << translated
        << QStringLiteral("?");
    // A last piece longer than one character counts, so "T27" becomes entry 28 and nothing is left
    // over.
    QTest::newRow("longer last piece is an entry")
        << numbered(27, QStringLiteral("T27")) << translated << QString();

    // Entries 0 to 2 are translated and 25 Polish ones follow from index 3, 28 in all.
    QStringList shortened = translated.mid(0, 3) + polish.Messages.mid(3, 25);
    QTest::newRow("short translation keeps the other texts")
        << numbered(3, QStringLiteral("?")) << shortened << QStringLiteral("?");
    QTest::newRow("only the terminator: texts kept, terminator gone")
        << QStringLiteral("?") << polish.Messages.mid(0, 28) << QStringLiteral("?");
  }

  void rebuild() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(QString, leftOver);
    MessageTable table = filled();
    table.MessagesText = text;
    table.RebuildMessages();
    QCOMPARE(table.Messages, expected);
    QCOMPARE(table.MessagesText, leftOver);
  }

  void secondRebuildWithoutTextKeepsTheTable() {
    MessageTable table = filled();
    table.MessagesText = numbered(28, QStringLiteral("?"));
    table.RebuildMessages();
    const QStringList first = table.Messages;
    // MessagesText holds no entries by now, only the "?" left by the first call.
    table.RebuildMessages(); // a later translation that brings no table of its own
    QCOMPARE(table.Messages, first);
    QCOMPARE(table.message(20), QStringLiteral("T20"));
  }
};

VELDR_TEST(MessagesTest)
#include "MessagesTest.moc"
