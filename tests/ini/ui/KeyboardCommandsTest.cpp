#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "../ViewOutline.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TZAnulujClose.h"
#include "ini/IniTreeModel.h"
#include "platform/ui/DragPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {
const QByteArray kDocument = QByteArrayLiteral("+[A]|.a1|.a2|.a3|[B]|.b1");
} // namespace

// The keyboard on a shown, active window: every key runs the handler its mouse path runs.
class KeyboardCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }

  IniNode node(const QByteArray &text) { return ViewOutline::find(w().Tree, text); }

  // The tree holds the focus with the line current, as after the arrow keys.
  void focusLine(const QByteArray &text) {
    w().TreeViewINI->setFocus();
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(node(text)));
  }

  QByteArrayList lines() {
    QByteArrayList result;
    w().Tree.walk(
        [&](IniNode line, int depth) { result << QByteArray(depth, '.') + w().Tree.text(line); });
    return result;
  }

private Q_SLOTS:
  void init() {
    startWindow();
    for (qint32 id : ViewOutline::build(w().Tree, kDocument))
      w().TreeViewINI->expand(w().TreeModel->indexOf(IniNode::fromId(id)));
    w().IniModified = false;
    w().show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  }

  void cleanup() {
    // Closing asks about the edits the keys made.
    w().IniModified = false;
    finish();
  }

  void enterOpensTheKeyPanelAndEscapeClosesThePanels() {
    focusLine("a2");
    QTest::keyClick(w().TreeViewINI, Qt::Key_Return);
    QVERIFY(w().DragPanelKey->isVisible());
    QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("a2"));
    w().PrzeniesWiersz->trigger();
    QVERIFY(w().DragPanelMove->isVisible());
    QTest::keyClick(w().TreeViewINI, Qt::Key_Escape);
    QVERIFY(!w().DragPanelKey->isVisible());
    QVERIFY(!w().DragPanelMove->isVisible());
  }

  // Enter on a line puts the typing into the panel's value field; Enter there writes the line as
  // "Zapisz" does, Escape closes the panel unwritten, and either way the tree has the focus back
  // on the line the panel edited.
  void theKeyPanelByKeyboard() {
    w().Tree.setText(node("a2"), "sA=2");
    focusLine("sA=2");
    QTest::keyClick(w().TreeViewINI, Qt::Key_Return);
    QVERIFY(w().DragPanelKey->isVisible());
    QVERIFY(w().BLDPEditValue->hasFocus());
    QVERIFY(w().BLDPZapisz->isDefault());
    QTest::keyClicks(w().BLDPEditValue, QStringLiteral("7"));
    QTest::keyClick(w().BLDPEditValue, Qt::Key_Return);
    QVERIFY(!w().DragPanelKey->isVisible());
    QCOMPARE(w().Tree.text(node("sA=7")), QByteArray("sA=7"));
    QVERIFY(w().IniModified);
    QVERIFY(w().TreeViewINI->hasFocus());
    QCOMPARE(w().TreeModel->nodeOf(w().TreeViewINI->currentIndex()), node("sA=7"));

    // Enter in the key field writes too.
    QTest::keyClick(w().TreeViewINI, Qt::Key_Return);
    QVERIFY(w().BLDPEditValue->hasFocus());
    QTest::keyClick(w().BLDPEditValue, Qt::Key_Tab);
    QVERIFY(w().BLDPEditKey->hasFocus());
    QTest::keyClicks(w().BLDPEditKey, QStringLiteral("B"));
    QTest::keyClick(w().BLDPEditKey, Qt::Key_Enter);
    QVERIFY(!w().DragPanelKey->isVisible());
    QVERIFY(!node("B=7").isNull());
    QVERIFY(w().TreeViewINI->hasFocus());

    // Escape: nothing written, the focus back in the tree on the line.
    QTest::keyClick(w().TreeViewINI, Qt::Key_Return);
    QVERIFY(w().BLDPEditValue->hasFocus());
    QTest::keyClicks(w().BLDPEditValue, QStringLiteral("9"));
    QTest::keyClick(w().BLDPEditValue, Qt::Key_Escape);
    QVERIFY(!w().DragPanelKey->isVisible());
    QVERIFY(!node("B=7").isNull());
    QVERIFY(w().TreeViewINI->hasFocus());
    QCOMPARE(w().TreeModel->nodeOf(w().TreeViewINI->currentIndex()), node("B=7"));
  }

  void altArrowsMoveTheCurrentLine() {
    focusLine("a2");
    QTest::keyClick(w().TreeViewINI, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(lines(), (QByteArrayList{"[A]", ".a1", ".a3", ".a2", "[B]", ".b1"}));
    QVERIFY(w().IniModified);
    QTest::keyClick(w().TreeViewINI, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(w().TreeViewINI, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(lines(), (QByteArrayList{"[A]", ".a2", ".a1", ".a3", "[B]", ".b1"}));
  }

  void deleteAsksFirst() {
    QCOMPARE(w().KasujLinie->shortcut(), QKeySequence(QKeySequence::Delete));
    focusLine("a1");
    m_dialogs->expectConfirm(QStringLiteral("Skasować a1 ?"), false);
    QTest::keyClick(w().TreeViewINI, Qt::Key_Delete);
    QCOMPARE(lines().size(), 6);
    m_dialogs->expectConfirm(QStringLiteral("Skasować a1 ?"), true);
    QTest::keyClick(w().TreeViewINI, Qt::Key_Delete);
    QCOMPARE(lines(), (QByteArrayList{"[A]", ".a2", ".a3", "[B]", ".b1"}));
  }

  void searchKeys() {
    focusLine("[A]");
    QTest::keyClick(w().TreeViewINI, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w().SearchText->hasFocus());
    w().SearchText->setText(QStringLiteral("a2"));
    QTest::keyClick(w().SearchText, Qt::Key_F3);
    QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("a2"));
    w().SearchText->setText(QStringLiteral("a"));
    QTest::keyClick(w().TreeViewINI, Qt::Key_F3);
    QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("a3"));
    QTest::keyClick(w().TreeViewINI, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("a2"));
  }

  // F3 and Shift+F3 are the two search buttons' keys: a button a miss has greyed out does not
  // search by its key either, and both come back as soon as a search could find something new
  // (another line, another text, another option).
  void searchKeysFollowTheButtons() {
    const QString noData = QStringLiteral("Brak danych !");
    w().SearchText->setText(QStringLiteral("b1"));
    focusLine("a1");
    QTest::keyClick(w().TreeViewINI, Qt::Key_F3);
    QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("b1"));
    m_dialogs->expectWarning(noData);
    QTest::keyClick(w().TreeViewINI, Qt::Key_F3);
    QVERIFY(!w().ButtonININext->isEnabled());
    QTest::keyClick(w().TreeViewINI, Qt::Key_F3); // no second message
    QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("b1"));

    focusLine("a1");
    QVERIFY(w().ButtonININext->isEnabled());
    QTest::keyClick(w().TreeViewINI, Qt::Key_F3);
    QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("b1"));

    w().SearchText->setText(QStringLiteral("a"));
    m_dialogs->expectWarning(noData);
    QTest::keyClick(w().TreeViewINI, Qt::Key_F3);
    QVERIFY(!w().ButtonININext->isEnabled());
    w().SearchText->setText(QStringLiteral("A"));
    QVERIFY(w().ButtonININext->isEnabled());
    m_dialogs->expectWarning(noData);
    QTest::keyClick(w().TreeViewINI, Qt::Key_F3);
    w().CBLiterki->setChecked(true);
    QVERIFY(w().ButtonININext->isEnabled());

    focusLine("[A]");
    m_dialogs->expectWarning(noData);
    QTest::keyClick(w().TreeViewINI, Qt::Key_F3, Qt::ShiftModifier);
    QVERIFY(!w().ButtonINIPrev->isEnabled());
    QTest::keyClick(w().TreeViewINI, Qt::Key_F3, Qt::ShiftModifier); // no second message
    focusLine("b1");
    QVERIFY(w().ButtonINIPrev->isEnabled());
  }

  // F10 opens the menu bar's first menu; Alt and a title's letter open that menu.
  void menuBarByKeyboard() {
    focusLine("a1");
    QTest::keyClick(w().TreeViewINI, Qt::Key_F10);
    QTRY_VERIFY(w().Plik1->isVisible());
    QCOMPARE(w().MainMenuINI->activeAction(), w().Plik1->menuAction());
    w().Plik1->close();
    QTRY_VERIFY(!w().Plik1->isVisible());
    QTest::keyClick(w().TreeViewINI, Qt::Key_I, Qt::AltModifier);
    QTRY_VERIFY(w().Inne1->isVisible());
    w().Inne1->close();
  }

  void ctrlQEndsThroughTheCloseQuestion() {
    QCOMPARE(w().Zakocz1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    w().IniModified = true;
    // The unsaved-changes window is asked; its cancel keeps the program open.
    m_dialogs->expectExec(QStringLiteral("ZAnulujClose"), TZAnulujClose::KeepRunning);
    QTest::keyClick(w().TreeViewINI, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(w().isVisible());
  }
};

VELDR_TEST(KeyboardCommandsTest)
#include "KeyboardCommandsTest.moc"
