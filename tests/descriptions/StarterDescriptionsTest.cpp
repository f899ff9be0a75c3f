#include "TestRegistry.h"

#include "descriptions/DescriptionFiles.h"
#include "descriptions/DescriptionTables.h"
#include "descriptions/StarterDescriptions.h"
#include "ini/KeyName.h"
#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"
#include "platform/Error.h"

#include <QDir>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <utility>

using StarterDescriptions::Entry;
using StarterDescriptions::Language;
using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {

const QString kSource =
    QStringLiteral(VELDR_SOURCE_DIR "/resources/descriptions/oblivion-starter.txt");
// Build output, unlike kSource, which lies in the source tree; the tables must have been built
// before the tests run.
const QString kShipped = QStringLiteral(VELDR_BIN_DIR "/descriptions");

QList<Entry> sourceEntries() {
  return StarterDescriptions::parse(readAll(kSource));
}

// Every record of a description table: stored key (trailing blanks removed) -> text.
QMap<QByteArray, QByteArray> recordsOf(const QString &dbfPath) {
  DbfCursor table;
  table.setFolder(QFileInfo(dbfPath).absolutePath());
  table.setTableName(QFileInfo(dbfPath).fileName());
  table.open();
  RequireDescriptionTable(table);
  DescriptionTables::BuildKeyIndex(table, QStringLiteral("test.cdx"));
  QMap<QByteArray, QByteArray> records;
  for (table.first(); !table.eof(); table.next()) {
    const QByteArray key = table.fieldText(DescriptionTable::keyField());
    // The map would silently replace an earlier text, so a repeated key is caught before the
    // insert. qFail records the failure without leaving the function, and the loop goes on to the
    // end of the table.
    if (records.contains(key))
      QTest::qFail(qPrintable(QStringLiteral("key twice: ") + QString::fromLatin1(key)), __FILE__,
                   __LINE__);
    records.insert(key, table.memoText(DescriptionTable::textField()));
  }
  return records;
}

// What a table of that language must hold: stored key -> text in the program's code page.
QMap<QByteArray, QByteArray> expectedRecords(const QList<Entry> &entries, Language language) {
  QMap<QByteArray, QByteArray> records;
  // Keys are trimmed because recordsOf returns them without their padding: "iSize W" is expected
  // as "ISIZE W". The encoder's verdict is not looked at here; sourceTextsAreComplete checks that
  // each text can be encoded.
  for (const Entry &entry : entries)
    records.insert(StarterDescriptions::storedKey(entry.key).trimmed(),
                   AnsiCodec::encode(language == Language::Polish ? entry.polish : entry.english,
                                     AnsiCodec::Purpose::Memo)
                       .bytes);
  return records;
}

// The key lines of a real INI file: "SECTION]KEY" (upper-cased, as the game compares names) ->
// the value of the key's first line in that section.
QMap<QByteArray, QByteArray> iniValues(const QString &path) {
  QMap<QByteArray, QByteArray> values;
  QByteArray section;
  for (QByteArray line : readAll(path).split('\n')) {
    line = Ascii::trimmed(line);
    if (line.startsWith('[') && line.contains(']')) {
      section = Ascii::upper(line.mid(1, line.indexOf(']') - 1));
    } else if (line.contains('=')) {
      const QByteArray key = Ascii::upper(Ascii::trimmed(line.left(line.indexOf('='))));
      if (!values.contains(section + ']' + key))
        values.insert(section + ']' + key, Ascii::trimmed(line.mid(line.indexOf('=') + 1)));
    }
  }
  return values;
}

// The value a text states after `marker` ("Default (Oblivion_default.ini): 5. ..."), up to the
// first ", ", ". " or "; " or the final full stop; empty when the text states none.
QString statedValue(const QString &text, const QString &marker) {
  const qsizetype at = text.indexOf(marker);
  if (at < 0)
    return QString();
  QString value = text.mid(at + marker.size());
  for (const QString &end : {QStringLiteral(", "), QStringLiteral(". "), QStringLiteral("; ")})
    if (const qsizetype cut = value.indexOf(end); cut >= 0)
      value.truncate(cut);
  if (value.endsWith(u'.'))
    value.chop(1);
  return value;
}

// Values as the game reads them: "0.7500" and "0.75" are the same number.
bool sameValue(const QString &stated, const QByteArray &inFile) {
  bool statedIsNumber = false, fileIsNumber = false;
  const double a = QLocale::c().toDouble(stated, &statedIsNumber);
  const double b = QLocale::c().toDouble(QString::fromLatin1(inFile), &fileIsNumber);
  return statedIsNumber && fileIsNumber ? a == b : stated == QString::fromLatin1(inFile);
}

} // namespace

class StarterDescriptionsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Every described key is a key of a real Oblivion.ini, in the section the source names (names
  // compared as the game compares them, in any letter case): no invented keys.
  void keysComeFromRealOblivionFiles() {
    const QString folder = TestRegistry::sharedFixtures(QStringLiteral("ini"));
    VELDR_REQUIRE_SHARED_FIXTURES(folder);
    // sectionKeys holds both names joined by ']', as in "DISPLAY]ISIZE W". A section name is cut
    // at its first ']', so the joint cannot be mistaken for part of it.
    QSet<QByteArray> keys, sectionKeys;
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("oblivion-*.ini")}, QDir::Files);
    // With no files found, every described key would be reported as invented; this points to the
    // fixtures instead.
    QVERIFY(files.size() >= 3);
    for (const QString &name : files) {
      QByteArray section;
      for (QByteArray line : readAll(QDir(folder).filePath(name)).split('\n')) {
        line = Ascii::trimmed(line);
        // Tested before '=', so a bracketed line that also holds an '=' still counts as a section.
        if (line.startsWith('[') && line.contains(']')) {
          // In "[Display]" the ']' is at index 8, so 7 bytes are taken from index 1.
          section = Ascii::upper(line.mid(1, line.indexOf(']') - 1));
        } else if (line.contains('=')) {
          // Only the first '=' splits, so a value may hold more of them.
          const QByteArray key = Ascii::upper(Ascii::trimmed(line.left(line.indexOf('='))));
          keys.insert(key);
          sectionKeys.insert(section + ']' + key);
        }
      }
    }
    // Two different mistakes: a key that is in none of the files, and a known key that no file has
    // under the named section. Both lists are filled before either is judged, so a failure names
    // all the keys at once.
    QStringList invented, elsewhere;
    for (const Entry &entry : sourceEntries()) {
      const QByteArray key = Ascii::upper(entry.key);
      if (!keys.contains(key))
        invented << QString::fromLatin1(entry.key);
      else if (!sectionKeys.contains(Ascii::upper(entry.section) + ']' + key))
        elsewhere << QString::fromLatin1(entry.section + ']' + entry.key);
    }
    QVERIFY2(invented.isEmpty(), qPrintable(invented.join(u',')));
    QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere.join(u',')));
  }

  // A default a text gives is the value of the key in the game's Oblivion_default.ini, and a
  // typical value is one a player's real Oblivion.ini holds; both languages state the same value.
  void statedValuesComeFromRealFiles() {
    const QString folder = TestRegistry::sharedFixtures(QStringLiteral("ini"));
    VELDR_REQUIRE_SHARED_FIXTURES(folder);
    const QString defaultName = QStringLiteral("oblivion-default-template-lf.ini");
    const QMap<QByteArray, QByteArray> defaults = iniValues(QDir(folder).filePath(defaultName));
    QList<QMap<QByteArray, QByteArray>> players;
    for (const QString &name :
         QDir(folder).entryList({QStringLiteral("oblivion-*.ini")}, QDir::Files))
      if (name != defaultName)
        players << iniValues(QDir(folder).filePath(name));
    QVERIFY(!defaults.isEmpty() && players.size() >= 3);

    QStringList wrong;
    int defaultsStated = 0;
    for (const Entry &entry : sourceEntries()) {
      const QByteArray name = Ascii::upper(entry.section) + ']' + Ascii::upper(entry.key);
      const QString where = QString::fromLatin1(entry.section + ']' + entry.key);
      const QString byDefault[] = {
          statedValue(entry.polish, QStringLiteral("W Oblivion_default.ini: ")),
          statedValue(entry.english, QStringLiteral("Default (Oblivion_default.ini): "))};
      const QString typical[] = {
          statedValue(entry.polish, QStringLiteral("W typowym Oblivion.ini: ")),
          statedValue(entry.english, QStringLiteral("Typical Oblivion.ini value: "))};
      if (byDefault[0] != byDefault[1] || typical[0] != typical[1])
        wrong << where + QStringLiteral(": the languages state different values");
      if (!byDefault[1].isEmpty()) {
        ++defaultsStated;
        if (!defaults.contains(name) || !sameValue(byDefault[1], defaults.value(name)))
          wrong << where + QStringLiteral(": default ") + byDefault[1];
      } else if (defaults.contains(name)) {
        // A key the default file holds says so, unless it names its value per section.
        if (!entry.english.contains(QLatin1String("in Oblivion_default.ini")))
          wrong << where + QStringLiteral(": the default is not stated");
      }
      if (!typical[1].isEmpty() &&
          std::none_of(players.cbegin(), players.cend(), [&](const auto &values) {
            return values.contains(name) && sameValue(typical[1], values.value(name));
          }))
        wrong << where + QStringLiteral(": typical ") + typical[1];
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    QVERIFY(defaultsStated >= 140);
  }

  // Enough keys, each once, each with two texts that the program's code page holds.
  void sourceTextsAreComplete() {
    const QList<Entry> entries = sourceEntries();
    QVERIFY2(entries.size() >= 150, qPrintable(QString::number(entries.size())));
    QSet<QByteArray> stored;
    for (const Entry &entry : entries) {
      const QString key = QString::fromLatin1(entry.key);
      // Compared in stored form, because two spellings that differ only in letter case would land
      // on the same record.
      QVERIFY2(!stored.contains(StarterDescriptions::storedKey(entry.key)), qPrintable(key));
      stored.insert(StarterDescriptions::storedKey(entry.key));
      QVERIFY2(!entry.polish.trimmed().isEmpty() && !entry.english.trimmed().isEmpty(),
               qPrintable(key));
      for (const QString &text : {entry.polish, entry.english}) {
        // Encoded for the same purpose as in expectedRecords, so a text accepted here is one whose
        // bytes can be compared there.
        const AnsiCodec::Encoded encoded = AnsiCodec::encode(text, AnsiCodec::Purpose::Memo);
        QVERIFY2(encoded.ok(), qPrintable(key + u' ' + encoded.refusal));
      }
    }
  }

  // The tables the build wrote hold exactly the source's keys, under the names the program looks
  // them up by, with the texts of their language; both hold the same keys.
  void shippedTablesHoldTheSource() {
    const QList<Entry> entries = sourceEntries();
    QMap<QByteArray, QByteArray> polish, english;
    // The pairs carry pointers, so the loop fills the two outer maps and they are still there for
    // the comparison of keys after it.
    for (const auto &[language, records] :
         {std::pair{Language::Polish, &polish}, std::pair{Language::English, &english}}) {
      const QString path = QDir(kShipped).filePath(StarterDescriptions::tableFileName(language));
      *records = recordsOf(path);
      // Comparing whole maps catches a missing key, an extra key and a wrong text alike.
      QCOMPARE(*records, expectedRecords(entries, language));
    }
    QCOMPARE(polish.keys(), english.keys());

    // The tree's lookup of a real line finds the key's record.
    DbfCursor table;
    table.setFolder(kShipped);
    table.setTableName(StarterDescriptions::tableFileName(Language::Polish));
    table.open();
    DescriptionTables::BuildKeyIndex(table, QStringLiteral("test.cdx"));
    // The blanks around the name are dropped and the 13 bytes of "BUSE JOYSTICK" padded with 35
    // blanks. A successful search also leaves the cursor on the record whose text is read next.
    QVERIFY(DescriptionTables::FindKey(table, KeyLookupName("  bUse Joystick =1")));
    QVERIFY(table.memoText(DescriptionTable::textField()).startsWith("1 \x96 gra obs\xB3uguje"));
  }

  void faultsOfTheSourceNameTheirLine_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("line");
    const QByteArray head = "# c\n[General]\n";
    QTest::newRow("text before a key") << head + "  pl: a.\n" << 3;
    QTest::newRow("key before a section") << QByteArray("uGridsToLoad\n") << 1;
    QTest::newRow("english missing") << head + "uGridsToLoad\n  pl: a.\n\nbX\n" << 3;
    QTest::newRow("polish twice") << head + "k\n  pl: a.\n  pl: b.\n  en: c.\n" << 5;
    QTest::newRow("empty text") << head + "k\n  pl:\n  en: c.\n" << 4;
    QTest::newRow("continuation after a blank line") << head + "k\n  pl: a\n\n    b\n" << 6;
    QTest::newRow("key with =") << head + "k=1\n" << 3;
    // One byte more than the 48 that a stored key can have.
    QTest::newRow("key longer than the field") << head + QByteArray(49, 'k') + '\n' << 3;
    QTest::newRow("same key in other letter case")
        << head + "bUse Joystick\n  pl: a.\n  en: b.\nBUSE JOYSTICK \n  pl: a.\n  en: b.\n"
        << 6;
    QTest::newRow("outside windows-1250") << head + "k\n  pl: a.\n  en: \u0416.\n" << 5;
    QTest::newRow("control character") << head + "k\n  pl: a\x1A.\n  en: b.\n" << 4;
  }
  void faultsOfTheSourceNameTheirLine() {
    QFETCH(QByteArray, source);
    QFETCH(int, line);
    try {
      StarterDescriptions::parse(source);
      QFAIL("accepted");
    } catch (const VeldrError &error) {
      QVERIFY2(error.message().startsWith(QStringLiteral("line %1:").arg(line)),
               qPrintable(error.message()));
    }
  }

  void continuationLinesJoinWithOneBlank() {
    // The continuation lines are indented by six and by four blanks, and the line ends are CRLF;
    // neither may leave a trace in the joined text.
    const QList<Entry> entries = StarterDescriptions::parse(
        "[Controls]\r\nbUse Joystick\r\n  pl: Jeden\r\n      dwa.\r\n  en: One\r\n    two.\r\n");
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].section, QByteArray("Controls"));
    QCOMPARE(entries[0].key, QByteArray("bUse Joystick"));
    QCOMPARE(entries[0].polish, QStringLiteral("Jeden dwa."));
    QCOMPARE(entries[0].english, QStringLiteral("One two."));
    // Lines are counted from 1 and an entry keeps the line of its key, not of its section or
    // texts.
    QCOMPARE(entries[0].line, 2);
  }

  // A text the code page cannot hold writes nothing: the table already there stays.
  void refusedTextLeavesTheOldTable() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion-en.dbf"));
    // The line number is 0 because this entry was not read from a source.
    Entry entry{"Display", "iSize W", QStringLiteral("Szerokość."), QStringLiteral("Width."), 0};
    StarterDescriptions::writeTable({entry}, Language::Polish, path);
    // A table is two files, so both are kept for comparison; a write that replaced only the memo
    // would otherwise go unnoticed.
    const QByteArray table = readAll(path), memo = readAll(DbfTable::memoPathFor(path));
    // The arrow has no place in windows-1250, so this text must be refused.
    entry.english = QStringLiteral("Width \u2192 pixels.");
    QVERIFY_THROWS_EXCEPTION(VeldrError,
                             StarterDescriptions::writeTable({entry}, Language::English, path));
    QCOMPARE(readAll(path), table);
    QCOMPARE(readAll(DbfTable::memoPathFor(path)), memo);
    // The first write put the Polish text under this name, which tells old from new: "ść" is
    // stored as the bytes 9C E6, while an English write would have left "Width".
    QCOMPARE(recordsOf(path).value("ISIZE W"), QByteArray("Szeroko\x9C\xE6."));
  }

  // The table that goes with the interface language, found in any letter case, only with its
  // memo file beside it.
  void tableOfTheInterfaceLanguage() {
    QTemporaryDir dir;
    const QString build = dir.filePath(QStringLiteral("build/descriptions"));
    const QString installed = dir.filePath(QStringLiteral("share/veldr-ini/descriptions"));
    const Entry entry{"Display", "iSize W", QStringLiteral("Szerokość."), QStringLiteral("Width."),
                      0};
    QDir().mkpath(build);
    QDir().mkpath(installed);
    StarterDescriptions::writeTable({entry}, Language::Polish,
                                    installed + QStringLiteral("/Oblivion-pl.dbf"));
    StarterDescriptions::writeTable({entry}, Language::English,
                                    build + QStringLiteral("/OBLIVION-EN.DBF"));
    // The memo's name now differs in letter case from its table's, so the pair is found only if
    // the memo too is looked up in any case.
    QVERIFY(QFile::rename(build + QStringLiteral("/OBLIVION-EN.DBT"),
                          build + QStringLiteral("/oblivion-en.DBT")));
    // The folder passed in comes first with its own "descriptions", then the "share" folder beside
    // it.
    const QStringList folders =
        StarterDescriptions::searchFolders(dir.filePath(QStringLiteral("build")));
    QCOMPARE(folders,
             (QStringList{build, QDir::cleanPath(dir.filePath(QStringLiteral("share/veldr-ini/"
                                                                             "descriptions")))}));
    // The first folder has just the English table, so the search must go on to the second.
    QCOMPARE(StarterDescriptions::findTable(QStringLiteral("PLK"), folders),
             installed + QStringLiteral("/Oblivion-pl.dbf"));
    // No language set counts as Polish, while a language without a table of its own, such as DEU
    // below, gets English.
    QCOMPARE(StarterDescriptions::findTable(QString(), folders),
             installed + QStringLiteral("/Oblivion-pl.dbf"));
    QCOMPARE(StarterDescriptions::findTable(QStringLiteral("ENU"), folders),
             build + QStringLiteral("/OBLIVION-EN.DBF"));
    QCOMPARE(StarterDescriptions::findTable(QStringLiteral("DEU"), folders),
             build + QStringLiteral("/OBLIVION-EN.DBF"));
    QVERIFY(QFile::remove(installed + QStringLiteral("/Oblivion-pl.dbt")));
    // Without its memo the Polish table does not count, and the English one is not offered in its
    // place: the result is empty.
    QCOMPARE(StarterDescriptions::findTable(QStringLiteral("PLK"), folders), QString());
  }

  // A missing own table starts as a copy of the starter table; an existing one is never touched,
  // and a starter that cannot be read leaves the new table empty.
  void missingTableStartsFromTheStarter() {
    QTemporaryDir dir;
    const QString starter = dir.filePath(QStringLiteral("Oblivion-pl.dbf"));
    StarterDescriptions::writeTable(
        {{"General", "uGridsToLoad", QStringLiteral("Komórki."), QStringLiteral("Cells."), 0},
         {"Display", "iSize W", QStringLiteral("Szerokość."), QStringLiteral("Width."), 0}},
        Language::Polish, starter);
    // The callback captures this and the counter by reference, so the test can see how often a
    // starter is asked for.
    QString offered = starter;
    int asked = 0;
    const QString own = dir.filePath(QStringLiteral("Oblivion/Oblivion.dbf"));
    {
      // The inner block ends the life of this object before the same files are read by another
      // cursor and then removed.
      DescriptionTables tables;
      tables.DescriptionDir = dir.filePath(QStringLiteral("Oblivion"));
      tables.StarterTable = [&] {
        ++asked;
        return offered;
      };
      tables.OpisyKluczy();
      QCOMPARE(asked, 1);
      QCOMPARE(tables.UwagiSet.recordCount(), 2);
      QVERIFY(DescriptionTables::FindKey(tables.ActiveSet, KeyLookupName("uGridsToLoad=5")));
      QCOMPARE(tables.ActiveSet.memoText(DescriptionTable::textField()), QByteArray("Kom\xF3rki."));
      // The table exists by now, so a second call must not ask for the starter again.
      tables.OpisyKluczy();
      QCOMPARE(asked, 1);
    }
    QCOMPARE(recordsOf(own).size(), 2);

    // Both files go, so that the own table counts as missing once more.
    QVERIFY(QFile::remove(own) && QFile::remove(DbfTable::memoPathFor(own)));
    // Only the table file is spoiled; its memo stays as it was.
    writeAll(starter, "no table at all");
    DescriptionTables tables;
    tables.DescriptionDir = dir.filePath(QStringLiteral("Oblivion"));
    tables.StarterTable = [&] { return offered; };
    tables.OpisyKluczy();
    // Reaching this point also shows that the unreadable starter raised no exception out of
    // OpisyKluczy.
    QVERIFY(tables.UwagiSet.isOpen());
    QCOMPARE(tables.UwagiSet.recordCount(), 0);
  }
};

VELDR_TEST(StarterDescriptionsTest)
#include "StarterDescriptionsTest.moc"
