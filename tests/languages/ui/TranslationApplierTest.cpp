#include "TestRegistry.h"
#include "ui/ControlTexts.h"
#include "ui/WindowFixture.h"

#include "app/ui/TZAnulujClose.h"
#include "games/ui/TFNowaGra.h"
#include "languages/Translation.h"
#include "languages/TranslationTable.h"
#include "languages/ui/TranslationApplier.h"
#include "platform/ui/Hints.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

namespace {

// What a text shows on screen, decided as Qt decides it for tooltips and labels in automatic
// format: rich text when it looks like rich text.
QString shownText(const QString &text) {
  QTextDocument document;
  if (Qt::mightBeRichText(text))
    document.setHtml(text);
  else
    document.setPlainText(text);
  return document.toPlainText();
}

// Every named object of the window that shows a caption or a hint, not descending into another
// window it holds (a pop-up menu's items are the window's).
void collectTexts(QObject *parent, QStringList &names) {
  // The language items are built at run time, one per language of the list (PUL, MLE, MLD and
  // its index) and one per translation that ships with the program (SHP and its code).
  static const QRegularExpression languageItem(QStringLiteral("^((PUL|MLE|MLD)\\d+|SHP.*)$"));
  for (QObject *child : parent->children()) {
    if (auto *widget = qobject_cast<QWidget *>(child);
        widget && widget->isWindow() && !qobject_cast<QMenu *>(widget))
      continue;
    const auto *widget = qobject_cast<const QWidget *>(child);
    const bool shows = !captionOf(child).isEmpty() || !Hints::of(child).isEmpty() ||
                       (widget && (!widget->toolTip().isEmpty() || !widget->whatsThis().isEmpty()));
    const QString name = child->objectName();
    if (shows && !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) &&
        !languageItem.match(name).hasMatch())
      names << name;
    collectTexts(child, names);
  }
}

} // namespace

class TranslationApplierTest : public QObject, protected WindowFixture {
  Q_OBJECT

  QList<QWidget *> windows() const {
    return {m_window.get(), m_window->FNowaGra, m_window->ZAnulujClose};
  }

  std::optional<QString> apply(const QByteArray &windowsXml) {
    const TranslationFile file = Translation::read("<Lang Code=\"ENU\">" + windowsXml + "</Lang>");
    if (!file.complete || !file.refusals.isEmpty())
      qWarning("the translation does not read as a whole: %s", qPrintable(file.fault));
    return TranslationApplier::ApplyTranslation(file, windows());
  }

  QWidget *windowNamed(const QString &name) const {
    if (name == QLatin1String("FOblivionMain"))
      return m_window.get();
    if (name == QLatin1String("FNowaGra"))
      return m_window->FNowaGra;
    if (name == QLatin1String("ZAnulujClose"))
      return m_window->ZAnulujClose;
    return m_window->findChild<QWidget *>(name);
  }

private Q_SLOTS:
  void init() {
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support propagateSizeHints).*")));
    startWindow();
  }
  void cleanup() { finish(); }

  // The table and the windows cannot drift apart: every control the table names is in its
  // window under that name, and every named control that shows a caption or a hint is in the
  // table.
  // After the shipped English translation, the built-in interface comes back whole: every
  // caption, hint and place as the program built it.
  void builtInTextsComeBack() {
    const auto snapshot = [&] {
      QStringList state;
      for (QWidget *window : windows()) {
        QList<QObject *> objects{window};
        objects += window->findChildren<QObject *>();
        for (const QObject *object : std::as_const(objects)) {
          QString line = object->objectName() + u'|' + captionOf(object) + u'|' + Hints::of(object);
          if (auto *widget = qobject_cast<const QWidget *>(object))
            line += u'|' + widget->windowTitle() + u'|' + widget->toolTip() +
                    QStringLiteral("|%1,%2,%3,%4")
                        .arg(widget->x())
                        .arg(widget->y())
                        .arg(widget->width())
                        .arg(widget->height());
          state << line;
        }
      }
      return state;
    };
    const QStringList builtIn = snapshot();
    const TranslationFile english =
        Translation::readFile(QStringLiteral(VELDR_SOURCE_DIR "/resources/LANGUAGE/english.xml"));
    TranslationApplier::ApplyTranslation(english, windows());
    QVERIFY(snapshot() != builtIn);
    TranslationApplier::RestoreBuiltIn(windows());
    const QStringList restored = snapshot();
    QCOMPARE(restored.size(), builtIn.size());
    for (qsizetype i = 0; i < builtIn.size(); ++i)
      QCOMPARE(restored.at(i), builtIn.at(i));
  }

  void tableNamesTheWindowsControls_data() {
    QTest::addColumn<QString>("windowName");
    for (const TranslationTable::Window &window : TranslationTable::windows())
      QTest::newRow(qPrintable(window.name)) << window.name;
  }

  void tableNamesTheWindowsControls() {
    QFETCH(QString, windowName);
    QWidget *window = windowNamed(windowName);
    if (!window)
      QSKIP("the program does not build this window yet");
    QCOMPARE(window->objectName(), windowName);
    const TranslationTable::Window &entry = *TranslationTable::findWindow(windowName);

    QStringList missing;
    for (const TranslationTable::Control &control : entry.controls) {
      if (control.kind == TranslationTable::Kind::Strings)
        continue; // a text, not a control
      const QObject *object = TranslationApplier::findControl(window, control.name);
      if (!object || object->objectName() != control.name)
        missing << control.name;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the window: ") +
                                           missing.join(QStringLiteral(", "))));

    QStringList names;
    collectTexts(window, names);
    QStringList unlisted;
    for (const QString &name : std::as_const(names))
      if (!TranslationTable::findControl(entry, name) ||
          TranslationTable::findControl(entry, name)->name != name)
        unlisted << name;
    QVERIFY2(unlisted.isEmpty(), qPrintable(QStringLiteral("not in the table: ") +
                                            unlisted.join(QStringLiteral(", "))));
  }

  // Captions, titles, hints and geometry reach their controls: widgets, menus and actions, in
  // every window given.
  void appliesTexts() {
    const std::optional<QString> messages =
        apply("<FOblivionMain Caption=\"Game file:\\n \" Hint=\"Help|[B]How[] it works\">"
              "<Gra1 Caption=\"&amp;Game\" Hint=\"Choose the game\"><Add1 Caption=\"Add\"/></Gra1>"
              "<BWczytajPolik Hint=\"Open|Open the file\"/>"
              "<ButtonININext Caption=\"Next\\nresult\"/><CBLiterki Caption=\"Match case\"/>"
              "<LSearchText Caption=\"Find\" Left=\"10\" Width=\"60\"/>"
              "<DBMText Hint=\"Description|About the key\"/>"
              "<OpisyDialog><Item Name=\"xxx\" Value=\"xxx\\nNot saved !\\n?\\n\"/></OpisyDialog>"
              "</FOblivionMain>"
              "<zanulujclose Title=\"Unsaved?\"><Label1 Caption=\"Not saved\"/></zanulujclose>"
              "<FNowaGra><LNowaICO Caption=\"Icon\"/><ENowaSciezkaEXEBrowse Caption=\"Browse\"/>"
              "</FNowaGra>");
    TFOblivionMain &w = *m_window;

    QCOMPARE(w.windowTitle(), QStringLiteral("Game file:  "));
    QCOMPARE(w.toolTip(), QStringLiteral("Help"));
    QCOMPARE(Hints::of(&w), QStringLiteral("Help|[B]How[] it works"));
    QCOMPARE(w.Gra1->title(), QStringLiteral("&Game"));
    QCOMPARE(w.Gra1->menuAction()->toolTip(), QStringLiteral("Choose the game"));
    QCOMPARE(w.Add1->text(), QStringLiteral("Add"));
    QCOMPARE(w.BWczytajPolik->toolTip(), QStringLiteral("Open"));
    QCOMPARE(shownText(w.BWczytajPolik->whatsThis()), QStringLiteral("Open the file"));
    QCOMPARE(w.ButtonININext->text(), QStringLiteral("Next\nresult"));
    QCOMPARE(w.CBLiterki->text(), QStringLiteral("Match case"));
    QCOMPARE(w.LSearchText->text(), QStringLiteral("Find"));
    QCOMPARE(w.LSearchText->geometry(), QRect(10, 23, 60, 19));
    // The memo shows its hint only as What's This help, as it did in Polish.
    QCOMPARE(w.DBMText->toolTip(), QString());
    QCOMPARE(shownText(w.DBMText->whatsThis()), QStringLiteral("About the key"));
    QCOMPARE(w.ZAnulujClose->windowTitle(), QStringLiteral("Unsaved?"));
    QCOMPARE(w.ZAnulujClose->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Not saved"));
    QCOMPARE(w.FNowaGra->LNowaICO->text(), QStringLiteral("Icon"));
    QCOMPARE(w.FNowaGra->ENowaSciezkaEXEBrowse->text(), QStringLiteral("Browse"));
    QCOMPARE(messages, QStringLiteral("xxx\r\nNot saved !\r\n?\r\n"));

    // A second file changes only what it names; a file without the message table gives none.
    QCOMPARE(apply("<FOblivionMain><Add1 Caption=\"New\"/></FOblivionMain>"), std::nullopt);
    QCOMPARE(w.Add1->text(), QStringLiteral("New"));
    QCOMPARE(w.Gra1->title(), QStringLiteral("&Game"));
  }

  // The areas the table knows placed controls to lie in are their parents' fixed sizes.
  void tableKnowsTheAreas() {
    QStringList wrong;
    for (const TranslationTable::Window &entry : TranslationTable::windows()) {
      QWidget *window = windowNamed(entry.name);
      if (!window)
        continue;
      for (const TranslationTable::Control &control : entry.controls) {
        if (!control.placed)
          continue;
        auto *widget =
            qobject_cast<QWidget *>(TranslationApplier::findControl(window, control.name));
        QVERIFY2(widget, qPrintable(control.name));
        const QWidget *parent = widget->parentWidget();
        const QSize fixed(parent->minimumWidth() == parent->maximumWidth() ? parent->width() : 0,
                          parent->minimumHeight() == parent->maximumHeight() ? parent->height()
                                                                             : 0);
        if (fixed != QSize(control.areaWidth, control.areaHeight))
          wrong << QStringLiteral("%1: %2x%3 in the table, %4x%5 built")
                       .arg(control.name)
                       .arg(control.areaWidth)
                       .arg(control.areaHeight)
                       .arg(fixed.width())
                       .arg(fixed.height());
      }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
  }

  // Geometry from a file keeps every control usable: never smaller than the size it needs (its
  // size hint, or the smaller size the program gave it), inside its parent, and not over a
  // control it did not overlap as built. A place that would break this is not taken.
  void geometryKeepsControlsUsable_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("expected"); // "built-in", "usable size", or "x,y,w,h"
    QTest::newRow("search box 0 by 0")
        << QByteArray("<FOblivionMain><SearchText Width=\"0\" Height=\"0\"/></FOblivionMain>")
        << QStringLiteral("SearchText") << QStringLiteral("usable size");
    QTest::newRow("search button 4000 by 4000")
        << QByteArray("<FOblivionMain><ButtonINIPrev Width=\"4000\" Height=\"4000\"/>"
                      "</FOblivionMain>")
        << QStringLiteral("ButtonINIPrev") << QStringLiteral("built-in");
    QTest::newRow("key panel's value field shrunk away")
        << QByteArray("<FOblivionMain><BLDPEditValue Width=\"1\" Height=\"1\"/></FOblivionMain>")
        << QStringLiteral("BLDPEditValue") << QStringLiteral("usable size");
    QTest::newRow("key panel's button moved out of the panel")
        << QByteArray("<FOblivionMain><BLDPZapisz Left=\"4000\" Top=\"4000\"/></FOblivionMain>")
        << QStringLiteral("BLDPZapisz") << QStringLiteral("built-in");
    QTest::newRow("game dialog's button shrunk away")
        << QByteArray("<FNowaGra><ENowaDodaj Width=\"0\" Height=\"0\"/></FNowaGra>")
        << QStringLiteral("ENowaDodaj") << QStringLiteral("usable size");
    QTest::newRow("game dialog's button moved over a field")
        << QByteArray("<FNowaGra><ENowaAnuluj Left=\"100\" Top=\"10\"/></FNowaGra>")
        << QStringLiteral("ENowaAnuluj") << QStringLiteral("built-in");
    QTest::newRow("a check box moved where nothing is")
        << QByteArray("<FOblivionMain><CBFragment Top=\"70\"/></FOblivionMain>")
        << QStringLiteral("CBFragment") << QStringLiteral("15,70,179,17");
    QTest::newRow("a label grown over its field")
        << QByteArray("<FOblivionMain><LSearchText Width=\"100\"/></FOblivionMain>")
        << QStringLiteral("LSearchText") << QStringLiteral("built-in");
  }

  void geometryKeepsControlsUsable() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, control);
    QFETCH(QString, expected);
    QWidget *widget = nullptr;
    for (QWidget *window : windows())
      if (!widget)
        widget = qobject_cast<QWidget *>(TranslationApplier::findControl(window, control));
    QVERIFY(widget);
    const QRect builtIn = widget->geometry();
    apply(xml);
    const QRect now = widget->geometry();
    if (expected == QLatin1String("built-in")) {
      QCOMPARE(now, builtIn);
    } else if (expected == QLatin1String("usable size")) {
      const QSize hint = widget->sizeHint();
      QVERIFY2(now.width() >= std::min(hint.width(), builtIn.width()) &&
                   now.height() >= std::min(hint.height(), builtIn.height()),
               qPrintable(QStringLiteral("%1x%2, built %3x%4, needs %5x%6")
                              .arg(now.width())
                              .arg(now.height())
                              .arg(builtIn.width())
                              .arg(builtIn.height())
                              .arg(hint.width())
                              .arg(hint.height())));
      QCOMPARE(now.topLeft(), builtIn.topLeft());
    } else {
      const QStringList n = expected.split(u',');
      QCOMPARE(now, QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()));
    }
    // Inside the parent, and over no control it did not overlap as built.
    QVERIFY(widget->parentWidget()->rect().united(builtIn).contains(now));
    for (QObject *child : widget->parentWidget()->children()) {
      auto *sibling = qobject_cast<QWidget *>(child);
      if (!sibling || sibling == widget || sibling->isWindow())
        continue;
      if (!builtIn.intersects(sibling->geometry()))
        QVERIFY2(!now.intersects(sibling->geometry()), qPrintable(sibling->objectName()));
    }
  }

  // The applier cuts a caption or hint made by other means than the reader to its length too.
  void textsAreCapped() {
    TranslationFile file;
    TranslationAssignment caption;
    caption.window = QStringLiteral("FOblivionMain");
    caption.control = QStringLiteral("Add1");
    caption.property = TranslationTable::Property::Caption;
    caption.text = QString(500000, u'A');
    TranslationAssignment hint = caption;
    hint.property = TranslationTable::Property::Hint;
    hint.text = QString(5000, u'h');
    file.assignments << caption << hint;
    TranslationApplier::ApplyTranslation(file, windows());
    QCOMPARE(m_window->Add1->text().size(), TranslationTable::kMaxCaptionLength);
    QCOMPARE(Hints::of(m_window->Add1).size(), TranslationTable::kMaxHintLength);
  }

  // Texts from a file show as the characters they are: no rich text in a label (where an
  // <img> would read a local file), in a tooltip or in the long help.
  void textsStayPlain() {
    apply("<FOblivionMain>"
          "<LSearchText Caption=\"&lt;img src=&quot;file:///etc/passwd&quot;&gt;\"/>"
          "<ButtonINIPrev Hint=\"&lt;b&gt;Back&lt;/b&gt;|[B]&lt;i&gt;up&lt;/i&gt;\"/>"
          "<Gra1 Hint=\"&lt;u&gt;x&lt;/u&gt;\"/>"
          "</FOblivionMain>");
    TFOblivionMain &w = *m_window;
    QCOMPARE(w.LSearchText->textFormat(), Qt::PlainText);
    QCOMPARE(w.LSearchText->text(), QStringLiteral("<img src=\"file:///etc/passwd\">"));
    QCOMPARE(shownText(w.ButtonINIPrev->toolTip()), QStringLiteral("<b>Back</b>"));
    QCOMPARE(shownText(w.ButtonINIPrev->whatsThis()), QStringLiteral("<i>up</i>"));
    QCOMPARE(shownText(w.Gra1->menuAction()->toolTip()), QStringLiteral("<u>x</u>"));
  }

  // The applier asks the table too: an assignment the reader would never make sets nothing,
  // and a window or control that is not there is passed over.
  void setsOnlyWhatTheTableAllows() {
    TFOblivionMain &w = *m_window;
    w.SearchText->setText(QStringLiteral("typed"));
    const QRect zapisz = w.ZAnulujClose->BBtnZapisz->geometry();
    const QString path = w.LVELDRINI->text();
    const QString title = w.windowTitle();
    TranslationFile file;
    const auto assign = [&file](const char *window, const char *control,
                                TranslationTable::Property property, const char *text,
                                int number = 0) {
      TranslationAssignment a;
      a.window = QLatin1String(window);
      a.control = QLatin1String(control);
      a.property = property;
      a.text = QLatin1String(text);
      a.number = number;
      file.assignments << a;
    };
    using TranslationTable::Property;
    assign("FOblivionMain", "SearchText", Property::Caption, "x");
    assign("FOblivionMain", "DBMText", Property::Caption, "x");
    assign("FOblivionMain", "LVELDRINI", Property::Caption, "x");
    assign("FOblivionMain", "SearchText", Property::Title, "x");
    assign("ZAnulujClose", "BBtnZapisz", Property::Width, "", 10);
    assign("FOblivionMain", "LNowaICO", Property::Caption, "x"); // the game dialog's
    assign("FNowaGra", "LNowaICO", Property::Caption, "x");      // that window not given
    assign("FMissing", "", Property::Caption, "x");
    assign("AboutBox", "OKButton", Property::Caption, "x"); // no such window built
    assign("FOblivionMain", "Add1", Property::Caption, "Added");
    TranslationApplier::ApplyTranslation(file, {m_window.get(), m_window->ZAnulujClose});

    QCOMPARE(w.SearchText->text(), QStringLiteral("typed"));
    QVERIFY(w.DBMText->toPlainText().isEmpty());
    QCOMPARE(w.LVELDRINI->text(), path);
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(w.ZAnulujClose->BBtnZapisz->geometry(), zapisz);
    QCOMPARE(w.FNowaGra->LNowaICO->text(), QStringLiteral("Ico"));
    QCOMPARE(w.Add1->text(), QStringLiteral("Added"));
  }

  // A control is looked for in its own window: the dialogs the main window owns keep theirs.
  void findsControlsInTheirOwnWindow() {
    QVERIFY(!TranslationApplier::findControl(m_window.get(), QStringLiteral("LNowaICO")));
    QVERIFY(!TranslationApplier::findControl(m_window.get(), QStringLiteral("BBtnAnuluj")));
    QCOMPARE(TranslationApplier::findControl(m_window->FNowaGra, QStringLiteral("LNowaICO")),
             m_window->FNowaGra->LNowaICO);
    // Items of a pop-up menu are the window's.
    QCOMPARE(TranslationApplier::findControl(m_window.get(), QStringLiteral("KasujLinie")),
             m_window->KasujLinie);
  }
};

VELDR_TEST(TranslationApplierTest)
#include "TranslationApplierTest.moc"
