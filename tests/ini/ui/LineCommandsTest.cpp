#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "../ViewOutline.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "ini/IniTreeModel.h"
#include "platform/ui/DragPanel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

#include <memory>

namespace {
// The new sub-line's text in the program's code page.
const QByteArray kSubLine = QByteArrayLiteral("Nowy_klucz=warto\x9C\xE6");
} // namespace

// The tree's pop-up menu and the Move panel, driven through their actions and buttons on a
// hidden window, so that only the commands (not the view's own scrolling) expand lines.
class LineCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }

  // Fills the document from an outline of ViewOutline ("+" marks a line whose sub-lines the
  // view shows). Nothing is selected and nothing is remembered, as after reading a file.
  void load(const QByteArray &outline) {
    // In an outline '|' separates the lines and the leading dots give the depth, so "+[A]|.a1|..x"
    // is an open section holding a1, which holds x. The build returns the ids of the lines marked
    // "+", since being expanded is a state of the view and not of the tree.
    const QSet<qint32> expanded = ViewOutline::build(w().Tree, outline);
    for (qint32 id : expanded)
      w().TreeViewINI->expand(w().TreeModel->indexOf(IniNode::fromId(id)));
    // Both are reset last, so that what a test reads afterwards comes from its own steps and not
    // from filling the tree.
    w().SelectedNode = IniNode();
    w().IniModified = false;
  }

  // The document with the view's state: "+" before every line with sub-lines that are shown.
  QByteArray outline() {
    QByteArrayList items;
    w().Tree.walk([&](IniNode node, int depth) {
      // The view can hold a line without sub-lines as expanded, so the child count is asked too;
      // otherwise such a line would get a "+" that the expected outlines do not have.
      const bool shown = w().Tree.childCount(node) > 0 &&
                         w().TreeViewINI->isExpanded(w().TreeModel->indexOf(node));
      items << QByteArray(depth, '.') + (shown ? "+" : "") + w().Tree.text(node);
    });
    return items.join('|');
  }

  IniNode node(const QByteArray &text) { return ViewOutline::find(w().Tree, text); }

  // Makes the line the tree's selected one without the selection step (as the keyboard's Home
  // key does).
  void setCurrent(const QByteArray &text) {
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(node(text)));
  }

  // A click on the line: selected, and the selection step run.
  void click(const QByteArray &text) {
    setCurrent(text);
    w().TreeViewINIClick();
  }

  // Reads the view's current index and not SelectedNode, so a test can tell the two apart.
  QByteArray selectedText() {
    return w().Tree.text(w().TreeModel->nodeOf(w().TreeViewINI->currentIndex()));
  }

  // The remembered line is the tree's selected one, and the status bar shows its number.
  void verifySelection(const QByteArray &text) {
    const IniNode expected = node(text);
    // Catches a line that has vanished before the comparisons below use its number.
    QVERIFY(expected);
    QCOMPARE(w().Tree.text(w().SelectedNode), text);
    QCOMPARE(selectedText(), text);
    // The number is worked out from the tree as it is now, so after a move the status bar must
    // have been brought up to date as well.
    QCOMPARE(w().StatusBarIni->panelText(0), QString::number(w().Tree.lineOf(expected)));
  }

private Q_SLOTS:
  // The window is not shown here, and a child of a hidden window never counts as visible. The
  // tests therefore ask the panels for isHidden(), which tells whether the panel itself was shown
  // or hidden.
  void init() { startWindow(); }

  void cleanup() { finish(); }

  void movePanel() {
    QCOMPARE(w().DragPanelMove->size(), QSize(336, 128));
    QVERIFY(w().DragPanelMove->isHidden());
    QCOMPARE(w().LDPlMoveKlucz->text(), QStringLiteral("Przenieś klucz"));
    QCOMPARE(w().LDPlMoveKlucz->pos(), QPoint(20, 15));
    QCOMPARE(w().LDPlMove_Klucz->pos(), QPoint(20, 47));
    QCOMPARE(w().BDPlMoveUp->geometry(), QRect(79, 90, 23, 22));
    QCOMPARE(w().BDPlMoveDn->geometry(), QRect(137, 90, 23, 22));
    QCOMPARE(w().BDPlMoveZamknij->geometry(), QRect(222, 87, 75, 25));
    QCOMPARE(w().BDPlMoveZamknij->text(), QStringLiteral("Zamknij"));
    QCOMPARE(w().BDPlMoveUp->toolTip(), QStringLiteral("Przenieś do góry"));
    QCOMPARE(w().BDPlMoveDn->toolTip(), QStringLiteral("Przenieś na dół."));

    // Without a "+" the section starts collapsed; after the move below it is open, so that the
    // moved line can be seen.
    load("[A]|.a1|.a2|[B]");
    w().PrzeniesWiersz->trigger(); // no selected line: nothing to move
    QVERIFY(w().DragPanelMove->isHidden());

    click("a1");
    w().PrzeniesWiersz->trigger();
    QVERIFY(!w().DragPanelMove->isHidden());
    QCOMPARE(w().DragPanelMove->pos(), QPoint(132, 72));
    QCOMPARE(w().LDPlMove_Klucz->text(), QStringLiteral("a1"));
    // Every click while the panel is open names the line the buttons move.
    click("a2");
    QCOMPARE(w().LDPlMove_Klucz->text(), QStringLiteral("a2"));
    w().BDPlMoveUp->click();
    QCOMPARE(outline(), QByteArray("+[A]|.a2|.a1|[B]"));
    w().BDPlMoveZamknij->click();
    QVERIFY(w().DragPanelMove->isHidden());
  }

  void movePanelMovesTheLineItNames() {
    // The tree's selection can move without the selection step; the panel then names, and its
    // buttons move, the selected line, not the one the last step remembered.
    load("+[A]|.a1|.a2|.a3");
    // From here a1 is remembered while a2 is the tree's current line. Opening the panel has to
    // take over a2, otherwise the button would move a1.
    click("a1");
    setCurrent("a2");
    w().PrzeniesWiersz->trigger();
    QCOMPARE(w().LDPlMove_Klucz->text(), QStringLiteral("a2"));
    w().BDPlMoveDn->click();
    QCOMPARE(outline(), QByteArray("+[A]|.a1|.a3|.a2"));
    // The remembered line has caught up with the tree's selection.
    verifySelection("a2");
  }

  void moves_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QByteArray>("after"); // empty: unchanged and not marked modified

    // Up.
    QTest::newRow("line up") << QByteArray("+[A]|.a1|.a2|[B]") << QByteArray("a2") << true
                             << QByteArray("+[A]|.a2|.a1|[B]");
    // The row above a1 is its own header, and going before that would take a1 out of the section,
    // so nothing happens.
    QTest::newRow("first line of a section up")
        << QByteArray("[Z]|.z|+[A]|.a1|.a2") << QByteArray("a1") << true << QByteArray();
    QTest::newRow("first section up")
        << QByteArray("+[A]|.a1|[B]") << QByteArray("[A]") << true << QByteArray();
    // A section travels with its lines past the whole section before it, and each keeps its own
    // expanded or collapsed state.
    QTest::newRow("section up past a collapsed one")
        << QByteArray("[Z]|[A]|.a1|.a2|+[B]|.b1") << QByteArray("[B]") << true
        << QByteArray("[Z]|+[B]|.b1|[A]|.a1|.a2");
    QTest::newRow("section up past an expanded one")
        << QByteArray("+[A]|.+a1|..x|.a2|[B]|.b1") << QByteArray("[B]") << true
        << QByteArray("[B]|.b1|+[A]|.+a1|..x|.a2");
    // Up means to just before the line displayed above, at that line's depth. Above a2 stands y,
    // so a2 becomes a sub-line of a1 between x and y.
    QTest::newRow("line up into the expanded sub-lines above")
        << QByteArray("+[A]|.+a1|..x|..y|.a2") << QByteArray("a2") << true
        << QByteArray("+[A]|.+a1|..x|..a2|..y");
    // With x and y hidden, the line displayed above a2 is a1, so a2 goes before a1 and stays at
    // its depth.
    QTest::newRow("line up past collapsed sub-lines")
        << QByteArray("+[A]|.a1|..x|..y|.a2") << QByteArray("a2") << true
        << QByteArray("+[A]|.a2|.a1|..x|..y");
    // The line displayed above x is its own parent a1, so x goes before a1 and becomes a direct
    // line of the section. The sub-line y stays with a1.
    QTest::newRow("first sub-line up leaves its line, not its section")
        << QByteArray("+[A]|.+a1|..x|..y") << QByteArray("x") << true
        << QByteArray("+[A]|.x|.+a1|..y");
    QTest::newRow("line of a collapsed section: the section opens")
        << QByteArray("[A]|.a1|.a2") << QByteArray("a2") << true << QByteArray("+[A]|.a2|.a1");

    // Down.
    QTest::newRow("line down") << QByteArray("+[A]|.a1|.a2|.a3") << QByteArray("a1") << false
                               << QByteArray("+[A]|.a2|.a1|.a3");
    // The next line is the header [B]; a key line does not cross into another section.
    QTest::newRow("last line of a section down")
        << QByteArray("+[A]|.a1|.a2|[B]|.b1") << QByteArray("a2") << false << QByteArray();
    QTest::newRow("last section down")
        << QByteArray("[A]|.a1|+[B]|.b1") << QByteArray("[B]") << false << QByteArray();
    // [A] goes behind [B] and all of its lines, not just behind the header; [C] stays last.
    QTest::newRow("section down past the next block")
        << QByteArray("[A]|.a1|[B]|.b1|[C]") << QByteArray("[A]") << false
        << QByteArray("[B]|.b1|[A]|.a1|[C]");
    QTest::newRow("second-to-last section down, last without lines")
        << QByteArray("[A]|.a1|[B]") << QByteArray("[A]") << false << QByteArray("[B]|[A]|.a1");
    // Down means to just before the line after the next one, at that line's depth. After a2 comes
    // x, so a1 lands in front of x as a sub-line of a2, and a2 opens to show it.
    QTest::newRow("line down into the next line's sub-lines")
        << QByteArray("+[A]|.a1|.a2|..x|.a3") << QByteArray("a1") << false
        << QByteArray("+[A]|.+a2|..a1|..x|.a3");
    // After a2 comes the header [B]. Going before it at its depth would make a1 a top-level line,
    // so a1 is put at the end of its own section instead.
    QTest::newRow("line down to the end of its section")
        << QByteArray("+[A]|.a1|.a2|[B]") << QByteArray("a1") << false
        << QByteArray("+[A]|.a2|.a1|[B]");
    QTest::newRow("line down to the end of a section with sub-lines")
        << QByteArray("+[A]|.a0|..z|.a1|.a2|[B]") << QByteArray("a1") << false << QByteArray();
    QTest::newRow("line down to the end of the document")
        << QByteArray("+[A]|.a1|.a2") << QByteArray("a1") << false << QByteArray("+[A]|.a2|.a1");
    // At the end of the document the next line comes up instead, to just under the line
    // displayed above it: inside the moved line's shown sub-lines.
    QTest::newRow("line with shown sub-lines down to the end of the document")
        << QByteArray("+[A]|.+a1|..x|.a2") << QByteArray("a1") << false
        << QByteArray("+[A]|.+a1|..a2|..x");
    // With x hidden, the line displayed above a2 is a1 itself, so a2 goes before a1 and x stays
    // under a1.
    QTest::newRow("line with hidden sub-lines down to the end of the document")
        << QByteArray("+[A]|.a1|..x|.a2") << QByteArray("a1") << false
        << QByteArray("+[A]|.a2|.a1|..x");
  }

  void moves() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, line);
    QFETCH(bool, up);
    QFETCH(QByteArray, after);

    load(before);
    // Taken before the click, so for a refused move the selection step must not have changed the
    // view either.
    const QByteArray unchanged = outline();
    click(line);
    // Read after the click, which writes the line's number there; a refused move must leave it
    // alone.
    const QString status = w().StatusBarIni->panelText(0);
    (up ? w().BDPlMoveUp : w().BDPlMoveDn)->click();

    // Checks the tree's own links before its shape is compared. An empty text means that nothing
    // was found to disagree.
    const QString inconsistency = IniOutline::inconsistency(w().Tree);
    QVERIFY2(inconsistency.isEmpty(), qPrintable(inconsistency));
    if (after.isEmpty()) {
      QCOMPARE(outline(), unchanged);
      QVERIFY(!w().IniModified);
      QCOMPARE(w().StatusBarIni->panelText(0), status);
    } else {
      QCOMPARE(outline(), after);
      QVERIFY(w().IniModified);
    }
    // The clicked line stays selected in every row, even where it was the next line that moved.
    verifySelection(line);
  }

  void movesNeedARememberedLine() {
    const QString file = m_dir->filePath(QStringLiteral("a.ini"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("[A]\r\na1\r\na2\r\n");
    out.close();
    m_dialogs->expectOpenFile(QStringLiteral("Odczyt pliku konfiguracyjnego"), file);
    // The file dialog's answer is queued before the button is pressed, because the press is what
    // asks for it.
    w().BWczytajPolik->click();
    w().TreeViewINI->expandAll();
    click("a2");
    // Reading the file again forgets the line; the tree's selection alone moves nothing.
    m_dialogs->expectOpenFile(QStringLiteral("Odczyt pliku konfiguracyjnego"), file);
    w().BWczytajPolik->click();
    setCurrent("a2");
    // The tree has a current line but SelectedNode is empty, and the move buttons go by the
    // remembered line, so neither may do anything.
    w().BDPlMoveUp->click();
    w().BDPlMoveDn->click();
    // This outline is made from the tree alone and carries no "+", so the expected text is the
    // same whether the view is open or not.
    QCOMPARE(IniOutline::of(w().Tree), QByteArray("[A]|.a1|.a2"));
    QVERIFY(!w().IniModified);
  }

  void placement_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("line"); // empty: no selected line
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("selected"); // the line selected afterwards

    const QString duplicate = QStringLiteral("KopiaRow");
    QTest::newRow("duplicate a line") << QByteArray("[General]|.bFull Screen=0|.iSize=1")
                                      << QByteArray("bFull Screen=0") << duplicate
                                      << QByteArray("+[General]|.bFull Screen=0|.;bFull "
                                                    "Screen=0|.iSize=1")
                                      << QByteArray("bFull Screen=0");
    QTest::newRow("duplicate the last line of a section")
        << QByteArray("+[A]|.a1|[B]") << QByteArray("a1") << duplicate
        << QByteArray("+[A]|.a1|;a1|[B]") << QByteArray("a1");
    QTest::newRow("duplicate a line with sub-lines: the copy leads them")
        << QByteArray("+[A]|.a1|..x|.a2") << QByteArray("a1") << duplicate
        << QByteArray("+[A]|.+a1|..;a1|..x|.a2") << QByteArray("a1");
    QTest::newRow("duplicate a section")
        << QByteArray("+[Display]|.x|[B]") << QByteArray("[Display]") << duplicate
        << QByteArray("+[Display]|.x|;[Display]|[B]") << QByteArray("[Display]");
    QTest::newRow("duplicate the last section: the copy leads its lines")
        << QByteArray("[A]|[B]|.b1") << QByteArray("[B]") << duplicate
        << QByteArray("[A]|+[B]|.;[B]|.b1") << QByteArray("[B]");
    QTest::newRow("duplicate the last node")
        << QByteArray("[A]|.a1|[B]") << QByteArray("[B]") << duplicate
        << QByteArray("[A]|.a1|[B]|;[B]") << QByteArray("[B]");

    const QString addLine = QStringLiteral("DodajSINI");
    QTest::newRow("add a line after a line")
        << QByteArray("[A]|.a1|.a2") << QByteArray("a1") << addLine
        << QByteArray("+[A]|.a1|.Nowa sekcja / klucz|.a2") << QByteArray("Nowa sekcja / klucz");
    QTest::newRow("add a line after a section")
        << QByteArray("+[A]|.a1|[B]") << QByteArray("[A]") << addLine
        << QByteArray("+[A]|.a1|Nowa sekcja /klucz|[B]") << QByteArray("Nowa sekcja /klucz");
    QTest::newRow("add a line after the last node")
        << QByteArray("[A]|.a1|[B]") << QByteArray("[B]") << addLine
        << QByteArray("[A]|.a1|[B]|Nowa sekcja /klucz") << QByteArray("Nowa sekcja /klucz");

    const QString addSubLine = QStringLiteral("DodajKINI");
    QTest::newRow("add a sub-line to a key line")
        << QByteArray("[A]|.a1|..x|.a2") << QByteArray("a1") << addSubLine
        << QByteArray("+[A]|.+a1|..x|.." + kSubLine + "|.a2") << kSubLine;
    QTest::newRow("add a sub-line to a section")
        << QByteArray("[A]|.a1|[B]") << QByteArray("[A]") << addSubLine
        << QByteArray("+[A]|.a1|." + kSubLine + "|[B]") << kSubLine;
    QTest::newRow("add a sub-line to an empty tree")
        << QByteArray() << QByteArray() << addSubLine << kSubLine << kSubLine;
    QTest::newRow("add a sub-line with no selected line")
        << QByteArray("[A]") << QByteArray() << addSubLine << QByteArray("[A]|" + kSubLine)
        << kSubLine;
  }

  void placement() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, line);
    QFETCH(QString, action);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, selected);

    load(before);
    if (!line.isEmpty())
      click(line);
    w().findChild<QAction *>(action)->trigger();

    QCOMPARE(outline(), after);
    QVERIFY(w().IniModified);
    verifySelection(selected);
    // Only the duplicate opens the key panel, on the original line (a section line shows its
    // name).
    const bool duplicated = action == QStringLiteral("KopiaRow");
    QCOMPARE(!w().DragPanelKey->isHidden(), duplicated);
    if (duplicated) {
      const QString key = w().BLDPEditKey->text(), value = w().BLDPEditValue->text();
      const QString shown = key.isEmpty() ? value : key + u'=' + value;
      QCOMPARE(line.startsWith('[') ? u'[' + shown + u']' : shown, QString::fromLatin1(line));
    }
  }

  void commandsNeedingALineDoNothingWithoutOne() {
    load("[A]|.a1");
    // DodajKINI is left out because it does work without a line, as the last two rows of
    // placement_data show.
    for (QAction *action : {w().KopiaRow, w().DodajSINI, w().KasujLinie, w().PrzeniesWiersz})
      action->trigger(); // an unexpected question would fail the test
    QCOMPARE(outline(), QByteArray("[A]|.a1"));
    QVERIFY(!w().IniModified);
    QVERIFY(w().DragPanelMove->isHidden());
  }

  void deleteLine() {
    load("+[Display]|.a|..x|.b|[B]|.b1");
    click("x");
    const QString status = w().StatusBarIni->panelText(0);

    // No: nothing goes, and the document is as modified as it was, with nothing to undo.
    setCurrent("[Display]");
    for (const bool modified : {false, true}) {
      w().IniModified = modified;
      m_dialogs->expectConfirm(QStringLiteral("Skasować [Display] ?"), false);
      w().KasujLinie->trigger();
      QCOMPARE(outline(), QByteArray("+[Display]|.a|..x|.b|[B]|.b1"));
      QCOMPARE(w().IniModified, modified);
      QVERIFY(!w().UndoStack->canUndo());
      QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("x"));
    }

    // Yes: the section goes with all its lines, and the remembered line with it.
    w().IniModified = false;
    m_dialogs->expectConfirm(QStringLiteral("Skasować [Display] ?"), true);
    w().KasujLinie->trigger();
    QCOMPARE(outline(), QByteArray("[B]|.b1"));
    QVERIFY(w().IniModified);
    QVERIFY(!w().SelectedNode);
    // No selection step: the status bar still shows the line clicked last.
    QCOMPARE(w().StatusBarIni->panelText(0), status);
    w().BDPlMoveDn->click();
    QCOMPARE(outline(), QByteArray("[B]|.b1"));

    // Deleting another line keeps the remembered one.
    load("+[A]|.a1|.a2");
    click("a1");
    setCurrent("a2");
    m_dialogs->expectConfirm(QStringLiteral("Skasować a2 ?"), true);
    w().KasujLinie->trigger();
    QCOMPARE(outline(), QByteArray("+[A]|.a1"));
    QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("a1"));
  }

  void expandAndCollapseAll() {
    load("[A]|.a1|..x|...y|[B]|.b1|[C]");
    w().RozwinListe->trigger();
    // [C] has no sub-lines and so gets no "+", while a1 and x are opened at their deeper levels
    // too.
    QCOMPARE(outline(), QByteArray("+[A]|.+a1|..+x|...y|+[B]|.b1|[C]"));
    w().ZwinListe->trigger();
    QCOMPARE(outline(), QByteArray("[A]|.a1|..x|...y|[B]|.b1|[C]"));
    // Opening and closing lines changes the view only, so the document must not count as edited.
    QVERIFY(!w().IniModified);
  }

  void rightClickKeepsTheSelection() {
    load("+[A]|.a1|.a2");
    // Unlike the other tests this one needs a shown window: the mouse position comes from the
    // laid-out row, and the menu has to become visible.
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    click("a1");
    QTreeView *tree = w().TreeViewINI;
    const QPoint a2 = tree->visualRect(w().TreeModel->indexOf(node("a2"))).center();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, a2);
    QCOMPARE(selectedText(), QByteArray("a1"));
    // The menu event that the system sends after the right button.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, a2, tree->viewport()->mapToGlobal(a2));
    QApplication::sendEvent(tree->viewport(), &menu);
    // Waits for the menu, which need not be up by the time sendEvent returns.
    QTRY_VERIFY(w().PopupMenutINI->isVisible());
    QCOMPARE(selectedText(), QByteArray("a1"));
    // Closed here so that no popup is left open when cleanup ends the window.
    w().PopupMenutINI->hide();
  }
};

VELDR_TEST(LineCommandsTest)
#include "LineCommandsTest.moc"
