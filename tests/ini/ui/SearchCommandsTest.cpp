#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "../ViewOutline.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "ini/IniTreeModel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {
const QString kNoData = QStringLiteral("Brak danych !");

// Everything collapsed, as after reading a file. "bFull" occurs in three lines on three levels.
const QByteArray kDocument = QByteArrayLiteral(
    "[General]|.iSize=100|.sLanguage=ENGLISH|.bFull Screen=0|[Display]|.bFull Screen=1|"
    "..bfull sub=0|.fGamma=1.0|[Last]|.end=1");
} // namespace

// The search strip on a shown, active window: the focus step acts only when the search box
// really holds the focus.
class SearchCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }

  IniNode node(const QByteArray &text) { return ViewOutline::find(w().Tree, text); }

  QByteArray selectedText() {
    return w().Tree.text(w().TreeModel->nodeOf(w().TreeViewINI->currentIndex()));
  }

  // A click on the line: selected, and the selection step run.
  void click(const QByteArray &text) {
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(node(text)));
    w().TreeViewINIClick();
  }

  // The user moves into the search box (the focus step), types the text and presses Enter.
  void searchFromTheBox(const QString &text) {
    w().TreeViewINI->setFocus();
    w().SearchText->setFocus(Qt::TabFocusReason);
    QVERIFY(w().SearchText->hasFocus());
    w().SearchText->setText(text);
    QTest::keyClick(w().SearchText, Qt::Key_Return);
  }

  // The hit is selected and remembered, its line shows, and the status bar names it.
  void verifyHit(const QByteArray &text) {
    const IniNode hit = node(text);
    QVERIFY(hit);
    QCOMPARE(selectedText(), text);
    QCOMPARE(w().SelectedNode, hit);
    for (IniNode up = w().Tree.parent(hit); up; up = w().Tree.parent(up))
      QVERIFY(w().TreeViewINI->isExpanded(w().TreeModel->indexOf(up)));
    QCOMPARE(w().StatusBarIni->panelText(0), QString::number(w().Tree.lineOf(hit)));
    QVERIFY(w().TreeViewINI->hasFocus());
  }

private Q_SLOTS:
  void init() {
    startWindow();
    ViewOutline::build(w().Tree, kDocument);
    w().show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  }

  void cleanup() { finish(); }

  // A pattern the code page cannot hold could match nothing: it is refused, naming the
  // character, and the selection stays.
  void patternOutsideTheCodePageIsRefused() {
    click("sLanguage=ENGLISH");
    w().SearchText->setText(QStringLiteral("Espa\u00F1a"));
    m_dialogs->expectWarningContaining(QStringLiteral("U+00F1"));
    w().ButtonININext->click();
    m_dialogs->expectWarningContaining(QStringLiteral("U+00F1"));
    w().ButtonINIPrev->click();
    QCOMPARE(selectedText(), QByteArray("sLanguage=ENGLISH"));
  }

  void walkThroughTheDocument() {
    QVERIFY(w().ButtonININext->isEnabled());
    QVERIFY(w().ButtonINIPrev->isEnabled());
    click("end=1");
    // The focus step starts from the top whatever was selected; Enter searches down.
    searchFromTheBox(QStringLiteral("bFull"));
    verifyHit("bFull Screen=0");
    QCOMPARE(w().StatusBarIni->panelText(0), QStringLiteral("3"));

    // Down through a collapsed section and a collapsed line: each is opened for the hit.
    QVERIFY(!w().TreeViewINI->isExpanded(w().TreeModel->indexOf(node("[Display]"))));
    w().ButtonININext->click();
    verifyHit("bFull Screen=1");
    w().ButtonININext->click();
    verifyHit("bfull sub=0");

    // No wrap-around: the end says so, and only the failed button goes grey.
    m_dialogs->expectWarning(kNoData);
    w().ButtonININext->click();
    QVERIFY(!w().ButtonININext->isEnabled());
    QVERIFY(w().ButtonINIPrev->isEnabled());
    QCOMPARE(selectedText(), QByteArray("bfull sub=0"));

    // Upwards from there; the upward search gives the downward one back.
    w().ButtonINIPrev->click();
    QVERIFY(w().ButtonININext->isEnabled());
    verifyHit("bFull Screen=1");
    w().ButtonINIPrev->click();
    verifyHit("bFull Screen=0");
    m_dialogs->expectWarning(kNoData);
    w().ButtonINIPrev->click();
    QVERIFY(!w().ButtonINIPrev->isEnabled());
    QCOMPARE(selectedText(), QByteArray("bFull Screen=0"));
    w().ButtonININext->click();
    QVERIFY(w().ButtonINIPrev->isEnabled());
    verifyHit("bFull Screen=1");
  }

  void textsAndOptions_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("wholeNames");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QByteArray>("hit"); // empty: nothing found

    QTest::newRow("section line") << QStringLiteral("DISP") << false << false
                                  << QByteArray("[Display]");
    QTest::newRow("case ignored") << QStringLiteral("english") << false << false
                                  << QByteArray("sLanguage=ENGLISH");
    QTest::newRow("case counts") << QStringLiteral("bfull") << false << true
                                 << QByteArray("bfull sub=0");
    QTest::newRow("only the first line holds it")
        << QStringLiteral("General") << false << false << QByteArray();
    QTest::newRow("empty text") << QString() << false << false << QByteArray();
    QTest::newRow("beginning") << QStringLiteral("bFull*") << true << false
                               << QByteArray("bFull Screen=0");
    QTest::newRow("whole line without a star")
        << QStringLiteral("bFull Screen") << true << false << QByteArray();
    QTest::newRow("first 0 not at the end")
        << QStringLiteral("*0") << true << false << QByteArray("bFull Screen=0");
    QTest::newRow("blanks count") << QStringLiteral(" =1") << false << false << QByteArray();
  }

  void textsAndOptions() {
    QFETCH(QString, pattern);
    QFETCH(bool, wholeNames);
    QFETCH(bool, matchCase);
    QFETCH(QByteArray, hit);

    w().CBFragment->setChecked(wholeNames);
    w().CBLiterki->setChecked(matchCase);
    if (hit.isEmpty())
      m_dialogs->expectWarning(kNoData);
    searchFromTheBox(pattern);
    if (hit.isEmpty()) {
      QVERIFY(!w().ButtonININext->isEnabled());
      QCOMPARE(selectedText(), QByteArray("[General]"));
    } else {
      verifyHit(hit);
    }
  }

  void focusStep() {
    click("end=1");
    m_dialogs->expectWarning(kNoData);
    w().ButtonININext->click(); // from the last line: nothing further down
    QVERIFY(!w().ButtonININext->isEnabled());

    // The focus coming back to the box when the window is activated again is no step.
    w().SearchText->setFocus(Qt::TabFocusReason);
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(node("end=1")));
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w().SearchText, &back);
    QCOMPARE(selectedText(), QByteArray("end=1"));

    // A step without the focus in the box does nothing; neither does Enter.
    w().TreeViewINI->setFocus();
    w().SearchTextEnter();
    QCOMPARE(selectedText(), QByteArray("end=1"));
    w().SearchTextKeyDown(Qt::Key_Return);

    // Moving into the box selects the first line, with the selection step, so the status bar
    // and the memo follow, and gives the downward search back.
    w().ButtonININext->setEnabled(false);
    w().SearchText->setFocus(Qt::MouseFocusReason);
    QCOMPARE(selectedText(), QByteArray("[General]"));
    QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("[General]"));
    QVERIFY(w().ButtonININext->isEnabled());
  }

  void nothingSelected() {
    // No selected line: the searches do nothing at all, not even the message.
    w().TreeViewINI->setCurrentIndex(QModelIndex());
    w().SearchText->setText(QStringLiteral("bFull"));
    w().ButtonINIPrev->setEnabled(false);
    w().ButtonININext->click();
    QVERIFY(w().ButtonINIPrev->isEnabled());
    QVERIFY(!w().TreeViewINI->currentIndex().isValid());

    // An empty document: the focus step has no first line to select.
    ViewOutline::build(w().Tree, QByteArray());
    w().TreeViewINI->setFocus();
    w().SearchText->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w().SearchText, Qt::Key_Enter);
    QVERIFY(!w().TreeViewINI->currentIndex().isValid());
    QVERIFY(w().ButtonININext->isEnabled());
  }
};

VELDR_TEST(SearchCommandsTest)
#include "SearchCommandsTest.moc"
