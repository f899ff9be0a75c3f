#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "ini/IniTreeModel.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {
const QString kLoadTitle = QStringLiteral("Pliki opisów kluczy");
const QString kSaveTitle = QStringLiteral("Zapis pliku");
const QString kAskMerge = QStringLiteral("Czy na pewno chcesz wczytać opisy kluczy z tego pliku :");
const QString kMerged = QStringLiteral("Twój plik został uzupełniony i ponownie wczytany!");
const QString kNothingToAdd = QStringLiteral(
    "Nie ma nic do dodania: Twoje opisy zawierają już wszystko, co podaje ten plik.");
const QString kOwnFile = QStringLiteral("Wczytany plik opisów to Twój plik opisów, wczytaj inny !");
const QString kNoTable = QStringLiteral("Brak pliku *.dbf lub *.dbt !");
const QString kSave = QStringLiteral("Zapisać ?");
const QString kOverwrite = QStringLiteral("Ten plik istnieje - nadpisać ?");

// A description table with these records (key = text).
void makeTable(const QString &path, const QList<QPair<QByteArray, QByteArray>> &records) {
  DbfCursor table;
  table.setFolder(QFileInfo(path).absolutePath());
  table.setTableName(QFileInfo(path).fileName());
  QDir().mkpath(table.folder());
  QVERIFY(DescriptionTables::CreateDescriptionTable(table));
  table.open();
  for (const auto &[key, text] : records) {
    table.insert();
    table.setFieldText(QStringLiteral("klucz"), key);
    table.setMemoText(QStringLiteral("tekst"), text);
    table.post();
  }
}

// Reads through a cursor of its own, so the result is what the files hold and not the state of the
// window's cursor.
QStringList recordsOf(const QString &path) {
  DbfCursor table;
  table.setFolder(QFileInfo(path).absolutePath());
  table.setTableName(QFileInfo(path).fileName());
  table.open();
  DescriptionTables::BuildKeyIndex(table, QStringLiteral("test.cdx"));
  QStringList result;
  for (table.first(); !table.eof(); table.next())
    result << QString::fromLatin1(table.fieldText(QStringLiteral("klucz")) + '=' +
                                  table.memoText(QStringLiteral("tekst")));
  return result;
}
} // namespace

class DescriptionFileCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  QString own() const { return m_dir->filePath(QStringLiteral("Oblivion/Oblivion.dbf")); }
  // A friend's table: the same name as the own one, in another folder, its memo file in capitals.
  QString friendTable() const { return m_dir->filePath(QStringLiteral("friend/Oblivion.dbf")); }

  // The item is the object name of an existing action, since the pointer is used unchecked.
  void trigger(const char *item) { w().findChild<QAction *>(QLatin1String(item))->trigger(); }

  void loadFriend() {
    m_dialogs->expectOpenFile(kLoadTitle, friendTable());
    trigger("MenuItemLoad");
  }

private Q_SLOTS:
  void init() {
    startWindow();
    // The keys cover the merge cases: BFULL SCREEN has texts differing only in case, spacing and
    // punctuation, ISIZE W is empty here but filled in the friend's table, SONLY and SNEW each
    // exist on one side only.
    makeTable(own(), {{"BFULL SCREEN", "own text"}, {"ISIZE W", ""}, {"SONLY", "mine"}});
    makeTable(friendTable(),
              {{"BFULL SCREEN", "Own  TEXT!"}, {"ISIZE W", "width"}, {"SNEW", "not added"}});
    // The capitals make loading find OBLIVION.DBT for Oblivion.dbf even where file names are
    // case-sensitive.
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("friend/Oblivion.dbt")),
                          m_dir->filePath(QStringLiteral("friend/OBLIVION.DBT"))));
    writeAll(m_dir->filePath(QStringLiteral("Oblivion.ini")),
             "[Display]\r\nbFull Screen=0\r\niSize W=1024\r\n");
    // Both paths are set before ReloadGame(), which opens the own table from them.
    w().CurrentIniPath = m_dir->filePath(QStringLiteral("Oblivion.ini"));
    w().DescriptionDir = m_dir->filePath(QStringLiteral("Oblivion"));
    w().ReloadGame(0);
  }

  void cleanup() { finish(); }

  // A friend's file of the same name is another file: it is shown and can be merged.
  void loadAnotherFile() {
    auto *shown = w().findChild<QLabel *>(QStringLiteral("LOpisyPlik"));
    // isHidden() gives the label's own state; isVisible() would also be false whenever the window
    // itself is not shown.
    QVERIFY(shown && shown->isHidden());
    loadFriend();
    // Above the memo, the file that typing now goes into, with its whole path.
    QVERIFY(!shown->isHidden());
    QVERIFY2(shown->text().contains(QDir::toNativeSeparators(
                 QFileInfo(w().Descriptions.ActiveSet.filePath()).absoluteFilePath())),
             qPrintable(shown->text()));
    // As plain text, a path containing markup characters is shown literally.
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    QCOMPARE(QFileInfo(w().Descriptions.ActiveSet.filePath()).canonicalFilePath(),
             QFileInfo(friendTable()).canonicalFilePath());
    QVERIFY(w().Descriptions.OtherFileShown());
    // The handler that runs when the menu opens updates the merge item, so it is called before the
    // item is checked.
    w().PopupMenuOpisIniPopup();
    QVERIFY(w().findChild<QAction *>(QStringLiteral("UzupelnijOpis1"))->isEnabled());
    QVERIFY(!w().IniModified);
    trigger("MenuItemRestore");
    QVERIFY(shown->isHidden());
  }

  // A name without its memo file, or a file that is no table, leaves the shown table.
  void unloadableFilesChangeNothing() {
    writeAll(m_dir->filePath(QStringLiteral("lonely.dbf")), "x");
    m_dialogs->expectOpenFile(kLoadTitle, m_dir->filePath(QStringLiteral("lonely.dbf")))
        .expectWarning(kNoTable);
    trigger("MenuItemLoad");
    // Here both files of the pair exist, so the load gets past the missing-file warning and fails
    // on the content instead.
    writeAll(m_dir->filePath(QStringLiteral("bad.dbf")), "not a table at all");
    writeAll(m_dir->filePath(QStringLiteral("bad.dbt")), "");
    m_dialogs->expectOpenFile(kLoadTitle, m_dir->filePath(QStringLiteral("bad.dbf")))
        .expectError(QStringLiteral("bad.dbf"));
    trigger("MenuItemLoad");
    QCOMPARE(w().Descriptions.ActiveSet.filePath(), own());
    // The path alone would not show that the own table is open again after the failed load.
    QVERIFY(w().Descriptions.ActiveSet.isOpen());
    QVERIFY(!w().Descriptions.OtherFileShown());
  }

  void mergeNeedsAnotherFile() {
    m_dialogs->expectWarning(kOwnFile);
    // The menu's opening handler has not run, so the item is not greyed and the command itself has
    // to refuse.
    trigger("UzupelnijOpis1");
  }

  // The merge asks, asks about unsaved edits before anything is written, backs the own table up
  // and shows the own table again.
  void merge() {
    const QByteArray before = readAll(own());
    loadFriend();
    // The question names the whole path: a friend's file may have the own file's name.
    const QString askMerge = kAskMerge +
                             QDir::toNativeSeparators(w().Descriptions.ActiveSet.filePath()) +
                             QStringLiteral(" ?");
    w().SetState(4);
    m_dialogs->expectConfirm(askMerge, true).expectConfirmOrCancel(kSave, Dialogs::Answer::Cancel);
    trigger("UzupelnijOpis1");
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("History"))));
    QCOMPARE(readAll(own()), before);

    m_dialogs->expectConfirm(askMerge, true)
        .expectConfirmOrCancel(kSave, Dialogs::Answer::No)
        .expectWarning(kMerged + QStringLiteral("\nDodano kluczy: 0, uzupełniono opisów: 1."));
    trigger("UzupelnijOpis1");
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("History/Oblivion.dbf.~1~"))), before);
    QCOMPARE(recordsOf(own()),
             (QStringList{QStringLiteral("BFULL SCREEN=own text"),
                          QStringLiteral("ISIZE W=width\r\n"), QStringLiteral("SONLY=mine")}));
    QCOMPARE(w().Descriptions.ActiveSet.filePath(), own());
    QVERIFY(!w().IniModified);

    // The same file again brings nothing new, and the report says so.
    const QByteArray merged = readAll(own());
    loadFriend();
    m_dialogs->expectConfirm(askMerge, true).expectWarning(kNothingToAdd);
    trigger("UzupelnijOpis1");
    QCOMPARE(readAll(own()), merged);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("History/Oblivion.dbf.~2~"))));
  }

  // Never onto a table the program reads; another extension becomes ".dbf"; an existing pair
  // is asked about.
  void saveAs() {
    loadFriend();
    // The friend's table is the one shown, yet the own table is still refused as a target.
    m_dialogs->expectSaveFile(kSaveTitle, own()).expectError(QStringLiteral("Oblivion.dbf"));
    trigger("MenuItemSave");
    m_dialogs->expectSaveFile(kSaveTitle, m_dir->filePath(QStringLiteral("kopia.txt")));
    trigger("MenuItemSave");
    QCOMPARE(recordsOf(m_dir->filePath(QStringLiteral("kopia.dbf"))), recordsOf(friendTable()));
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("kopia.dbt"))));
    const QByteArray copy = readAll(m_dir->filePath(QStringLiteral("kopia.dbf")));
    // The capitals name the existing kopia pair, so the overwrite question must come up whatever
    // the case; declining leaves the bytes unchanged.
    m_dialogs->expectSaveFile(kSaveTitle, m_dir->filePath(QStringLiteral("KOPIA.DBF")))
        .expectConfirm(kOverwrite, false);
    trigger("MenuItemSave");
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("kopia.dbf"))), copy);
  }
};

VELDR_TEST(DescriptionFileCommandsTest)
#include "DescriptionFileCommandsTest.moc"
