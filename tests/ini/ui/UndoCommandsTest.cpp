#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "ini/IniTreeModel.h"
#include "ini/IniWriter.h"
#include "platform/ui/DragPanel.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {
using TestRegistry::writeAll;

// Empty lines, a line end of its own and a last line without one: undone steps give these bytes
// back exactly.
const QByteArray kFile = QByteArrayLiteral("; top\r\n[General]\r\nsLanguage=ENGLISH\r\n\r\n"
                                           "[Display]\r\nfDefaultFOV=75.0000\r\niSize W=1024\n"
                                           "[Audio]\r\nfVolume=1");
} // namespace

// Undo and redo of the tree's commands on a shown window, through the tool-bar buttons, the
// "Edycja" menu and the keyboard.
class UndoCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }

  void load(const QByteArray &bytes) {
    const QString path = m_dir->filePath(QStringLiteral("Oblivion.ini"));
    writeAll(path, bytes);
    w().CurrentIniPath = path;
    w().Descriptions.DescriptionDir = m_dir->filePath(QStringLiteral("Oblivion"));
    w().ReloadGame(0);
    w().TreeViewINI->expandAll();
  }

  IniNode line(const QByteArray &text) {
    IniNode found;
    w().Tree.walk([&](IniNode node, int) {
      if (!found && w().Tree.text(node) == text)
        found = node;
    });
    return found;
  }

  // A click on the line: selected, and the selection step run.
  void click(const QByteArray &text) {
    const IniNode node = line(text);
    QVERIFY2(node, text.constData());
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(node));
    w().TreeViewINIClick();
  }

  QByteArray document() { return IniWriter::toBytes(w().Tree); }

  // The command as the user gives it, on the selected line.
  void run(const QString &command) {
    if (command == u"key") {
      w().TreeViewINIDblClick();
      w().BLDPEditValue->setText(QStringLiteral("90.0000"));
      w().BLDPZapisz->click();
    } else if (command == u"duplicate") {
      w().KopiaRow->trigger();
    } else if (command == u"add line") {
      w().DodajSINI->trigger();
    } else if (command == u"add sub-line") {
      w().DodajKINI->trigger();
    } else if (command == u"delete") {
      m_dialogs->expectConfirm(QStringLiteral("Skasować [Display] ?"), true);
      w().KasujLinie->trigger();
    } else if (command == u"up" || command == u"down") {
      w().PrzeniesWiersz->trigger();
      (command == u"up" ? w().BDPlMoveUp : w().BDPlMoveDn)->click();
    } else {
      QFAIL(qPrintable(command));
    }
  }

  // The line the window shows as selected: remembered, current in the tree, and in the status bar.
  void verifySelection(const QByteArray &text) {
    QCOMPARE(w().Tree.text(w().SelectedNode), text);
    QCOMPARE(w().TreeModel->nodeOf(w().TreeViewINI->currentIndex()), w().SelectedNode);
    QCOMPARE(w().StatusBarIni->panelText(0), QString::number(w().Tree.lineOf(w().SelectedNode)));
  }

private Q_SLOTS:
  void init() {
    startWindow();
    w().show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  }

  void cleanup() {
    // Closing asks about edits left unsaved.
    w().IniModified = false;
    finish();
  }

  void buttonsAndMenu() {
    // After the save button, with icons, disabled while there is nothing to take back.
    QVERIFY(w().BCofnij->x() > w().BZapiszPolik->x());
    QVERIFY(w().BPonow->x() > w().BCofnij->x());
    QVERIFY(w().ABLng->x() > w().BPonow->x());
    QVERIFY(!w().BCofnij->icon().isNull());
    QVERIFY(!w().BPonow->icon().isNull());
    QVERIFY(!w().BCofnij->isEnabled());
    QVERIFY(!w().BPonow->isEnabled());
    QVERIFY(!w().Cofnij1->isEnabled());
    QCOMPARE(w().BCofnij->toolTip(), QStringLiteral("Cofnij"));
    QCOMPARE(w().BPonow->toolTip(), QStringLiteral("Ponów"));
    // Descriptions are written as they are typed; the hint says they are not taken back.
    QVERIFY(w().BCofnij->whatsThis().contains(QStringLiteral("Opisy kluczy")));

    // "Plik" and "Edycja" at the left of the main menu; "Edycja" has the tree's line commands.
    const QList<QAction *> menus = w().MainMenuINI->actions();
    QCOMPARE(menus.at(0)->menu(), w().Plik1);
    QCOMPARE(menus.at(1)->menu(), w().Edycja1);
    QStringList captions;
    for (QAction *item : w().Edycja1->actions())
      if (!item->isSeparator())
        captions << item->text();
    QCOMPARE(captions, (QStringList{u"&Cofnij"_s, u"&Ponów"_s, u"&Rozwiń listę"_s, u"&Zwiń listę"_s,
                                    u"&Duplikat"_s, u"Dodaj &linię"_s, u"Dodaj &sublinię"_s,
                                    u"&Kasuj linię"_s, u"Prze&nieś"_s,
                                    u"Przywróć &wartość domyślną"_s, u"Poprawki &INI…"_s}));
    QCOMPARE(w().Cofnij1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(w().Ponow1->shortcuts(),
             (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")),
                                  QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
  }

  // Each command is one step: undone, the document is the file read, byte for byte, and holds no
  // unsaved edits; made again, it is the command's result.
  void everyCommandIsOneStep_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("selected");
    QTest::addColumn<QString>("step");
    QTest::newRow("key panel save") << QStringLiteral("key") << QByteArray("fDefaultFOV=75.0000")
                                    << QStringLiteral("Zapisz fDefaultFOV");
    QTest::newRow("duplicate") << QStringLiteral("duplicate") << QByteArray("sLanguage=ENGLISH")
                               << QStringLiteral("Duplikat sLanguage=ENGLISH");
    QTest::newRow("add line") << QStringLiteral("add line") << QByteArray("[General]")
                              << QStringLiteral("Dodaj linię");
    QTest::newRow("add sub-line") << QStringLiteral("add sub-line") << QByteArray("iSize W=1024")
                                  << QStringLiteral("Dodaj sublinię");
    QTest::newRow("delete a section") << QStringLiteral("delete") << QByteArray("[Display]")
                                      << QStringLiteral("Kasuj linię [Display]");
    QTest::newRow("move up") << QStringLiteral("up") << QByteArray("iSize W=1024")
                             << QStringLiteral("Przenieś iSize W=1024");
    QTest::newRow("move a section down") << QStringLiteral("down") << QByteArray("[General]")
                                         << QStringLiteral("Przenieś [General]");
  }

  void everyCommandIsOneStep() {
    QFETCH(QString, command);
    QFETCH(QByteArray, selected);
    QFETCH(QString, step);
    load(kFile);
    click(selected);
    run(command);
    const QByteArray after = document();
    QVERIFY(after != kFile);
    QVERIFY(w().IniModified);
    QCOMPARE(w().UndoStack->count(), 1);
    QVERIFY(w().BCofnij->isEnabled());
    QVERIFY(!w().BPonow->isEnabled());
    QCOMPARE(w().BCofnij->toolTip(), QStringLiteral("Cofnij: ") + step);

    w().BCofnij->click();
    QCOMPARE(document(), kFile);
    QVERIFY(!w().IniModified);
    QVERIFY(!w().BCofnij->isEnabled());
    QVERIFY(w().BPonow->isEnabled());
    QCOMPARE(w().BPonow->toolTip(), QStringLiteral("Ponów: ") + step);

    w().Ponow1->trigger();
    QCOMPARE(document(), after);
    QVERIFY(w().IniModified);
    QCOMPARE(w().BCofnij->toolTip(), QStringLiteral("Cofnij: ") + step);
    w().Cofnij1->trigger();
    QCOMPARE(document(), kFile);
  }

  // Commands that change nothing leave the history and the document as they were, and so does
  // "Kasuj linię" answered No.
  void noStepWithoutAChange() {
    load(kFile);
    click("[Audio]");
    w().PrzeniesWiersz->trigger();
    w().BDPlMoveDn->click();
    click("sLanguage=ENGLISH");
    w().BDPlMoveDn->click();
    m_dialogs->expectConfirm(QStringLiteral("Skasować sLanguage=ENGLISH ?"), false);
    w().KasujLinie->trigger();
    QCOMPARE(w().UndoStack->count(), 0);
    QVERIFY(!w().BCofnij->isEnabled());
    QCOMPARE(document(), kFile);
    QVERIFY(!w().IniModified);
  }

  void keys() {
    load(kFile);
    click("fDefaultFOV=75.0000");
    run(QStringLiteral("key"));
    click("[General]");
    run(QStringLiteral("add sub-line"));
    const QByteArray both = document();
    w().TreeViewINI->setFocus();
    QTest::keyClick(w().TreeViewINI, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w().TreeViewINI, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(document(), kFile);
    QTest::keyClick(w().TreeViewINI, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w().UndoStack->index(), 1);
    QTest::keyClick(w().TreeViewINI, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(document(), both);
  }

  // Undo and redo select the changed line, open its section and run the selection step; the key
  // panel of a line an undo took away closes.
  void stepsShowTheirLine() {
    load(kFile);
    click("iSize W=1024");
    run(QStringLiteral("add sub-line"));
    const QByteArray added = w().Tree.text(w().SelectedNode);
    w().TreeViewINIDblClick();
    QVERIFY(w().DragPanelKey->isVisible());
    click("fVolume=1");

    w().BCofnij->click();
    QVERIFY(!w().DragPanelKey->isVisible());
    verifySelection("iSize W=1024");

    w().TreeViewINI->collapseAll();
    w().BPonow->click();
    verifySelection(added);
    QVERIFY(w().TreeViewINI->isExpanded(w().TreeModel->indexOf(line("iSize W=1024"))));

    // A changed value: its line is shown again, its key panel stays with it.
    click("fDefaultFOV=75.0000");
    run(QStringLiteral("key"));
    click("; top");
    w().BCofnij->click();
    verifySelection("fDefaultFOV=75.0000");
  }

  // A key panel open on a line that an undo or redo changes shows what the line holds now, so
  // that its "Zapisz" never writes the undone text back.
  void keyPanelFollowsItsLineThroughUndo() {
    load(kFile);
    click("iSize W=1024");
    w().TreeViewINIDblClick();
    w().BLDPEditKey->setText(QStringLiteral("iSize H"));
    w().BLDPZapisz->click();
    w().TreeViewINIDblClick();
    QCOMPARE(w().BLDPEditKey->text(), QStringLiteral("iSize H"));
    w().BCofnij->click();
    QVERIFY(w().DragPanelKey->isVisible());
    QCOMPARE(w().BLDPEditKey->text(), QStringLiteral("iSize W"));
    w().BLDPZapisz->click();
    QCOMPARE(document(), kFile);
    QVERIFY(!w().IniModified);
    QCOMPARE(w().UndoStack->index(), 0);
    w().TreeViewINIDblClick();
    w().BPonow->click();
    QCOMPARE(w().BLDPEditKey->text(), QStringLiteral("iSize H"));
    QCOMPARE(w().StatusBarIni->panelText(1), QStringLiteral("ISIZE H").leftJustified(48));
  }

  // Reading the file again, opening another and choosing a game start a new history.
  void readingClearsTheHistory() {
    load(kFile);
    click("[General]");
    run(QStringLiteral("add line"));
    QCOMPARE(w().UndoStack->count(), 1);
    w().ReloadGame(0);
    QCOMPARE(w().UndoStack->count(), 0);
    QVERIFY(!w().BCofnij->isEnabled());

    click("[General]");
    run(QStringLiteral("add line"));
    const QString other = m_dir->filePath(QStringLiteral("other.ini"));
    writeAll(other, "[A]\r\n");
    m_dialogs->expectConfirmOrCancel(QStringLiteral("Zapisać ?"), Dialogs::Answer::No)
        .expectOpenFile(QStringLiteral("Odczyt pliku konfiguracyjnego"), other);
    w().Otworz1->trigger();
    QCOMPARE(w().UndoStack->count(), 0);
    QVERIFY(!w().IniModified);
    QCOMPARE(document(), QByteArray("[A]\r\n"));
  }
};

VELDR_TEST(UndoCommandsTest)
#include "UndoCommandsTest.moc"
