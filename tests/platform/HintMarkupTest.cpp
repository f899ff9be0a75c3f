/*
 * Checks the conversion of hint texts to rich text, and two rules about how the program's sources
 * use dialogs and labels. The conversion tests compare exact HTML, after body() has taken off the
 * enclosing element. The source tests read the files under src as plain text and collect offenders
 * in a list, so that one failure names them all. They need the source tree at the compiled-in path
 * when they run.
 */
#include "TestRegistry.h"

#include "platform/HintMarkup.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

class HintMarkupTest : public QObject {
  Q_OBJECT

  static QString body(const QString &html) {
    // Skips the opening tag, whatever attributes it has.
    const qsizetype start = html.indexOf(u'>') + 1;
    // sizeof counts the closing zero, so 7 - 1 = 6 characters are cut from the end. For
    // "<div>ab</div>", 13 characters with start at 5, the length is 13 - 5 - 7 + 1 = 2, leaving
    // "ab".
    return html.mid(start, html.size() - start - int(sizeof("</div>")) + 1);
  }

private Q_SLOTS:
  void parts() {
    QCOMPARE(HintMarkup::shortPart(QStringLiteral("Szukaj|Szukaj w dół")),
             QStringLiteral("Szukaj"));
    QCOMPARE(HintMarkup::longPart(QStringLiteral("Szukaj|Szukaj w dół")),
             QStringLiteral("Szukaj w dół"));
    // Only the first bar divides the hint; later ones belong to the long part.
    QCOMPARE(HintMarkup::longPart(QStringLiteral("|only long|with bar")),
             QStringLiteral("only long|with bar"));
    // A hint without "|" is both parts.
    QCOMPARE(HintMarkup::shortPart(QStringLiteral("Zmień język")), QStringLiteral("Zmień język"));
    QCOMPARE(HintMarkup::longPart(QStringLiteral("Zmień język")), QStringLiteral("Zmień język"));
  }

  void richText_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain, escaped, line breaks")
        << QStringLiteral("a < b\r\nc & d") << QStringLiteral("a &lt; b<br>c &amp; d");
    // Empty brackets end the style, so the text after them stands outside the span.
    QTest::newRow("bold then plain")
        << QStringLiteral("[B]VELDR_INI []służy")
        << QStringLiteral("<span style=\"font-weight:bold;\">VELDR_INI </span>służy");
    // Each tag closes the open span and starts another, so [RED] directly before [UB] leaves an
    // empty one. The CSS order is fixed: bold comes before underline although the tag says UB.
    QTest::newRow("style letters in any order, colour kept by a style tag")
        << QStringLiteral("[RED][UB]x")
        << QStringLiteral("<span style=\"color:#FF0000;\"></span><span style=\"font-weight:bold;"
                          "text-decoration:underline ;color:#FF0000;\">x</span>");
    QTest::newRow("italic and strike-out")
        << QStringLiteral("[SI]x")
        << QStringLiteral(
               "<span style=\"font-style:italic;text-decoration:line-through;\">x</span>");
    // [DEF] drops the colour only, so the last span is still bold.
    QTest::newRow("default colour keeps the style")
        << QStringLiteral("[B][NAVY]a[DEF]b")
        << QStringLiteral("<span style=\"font-weight:bold;\"></span><span "
                          "style=\"font-weight:bold;color:#000080;\">a</span>"
                          "<span style=\"font-weight:bold;\">b</span>");
    QTest::newRow("unknown brackets stay text")
        << QStringLiteral("[General] [X]") << QStringLiteral("[General] [X]");
    QTest::newRow("unclosed bracket") << QStringLiteral("a [B") << QStringLiteral("a [B");
  }

  void richText() {
    QFETCH(QString, markup);
    QFETCH(QString, html);
    QCOMPARE(body(HintMarkup::toRichText(markup)), html);
  }

  // Message boxes and file dialogs come only through the dialog seam, so tests can answer them.
  void dialogsOnlyThroughTheSeam() {
    QDirIterator files(QStringLiteral(VELDR_SOURCE_DIR "/src"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QStringList offenders;
    while (files.hasNext()) {
      const QString path = files.next();
      // The seam itself is the one exception, matched by the end of its path. Its header is not
      // exempt.
      if (path.endsWith(QLatin1String("/platform/ui/Dialogs.cpp")))
        continue;
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray text = file.readAll();
      // A plain text search: an include or a comment that names either class counts as well.
      if (text.contains("QMessageBox") || text.contains("QFileDialog"))
        offenders << path;
    }
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(u' ')));
  }

  // Message boxes and labels guess their text format, and take a text with a tag for rich text:
  // a file name or a translation holding "<img src=...>" would load that file. Every box and
  // every label the program makes says its format: the boxes are built with one (never Qt's
  // static shortcuts), each label made in code gets one, and each label of a form has one.
  void textFormatsAreExplicit() {
    static const QRegularExpression staticBox(
        QStringLiteral("QMessageBox::(warning|question|critical|information|about)\\s*\\("));
    // Captures what the label is assigned to, subscript included, with or without a named() call
    // around the new. For "labels[i] = new QLabel" that is "labels[i]", and the check below then
    // looks for "labels[i]->setTextFormat(" in the same file.
    static const QRegularExpression newLabel(
        QStringLiteral("([\\w\\[\\]]+)\\s*=\\s*(?:named\\()?new\\s+QLabel\\b"));
    // A form spreads a widget over several lines, so the dot must match newlines. The lazy group
    // stops at the first closing tag, so one label's textFormat cannot count for the next.
    static const QRegularExpression formLabel(
        QStringLiteral("<widget class=\"QLabel\" name=\"(\\w+)\">(.*?)</widget>"),
        QRegularExpression::DotMatchesEverythingOption);
    QDirIterator files(QStringLiteral(VELDR_SOURCE_DIR "/src"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")},
                       QDir::Files, QDirIterator::Subdirectories);
    QStringList offenders;
    while (files.hasNext()) {
      const QString path = files.next();
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(file.readAll());
      const QString name = QFileInfo(path).fileName();
      if (path.endsWith(QLatin1String(".ui"))) {
        for (const QRegularExpressionMatch &label : formLabel.globalMatch(text))
          if (!label.captured(2).contains(QLatin1String("name=\"textFormat\"")))
            offenders << name + u':' + label.captured(1);
        // Forms hold no C++ code, so the checks below are not for them.
        continue;
      }
      if (staticBox.match(text).hasMatch())
        offenders << name + QStringLiteral(": a static QMessageBox call");
      if (text.contains(QLatin1String("QMessageBox")) &&
          !text.contains(QLatin1String("setTextFormat(Qt::PlainText)")))
        offenders << name + QStringLiteral(": a QMessageBox without Qt::PlainText");
      for (const QRegularExpressionMatch &label : newLabel.globalMatch(text))
        if (!text.contains(label.captured(1) + QStringLiteral("->setTextFormat(")))
          offenders << name + u':' + label.captured(1);
    }
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(u'\n')));
  }
};

VELDR_TEST(HintMarkupTest)
#include "HintMarkupTest.moc"
