#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "ini/IniTreeModel.h"
#include "platform/ui/DragPanel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include <memory>

namespace {
const QString kLogical = QStringLiteral("Akceptowana wartość: 0 lub 1 !");
const QString kInteger = QStringLiteral("To musi być liczba całkowita !");
const QString kReal = QStringLiteral("To musi być liczba rzeczywista !");
} // namespace

class KeyPanelTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }

  // A window showing these lines under one section, with an open (empty) description table.
  void load(const QList<QByteArray> &lines) {
    QFile file(m_dir->filePath(QStringLiteral("Oblivion.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Display]\r\n" + lines.join("\r\n") + "\r\n");
    file.close();
    // The ini path and the description directory are set before ReloadGame, which brings the file
    // into the tree and opens the description table.
    w().CurrentIniPath = file.fileName();
    w().Descriptions.DescriptionDir = m_dir->filePath(QStringLiteral("Oblivion"));
    w().ReloadGame(0);
    // A line under a collapsed section has an empty visualRect, so the mouse test could not hit it
    // without this.
    w().TreeViewINI->expandAll();
  }

  // Moving the current index alone does not run the selection step, so the click handler is called
  // by hand after it. This step changes the remembered line but leaves an open panel filled as it
  // was.
  void select(int line) {
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(w().Tree.nodeAtLine(line)));
    w().TreeViewINIClick();
  }

  // A real double click begins with a click, so the selection step runs before the handler that
  // fills and shows the panel.
  void openPanelOn(int line) {
    select(line);
    w().TreeViewINIDblClick();
  }

  // Types into the value field as the user does, with the focus in it.
  void typeValue(const QString &text, bool replace = true) {
    w().BLDPEditValue->setFocus();
    QVERIFY(w().BLDPEditValue->hasFocus());
    if (replace) {
      // Inserting over the selection is one change, so the check sees only the finished text. With
      // keyClicks each character is a change of its own, and "-5" is checked first as "-" and then
      // as "-5".
      w().BLDPEditValue->selectAll();
      w().BLDPEditValue->insert(text);
    } else {
      QTest::keyClicks(w().BLDPEditValue, text);
    }
  }

private Q_SLOTS:
  void init() {
    startWindow();
    // Widgets get the keyboard focus only in an active window; without the wait the hasFocus check
    // in typeValue could fail.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  }

  void cleanup() { finish(); }

  void panelLayout() {
    load({"bFull Screen=0"});
    // Puts the panel somewhere else first, so that the position compared below must come from
    // opening it.
    w().DragPanelKey->move(5, 5);
    openPanelOn(1);
    QVERIFY(w().DragPanelKey->isVisible());
    QCOMPARE(w().DragPanelKey->pos(), QPoint(124, 40));
    QCOMPARE(w().DragPanelKey->size(), QSize(359, 153));
    QCOMPARE(w().BLDPEditKey->size(), QSize(253, 24));
    QCOMPARE(w().BLDPEditValue->size(), QSize(197, 21));
    // QRect::right() is the last column inside the label (x + width - 1), so the added 1 reaches
    // the first column past it and the 5 is the gap.
    QCOMPARE(w().BLDPEditKey->x(), w().LDPlKey->geometry().right() + 1 + 5);
    QCOMPARE(w().BLDPEditValue->x(), w().LDPlValue->geometry().right() + 1 + 5);
    QCOMPARE(w().LDPlSectionE->x(), w().LDPlSection->geometry().right() + 1 + 5);
    QCOMPARE(w().BLDPZapisz->geometry(), QRect(166, 110, 75, 25));
    QCOMPARE(w().BLDPZamknij->geometry(), QRect(262, 110, 75, 25));
    // Tab goes from "Zamknij" to the value, then to the key, then to "Zapisz". The value field
    // comes before the key field although the key stands first in the line.
    QCOMPARE(w().BLDPZamknij->nextInFocusChain(), w().BLDPEditValue);
    QCOMPARE(w().BLDPEditValue->nextInFocusChain(), w().BLDPEditKey);
    QCOMPARE(w().BLDPEditKey->nextInFocusChain(), w().BLDPZapisz);
    w().BLDPZamknij->click();
    QVERIFY(!w().DragPanelKey->isVisible());
    QVERIFY(!w().IniModified);
  }

  void fill_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("section line: its name")
        << QByteArray("x=1") << 0 << QString() << QStringLiteral("Display");
    QTest::newRow("blank before '='") << QByteArray("iSize W = 1024") << 1
                                      << QStringLiteral("iSize W ") << QStringLiteral("1024");
    QTest::newRow("value keeps later '='")
        << QByteArray("sName=a=b") << 1 << QStringLiteral("sName") << QStringLiteral("a=b");
    QTest::newRow("no '='") << QByteArray("  bare word ") << 1 << QString()
                            << QStringLiteral("bare word");
  }

  void fill() {
    QFETCH(QByteArray, line);
    QFETCH(int, at);
    QFETCH(QString, key);
    QFETCH(QString, value);
    load({line});
    openPanelOn(at);
    QCOMPARE(w().LDPlSectionE->text(), QStringLiteral("[Display]"));
    QCOMPARE(w().BLDPEditKey->text(), key);
    QCOMPARE(w().BLDPEditValue->text(), value);
    // A section line has a name and no key; the empty key field says where the name is.
    QCOMPARE(w().BLDPEditKey->isEnabled(), at != 0);
    QCOMPARE(w().BLDPEditKey->placeholderText(),
             at == 0 ? QStringLiteral("Sekcja: jej nazwa jest poniżej") : QString());
  }

  void keyColourFollowsTheTypeLetter() {
    load({"bUseJoystick=1", ";bUseJoystick=1", "fFOV=75", "uGridsToLoad=5", "SIntroSequence="});
    const auto colour = [this] { return w().BLDPEditKey->palette().color(QPalette::Text); };
    // Taken from the application's palette for this kind of widget, so the expected neutral colour
    // follows the style in use instead of a fixed number.
    const QColor neutral = QApplication::palette(w().BLDPEditKey).color(QPalette::Text);
    openPanelOn(1);
    QCOMPARE(colour(), QColor(128, 0, 0));
    // A commented key announces no type: the field's own colour, and nothing is checked.
    openPanelOn(2);
    QCOMPARE(colour(), neutral);
    // Under a key starting with 'b' a 7 would bring the 0-or-1 warning; behind the ';' none is
    // expected.
    typeValue(QStringLiteral("7"));
    openPanelOn(3);
    QCOMPARE(colour(), QColor(255, 0, 255));
    // Nor does a key whose first letter is no type letter.
    openPanelOn(4);
    QCOMPARE(colour(), neutral);
    openPanelOn(1);
    openPanelOn(5);
    QCOMPARE(colour(), neutral);
  }

  void typeCheck_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed"); // typed key by key
    QTest::addColumn<QStringList>("warnings");
    // One warning for each keystroke that leaves an invalid text: "7" and "75" pass, "75," and
    // "75,5" do not, which makes two.
    QTest::newRow("real with a comma, from the comma on")
        << QStringLiteral("fDefaultFOV") << QStringLiteral("75,5") << QStringList{kReal, kReal};
    QTest::newRow("real with a point")
        << QStringLiteral("fDefaultFOV") << QStringLiteral("75.5") << QStringList();
    QTest::newRow("minus alone is no integer")
        << QStringLiteral("iSize") << QStringLiteral("-5") << QStringList{kInteger};
    QTest::newRow("logical 01") << QStringLiteral("bFull") << QStringLiteral("01") << QStringList();
    // "1" passes and "10" does not, so a single warning comes. "01" in the row above passes at
    // both steps, so a leading zero is allowed.
    QTest::newRow("logical 10") << QStringLiteral("bFull") << QStringLiteral("10")
                                << QStringList{kLogical};
    QTest::newRow("text takes anything")
        << QStringLiteral("sName") << QStringLiteral("x,y") << QStringList();
    QTest::newRow("empty key: no check") << QString() << QStringLiteral("abc") << QStringList();
  }

  void typeCheck() {
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QStringList, warnings);
    load({"iX=1"});
    openPanelOn(1);
    // The panel was filled from an 'i' key. Replacing the key's text afterwards shows that the
    // check goes by what the key field holds when the value is typed.
    w().BLDPEditKey->setText(key);
    w().BLDPEditValue->clear();
    // Queued in the order of the keystrokes that raise them; a row with an empty list expects the
    // typing to stay silent.
    for (const QString &warning : warnings)
      m_dialogs->expectWarning(warning);
    typeValue(typed, false);
    QCOMPARE(w().BLDPEditValue->text(), typed); // nothing is undone
  }

  void checkFollowsTheKeyField() {
    load({"iX=1"});
    openPanelOn(1);
    // The whole text at once: "7.5E1" is a real number, but not an integer.
    m_dialogs->expectWarning(kInteger);
    typeValue(QStringLiteral("7.5E1"));
    w().BLDPEditKey->setText(QStringLiteral("fX"));
    // Under the 'f' key the same number passes, and so does the blank after it.
    typeValue(QStringLiteral("7.5E1 "));
    // The colour stays that of the fill.
    QCOMPARE(w().BLDPEditKey->palette().color(QPalette::Text), QColor(255, 0, 0));
  }

  // The panel belongs to the line it was filled from: looking at another line meanwhile changes
  // nothing of that line.
  void saveWritesIntoTheLineThePanelWasFilledFrom() {
    load({"bAutoViewDistance=0", "fDefaultFOV=75.0000"});
    openPanelOn(2);
    QCOMPARE(w().Descriptions.ActiveSet.recordCount(), 0);
    w().BLDPEditValue->setText(QStringLiteral("90.0000"));
    select(1);
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), QByteArray("bAutoViewDistance=0"));
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(2)), QByteArray("fDefaultFOV=90.0000"));
    QVERIFY(w().IniModified);
    QVERIFY(!w().DragPanelKey->isVisible());
    // A new value leaves the descriptions alone; the status bar and the memo are on the line
    // written.
    QCOMPARE(w().Descriptions.ActiveSet.recordCount(), 0);
    QCOMPARE(w().SelectedNode, w().Tree.nodeAtLine(2));
    QCOMPARE(w().CurrentKeyName, QByteArray("FDEFAULTFOV").leftJustified(48));
  }

  // A key renamed while the table is empty gets its record under the new name, and what is
  // typed then goes into that one record. With records in the table a rename adds none.
  void renameIntoAnEmptyTableGivesTheKeyItsRecord() {
    load({"iMinGrassSize=20", "iOther=1"});
    openPanelOn(1);
    w().BLDPEditKey->setText(QStringLiteral("iMaxGrassSize"));
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), QByteArray("iMaxGrassSize=20"));
    QVERIFY(w().DescriptionFound);
    w().DBMText->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(w().DBMText, QStringLiteral("Trawa"));
    select(0);
    select(1);
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("Trawa"));
    DbfCursor &active = w().Descriptions.ActiveSet;
    QCOMPARE(active.recordCount(), 1);
    QCOMPARE(active.fieldText(QStringLiteral("klucz")), QByteArray("IMAXGRASSSIZE"));
    const QByteArray before = TestRegistry::readAll(active.filePath());
    openPanelOn(2);
    w().BLDPEditKey->setText(QStringLiteral("iAnother"));
    w().BLDPZapisz->click();
    QCOMPARE(active.recordCount(), 1);
    QCOMPARE(TestRegistry::readAll(active.filePath()), before);
  }

  // A panel whose line left the tree writes nothing and says so.
  void saveAfterTheLineWentWritesNothing() {
    load({"iSize W=1024", "iOther=2"});
    openPanelOn(1);
    w().BLDPEditValue->setText(QStringLiteral("800"));
    w().Tree.remove(w().Tree.nodeAtLine(1));
    const QByteArray before = w().Tree.text(w().Tree.nodeAtLine(1));
    m_dialogs->expectWarningContaining(QStringLiteral("nie ma już w pliku"));
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.size(), 2);
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), before);
    QVERIFY(!w().DragPanelKey->isVisible());
    QCOMPARE(w().Descriptions.ActiveSet.recordCount(), 0);
  }

  // Enter on a line and Enter again, typing nothing, writes nothing: not the line, not a step of
  // the history, not the modified mark, whatever kind of line it is.
  void enterEnterWritesNothing_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("at");
    QTest::newRow("section line") << QByteArray("x=1") << 0;
    QTest::newRow("blanks around \"=\" and after the value") << QByteArray("iSize W = 1024 ") << 1;
    QTest::newRow("empty value between blanks") << QByteArray("sName =  ") << 1;
    QTest::newRow("comment") << QByteArray("  ; note ") << 1;
    QTest::newRow("bytes outside the code page") << QByteArray("sName\x98=v\x98 ") << 1;
  }

  void enterEnterWritesNothing() {
    QFETCH(QByteArray, line);
    QFETCH(int, at);
    load({line});
    select(at);
    w().TreeViewINI->setFocus();
    QTest::keyClick(w().TreeViewINI, Qt::Key_Return);
    QVERIFY(w().DragPanelKey->isVisible());
    QVERIFY(w().BLDPEditValue->hasFocus());
    QTest::keyClick(w().BLDPEditValue, Qt::Key_Return);
    QVERIFY(!w().DragPanelKey->isVisible());
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(0)), QByteArray("[Display]"));
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), line);
    QVERIFY(!w().IniModified);
    QCOMPARE(w().UndoStack->count(), 0);
  }

  // What the user changed replaces only its own bytes: the blanks around "=" and after the value
  // stay, a line without "=" keeps its kind, and a section line is renamed as a section.
  void saveWritesOnlyWhatWasChanged_data() {
    QTest::addColumn<QByteArray>("line"); // after "x=1" under [Display]
    QTest::addColumn<QString>("key");     // null: left as filled
    QTest::addColumn<QString>("value");   // null: left as filled
    QTest::addColumn<QByteArray>("written");
    const QString untouched;
    QTest::newRow("value between blanks") << QByteArray("iSize W = 1024 ") << untouched
                                          << QStringLiteral("800") << QByteArray("iSize W = 800 ");
    QTest::newRow("an empty value")
        << QByteArray("sName =  ") << untouched << QStringLiteral("x") << QByteArray("sName =x  ");
    QTest::newRow("a value holding \"=\"")
        << QByteArray("sName=a=b") << untouched << QStringLiteral("c") << QByteArray("sName=c");
    QTest::newRow("the key renamed, its blanks as typed")
        << QByteArray("iSize W = 1024 ") << QStringLiteral("iSize H ") << untouched
        << QByteArray("iSize H = 1024 ");
    QTest::newRow("the key switched off")
        << QByteArray("bFull Screen=0") << QStringLiteral(";bFull Screen") << untouched
        << QByteArray(";bFull Screen=0");
    QTest::newRow("a new value, the key's bytes kept")
        << QByteArray("sName\x98 = v ") << untouched << QStringLiteral("w")
        << QByteArray("sName\x98 = w ");
    QTest::newRow("a comment's text") << QByteArray("  ; old note ") << untouched
                                      << QStringLiteral("; new") << QByteArray("  ; new ");
    QTest::newRow("a bare word given a key")
        << QByteArray(" word") << QStringLiteral("sWord") << untouched << QByteArray("sWord=word");
    QTest::newRow("a section renamed inside its blanks")
        << QByteArray("[ Audio ] ;all") << untouched << QStringLiteral("Sound")
        << QByteArray("[ Sound ] ;all");
  }

  void saveWritesOnlyWhatWasChanged() {
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, written);
    load({"x=1", line});
    openPanelOn(2);
    if (!key.isNull())
      w().BLDPEditKey->setText(key);
    if (!value.isNull())
      w().BLDPEditValue->setText(value);
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(2)), written);
    QVERIFY(w().IniModified);
    QCOMPARE(w().UndoStack->count(), 1);
  }

  // A name that could not be read back as the line's own is refused with a warning saying why;
  // nothing is written and the panel stays open to correct it.
  void namesThatCannotBeReadBackAreRefused_data() {
    QTest::addColumn<QByteArray>("line"); // after "x=1" under [Display]
    QTest::addColumn<QString>("key");     // null: left as filled
    QTest::addColumn<QString>("value");   // null: left as filled
    QTest::addColumn<QString>("warning");
    const QString untouched;
    QTest::newRow("a key holding \"=\"")
        << QByteArray("iX=1") << QStringLiteral("iX=2") << untouched << QStringLiteral("\"=\"");
    QTest::newRow("a key read as a section")
        << QByteArray("iX=1") << QStringLiteral("[iX]") << untouched << QStringLiteral("\"[\"");
    QTest::newRow("a key cleared") << QByteArray("iX=1") << QStringLiteral(" ") << untouched
                                   << QStringLiteral("Klucz musi mieć nazwę");
    QTest::newRow("a section name holding \"]\"")
        << QByteArray("[Audio]") << untouched << QStringLiteral("a]b") << QStringLiteral("\"]\"");
    QTest::newRow("an empty section name")
        << QByteArray("[Audio]") << untouched << QStringLiteral("")
        << QStringLiteral("Sekcja musi mieć nazwę");
    QTest::newRow("a section name ending in a blank")
        << QByteArray("[Audio]") << untouched << QStringLiteral("Sound ")
        << QStringLiteral("odstępem");
  }

  void namesThatCannotBeReadBackAreRefused() {
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, warning);
    load({"x=1", line});
    openPanelOn(2);
    if (!key.isNull())
      w().BLDPEditKey->setText(key);
    if (!value.isNull())
      w().BLDPEditValue->setText(value);
    m_dialogs->expectWarningContaining(warning);
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(2)), line);
    QVERIFY(!w().IniModified);
    QVERIFY(w().DragPanelKey->isVisible());
  }

  // Text the code page cannot hold is refused with a warning naming it, and nothing is written:
  // a substitute byte 0x1A would end the file at its next load.
  void textOutsideTheCodePageIsRefused_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");
    QTest::newRow("ñ in the value") << QStringLiteral("sName") << QStringLiteral("Espa\u00F1a")
                                    << QStringLiteral("\"\u00F1\" (U+00F1)");
    // The emoji takes two UTF-16 units in a QString, yet the warning has to name it as one code
    // point.
    QTest::newRow("emoji in the value")
        << QStringLiteral("sName") << QStringLiteral("a\U0001F600") << QStringLiteral("U+1F600");
    QTest::newRow("Ctrl+Z in the key")
        << QStringLiteral("sNa\u001Ame") << QStringLiteral("x") << QStringLiteral("U+001A");
  }

  void textOutsideTheCodePageIsRefused() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, named);
    load({"sName=old", "sNext=1"});
    openPanelOn(1);
    w().BLDPEditKey->setText(key);
    w().BLDPEditValue->setText(value);
    m_dialogs->expectWarningContaining(named);
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), QByteArray("sName=old"));
    QVERIFY(!w().IniModified);
    QCOMPARE(w().Descriptions.ActiveSet.recordCount(), 0);
    // Letters the code page holds pass.
    w().BLDPEditKey->setText(QStringLiteral("sName"));
    // The refused save left the panel tied to its line, so corrected fields can be saved without
    // opening it again. In windows-1250 the euro sign is 0x80 and the accented n is 0xF1.
    w().BLDPEditValue->setText(QStringLiteral("\u20AC \u0144"));
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), QByteArray("sName=\x80 \xF1"));
  }

  // Keys and values of any length come back whole, touched or not.
  void longValuesAreNotCut() {
    const QByteArray value(40000, 'v');
    load({"sLong=" + value});
    openPanelOn(1);
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), "sLong=" + value);
    openPanelOn(1);
    // The first round saved the fields untouched; this one edits both, with lengths that no signed
    // 16-bit number could hold.
    w().BLDPEditValue->setText(QString(40001, u'w'));
    w().BLDPEditKey->setText(QString(33000, u'k'));
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)),
             QByteArray(33000, 'k') + '=' + QByteArray(40001, 'w'));
  }

  void nothingWithoutASelectedLine() {
    load({"x=1"});
    w().TreeViewINI->setCurrentIndex(QModelIndex());
    w().TreeViewINIDblClick();
    QVERIFY(!w().DragPanelKey->isVisible());
    // click() works on a button that is not visible, so this runs the save with no line behind the
    // panel.
    w().BLDPZapisz->click();
    QVERIFY(!w().IniModified);
  }

  void doubleClickOnTheTree() {
    load({"bFull Screen=0"});
    QTreeView *tree = w().TreeViewINI;
    // visualRect is in viewport coordinates, and item views take their mouse events on the
    // viewport, so both go together below.
    const QPoint at = tree->visualRect(w().TreeModel->indexOf(w().Tree.nodeAtLine(1))).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(w().DragPanelKey->isVisible());
    QCOMPARE(w().BLDPEditKey->text(), QStringLiteral("bFull Screen"));
  }
};

VELDR_TEST(KeyPanelTest)
#include "KeyPanelTest.moc"
