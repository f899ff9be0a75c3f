#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "descriptions/StarterDescriptions.h"
#include "ini/IniTreeModel.h"
#include "ini/KeyName.h"
#include "platform/AnsiCodec.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

using StarterDescriptions::Language;
using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {

const QString kAskIni = QStringLiteral("Ścieżka dostępu do pliku \"Oblivion.ini\" różni się od "
                                       "zdefiniowanej w liście gier, poprawić ?");
const QString kAskExe = QStringLiteral("Ścieżka dostępu pliku wykonywalnego gry Oblivion różni "
                                       "się od zdefiniowanej w liście gier, poprawić ?");
const QString kAskMerge = QStringLiteral("Czy na pewno chcesz wczytać opisy kluczy z tego pliku :");
const QString kMerged = QStringLiteral("Twój plik został uzupełniony i ponownie wczytany!");
const QString kNothingToAdd = QStringLiteral(
    "Nie ma nic do dodania: Twoje opisy zawierają już wszystko, co podaje ten plik.");
const QString kNoTable = QStringLiteral("Brak pliku *.dbf lub *.dbt !");

// Sets an environment variable for the life of the object.
class EnvironmentValue {
public:
  EnvironmentValue(const char *name, const QString &value) : m_name(name) {
    qputenv(name, QFile::encodeName(value));
  }
  ~EnvironmentValue() { qunsetenv(m_name); }

private:
  const char *m_name;
};

QList<StarterDescriptions::Entry> shippedEntries() {
  return StarterDescriptions::parse(
      readAll(QStringLiteral(VELDR_SOURCE_DIR "/resources/descriptions/oblivion-starter.txt")));
}

// The shipped text of a key, as its table holds it.
QByteArray shippedText(const QByteArray &key, Language language) {
  for (const StarterDescriptions::Entry &entry : shippedEntries())
    if (entry.key == key)
      return AnsiCodec::encode(language == Language::Polish ? entry.polish : entry.english,
                               AnsiCodec::Purpose::Memo)
          .bytes;
  return {};
}

// The shipped Polish table, where the window finds it.
QString starterPl() {
  return StarterDescriptions::findTable(
      QStringLiteral("PLK"),
      StarterDescriptions::searchFolders(QCoreApplication::applicationDirPath()));
}

DbfCursor &openTable(DbfCursor &table, const QString &path) {
  table.setFolder(QFileInfo(path).absolutePath());
  table.setTableName(QFileInfo(path).fileName());
  table.open();
  DescriptionTables::BuildKeyIndex(table, QStringLiteral("test.cdx"));
  return table;
}

QMap<QByteArray, QByteArray> recordsOf(const QString &path) {
  DbfCursor table;
  openTable(table, path);
  QMap<QByteArray, QByteArray> records;
  for (table.first(); !table.eof(); table.next())
    records.insert(table.fieldText(DescriptionTable::keyField()),
                   table.memoText(DescriptionTable::textField()));
  return records;
}

} // namespace

class StarterDescriptionCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  QString own() const { return m_dir->filePath(QStringLiteral("Oblivion/Oblivion.dbf")); }
  QString settingsFile() const { return m_dir->filePath(QStringLiteral("veldr-ini_Src.INI")); }
  QAction *mergeItem() { return w().findChild<QAction *>(QStringLiteral("UzupelnijProgramu1")); }

  // A Wine prefix with the game installed and a player's real Oblivion.ini in My Games.
  QString makePrefix(const QString &ini) {
    const QString prefix = m_dir->filePath(QStringLiteral("prefix"));
    const QString games = prefix + QStringLiteral("/drive_c/users/jan/Documents/My Games/Oblivion");
    QDir().mkpath(games);
    QDir().mkpath(prefix + QStringLiteral("/drive_c/Games/Oblivion"));
    writeAll(prefix + QStringLiteral("/system.reg"),
             "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
             "[Software\\\\Wow6432Node\\\\Bethesda Softworks\\\\Oblivion] 1700000000\n"
             "\"Installed Path\"=\"C:\\\\Games\\\\Oblivion\\\\\"\n");
    writeAll(prefix + QStringLiteral("/user.reg"),
             "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\"
             "Explorer\\\\Shell Folders] "
             "1700000000\n\"Personal\"=\"C:\\\\users\\\\jan\\\\Documents\"\n");
    writeAll(prefix + QStringLiteral("/drive_c/Games/Oblivion/Oblivion.exe"), "MZ");
    writeAll(games + QStringLiteral("/Oblivion.ini"), readAll(ini));
    return prefix;
  }

  void writeLanguage(int active) {
    writeAll(settingsFile(),
             "[Main]\r\nVerLangActive=0\r\nLangActive=" + QByteArray::number(active) +
                 "\r\n[Language]\r\nLanguage_0=PLK;polski;polish.xml\r\n"
                 "Language_1=ENU;English;english.xml\r\n");
  }

  // Selects the tree's line of the key, as a click does.
  void selectKey(const QByteArray &key) {
    for (int line = 0; line < w().Tree.size(); ++line) {
      const IniNode node = w().Tree.nodeAtLine(line);
      if (KeyLookupName(w().Tree.text(node)) == KeyLookupName(key + '=')) {
        w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(node));
        w().TreeViewINIClick();
        return;
      }
    }
    QFAIL(qPrintable(QStringLiteral("no line ") + QString::fromLatin1(key)));
  }

  // An older table of the user's: an empty text, a text of their own, the shipped text itself
  // and a key the shipped table lacks.
  void startOnAnOlderTable() {
    startWindow();
    DbfCursor table;
    table.setFolder(QFileInfo(own()).absolutePath());
    table.setTableName(QFileInfo(own()).fileName());
    QDir().mkpath(table.folder());
    QVERIFY(DescriptionTables::CreateDescriptionTable(table));
    table.open();
    const QList<QPair<QByteArray, QByteArray>> records{
        {"UGRIDSTOLOAD", ""},
        {"BFULL SCREEN", "my own text"},
        {"ISIZE W", shippedText("iSize W", Language::Polish)},
        {"SONLY", "mine"}};
    for (const auto &[key, text] : records) {
      table.insert();
      table.setFieldText(DescriptionTable::keyField(), key);
      table.setMemoText(DescriptionTable::textField(), text);
      table.post();
    }
    table.close();
    writeAll(m_dir->filePath(QStringLiteral("Oblivion.ini")),
             "[General]\r\nuGridsToLoad=5\r\n[Display]\r\nbFull Screen=0\r\n");
    w().CurrentIniPath = m_dir->filePath(QStringLiteral("Oblivion.ini"));
    w().DescriptionDir = QFileInfo(own()).absolutePath();
    w().ReloadGame(0);
  }

private Q_SLOTS:
  void init() { startFolder(); }
  void cleanup() { finish(); }

  // The first start on a machine with the game makes the game's table from the shipped one of
  // the interface language, and the memo describes a real key at once. Later starts, in any
  // language, leave the table as it is.
  void firstStartMakesTheTableFromTheShippedOne_data() {
    QTest::addColumn<int>("active"); // -1: no settings file yet
    QTest::addColumn<bool>("english");
    QTest::newRow("Polish interface") << -1 << false;
    QTest::newRow("English interface") << 1 << true;
  }
  void firstStartMakesTheTableFromTheShippedOne() {
    QFETCH(int, active);
    QFETCH(bool, english);
    const Language language = english ? Language::English : Language::Polish;
    const QString ini =
        TestRegistry::sharedFixtures(QStringLiteral("ini/oblivion-near-vanilla.ini"));
    VELDR_REQUIRE_SHARED_FIXTURES(ini);
    EnvironmentValue wine("WINEPREFIX", makePrefix(ini));
    if (active >= 0)
      writeLanguage(active);
    QVERIFY(!QFileInfo::exists(own()));

    // The start's question speaks the saved language; both paths differ, so it is asked once.
    if (english)
      m_dialogs->expectConfirmContaining(
          QStringLiteral("The path of Oblivion's executable differs"), true);
    else
      m_dialogs->expectConfirmContaining(kAskExe, true);
    m_window = std::make_unique<TFOblivionMain>(startupSettings());
    QVERIFY(w().DefaultGameActive);
    QCOMPARE(w().Descriptions.UwagiSet.filePath(), own());
    QCOMPARE(recordsOf(own()).size(), shippedEntries().size());

    selectKey("uGridsToLoad");
    QVERIFY(w().DescriptionFound);
    const QByteArray text = shippedText("uGridsToLoad", language);
    QVERIFY(!text.isEmpty());
    QCOMPARE(w().DBMText->toPlainText(), AnsiCodec::toUnicode(text));

    // Another start, in the other language, changes nothing in the table.
    const QByteArray table = readAll(own()), memo = readAll(DbfTable::memoPathFor(own()));
    m_window.reset();
    writeLanguage(language == Language::Polish ? 1 : 0);
    m_window = std::make_unique<TFOblivionMain>(startupSettings());
    QVERIFY(w().Descriptions.UwagiSet.isOpen());
    QCOMPARE(readAll(own()), table);
    QCOMPARE(readAll(DbfTable::memoPathFor(own())), memo);
  }

  // The menu item merges the shipped descriptions into an older table, adding the keys it
  // lacks: backup first, only the table is read again, and a second run repeats nothing.
  void mergeIntoAnOlderTable() {
    startOnAnOlderTable();
    const QByteArray before = readAll(own());
    w().SetState(4);
    w().PopupMenuOpisIniPopup();
    QVERIFY(mergeItem()->isEnabled());

    m_dialogs->expectConfirm(
        kAskMerge + QDir::toNativeSeparators(starterPl()) + QStringLiteral(" ?"), false);
    mergeItem()->trigger();
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("History"))));
    QCOMPARE(readAll(own()), before);

    m_dialogs
        ->expectConfirm(kAskMerge + QDir::toNativeSeparators(starterPl()) + QStringLiteral(" ?"),
                        true)
        .expectWarning(kMerged + QStringLiteral("\nDodano kluczy: %1, uzupełniono opisów: 2.")
                                     .arg(shippedEntries().size() - 3));
    mergeItem()->trigger();
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("History/Oblivion.dbf.~1~"))), before);
    const QByteArray grids = shippedText("uGridsToLoad", Language::Polish);
    const QByteArray screen = shippedText("bFull Screen", Language::Polish);
    // Every shipped key the table lacked comes with its text; the table's own records are
    // filled, extended or left as they are.
    QMap<QByteArray, QByteArray> merged;
    for (const StarterDescriptions::Entry &entry : shippedEntries())
      merged.insert(DescriptionTables::StoredKey(KeyLookupName(entry.key + '=')),
                    shippedText(entry.key, Language::Polish) + "\r\n");
    merged.insert("UGRIDSTOLOAD", grids + "\r\n");
    merged.insert("BFULL SCREEN", "my own text\r\n" + screen + "\r\n");
    merged.insert("ISIZE W", shippedText("iSize W", Language::Polish));
    merged.insert("SONLY", "mine");
    QCOMPARE(recordsOf(own()), merged);
    QCOMPARE(w().Descriptions.ActiveSet.filePath(), own());
    QVERIFY(w().IniModified);
    selectKey("uGridsToLoad");
    QCOMPARE(w().DBMText->toPlainText(), AnsiCodec::toUnicode(grids + "\n"));

    m_dialogs
        ->expectConfirm(kAskMerge + QDir::toNativeSeparators(starterPl()) + QStringLiteral(" ?"),
                        true)
        .expectWarning(kNothingToAdd);
    mergeItem()->trigger();
    // Nothing to repeat: nothing is written, and no second backup is made.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("History/Oblivion.dbf.~2~"))));
    QCOMPARE(recordsOf(own()), merged);
  }

  // A table made from the shipped descriptions of one language takes those of the other
  // language's interface: a key it lacks comes with its text, a text the user wrote gets the
  // shipped one below it, and a text that is the shipped one in the other language (with the
  // user's note below it or not) gets nothing, since it says the same already.
  void mergeOfTheOtherLanguageAddsNoSecondText_data() {
    QTest::addColumn<bool>("englishTable");
    QTest::newRow("Polish table, English interface") << false;
    QTest::newRow("English table, Polish interface") << true;
  }
  void mergeOfTheOtherLanguageAddsNoSecondText() {
    QFETCH(bool, englishTable);
    const Language made = englishTable ? Language::English : Language::Polish;
    const Language shown = englishTable ? Language::Polish : Language::English;
    startWindow();
    QList<StarterDescriptions::Entry> entries = shippedEntries();
    const StarterDescriptions::Entry lacking = entries.takeFirst();
    QVERIFY(QDir().mkpath(QFileInfo(own()).absolutePath()));
    StarterDescriptions::writeTable(entries, made, own());
    const auto stored = [](const QByteArray &key) {
      return DescriptionTables::StoredKey(KeyLookupName(key + '='));
    };
    const QByteArray noted = stored(entries[0].key);
    const QByteArray replaced = stored(entries[1].key);
    {
      DbfCursor table;
      openTable(table, own());
      QVERIFY(DescriptionTables::FindKey(table, noted));
      table.edit();
      table.setMemoText(DescriptionTable::textField(),
                        shippedText(entries[0].key, made) + "\r\nMoja uwaga.");
      table.post();
      QVERIFY(DescriptionTables::FindKey(table, replaced));
      table.edit();
      table.setMemoText(DescriptionTable::textField(), "M\xF3j opis.");
      table.post();
    }
    QMap<QByteArray, QByteArray> expected = recordsOf(own());
    expected.insert(stored(lacking.key), shippedText(lacking.key, shown) + "\r\n");
    expected.insert(replaced, "M\xF3j opis.\r\n" + shippedText(entries[1].key, shown) + "\r\n");

    writeAll(m_dir->filePath(QStringLiteral("Oblivion.ini")), "[General]\r\nuGridsToLoad=5\r\n");
    w().CurrentIniPath = m_dir->filePath(QStringLiteral("Oblivion.ini"));
    w().DescriptionDir = QFileInfo(own()).absolutePath();
    w().Settings.LanguageCodes = {QStringLiteral("PLK"), QStringLiteral("ENU")};
    w().Settings.LangActive = shown == Language::English ? 1 : 0;
    w().ReloadGame(0);
    const QString starter = StarterDescriptions::findTable(
        w().Settings.LanguageCodes[w().Settings.LangActive],
        StarterDescriptions::searchFolders(QCoreApplication::applicationDirPath()));
    QCOMPARE(QFileInfo(starter).fileName(), StarterDescriptions::tableFileName(shown));

    const QString ask = kAskMerge + QDir::toNativeSeparators(starter) + QStringLiteral(" ?");
    m_dialogs->expectConfirm(ask, true).expectWarning(
        kMerged + QStringLiteral("\nDodano kluczy: 1, uzupełniono opisów: 1."));
    mergeItem()->trigger();
    QCOMPARE(recordsOf(own()), expected);

    m_dialogs->expectConfirm(ask, true).expectWarning(kNothingToAdd);
    mergeItem()->trigger();
    QCOMPARE(recordsOf(own()), expected);
  }

  // Another game's table takes no Oblivion descriptions.
  void onlyTheDefaultGameTakesThem() {
    m_window = std::make_unique<TFOblivionMain>(startupSettings());
    writeAll(m_dir->filePath(QStringLiteral("Gothic.ini")), "[Game]\r\nbFull Screen=1\r\n");
    w().CurrentIniPath = m_dir->filePath(QStringLiteral("Gothic.ini"));
    w().DescriptionDir = m_dir->filePath(QStringLiteral("Gothic"));
    w().DescriptionTableName = QStringLiteral("Gothic.dbf");
    w().ReloadGame(0);
    QCOMPARE(w().Descriptions.UwagiSet.recordCount(), 0);
    w().PopupMenuOpisIniPopup();
    QVERIFY(!mergeItem()->isEnabled());
    m_dialogs->expectWarning(kNoTable);
    w().UzupelnijProgramu1Click();
  }
};

VELDR_TEST(StarterDescriptionCommandsTest)
#include "StarterDescriptionCommandsTest.moc"
