#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "ini/IniTreeModel.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {
const QByteArray kDefaultText("Opis klucza - popraw lub wyczy\x9C\xE6"); // windows-1250
}

class DescriptionPanelTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  DbfCursor &active() { return w().Descriptions.ActiveSet; }

  void select(int line) {
    w().TreeViewINI->setFocus();
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(w().Tree.nodeAtLine(line)));
    w().TreeViewINIClick();
  }

  void enterMemo() {
    w().DBMText->setFocus(Qt::MouseFocusReason);
    QVERIFY(w().DBMText->hasFocus());
  }

  // Every record of the shown table as "KEY=text".
  QStringList records() {
    QStringList result;
    for (active().first(); !active().eof(); active().next())
      result << QString::fromLatin1(active().fieldText(QStringLiteral("klucz")).trimmed() + '=' +
                                    active().memoText(QStringLiteral("tekst")));
    return result;
  }

private Q_SLOTS:
  void init() {
    startWindow();
    QFile file(m_dir->filePath(QStringLiteral("Oblivion.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Display]\r\nbFull Screen=0\r\niSize W=1024\r\n");
    file.close();
    w().CurrentIniPath = file.fileName();
    w().Descriptions.DescriptionDir = m_dir->filePath(QStringLiteral("Oblivion"));
    w().ReloadGame(0);
    w().TreeViewINI->expandAll();
    w().show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  }

  void cleanup() { finish(); }

  void enteringAddsOneRecordForAnUndescribedLine() {
    select(1);
    QVERIFY(!w().DescriptionFound);
    enterMemo();
    QCOMPARE(records(),
             QStringList{QStringLiteral("BFULL SCREEN=") + QString::fromLatin1(kDefaultText)});
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("Opis klucza - popraw lub wyczyść"));
    QVERIFY(w().DescriptionFound);
    QCOMPARE(w().StatusBarIni->fontColor(), QColor(0, 0, 0));
    QCOMPARE(w().StatusBarIni->panelText(0), QString::number(active().recNo()));

    // Leaving resets the status bar; entering again adds nothing.
    select(1);
    QCOMPARE(w().StatusBarIni->fontColor(), QColor(0, 0, 0));
    enterMemo();
    QCOMPARE(records().size(), 1);
    // A described line: nothing added, the font stays red.
    QCOMPARE(w().StatusBarIni->fontColor(), QColor(255, 0, 0));
  }

  void typedTextIsWrittenWhenTheTreeTakesTheFocus() {
    select(2);
    enterMemo();
    w().DBMText->selectAll();
    QTest::keyClicks(w().DBMText, QStringLiteral("Szeroko"));
    w().DBMText->insertPlainText(QStringLiteral("ść"));
    QTest::keyClick(w().DBMText, Qt::Key_Return);
    QTest::keyClicks(w().DBMText, QStringLiteral("okna"));
    QVERIFY(active().isEditing());
    QTest::mouseClick(
        w().TreeViewINI->viewport(), Qt::LeftButton, {},
        w().TreeViewINI->visualRect(w().TreeModel->indexOf(w().Tree.nodeAtLine(1))).center());
    QVERIFY(!active().isEditing());
    QCOMPARE(w().StatusBarIni->panelWidth(0), 32);
    // Another cursor on the file sees the text, lines ending in CR LF.
    DbfCursor other;
    other.setFolder(active().folder());
    other.setTableName(active().tableName());
    other.open();
    DescriptionTables::BuildKeyIndex(other, QStringLiteral("test.cdx"));
    QVERIFY(other.find("ISIZE W", false, false));
    QCOMPARE(other.memoText(QStringLiteral("tekst")), QByteArray("Szeroko\x9C\xE6\r\nokna"));
    // The memo now shows the clicked line's record: none found, so the last one in key order.
    QVERIFY(!w().DescriptionFound);
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("Szerokość\nokna"));
  }

  void enteringBeforeAnySelectionAddsABlankKey() {
    enterMemo();
    QCOMPARE(records(), QStringList{QStringLiteral("=") + QString::fromLatin1(kDefaultText)});
  }

  void popupMenu() {
    auto *menu = w().findChild<QMenu *>(QStringLiteral("PopupMenuOpisIni"));
    QStringList captions;
    for (QAction *action : menu->actions())
      captions << action->text();
    QCOMPARE(captions,
             (QStringList{QStringLiteral("Powrót"), QStringLiteral("Pobierz plik opisu"),
                          QStringLiteral("Przywróć domyślny"), QStringLiteral("Zapisz jako ..."),
                          QStringLiteral("Pobierz opisy")}));
    QCOMPARE(menu->defaultAction()->objectName(), QStringLiteral("MenuItemPowrot"));
    w().StatusBarIni->setPanelText(1, QStringLiteral("KEY"));
    w().PopupMenuOpisIniPopup();
    QVERIFY(w().StatusBarIni->hintMode());
    QCOMPARE(w().StatusBarIni->panelWidth(0), 254);
    QCOMPARE(w().StatusBarIni->panelText(1), QString());
    // The own table is shown: nothing to merge.
    QVERIFY(!w().findChild<QAction *>(QStringLiteral("UzupelnijOpis1"))->isEnabled());
    // In hint mode panel 0 shows the highlighted item's hint.
    Q_EMIT menu->hovered(w().findChild<QAction *>(QStringLiteral("MenuItemRestore")));
    QCOMPARE(w().StatusBarIni->panelText(0), QStringLiteral("Domyślny opis kluczy."));
    w().findChild<QAction *>(QStringLiteral("MenuItemPowrot"))->trigger();
    QVERIFY(!w().StatusBarIni->hintMode());
    QCOMPARE(w().StatusBarIni->panelWidth(0), 32);
  }
};

VELDR_TEST(DescriptionPanelTest)
#include "DescriptionPanelTest.moc"
