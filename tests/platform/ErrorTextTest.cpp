#include "TestRegistry.h"

#include "platform/ErrorText.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The C string literals of a stretch of source, adjacent ones joined, unescaped.
QStringList literalsIn(const QString &code) {
  static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"(\\s*)"));
  QStringList texts;
  QString current;
  qsizetype end = -1;
  for (auto it = literal.globalMatch(code); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    if (end >= 0 && match.capturedStart() != end) {
      texts << current;
      current.clear();
    }
    current += match.captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    end = match.capturedEnd();
  }
  if (end >= 0)
    texts << current;
  return texts;
}

// The argument of the call that starts at `open` (the index of its "("), up to the matching ")".
QString argumentAt(const QString &code, qsizetype open) {
  int depth = 0;
  bool quoted = false;
  for (qsizetype i = open; i < code.size(); ++i) {
    const QChar c = code[i];
    if (quoted) {
      if (c == u'\\')
        ++i;
      else if (c == u'"')
        quoted = false;
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')' && --depth == 0) {
      return code.mid(open + 1, i - open - 1);
    }
  }
  return QString();
}

} // namespace

class ErrorTextTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void cleanup() { ErrorText::use(ErrorText::Language::English); }

  // Every entry: a plain id of its own, one English text, and a Polish text that really is one
  // and carries the same placeholders, so that no argument is lost or left as "%2".
  void entriesAreWhole() {
    QSet<QString> ids, english;
    for (const ErrorText::Entry &entry : ErrorText::entries()) {
      const QString id = QString::fromLatin1(entry.id);
      const QString en = QString::fromUtf8(entry.english);
      const QString pl = QString::fromUtf8(entry.polish);
      QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$")).match(id).hasMatch(),
               entry.id);
      QVERIFY2(!ids.contains(id), entry.id);
      QVERIFY2(!english.contains(en), entry.english);
      ids << id;
      english << en;
      QVERIFY2(!pl.trimmed().isEmpty() && pl != en, entry.id);
      QVERIFY2(ErrorText::placeholders(pl) == ErrorText::placeholders(en), entry.id);
      QVERIFY(ErrorText::isKnownId(id));
    }
    QVERIFY(!ErrorText::isKnownId(u"xxx"));
  }

  void placeholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("none") << QStringLiteral("100% done") << QList<int>{};
    QTest::newRow("in order") << QStringLiteral("%1 and %2") << QList<int>{1, 2};
    QTest::newRow("moved and repeated") << QStringLiteral("%3 %1 0x%2 %1") << QList<int>{1, 2, 3};
    QTest::newRow("two digits") << QStringLiteral("%12") << QList<int>{12};
  }

  void placeholders() {
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    QCOMPARE(ErrorText::placeholders(text), expected);
  }

  // The texts the program raises all have an entry: every literal given to ErrorText::text, and
  // the beginnings the file helpers complete with " \"%1\". %2".
  void everyRaisedTextHasAnEntry() {
    QSet<QString> english;
    for (const ErrorText::Entry &entry : ErrorText::entries())
      english << QString::fromUtf8(entry.english);
    static const QRegularExpression helper(
        QStringLiteral("\\b(?:fail|fileError|errorText)\\(\"([^\"]*)\""));
    QStringList missing;
    int calls = 0;
    QDirIterator files(QStringLiteral(VELDR_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QString code = QString::fromUtf8(file.readAll());
      for (qsizetype at = code.indexOf(QLatin1String("ErrorText::text(")); at >= 0;
           at = code.indexOf(QLatin1String("ErrorText::text("), at + 1)) {
        ++calls;
        // A literal inside QStringLiteral() is a piece the call puts together, not a text.
        QString argument = argumentAt(code, at + qsizetype(sizeof("ErrorText::text")) - 1);
        argument.remove(QRegularExpression(QStringLiteral("QStringLiteral\\([^)]*\\)")));
        for (const QString &text : literalsIn(argument))
          if (!english.contains(text))
            missing << path + QStringLiteral(": ") + text;
      }
      for (auto it = helper.globalMatch(code); it.hasNext();) {
        const QString text = it.next().captured(1) + QStringLiteral(" \"%1\". %2");
        if (!english.contains(text))
          missing << path + QStringLiteral(": ") + text;
      }
    }
    QVERIFY(calls > 50);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
  }

  // English until told otherwise; Polish replaces it, a translation replaces single texts, and
  // switching again drops the replacements.
  void switchingAndReplacing() {
    const char *const open = "Cannot open file \"%1\". %2";
    QCOMPARE(ErrorText::text(open), QString::fromUtf8(open));
    ErrorText::use(ErrorText::Language::Polish);
    QCOMPARE(ErrorText::text(open), QStringLiteral("Nie można otworzyć pliku \"%1\". %2"));
    QCOMPARE(ErrorText::text(QString::fromUtf8(open))
                 .arg(QStringLiteral("a.ini"), QStringLiteral("Permission denied")),
             QStringLiteral("Nie można otworzyć pliku \"a.ini\". Permission denied"));

    QVERIFY(ErrorText::replace(u"FileOpen", QStringLiteral("Datei \"%1\" nicht geöffnet: %2")));
    QCOMPARE(ErrorText::text(open), QStringLiteral("Datei \"%1\" nicht geöffnet: %2"));
    // Other texts keep theirs.
    QCOMPARE(ErrorText::text("Cannot read file \"%1\". %2"),
             QStringLiteral("Nie można odczytać pliku \"%1\". %2"));

    ErrorText::use(ErrorText::Language::Polish);
    QCOMPARE(ErrorText::text(open), QStringLiteral("Nie można otworzyć pliku \"%1\". %2"));
  }

  // A replacement must name an entry and keep its placeholders; a refused one changes nothing.
  void refusedReplacements_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown id") << QStringLiteral("NoSuchText") << QStringLiteral("x");
    QTest::newRow("id in another case") << QStringLiteral("fileopen") << QStringLiteral("%1 %2");
    QTest::newRow("placeholder lost") << QStringLiteral("FileOpen") << QStringLiteral("%1");
    QTest::newRow("placeholder added") << QStringLiteral("FileOpen") << QStringLiteral("%1 %2 %3");
    QTest::newRow("placeholder in a text without")
        << QStringLiteral("GameNeedsName") << QStringLiteral("%1");
  }

  void refusedReplacements() {
    QFETCH(QString, id);
    QFETCH(QString, text);
    const QString before = ErrorText::text("Cannot open file \"%1\". %2");
    QVERIFY(!ErrorText::refusal(id, text).isEmpty());
    QVERIFY(!ErrorText::replace(id, text));
    QCOMPARE(ErrorText::text("Cannot open file \"%1\". %2"), before);
    QCOMPARE(ErrorText::text("A game needs a name."), QStringLiteral("A game needs a name."));
  }

  // A text without an entry is shown as it is, and the warning makes a test that meets it fail.
  void unknownTextStaysAsItIs() {
    ErrorText::use(ErrorText::Language::Polish);
    QTest::ignoreMessage(QtWarningMsg, "ErrorText: no entry for \"Something else\"");
    QCOMPARE(ErrorText::text("Something else"), QStringLiteral("Something else"));
  }
};

VELDR_TEST(ErrorTextTest)
#include "ErrorTextTest.moc"
