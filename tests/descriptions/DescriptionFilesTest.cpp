// Loading, saving and merging whole description tables, and the History backups of a merge.

#include "TestRegistry.h"

#include "descriptions/DescriptionFiles.h"
#include "descriptions/DescriptionTables.h"
#include "platform/Error.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Rows = QList<QPair<QByteArray, QByteArray>>;
using TestRegistry::readAll;
using TestRegistry::writeDescriptionTable;

// The field names come from DescriptionTable, so the helpers below follow the program's own
// definition. Tests that build a table of the wrong shape spell out their field lists by hand
// instead.
const QString kKey = DescriptionTable::keyField();
const QString kText = DescriptionTable::textField();
// Debian installs the oracle modules for its own interpreter only.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Every record in record order.
Rows readTable(const QString &path) {
  // Reads through a new cursor that is given no index, so the rows come in the order in which the
  // records lie in the file. Tests therefore also pin where a record is stored, for example that
  // an added key comes after the old ones.
  DbfCursor cursor;
  cursor.setTableName(path);
  cursor.open();
  Rows rows;
  for (cursor.first(); !cursor.eof(); cursor.next())
    rows.append({cursor.fieldText(kKey), cursor.memoText(kText)});
  return rows;
}

// Both files of a table, to show that nothing at all was written.
QByteArray tableBytes(const QString &dbfPath) {
  // The table's bytes come first, so an offset into the result below the table's length is also an
  // offset into the .dbf. mergeKeepsTheDeclaredCodePage relies on this when it reads byte 29.
  return readAll(dbfPath) + "|" + readAll(DbfTable::memoPathFor(dbfPath));
}

// Points the memo field of record recNo at something else, as a damaged file would.
void setMemoPointer(const QString &dbfPath, int recNo, const QByteArray &pointer) {
  // The offset follows from the layout of a description table. The header is 32 bytes plus 32 for
  // each of two fields plus an end byte, which makes 97. A record is a deletion flag, a key of 48
  // and a memo pointer of 10, which makes 59. For record 2 the pointer starts at 97 + 59 + 1 + 48
  // = 205. Records count from 1, and a change to the field widths makes this write land elsewhere.
  // A failed check here leaves only this helper, not the calling test.
  QFile file(dbfPath);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.seek(97 + (recNo - 1) * 59 + 1 + 48));
  QCOMPARE(file.write(pointer.rightJustified(10, ' ')), 10);
}

// Hidden files are listed too, so a temporary file left behind under a dotted name shows up.
// Folders are left out, and a folder that does not exist gives an empty list. The sort is
// case-sensitive, which puts upper-case names before lower-case ones.
QStringList filesIn(const QString &folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The hook is state shared by the whole test program. Tying it to a scope clears it even when a
// failed check returns early from a test, so that it can't reach the next one. The lambdas passed
// in capture locals by reference, so declare a FaultHook after the variables it uses: it is then
// destroyed before them.
class FaultHook {
public:
  // Faults begin here, so create the tables a test needs before this object. Otherwise the hook
  // would also see the writes of the setup.
  explicit FaultHook(FileFaults::Hook hook) { FileFaults::setHook(std::move(hook)); }
  ~FaultHook() { FileFaults::setHook({}); }
  FaultHook(const FaultHook &) = delete;
  FaultHook &operator=(const FaultHook &) = delete;
};

// The cursors get only a table name and are not opened here. They end with the call, also when it
// throws, so what a test reads afterwards doesn't come through a cursor of the merge.
MergeReport merge(const QString &own, const QString &other, const QString &history) {
  DbfCursor ownCursor, otherCursor;
  ownCursor.setTableName(own);
  otherCursor.setTableName(other);
  return MergeDescriptions(ownCursor, otherCursor, history);
}

// Records the memo's detach and attach calls in order.
QStringList *watchMemo(DescriptionTables &tables) {
  // The list lives as long as `tables`: the connection to destroyed() at the end deletes it, so
  // callers must neither delete it nor use it after that. Only signals sent after this call are
  // recorded, so call it right before the step under test.
  auto *log = new QStringList;
  QObject::connect(&tables, &DescriptionTables::memoDetached, &tables,
                   [log] { *log << QStringLiteral("detached"); });
  QObject::connect(&tables, &DescriptionTables::memoAttached, &tables,
                   [log] { *log << QStringLiteral("attached"); });
  QObject::connect(&tables, &QObject::destroyed, [log] { delete log; });
  return log;
}

// A program folder with the game "Oblivion" whose own table holds `own`.
struct Program {
  // The order of the members matters. They are destroyed in reverse, so `tables` lets go of its
  // files before `dir` removes the folder they lie in.
  QTemporaryDir dir;
  DescriptionTables tables;
  QString ownTable;

  // The table must be on disk and DescriptionDir set before OpisyKluczy() is called, because that
  // call shows the table of this folder. Afterwards no other file is shown, which is the starting
  // point the tests expect.
  explicit Program(const Rows &own) {
    const QString game = dir.filePath(QStringLiteral("Oblivion"));
    QDir().mkdir(game);
    ownTable = game + QStringLiteral("/Oblivion.dbf");
    writeDescriptionTable(ownTable, own);
    tables.DescriptionDir = game;
    tables.OpisyKluczy();
  }
  QString path(const QString &relative) const { return dir.filePath(relative); }
  // The backups belong to the program folder, not to the game's folder, so History lies beside
  // "Oblivion" rather than in it.
  QString history() const { return HistoryDir(dir.path()); }
};

// One import of both modules gives a non-zero exit code if either is absent. An interpreter that
// can't be started makes waitForFinished() return false, so that counts as missing too and the
// test is skipped instead of failing.
bool oraclesMissing() {
  QProcess process;
  process.start(kPython, {QStringLiteral("-c"), QStringLiteral("import dbf, dbfread")});
  return !process.waitForFinished(60000) || process.exitCode() != 0;
}

// Runs a script from the fixtures and returns its output lines without empty ones. On a failure it
// returns one marker line, which is neither an empty list nor a line of hex digits, so it fails a
// caller's check whether that expects no output or a dump. The script's error text goes into the
// test log.
QStringList runOracle(const char *script, const QStringList &args) {
  QProcess process;
  process.start(kPython, QStringList{TestRegistry::ownFixture(QStringLiteral("dbf/oracles/") +
                                                              QLatin1String(script))} +
                             args);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    qWarning("%s", process.readAllStandardError().constData());
    return {QStringLiteral("<oracle failed>")};
  }
  // The scripts pass keys and texts as hex digits, so decoding as Latin-1 loses nothing. The line
  // break at the end of the output would otherwise leave an empty last element.
  QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'));
  lines.removeAll(QString());
  return lines;
}

// The own table and the friend's table of the merge tests: every rule of the merge once.
// clang-format off
const Rows &ownRows() {
  static const Rows rows = {
      {"BFULL SCREEN", ""},                        // empty
      {"ISIZE", "Szeroko\x9C\xE6"},                // a key that ISIZE H begins with
      {"SNAME", "Nazwa gracza"},
      {"SEQUAL", "Ten sam tekst.\r\nDruga linia"},
      {"SPOLISH", "\243adny"},                     // capital L with stroke
      {"", ""},                                    // a blank key of its own
  };
  return rows;
}
const Rows &otherRows() {
  static const Rows rows = {
      {"bFull Screen", "Pe\xB3ny ekran"},             // key in lower case, own text empty: filled
      {"ISIZE H", "Wysoko\x9C\xE6"},                  // only begins the own key ISIZE: missing
      {"SNAME", "Imi\xEA postaci"},                   // different: appended
      {"SEQUAL", "ten sam TEKST. druga  linia!\r\n"}, // layout and "!" only: unchanged
      {"SPOLISH", "\263adny"},                        // a Polish letter's case: appended
      {"SONLYOTHER", "nowy"},                         // not in the own table: missing
      {"", "bez klucza"},                             // blank key: passed over
  };
  return rows;
}
const Rows &mergedRows() {
  static const Rows rows = {
      {"BFULL SCREEN", "Pe\xB3ny ekran\r\n"},
      {"ISIZE", "Szeroko\x9C\xE6"},
      {"SNAME", "Nazwa gracza\r\nImi\xEA postaci\r\n"},
      {"SEQUAL", "Ten sam tekst.\r\nDruga linia"},
      {"SPOLISH", "\243adny\r\n\263adny\r\n"},
      {"", ""},
  };
  return rows;
}
// clang-format on

} // namespace

// Qt Test runs each slot as a test, and a slot named X_data supplies the rows for X. Tests that
// touch files work in a temporary folder made anew for every row, so no row depends on files of
// another.
class DescriptionFilesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The rows pin the comparison first and the block rule after it. Texts are compared without
  // bytes 0 to 39 and without regard to the case of a-z. The other text counts as present only
  // where it fills whole lines of the own one. An outcome other than Filled or Appended leaves the
  // merged text empty.
  void mergeText_data() {
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("text");
    const int filled = int(MergeOutcome::Filled), appended = int(MergeOutcome::Appended),
              unchanged = int(MergeOutcome::Unchanged), skipped = int(MergeOutcome::Skipped);
    // A filled text is the other text plus a line break, so "opis" becomes "opis\r\n". The break
    // is added even though nothing follows it.
    QTest::newRow("empty own is filled")
        << QByteArray() << QByteArray("opis") << filled << QByteArray("opis\r\n");
    // The join is own text, line break, other text, line break. An own text that already ends in a
    // line break therefore gets a blank line in between, while one without it gets the new text on
    // the very next line, as in the "byte 40 counts" row.
    QTest::newRow("different text is appended") << QByteArray("own\r\n") << QByteArray("other")
                                                << appended << QByteArray("own\r\n\r\nother\r\n");
    // Letters such as c are written as \x63 after another hex escape because a hex escape takes in
    // every hex digit that follows: \xB9c would be read as one number. Keep this in mind when
    // adding texts with Polish letters before a to f or a digit.
    QTest::newRow("case of a-z, blanks, line breaks, trailing !")
        << QByteArray("Pe\xB3ny Ekran\r\nw\xB3\xB9\x63za")
        << QByteArray("pe\xB3nyekran w\xB3\xB9\x63ZA!") << unchanged << QByteArray();
    // The bytes from the double quote (34) to the apostrophe (39) drop out, as do the tab, the
    // 0x01 and the blank. What is left is "ab" against "AB", which are equal once case is ignored.
    QTest::newRow("bytes 0 to 39 do not count")
        << QByteArray("a\"#$%&'b") << QByteArray("\tA\x01 B") << unchanged << QByteArray();
    // The round bracket is byte 40, the first that counts. "a(b" and "ab" therefore stay
    // different, and the other text is appended.
    QTest::newRow("byte 40 counts")
        << QByteArray("a(b") << QByteArray("ab") << appended << QByteArray("a(b\r\nab\r\n");
    // Only a to z are folded. 0xA3 and 0xB3 are the capital and small L with stroke in
    // windows-1250, and they compare as different bytes, so the two words count as two texts.
    QTest::newRow("a Polish letter's case counts")
        << QByteArray("\xA3\xF3\x64\xBC") << QByteArray("\xB3\xF3\x64\x9F") << appended
        << QByteArray("\xA3\xF3\x64\xBC\r\n\xB3\xF3\x64\x9F\r\n");
    // This is the state after an earlier append: the other text stands as the last block, after a
    // blank line. It must be found there although the whole own text differs from it.
    QTest::newRow("own already holds the other text")
        << QByteArray("Stary opis\r\n\r\nNowy opis\r\n") << QByteArray("nowy OPIS") << unchanged
        << QByteArray();
    // A text inside the own one is no repetition unless it stands there as whole lines: the
    // opposite advice is added, in both directions, and nothing is repeated a second time.
    QTest::newRow("opposite advice inside the own text")
        << QByteArray("Nie w\xB3\xB9\x63za\xE6 na s\xB3\x61\x62ych kartach.")
        << QByteArray("W\xB3\xB9\x63za\xE6") << appended
        << QByteArray("Nie w\xB3\xB9\x63za\xE6 na s\xB3\x61\x62ych kartach.\r\n"
                      "W\xB3\xB9\x63za\xE6\r\n");
    // Here the own text is the shorter one and lies inside the other. The result is the same as in
    // the row before: neither text may replace or swallow the other, because they say the
    // opposite.
    QTest::newRow("the other way round")
        << QByteArray("W\xB3\xB9\x63za\xE6")
        << QByteArray("Nie w\xB3\xB9\x63za\xE6 na s\xB3\x61\x62ych kartach.") << appended
        << QByteArray(
               "W\xB3\xB9\x63za\xE6\r\nNie w\xB3\xB9\x63za\xE6 na s\xB3\x61\x62ych kartach.\r\n");
    // The own text is the result of the "opposite advice" row. Its first line also contains the
    // words, but as part of a line. The match that counts is the second line, which makes a
    // repeated merge change nothing.
    QTest::newRow("second merge: appended last")
        << QByteArray(
               "Nie w\xB3\xB9\x63za\xE6 na s\xB3\x61\x62ych kartach.\r\nW\xB3\xB9\x63za\xE6\r\n")
        << QByteArray("W\xB3\xB9\x63za\xE6") << unchanged << QByteArray();
    // The block spans two lines in the middle of the text, so the search must accept a run of
    // lines that neither starts nor ends the own text. Case and the "!" are ignored here as well.
    QTest::newRow("second merge: a block in the middle, lines of its own")
        << QByteArray("A\r\n\r\nB one\r\nB two\r\n\r\nC\r\n") << QByteArray("b ONE\r\nb two!\r\n")
        << unchanged << QByteArray();
    // "one" ends the line "B one" but does not begin it. A match must start where a line starts,
    // so the text is appended.
    QTest::newRow("part of a line is no block")
        << QByteArray("A\r\nB one\r\n") << QByteArray("one") << appended
        << QByteArray("A\r\nB one\r\n\r\none\r\n");
    // A block ends where a line ends: the start of a longer line is another text.
    QTest::newRow("the start of a line is no line")
        << QByteArray("Domy\x9Clnie 10.") << QByteArray("Domy\x9Clnie 1") << appended
        << QByteArray("Domy\x9Clnie 10.\r\nDomy\x9Clnie 1\r\n");
    QTest::newRow("the start of a line inside the text is no line")
        << QByteArray("A\r\nDomy\x9Clnie 10.\r\nB\r\n") << QByteArray("Domy\x9Clnie 1") << appended
        << QByteArray("A\r\nDomy\x9Clnie 10.\r\nB\r\n\r\nDomy\x9Clnie 1\r\n");
    // The first line only begins with the other text, the second one is equal to it. The search
    // must go on after a place that fails the line rule instead of giving up at the first hit.
    QTest::newRow("the same words on a line of their own")
        << QByteArray("Domy\x9Clnie 10.\r\nDomy\x9Clnie 1\r\n") << QByteArray("Domy\x9Clnie 1")
        << unchanged << QByteArray();
    // A text that can't be read reaches MergeText as an empty one. An empty own text is then
    // filled with a bare line break, while an own text that holds something stays as it is.
    QTest::newRow("unreadable other into empty own")
        << QByteArray() << QByteArray() << filled << QByteArray("\r\n");
    QTest::newRow("unreadable other into own")
        << QByteArray("own") << QByteArray() << unchanged << QByteArray();
    // 0x1A marks the end of a text in a dBASE III memo file, so a text with this byte inside can't
    // be stored whole. The outcome is Skipped with or without an own text. It is written in octal
    // as \032 because an octal escape stops after three digits, whereas \x1Ab would take in the b.
    QTest::newRow("0x1A into empty own")
        << QByteArray() << QByteArray("a\032b") << skipped << QByteArray();
    QTest::newRow("0x1A appended")
        << QByteArray("own") << QByteArray("a\032b") << skipped << QByteArray();
  }
  void mergeText() {
    QFETCH(QByteArray, own);
    QFETCH(QByteArray, other);
    QFETCH(int, outcome);
    QFETCH(QByteArray, text);
    // MergeText works on bytes alone and needs no table, so these rows cover the rules without any
    // file. The tests that follow check that whole tables are merged by the same rules.
    const MergedText merged = MergeText(own, other);
    QCOMPARE(int(merged.outcome), outcome);
    QCOMPARE(merged.text, text);
  }

  void mergeFillsAndAppendsAfterNumberedBackup() {
    Program program(ownRows());
    const QString friendTable = program.path(QStringLiteral("friend/Oblivion.dbf"));
    QVERIFY(QDir().mkdir(program.path(QStringLiteral("friend"))));
    writeDescriptionTable(friendTable, otherRows());
    // The bytes are taken before anything is loaded. The friend's table must be equal to them
    // after the merge, and the backup must hold the own table as it was before the merge, not
    // after it.
    const QByteArray friendBefore = tableBytes(friendTable);
    const QByteArray ownBefore = tableBytes(program.ownTable);

    // A friend's table of the same name from another folder is another file.
    DescriptionTables &tables = program.tables;
    QVERIFY(!tables.OtherFileShown());
    QCOMPARE(tables.LoadDescriptionFile(friendTable), DescriptionTables::LoadResult::Loaded);
    QVERIFY(tables.OtherFileShown());
    // Loading a file only shows it. The History folder comes into being with the first merge that
    // has something to write.
    QVERIFY(!QFileInfo::exists(program.history()));

    MergeReport report = tables.MergeShownFile(program.history());
    // Of the seven other rows, "bFull Screen" is filled, SNAME and SPOLISH are appended and SEQUAL
    // is unchanged. "ISIZE H" and SONLYOTHER are missing from the own table. The row with the
    // blank key is in none of these counts.
    QCOMPARE(report.filled, 1);
    QCOMPARE(report.appended, 2);
    QCOMPARE(report.unchanged, 1);
    QCOMPARE(report.missing, 2);
    QCOMPARE(report.skipped, 0);
    QVERIFY(report.unreadableKeys.isEmpty());
    const QString history = program.history() + QLatin1Char('/');
    QCOMPARE(report.backupPath,
             QDir::fromNativeSeparators(history + QStringLiteral("Oblivion.dbf.~1~")));
    QCOMPARE(readAll(history + QStringLiteral("Oblivion.dbf.~1~")) + "|" +
                 readAll(history + QStringLiteral("Oblivion.dbt.~1~")),
             ownBefore);
    QCOMPARE(readTable(program.ownTable), mergedRows());
    QCOMPARE(tableBytes(friendTable), friendBefore);

    // The same file merged again repeats nothing; the copies of the merged table get number 2.
    tables.OpisyKluczy();
    const QByteArray ownMerged = tableBytes(program.ownTable);
    QCOMPARE(tables.LoadDescriptionFile(friendTable), DescriptionTables::LoadResult::Loaded);
    report = tables.MergeShownFile(program.history());
    QCOMPARE(report.filled + report.appended, 0);
    // The four are the filled text, the two appended ones and SEQUAL: each now holds the other
    // text as whole lines. The two missing keys stay missing, since this merge adds no records.
    QCOMPARE(report.unchanged, 4);
    // A merge that changes nothing writes nothing and makes no backup.
    QCOMPARE(report.backupPath, QString());
    QCOMPARE(tableBytes(program.ownTable), ownMerged);
    // The two files are the table and memo copies numbered 1 from the first merge. The second
    // merge changed nothing and so added no pair.
    QCOMPARE(filesIn(program.history()).size(), 2);
  }

  void mergePostsTextTypedIntoTheShownFile() {
    Program program(Rows{{"SNAME", ""}});
    const QString other = program.path(QStringLiteral("inne.dbf"));
    writeDescriptionTable(other, {{"SNAME", "stary"}});
    DescriptionTables &tables = program.tables;
    QCOMPARE(tables.LoadDescriptionFile(other), DescriptionTables::LoadResult::Loaded);
    // FindKey moves the cursor to the record, and edit() needs a current record. The typed text is
    // deliberately not posted here, because MergeShownFile has to do that itself before it reads
    // the shown file.
    QVERIFY(DescriptionTables::FindKey(tables.ActiveSet, "SNAME"));
    tables.ActiveSet.edit();
    tables.ActiveSet.setMemoText(kText, "wpisany");
    tables.MergeShownFile(program.history());
    // The merge takes over the typed text, not the "stary" that was on disk. The shown file gets
    // the text as typed, while the own table gets it with the line break that filling adds.
    QCOMPARE(readTable(program.ownTable), (Rows{{"SNAME", "wpisany\r\n"}}));
    QCOMPARE(readTable(other), (Rows{{"SNAME", "wpisany"}}));
  }

  void ownTableIsNoOtherFile_data() {
    QTest::addColumn<QString>("spelling"); // of the own table, relative to the program folder
    QTest::newRow("as it is") << QStringLiteral("Oblivion/Oblivion.dbf");
    QTest::newRow("another letter case") << QStringLiteral("Oblivion/OBLIVION.DBF");
    QTest::newRow("a detour") << QStringLiteral("Oblivion/../Oblivion/Oblivion.dbf");
#ifdef Q_OS_UNIX
    QTest::newRow("a link") << QStringLiteral("link.dbf");
#endif
  }
  void ownTableIsNoOtherFile() {
    QFETCH(QString, spelling);
    Program program(Rows{{"SNAME", "opis"}});
    // The links are made for every row, though only the last one uses them. Both files are linked,
    // so that link.dbf has a memo file beside it and can be loaded as a table.
    QVERIFY(QFile::link(program.ownTable, program.path(QStringLiteral("link.dbf"))));
    QVERIFY(QFile::link(DbfTable::memoPathFor(program.ownTable),
                        program.path(QStringLiteral("link.dbt"))));
    QVERIFY(SameTable(program.ownTable, program.path(spelling)));
    // Loading the own table under another spelling succeeds, but it does not count as another
    // file. The merge is then refused, and the refusal comes before a History folder is made.
    QCOMPARE(program.tables.LoadDescriptionFile(program.path(spelling)),
             DescriptionTables::LoadResult::Loaded);
    QVERIFY(!program.tables.OtherFileShown());
    QVERIFY_THROWS_EXCEPTION(VeldrError, program.tables.MergeShownFile(program.history()));
    QVERIFY(!QFileInfo::exists(program.history()));
  }

  void sameTable_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // Equal file names are not enough: friends' tables usually carry the same name as the own one,
    // so the folder decides.
    QTest::newRow("same name, other folder") << "a/T.dbf"
                                             << "b/T.dbf" << false;
    // Only T.dbf is on disk. The spelling t.DBF is matched to it without regard to case, so both
    // paths lead to one file.
    QTest::newRow("other case, file exists") << "a/T.dbf"
                                             << "a/t.DBF" << true;
    // Without a file on disk only the paths can be compared. The ".." is resolved first, but a
    // difference in letter case then keeps the two apart, as the next row shows.
    QTest::newRow("missing file, two spellings") << "a/N.dbf"
                                                 << "a/../a/N.dbf" << true;
    QTest::newRow("missing file, other case") << "a/N.dbf"
                                              << "a/n.dbf" << false;
  }
  void sameTable() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("a"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("b"))));
    writeDescriptionTable(dir.filePath(QStringLiteral("a/T.dbf")), {});
    writeDescriptionTable(dir.filePath(QStringLiteral("b/T.dbf")), {});
    QCOMPARE(SameTable(dir.filePath(a), dir.filePath(b)), same);
  }

  void mergeFindsOnlyTheExactKey() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    // The other keys are chosen to trip an inexact search. "ISIZE H" lies between the two own
    // keys: it is longer than one and the beginning of the other. "isiz" is the beginning of both.
    // Neither is an own key, so both count as missing and no text changes.
    writeDescriptionTable(own, {{"ISIZE", "w"}, {"ISIZE HH", ""}});
    writeDescriptionTable(other, {{"ISIZE H", "h"}, {"isiz", "i"}});
    const MergeReport report = merge(own, other, dir.filePath(QStringLiteral("History")));
    QCOMPARE(report.missing, 2);
    QCOMPARE(readTable(own), (Rows{{"ISIZE", "w"}, {"ISIZE HH", ""}}));
  }

  // The shipped descriptions go into an older table with the keys it lacks; an empty text adds
  // no record, and a second run adds nothing.
  void mergeAddingMissingKeys() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    writeDescriptionTable(own, {{"A", "a"}});
    writeDescriptionTable(other, {{"A", "a"}, {"bNew", "b"}, {"C", ""}, {"", "no key"}});
    // Each run gets new cursors, so the second one starts from what the first one left on disk and
    // not from any state of a cursor.
    const auto mergeAdding = [&] {
      DbfCursor ownCursor, otherCursor;
      ownCursor.setTableName(own);
      otherCursor.setTableName(other);
      return MergeDescriptions(ownCursor, otherCursor, dir.filePath(QStringLiteral("History")),
                               MergeKeys::AddMissing);
    };
    MergeReport report = mergeAdding();
    // Only "bNew" becomes a record, and its key is stored in upper case. C has an empty text and
    // is counted as missing, and the record without a key is passed over. The second run finds
    // BNEW with the same text, so it adds nothing and makes no backup.
    QCOMPARE(report.added, 1);
    QCOMPARE(report.missing, 1);
    QCOMPARE(readTable(own), (Rows{{"A", "a"}, {"BNEW", "b\r\n"}}));
    report = mergeAdding();
    QCOMPARE(report.added, 0);
    QCOMPARE(report.backupPath, QString());
    QCOMPARE(readTable(own), (Rows{{"A", "a"}, {"BNEW", "b\r\n"}}));
  }

  // Two records of the other table under one key the own table lacks (their letters differ in
  // case, or they are one key twice): the added record gets both texts, as a key the own table
  // has would.
  void missingKeyTwiceAddsBothTexts() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    writeDescriptionTable(own, {{"A", "a"}});
    writeDescriptionTable(other, {{"bNew", "first"}, {"BNEW", "second"}, {"bnew", "first"}});
    DbfCursor ownCursor, otherCursor;
    ownCursor.setTableName(own);
    otherCursor.setTableName(other);
    const MergeReport report = MergeDescriptions(
        ownCursor, otherCursor, dir.filePath(QStringLiteral("History")), MergeKeys::AddMissing);
    // In record order, "bNew" adds the record BNEW, "BNEW" then finds it and appends "second", and
    // "bnew" finds "first" there already. The merge must therefore look up keys it has added in
    // the same run. If it didn't, there would be three records under one key.
    QCOMPARE(report.added, 1);
    QCOMPARE(report.appended, 1);
    QCOMPARE(report.unchanged, 1);
    QCOMPARE(report.missing, 0);
    const Rows rows = readTable(own);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].first, QByteArray("BNEW"));
    QVERIFY2(rows[1].second.contains("first") && rows[1].second.contains("second"),
             rows[1].second.constData());
  }

  void unreadableOtherTextCountsAsAnEmptyLine() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    writeDescriptionTable(own, {{"A", ""}, {"B", "b"}, {"C", ""}});
    writeDescriptionTable(other, {{"A", "a"}, {"B", "x"}, {"C", "c"}});
    // Memo blocks are 512 bytes, so block 999 lies far behind the end of this small file. The
    // second pointer is not a number at all. Both kinds of damage must lead to the same result.
    setMemoPointer(other, 1, "999");  // past the end of the memo file
    setMemoPointer(other, 2, "12ab"); // no block number
    const MergeReport report = merge(own, other, dir.filePath(QStringLiteral("History")));
    // A has an empty own text and is filled with a bare line break. B keeps its own text and
    // counts as unchanged. Both keys are reported, so the user can tell such a line break from a
    // text that was really empty. C shows that the merge goes on after damaged records.
    QCOMPARE(report.unreadableKeys, (QList<QByteArray>{"A", "B"}));
    QCOMPARE(report.filled, 2);
    QCOMPARE(report.unchanged, 1);
    QCOMPARE(readTable(own), (Rows{{"A", "\r\n"}, {"B", "b"}, {"C", "c\r\n"}}));
  }

  // The other table's texts are in the code page its header declares (the language driver byte):
  // they come into the own table in windows-1250, or the whole table is refused, naming its code
  // page, when one of its characters has no place there.
  void mergeConvertsTheDeclaredCodePage_data() {
    QTest::addColumn<int>("driver");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("merged"); // the converted text; empty: the table is refused
    QTest::addColumn<QString>("refusal");   // a part of the refusal
    QTest::newRow("none declared: as it is")
        << 0x00 << QByteArray("SNAME") << QByteArray("\xB9") << QByteArray("\xB9") << QString();
    QTest::newRow("ANSI: as it is")
        << 0x57 << QByteArray("SNAME") << QByteArray("\xB9") << QByteArray("\xB9") << QString();
    // Byte 0x81 stands for no character in windows-1250. It comes through because a table already
    // in the own code page is copied byte for byte and not decoded.
    QTest::newRow("windows-1250: as it is") << 0xC8 << QByteArray("SNAME") << QByteArray("\x9C\x81")
                                            << QByteArray("\x9C\x81") << QString();
    QTest::newRow("windows-1252 e acute") << 0x03 << QByteArray("SNAME") << QByteArray("caf\xE9")
                                          << QByteArray("caf\xE9") << QString();
    // The literal is split because the a after \xF1 would otherwise be taken as a further hex
    // digit. The row expects a refusal: leaving out or replacing the letter would change the
    // friend's text without notice.
    QTest::newRow("windows-1252 n tilde, which windows-1250 lacks")
        << 0x03 << QByteArray("SNAME")
        << QByteArray("ma\xF1"
                      "ana")
        << QByteArray() << QStringLiteral("windows-1252");
    // These quotation marks, the dash and the degree sign have the same bytes in both code pages.
    // What decides is whether each character has a place in windows-1250, not which code page is
    // declared.
    QTest::newRow("windows-1251 characters windows-1250 has") << 0xC9 << QByteArray("SNAME")
                                                              << QByteArray("\xAB"
                                                                            "ok\xBB \x96 5\xB0")
                                                              << QByteArray("\xAB"
                                                                            "ok\xBB \x96 5\xB0")
                                                              << QString();
    QTest::newRow("windows-1251 Cyrillic")
        << 0xC9 << QByteArray("SNAME") << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2") << QByteArray()
        << QStringLiteral("windows-1251");
    // 0xB0 begins a two-byte character in GBK, and the text ends right after it. Text that can't
    // be decoded leads to a refusal like text that can't be encoded.
    QTest::newRow("GBK text cut short") << 0x7A << QByteArray("SNAME") << QByteArray("a\xB0")
                                        << QByteArray() << QStringLiteral("GBK");
    // All four letters have other bytes here: 0xA5 becomes 0xB9, 0x86 becomes 0xE6, 0x88 becomes
    // 0xB3 and 0x98 becomes 0x9C. Copying the bytes would put wrong letters into the own table.
    QTest::newRow("DOS Latin 2: Polish letters move")
        << 0x64 << QByteArray("SNAME") << QByteArray("\xA5\x86\x88\x98")
        << QByteArray("\xB9\xE6\xB3\x9C") << QString();
    // The key has to be converted as well: "SNAME\xA5" becomes "SNAME\xB9", which is the second
    // own record. Compared unconverted it would count as missing, and the text would be lost.
    QTest::newRow("DOS Latin 2 key")
        << 0x64 << QByteArray("SNAME\xA5") << QByteArray("x") << QByteArray("x") << QString();
    QTest::newRow("unknown code page")
        << 0xEE << QByteArray("SNAME") << QByteArray("x") << QByteArray() << QStringLiteral("0xEE");
  }
  void mergeConvertsTheDeclaredCodePage() {
    QFETCH(int, driver);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, merged);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    const QString history = dir.filePath(QStringLiteral("History"));
    // Both own keys exist in every row, so a key that was converted wrongly shows up as a text in
    // the wrong record or in none.
    writeDescriptionTable(own, {{"SNAME", "own"}, {"SNAME\xB9", ""}});
    writeDescriptionTable(other, {{key, text}});
    {
      // Byte 29 of a DBF header is the language driver byte, which names the code page. The inner
      // scope closes the file, so the byte is written out before the merge opens the table.
      QFile file(other);
      QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(29));
      QVERIFY(file.putChar(char(driver)));
    }
    const QByteArray before = tableBytes(own);
    if (merged.isEmpty()) {
      try {
        merge(own, other, history);
        QFAIL("the table was merged");
      } catch (const VeldrError &error) {
        // The message has to name both the code page and the file in the platform's own notation,
        // since the user needs both to see which table was refused and why.
        QVERIFY2(error.message().contains(refusal), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(other)),
                 qPrintable(error.message()));
      }
      // The refusal covers the whole table and comes before anything is written: no text is
      // merged, and not even a backup is made.
      QCOMPARE(tableBytes(own), before);
      QVERIFY(!QFileInfo::exists(history));
      return;
    }
    merge(own, other, history);
    if (key == "SNAME")
      QCOMPARE(readTable(own), (Rows{{"SNAME", "own\r\n" + merged + "\r\n"}, {"SNAME\xB9", ""}}));
    else
      QCOMPARE(readTable(own), (Rows{{"SNAME", "own"}, {"SNAME\xB9", merged + "\r\n"}}));
  }

  // A merge rewrites the own table's file; the code page its header declares stays, so that other
  // programs go on reading its texts as they are.
  void mergeKeepsTheDeclaredCodePage() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    writeDescriptionTable(own, {{"SNAME", "own"}});
    writeDescriptionTable(other, {{"SNAME", "theirs"}});
    {
      QFile file(own);
      QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(29));
      QVERIFY(file.putChar(char(0xC8)));
    }
    merge(own, other, dir.filePath(QStringLiteral("History")));
    QCOMPARE(readTable(own), (Rows{{"SNAME", "own\r\ntheirs\r\n"}}));
    QCOMPARE(tableBytes(own).at(29), char(0xC8));
  }

  // The declared code page stays with the texts when both files are written anew: by a merge
  // that gives back the unused memo blocks, and by a copy ("Zapisz jako ...") of a table that
  // another program wrote in its own code page.
  void rewrittenTableKeepsTheDeclaredCodePage_data() {
    QTest::addColumn<bool>("copy");
    QTest::newRow("compacting merge") << false;
    QTest::newRow("copy") << true;
  }

  void rewrittenTableKeepsTheDeclaredCodePage() {
    QFETCH(bool, copy);
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    writeDescriptionTable(own, {{"SNAME", "own"}});
    writeDescriptionTable(other, {{"SNAME", "theirs"}});
    // The two rows mark different files. The merge has to keep the byte of the own table that it
    // rewrites, and the copy has to take over the byte of its source. They use different values,
    // so neither row can pass on one fixed value written into every new file.
    const char driver = copy ? char(0x1F) : char(0xC8);
    {
      QFile file(copy ? other : own);
      QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(29));
      QVERIFY(file.putChar(driver));
      // A hundred blocks that no record points to are added, 51200 bytes in all. This much unused
      // space makes the merge write the memo file anew instead of adding to it.
      QFile memo(DbfTable::memoPathFor(own));
      QVERIFY(memo.open(QIODevice::Append));
      memo.write(QByteArray(100 * 512, 'x'));
    }
    const QString written = copy ? dir.filePath(QStringLiteral("copy.dbf")) : own;
    if (copy) {
      DbfCursor cursor;
      cursor.setTableName(other);
      cursor.open();
      cursor.copyTo(written);
    } else {
      merge(own, other, dir.filePath(QStringLiteral("History")));
      // A size below ten blocks proves that the filler is gone and both files were really
      // rewritten. Without this check the row could pass on a header that was never touched.
      QVERIFY(QFileInfo(DbfTable::memoPathFor(own)).size() < 10 * 512);
    }
    QCOMPARE(readAll(written).at(29), driver);
  }

  void refusedMergeWritesNothing_data() {
    // The name of a fault either describes damage that is set up before the merge or consists of
    // an operation and a file type for the hook. Both kinds go through the same test, because the
    // outcome must be the same: an error, an unchanged own table and an empty History.
    QTest::addColumn<QString>("fault");
    QTest::newRow("own memo past the end of its file") << QStringLiteral("own pointer");
    QTest::newRow("own table read-only") << QStringLiteral("own read-only");
    QTest::newRow("other without the memo field") << QStringLiteral("other fields");
    QTest::newRow("History cannot be made") << QStringLiteral("history is a file");
    QTest::newRow("table copy cannot be created") << QStringLiteral("create dbf");
    QTest::newRow("memo copy cannot be written") << QStringLiteral("write dbt");
    QTest::newRow("table copy cannot be flushed") << QStringLiteral("flush dbf");
    QTest::newRow("memo copy cannot be renamed") << QStringLiteral("rename dbt");
  }
  void refusedMergeWritesNothing() {
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    const QString history = dir.filePath(QStringLiteral("History"));
    writeDescriptionTable(own, {{"A", ""}, {"B", "b"}});
    writeDescriptionTable(other, {{"A", "a"}, {"B", "x"}});
    // Block 40 would start at byte 20480, behind the end of this small memo file. An own text that
    // can't be read stops the merge, whereas one in the other table only counts as empty, because
    // the own text is what the merge would write over.
    if (fault == QStringLiteral("own pointer"))
      setMemoPointer(own, 1, "40");
    if (fault == QStringLiteral("own read-only"))
      QVERIFY(QFile::setPermissions(own, QFile::ReadOwner));
    if (fault == QStringLiteral("other fields")) {
      // The replacement has a key and a memo field, but the memo field has a different name. The
      // refusal must therefore rest on the field names and not just on there being some memo
      // field.
      QVERIFY(QFile::remove(other) && QFile::remove(DbfTable::memoPathFor(other)));
      DbfCursor cursor;
      cursor.setTableName(other);
      QVERIFY(cursor.createTable({QStringLiteral("klucz;C;48;0"), QStringLiteral("opis;M;10;0")}));
    }
    if (fault == QStringLiteral("history is a file"))
      TestRegistry::writeAll(history, "file");
    // "create dbf" splits into the operation and the file type. The other names also split, but
    // their first word is not in the map. It falls back to Backup, and the second word gives a
    // path ending such as ".pointer.~1~" that no backup has, so the hook stays quiet for them.
    const QStringList injected = fault.split(QLatin1Char(' '));
    const QMap<QString, FileFaults::Operation> operations = {
        {QStringLiteral("create"), FileFaults::Operation::Create},
        {QStringLiteral("write"), FileFaults::Operation::Write},
        {QStringLiteral("flush"), FileFaults::Operation::Flush},
        {QStringLiteral("rename"), FileFaults::Operation::Rename}};
    const FaultHook hook([&](FileFaults::Operation operation, const QString &path) {
      // The hook sees the path of the backup copy, so ".dbf" and ".~1~" together pick one of the
      // two copies. Number 1 is right because History starts out empty.
      return operations.value(injected[0], FileFaults::Operation::Backup) == operation &&
             path.endsWith(QLatin1Char('.') + injected.value(1) + QStringLiteral(".~1~"));
    });
    const QByteArray before = tableBytes(own);

    QVERIFY_THROWS_EXCEPTION(VeldrError, merge(own, other, history));
    QCOMPARE(tableBytes(own), before);
    // A pair is made whole or not at all. When the memo copy fails after the table copy, the table
    // copy must be gone as well. The list is also empty where History was never made or is itself
    // a file.
    QVERIFY(filesIn(history).isEmpty());
  }

  // A merge that fails while the merged table is written (a full disk) leaves the own table as
  // it was and names both copies of the backup.
  void failedMergeLeavesTheOwnTable_data() {
    // The file names carry no backup number, so these faults hit the own table and not its copies.
    // By then the backup is complete, and the message can name it.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("file");
    QTest::newRow("memo file cannot be written") << int(FileFaults::Operation::Write) << "own.dbt";
    QTest::newRow("table file cannot be written") << int(FileFaults::Operation::Write) << "own.dbf";
    QTest::newRow("table file cannot be flushed") << int(FileFaults::Operation::Flush) << "own.dbf";
    QTest::newRow("table file cannot be renamed")
        << int(FileFaults::Operation::Rename) << "own.dbf";
  }
  void failedMergeLeavesTheOwnTable() {
    QFETCH(int, operation);
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    // These locals hide the functions ownRows() and otherRows() of the same names. Half of the 200
    // own texts are empty and half are not, so the merge both fills and appends and has a change
    // to write for every record.
    Rows ownRows, otherRows;
    for (int i = 0; i < 200; ++i) {
      const QByteArray key = "K" + QByteArray::number(i);
      ownRows.append({key, i % 2 ? QByteArray("own") : QByteArray()});
      otherRows.append({key, "other " + key});
    }
    writeDescriptionTable(own, ownRows);
    writeDescriptionTable(other, otherRows);
    const QByteArray before = tableBytes(own);
    const QString history = dir.filePath(QStringLiteral("History"));
    const FaultHook hook([&](FileFaults::Operation at, const QString &path) {
      // The path must end in the full name after a slash. A backup ends in ".~1~" and doesn't
      // match, so it goes through undisturbed.
      return int(at) == operation && path.endsWith(QLatin1Char('/') + file);
    });
    try {
      merge(own, other, history);
      QFAIL("the merge went through");
    } catch (const VeldrError &error) {
      for (const char *copy : {"own.dbf.~1~", "own.dbt.~1~"})
        QVERIFY2(error.message().contains(
                     QDir::toNativeSeparators(history + QLatin1Char('/') + QLatin1String(copy))),
                 qPrintable(error.message()));
    }
    // The table and memo files are compared as a pair. This matters most where the .dbf fails: a
    // new memo file beside the old table would leave its pointers leading to the wrong texts.
    QCOMPARE(tableBytes(own), before);
    // Nothing is left beside the own table.
    QCOMPARE(filesIn(dir.path()),
             (QStringList{QStringLiteral("other.dbf"), QStringLiteral("other.dbt"),
                          QStringLiteral("own.dbf"), QStringLiteral("own.dbt")}));
  }

  // Another program's texts, written in place while merges run as the editor runs them (its own
  // table open all along), are all in the table afterwards: a merge reads the own table under the
  // lock it writes under, and a table changed in place is read again before it is merged into.
  void mergesKeepTextsWrittenMeanwhile() {
    VELDR_UNIX_ONLY("A writer scripted in bash");
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    const QString history = dir.filePath(QStringLiteral("History"));
    // One more than the last number used: the writer sets K0 to K39 once each. The bound of the
    // loop in bash is this value minus one, because seq includes its end.
    constexpr int kWrites = 40;
    Rows ownRows, otherRows;
    for (int i = 0; i < kWrites; ++i) {
      ownRows.append({"K" + QByteArray::number(i), "initial"});
      otherRows.append({"K" + QByteArray::number(i), "other"});
    }
    writeDescriptionTable(own, ownRows);
    writeDescriptionTable(other, otherRows);

    QProcess writer;
    // After the script, bash takes the next argument as $0 and the one after it as $1. They are
    // the command-line program and the own table. A write that fails prints its key, so the test
    // can later tell a refused write from a lost one.
    writer.start(QStringLiteral("/bin/bash"),
                 {QStringLiteral("-c"),
                  QStringLiteral("for i in $(seq 0 %1); do \"$0\" set-description \"$1\" K$i "
                                 "\"written $i\" || echo \"K$i failed\"; done")
                      .arg(kWrites - 1),
                  QStringLiteral(VELDR_BIN_DIR "/veldr-ini-cli"), own});
    QVERIFY(writer.waitForStarted());
    // The own cursor stays open across all merges, as in the editor. It may hold records read
    // before the writer's last change, which is the case this test is about.
    DbfCursor ownCursor;
    ownCursor.setTableName(own);
    ownCursor.open();
    int merges = 0;
    // waitForFinished(0) only asks whether the writer is done, so merges go on as long as it runs.
    // The limit of 5000 ends the loop if the writer hangs.
    for (; merges < 5000 && !writer.waitForFinished(0); ++merges) {
      // A new text for every key each time, so that every merge writes the whole table.
      for (auto &row : otherRows)
        row.second = "other " + QByteArray::number(merges);
      QFile::remove(other);
      QFile::remove(DbfTable::memoPathFor(other));
      writeDescriptionTable(other, otherRows);
      // A failed check inside a helper returns from the helper only. Without this test the loop
      // would go on merging with a broken table.
      if (QTest::currentTestFailed())
        break;
      DbfCursor otherCursor;
      otherCursor.setTableName(other);
      try {
        MergeDescriptions(ownCursor, otherCursor, history);
      } catch (const VeldrError &error) {
        // A merge may be turned away because the writer is busy with the table. That is a proper
        // outcome here, and the next round tries again. Any other error fails the test.
        QVERIFY2(error.message().contains(QStringLiteral("another program")),
                 qPrintable(error.message()));
      }
      // The writer polls for the lock: a merge right after the last one would keep it out.
      QThread::msleep(2);
    }
    // waitForFinished() also returns false for a process that has already ended, so the state is
    // asked first. The long wait only matters when the loop stopped before the writer did.
    QVERIFY(writer.state() == QProcess::NotRunning || writer.waitForFinished(120000));
    // A write refused as busy is no lost write; every other one must be in the table.
    const QList<QByteArray> refused = writer.readAllStandardOutput().split('\n');
    // Splitting leaves an empty piece after the last line break, so a size below 10 means at most
    // 8 lines of output. More refusals than that would leave too few writes to prove anything.
    QVERIFY2(refused.size() < kWrites / 4, writer.readAllStandardError().constData());
    // The merges must really have run beside the writer. If it finished after a few rounds, the
    // check below would pass without any contest for the table.
    QVERIFY(merges > 5);
    ownCursor.close();
    const Rows rows = readTable(own);
    QCOMPARE(rows.size(), kWrites);
    // A write replaces the whole text, and merges only append to it. So the text of K7 must still
    // begin with "written 7", whatever merges have added after it. A merge working from an old
    // copy would bring back "initial" at the front.
    for (const auto &[key, text] : rows)
      QVERIFY2(refused.contains(key + " failed") || text.startsWith("written " + key.mid(1)),
               (key + ": " + text).constData());
  }

  // A hard link to the own table is the own table.
  void hardLinkIsTheSameTable() {
    VELDR_UNIX_ONLY("Hard links made with link()");
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    writeDescriptionTable(own, {{"A", "a"}});
    const QString linked = dir.filePath(QStringLiteral("linked.dbf"));
#ifdef Q_OS_UNIX
    QVERIFY(::link(QFile::encodeName(own).constData(), QFile::encodeName(linked).constData()) == 0);
#endif
    // A hard link is a second name with no target to follow, so resolving paths can't reveal it.
    // The comparison must ask the file system whether both names lead to one file.
    QVERIFY(SameTable(own, linked));
    QVERIFY_THROWS_EXCEPTION(VeldrError,
                             merge(own, linked, dir.filePath(QStringLiteral("History"))));
    // The refusal comes before the backup, so no History folder is made for a merge that can't
    // take place.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("History"))));
  }

  // The pair gets the lowest number that is free for both of its files. One stray copy, a folder
  // or a name in another letter case is enough to take a number. Numbers 1 and 3 taken gives 2,
  // since gaps are used again.
  void backupNumber_data() {
    QTest::addColumn<QStringList>("existing"); // in History before the backup
    QTest::addColumn<int>("number");
    QTest::newRow("none") << QStringList() << 1;
    QTest::newRow("a pair") << QStringList{u"Gra.dbf.~1~"_s, u"Gra.dbt.~1~"_s} << 2;
    QTest::newRow("a stray memo copy") << QStringList{u"Gra.dbt.~1~"_s} << 2;
    QTest::newRow("a stray table copy") << QStringList{u"Gra.dbf.~1~"_s} << 2;
    QTest::newRow("another letter case") << QStringList{u"GRA.DBT.~1~"_s} << 2;
    QTest::newRow("a gap is used")
        << QStringList{u"Gra.dbf.~1~"_s, u"Gra.dbt.~1~"_s, u"Gra.dbf.~3~"_s} << 2;
    QTest::newRow("a folder takes the name") << QStringList{u"Gra.dbf.~1~/"_s} << 2;
    QTest::newRow("another table's copies")
        << QStringList{u"Inna.dbf.~1~"_s, u"Inna.dbt.~1~"_s} << 1;
  }
  void backupNumber() {
    QFETCH(QStringList, existing);
    QFETCH(int, number);
    QTemporaryDir dir;
    // The table's name has two dots on purpose. The copies are named after the part before the
    // first one, so Gra.ver.dbf is saved as Gra.dbf.~1~ and shares its numbers with the copies of
    // a table called Gra.dbf.
    const QString table = dir.filePath(QStringLiteral("Gra.ver.dbf"));
    writeDescriptionTable(table, {{"K", "opis"}});
    const QString history = dir.filePath(QStringLiteral("History"));
    QVERIFY(QDir().mkdir(history));
    for (const QString &name : existing) {
      // A trailing slash in the row stands for a folder instead of a file.
      if (name.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkdir(history + QLatin1Char('/') + name));
      else
        TestRegistry::writeAll(history + QLatin1Char('/') + name, "old");
    }
    const QString copy = BackupDescriptionTable(table, history);
    const QString suffix = QStringLiteral(".~%1~").arg(number);
    QCOMPARE(copy, history + QStringLiteral("/Gra.dbf") + suffix);
    QCOMPARE(readAll(copy), readAll(table));
    QCOMPARE(readAll(history + QStringLiteral("/Gra.dbt") + suffix),
             readAll(DbfTable::memoPathFor(table)));
  }

  void backupFindsTheMemoFileInAnyCaseAndRefusesAFullHistory() {
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("Gra.dbf"));
    writeDescriptionTable(table, {{"K", "opis"}});
    // The memo file is renamed after the table was written, so that the pair differs in letter
    // case. The copy is still called Gra.dbt.~1~, after the table and not after the memo file that
    // was found.
    QVERIFY(QFile::rename(dir.filePath(QStringLiteral("Gra.dbt")),
                          dir.filePath(QStringLiteral("GRA.DBT"))));
    const QString history = dir.filePath(QStringLiteral("History"));
    BackupDescriptionTable(table, history);
    QCOMPARE(readAll(history + QStringLiteral("/Gra.dbt.~1~")),
             readAll(dir.filePath(QStringLiteral("GRA.DBT"))));

    // Together with the first backup this takes all numbers from 1 to 999. Stray memo copies are
    // enough, because a number must be free for both files.
    for (int n = 2; n <= 999; ++n)
      TestRegistry::writeAll(history + QStringLiteral("/Gra.dbt.~%1~").arg(n), "");
    const qsizetype files = filesIn(history).size();
    try {
      BackupDescriptionTable(table, history);
      QFAIL("a backup beyond 999 was made");
    } catch (const VeldrError &error) {
      QVERIFY2(error.message().contains(QStringLiteral("1 to 999")), qPrintable(error.message()));
    }
    // The refused backup neither replaces an old copy nor leaves half a pair behind.
    QCOMPARE(filesIn(history).size(), files);
  }

  void saveName_data() {
    // The last extension is replaced by .dbf unless it already is .dbf in some letter case, in
    // which case the name stays as chosen. A dot in a folder's name is no extension, so
    // "/g.d/opisy" only gets .dbf added.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("name");
    QTest::newRow("the proposed INI name") << "/g/Oblivion.ini"
                                           << "/g/Oblivion.dbf";
    QTest::newRow(".txt") << "opisy.txt"
                          << "opisy.dbf";
    QTest::newRow("no extension") << "opisy"
                                  << "opisy.dbf";
    QTest::newRow(".DBF kept") << "OPISY.DBF"
                               << "OPISY.DBF";
    QTest::newRow(".Dbf kept") << "opisy.Dbf"
                               << "opisy.Dbf";
    QTest::newRow("only the last extension") << "opisy.dbf.bak"
                                             << "opisy.dbf.dbf";
    QTest::newRow("a bare dot") << "opisy."
                                << "opisy.dbf";
    QTest::newRow("a dot in the folder") << "/g.d/opisy"
                                         << "/g.d/opisy.dbf";
  }
  void saveName() {
    QFETCH(QString, chosen);
    QFETCH(QString, name);
    QCOMPARE(DescriptionSaveName(chosen), name);
  }

  void filesExist_data() {
    // Saving writes two files, so a lone memo file counts as well: it would be overwritten just
    // like a table. Letter case is ignored, but the base name must match in full, so kopia2 does
    // not count.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("exists");
    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("the table") << QStringList{u"kopia.dbf"_s} << true;
    QTest::newRow("the table in upper case") << QStringList{u"KOPIA.DBF"_s} << true;
    QTest::newRow("only the memo file") << QStringList{u"kopia.dbt"_s} << true;
    QTest::newRow("only the memo file in upper case") << QStringList{u"KOPIA.DBT"_s} << true;
    QTest::newRow("another base name") << QStringList{u"kopia2.dbf"_s, u"kopia2.dbt"_s} << false;
  }
  void filesExist() {
    QFETCH(QStringList, files);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    for (const QString &file : files)
      TestRegistry::writeAll(dir.filePath(file), "x");
    QCOMPARE(DescriptionFilesExist(dir.filePath(QStringLiteral("kopia.dbf"))), exists);
  }

  void saveAsCopiesTheShownTable() {
    Program program(Rows{{"SOWN", "own"}});
    const QString other = program.path(QStringLiteral("inne.dbf"));
    // The records are stored out of order and with mixed case, so that the copy shows which order
    // it was written in.
    writeDescriptionTable(other, {{"ZETA", "z"}, {"alfa", "a"}, {"BETA", ""}});
    DescriptionTables &tables = program.tables;
    QCOMPARE(tables.LoadDescriptionFile(other), DescriptionTables::LoadResult::Loaded);
    QVERIFY(DescriptionTables::FindKey(tables.ActiveSet, "BETA"));
    tables.ActiveSet.edit();
    tables.ActiveSet.setMemoText(kText, "wpisany");
    // An old pair in another letter case is the one replaced.
    writeDescriptionTable(program.path(QStringLiteral("KOPIA.DBF")), {{"OLD", "old"}});

    const QString target = DescriptionSaveName(program.path(QStringLiteral("kopia.txt")));
    QVERIFY(DescriptionFilesExist(target));
    tables.CheckSaveTarget(target);
    tables.SaveShownAs(target);
    // The chosen name was kopia.dbf, yet the old pair keeps its upper-case names and no second
    // pair appears beside it. The game's folder isn't in the list because only files are listed.
    QCOMPARE(filesIn(program.path(QString())),
             (QStringList{u"KOPIA.DBF"_s, u"KOPIA.DBT"_s, u"inne.dbf"_s, u"inne.dbt"_s}));
    // The copy holds the records in the order of the shown index, which ignores letter case: alfa,
    // BETA, ZETA instead of ZETA, alfa, BETA. It also holds the typed text, although the test
    // never posts it.
    const Rows copied{{"alfa", "a"}, {"BETA", "wpisany"}, {"ZETA", "z"}};
    QCOMPARE(readTable(program.path(QStringLiteral("KOPIA.DBF"))), copied);
  }

  void saveAsRefusesTablesBeingRead_data() {
    QTest::addColumn<QString>("target"); // relative to the program folder
    QTest::newRow("the own table") << "Oblivion/Oblivion.dbf";
    QTest::newRow("the own table in another case") << "Oblivion/OBLIVION.dbf";
    QTest::newRow("the shown table") << "inne.dbf";
#ifdef Q_OS_UNIX
    QTest::newRow("a link to the own table") << "link.dbf";
    // Here memo.dbf does not exist, and only memo.dbt is a link to the own memo file. Writing the
    // pair would go through the link and over the own texts, so both files of a target have to be
    // checked.
    QTest::newRow("a memo file linked to the own one") << "memo.dbf";
#endif
  }
  void saveAsRefusesTablesBeingRead() {
    QFETCH(QString, target);
    Program program(Rows{{"SOWN", "own"}});
    const QString other = program.path(QStringLiteral("inne.dbf"));
    writeDescriptionTable(other, {{"K", "inne"}});
    QVERIFY(QFile::link(program.ownTable, program.path(QStringLiteral("link.dbf"))));
    QVERIFY(QFile::link(DbfTable::memoPathFor(program.ownTable),
                        program.path(QStringLiteral("memo.dbt"))));
    DescriptionTables &tables = program.tables;
    QCOMPARE(tables.LoadDescriptionFile(other), DescriptionTables::LoadResult::Loaded);
    const QByteArray own = tableBytes(program.ownTable), shown = tableBytes(other);

    // The check is made on its own first and then again inside SaveShownAs. Saving must refuse
    // even when the caller hasn't asked before, because by then it would overwrite the table it is
    // reading.
    QVERIFY_THROWS_EXCEPTION(VeldrError, tables.CheckSaveTarget(program.path(target)));
    QVERIFY_THROWS_EXCEPTION(VeldrError, tables.SaveShownAs(program.path(target)));
    QCOMPARE(tableBytes(program.ownTable), own);
    QCOMPARE(tableBytes(other), shown);
    QVERIFY(!QFileInfo::exists(program.path(QStringLiteral("memo.dbf"))));
  }

  void loadFindsTheMemoFileInAnyCase() {
    Program program(Rows{{"SOWN", "own"}});
    DescriptionTables &tables = program.tables;
    // The log starts after Program has shown its own table, so it holds only what the load below
    // causes.
    const QStringList *memo = watchMemo(tables);
    const QString other = program.path(QStringLiteral("Inne.dbf"));
    writeDescriptionTable(other, {{"K", "inne"}});
    QVERIFY(QFile::rename(program.path(QStringLiteral("Inne.dbt")),
                          program.path(QStringLiteral("INNE.DBT"))));
    QVERIFY(IsLoadableDescriptionFile(other));

    QCOMPARE(tables.LoadDescriptionFile(other), DescriptionTables::LoadResult::Loaded);
    // The memo must be detached before the cursors change tables and attached again afterwards,
    // once each.
    QCOMPARE(*memo, (QStringList{QStringLiteral("detached"), QStringLiteral("attached")}));
    // A load moves both of these cursors to the chosen file. They keep separate index files over
    // the same expression, while UwagiSet stays on the own table, which is the target of a later
    // merge.
    for (DbfCursor *cursor : {&tables.ActiveSet, &tables.UwagiTempSet}) {
      QVERIFY(SameTable(cursor->filePath(), other));
      QCOMPARE(cursor->indexExpression(), DescriptionTable::indexExpression());
    }
    QCOMPARE(tables.ActiveSet.indexFile(), DescriptionTable::shownIndex());
    QCOMPARE(tables.UwagiTempSet.indexFile(), DescriptionTable::loadedIndex());
    QCOMPARE(tables.ActiveSet.memoText(kText), QByteArray("inne"));
    QVERIFY(SameTable(tables.UwagiSet.filePath(), program.ownTable));
  }

  void loadThatFailsKeepsTheShownTable_data() {
    // After the equals sign, "table" stands for a description table whose memo file is removed
    // again, and "plain" for a table with a key field only. Anything else is written into the file
    // as it stands.
    QTest::addColumn<QStringList>("files"); // NAME=BYTES, created in the program folder
    QTest::addColumn<bool>("missing");      // Missing rather than an error
    QTest::newRow("no memo file") << QStringList{u"zly.dbf=table"_s} << true;
    QTest::newRow("no such file") << QStringList() << true;
    QTest::newRow("the memo file of another name")
        << QStringList{u"zly.dbf=table"_s, u"zly2.dbt=x"_s} << true;
    QTest::newRow("not a table") << QStringList{u"zly.dbf=plain text, no table"_s, u"zly.dbt=x"_s}
                                 << false;
    QTest::newRow("no description table")
        << QStringList{u"zly.dbf=plain"_s, u"zly.dbt=x"_s} << false;
  }
  void loadThatFailsKeepsTheShownTable() {
    QFETCH(QStringList, files);
    QFETCH(bool, missing);
    Program program(Rows{{"SOWN", "own"}});
    DescriptionTables &tables = program.tables;
    const QString shown = program.path(QStringLiteral("inne.dbf"));
    writeDescriptionTable(shown, {{"K", "inne"}});
    QCOMPARE(tables.LoadDescriptionFile(shown), DescriptionTables::LoadResult::Loaded);
    // An edit is left open on the shown table. It is the state most easily lost if a load closed
    // the old table before it had checked the new one.
    QVERIFY(DescriptionTables::FindKey(tables.ActiveSet, "K"));
    tables.ActiveSet.edit();
    tables.ActiveSet.setMemoText(kText, "wpisany");
    const QString chosen = program.path(QStringLiteral("zly.dbf"));
    for (const QString &file : files) {
      const QString name = file.section(QLatin1Char('='), 0, 0);
      const QString bytes = file.section(QLatin1Char('='), 1);
      if (bytes == QStringLiteral("table")) {
        writeDescriptionTable(program.path(name), {{"K", "zly"}});
        QVERIFY(QFile::remove(DbfTable::memoPathFor(program.path(name))));
      } else if (bytes == QStringLiteral("plain")) {
        DbfCursor cursor;
        cursor.setTableName(program.path(name));
        QVERIFY(cursor.createTable({QStringLiteral("klucz;C;48;0")}));
        // The table has no memo field, so this file is put beside it by hand. Without it the load
        // would report Missing and never get to check the fields.
        TestRegistry::writeAll(DbfTable::memoPathFor(program.path(name)), "x");
      } else {
        TestRegistry::writeAll(program.path(name), bytes.toLatin1());
      }
    }
    const QStringList *memo = watchMemo(tables);

    if (missing)
      QCOMPARE(tables.LoadDescriptionFile(chosen), DescriptionTables::LoadResult::Missing);
    else
      QVERIFY_THROWS_EXCEPTION(VeldrError, tables.LoadDescriptionFile(chosen));
    // No signal at all means that the chosen file is checked before the memo is detached. A detach
    // followed by an attach would already count as a failure here.
    QVERIFY(memo->isEmpty());
    for (DbfCursor *cursor : {&tables.ActiveSet, &tables.UwagiTempSet}) {
      QVERIFY(cursor->isOpen());
      QVERIFY(SameTable(cursor->filePath(), shown));
    }
    QVERIFY(tables.ActiveSet.hasRecord());
    // The typed text is still there and belongs to the same record, so the failed load neither
    // cancelled the edit nor moved the cursor.
    QCOMPARE(tables.ActiveSet.memoText(kText), QByteArray("wpisany"));
    QVERIFY(tables.OtherFileShown());
  }

  // Both directions are checked against other implementations: one script writes the friend's
  // table, and after the merge two scripts read the own table. An error that our reader and writer
  // share would not show in readTable().
  void tableOfAnotherProgramMergesAndReadsBack() {
    if (oraclesMissing())
      QSKIP("/usr/bin/python3 cannot import dbf and dbfread (scripts/deps.sh installs them)");
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("Oblivion.dbf"));
    const QString other = dir.filePath(QStringLiteral("THEIRS.DBF"));
    writeDescriptionTable(own, ownRows());
    QStringList rows;
    // Keys and texts travel as hex digits joined by a colon, so bytes above 127, line breaks and
    // blanks survive the command line unchanged.
    for (const auto &[key, text] : otherRows())
      rows << QString::fromLatin1(key.toHex() + ':' + text.toHex());
    const QStringList written = runOracle("write_dbf.py", QStringList{other} + rows);
    QVERIFY(written.isEmpty());

    const MergeReport report = merge(own, other, dir.filePath(QStringLiteral("History")));
    // One text is filled and two are appended, the same as in the merge through DescriptionTables.
    // The dumps are compared with mergedRows(), which gives all these tests one common
    // expectation.
    QCOMPARE(report.filled + report.appended, 3);
    QStringList expected;
    for (const auto &[key, text] : mergedRows())
      expected << QString::fromLatin1(key.toHex() + '\t' + text.toHex());
    QCOMPARE(runOracle("dump_dbfread.py", {own}), expected);
    QCOMPARE(runOracle("dump_dbf.py", {own}), expected);
  }

  void commandLineMerge() {
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Oblivion"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("friend"))));
    const QString own = dir.filePath(QStringLiteral("Oblivion/Oblivion.dbf"));
    const QString other = dir.filePath(QStringLiteral("friend/Oblivion.dbf"));
    writeDescriptionTable(own, ownRows());
    writeDescriptionTable(other, otherRows());
    const QByteArray ownBefore = tableBytes(own);
    const QString history = QDir::toNativeSeparators(dir.filePath(QStringLiteral("History")));

    // Without --history the backups go into a History folder beside the folder that holds the own
    // table. Here this is the temporary folder itself.
    TestRegistry::CliRun run =
        TestRegistry::runCli({QStringLiteral("merge-descriptions"), own, other});
    QCOMPARE(run.code, 0);
    // The output is pinned to the byte because scripts may read it: one line of name=value pairs
    // separated by tabs, then a sentence. The "extended 3 texts" are the filled one and the two
    // appended ones together.
    QCOMPARE(
        run.out,
        "filled=1\tappended=2\tunchanged=1\tmissing=2\tskipped=0\tbackup=" +
            QDir::toNativeSeparators(history + QStringLiteral("/Oblivion.dbf.~1~")).toLocal8Bit() +
            "\nadded 0 keys, extended 3 texts\n");
    QCOMPARE(readTable(own), mergedRows());
    QCOMPARE(readAll(dir.filePath(QStringLiteral("History/Oblivion.dbf.~1~"))) + "|" +
                 readAll(dir.filePath(QStringLiteral("History/Oblivion.dbt.~1~"))),
             ownBefore);

    const QString elsewhere = dir.filePath(QStringLiteral("kopie"));
    // The second run has nothing to write, so the backup field is empty and the folder named by
    // --history isn't created. The exit code is still 0: nothing to add is no failure.
    run = TestRegistry::runCli(
        {QStringLiteral("merge-descriptions"), own, other, QStringLiteral("--history"), elsewhere});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out,
             QByteArray("filled=0\tappended=0\tunchanged=4\tmissing=2\tskipped=0\tbackup=\n"
                        "nothing to add\n"));
    QVERIFY(!QFileInfo::exists(elsewhere));
  }

  void commandLineFailures_data() {
    // Exit code 2 stands for a call that makes no sense as given, which includes naming the own
    // table twice. Exit code 1 stands for a proper call that fails on the files.
    QTest::addColumn<QStringList>("args"); // OWN, OTHER, HIST stand for paths in a fresh folder
    QTest::addColumn<int>("exitCode");
    const QString cmd = QStringLiteral("merge-descriptions");
    QTest::newRow("no tables") << QStringList{cmd} << 2;
    QTest::newRow("one table") << QStringList{cmd, u"OWN"_s} << 2;
    QTest::newRow("three tables") << QStringList{cmd, u"OWN"_s, u"OTHER"_s, u"OTHER"_s} << 2;
    QTest::newRow("--history without folder")
        << QStringList{cmd, u"OWN"_s, u"OTHER"_s, u"--history"_s} << 2;
    QTest::newRow("unknown option") << QStringList{cmd, u"OWN"_s, u"OTHER"_s, u"--force"_s} << 2;
    QTest::newRow("the own table itself") << QStringList{cmd, u"OWN"_s, u"OWN"_s} << 2;
    QTest::newRow("the own table in another case")
        << QStringList{cmd, u"OWN"_s, u"OWNUPPER"_s} << 2;
    QTest::newRow("missing own table") << QStringList{cmd, u"MISSING"_s, u"OTHER"_s} << 1;
    QTest::newRow("missing other table") << QStringList{cmd, u"OWN"_s, u"MISSING"_s} << 1;
    QTest::newRow("damaged other table") << QStringList{cmd, u"OWN"_s, u"DAMAGED"_s} << 1;
    QTest::newRow("other table in Cyrillic") << QStringList{cmd, u"OWN"_s, u"CYRILLIC"_s} << 1;
    QTest::newRow("backup cannot be made")
        << QStringList{cmd, u"OWN"_s, u"OTHER"_s, u"--history"_s, u"HISTFILE"_s} << 1;
  }
  void commandLineFailures() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("gra"))));
    const auto path = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    const QString own = path("gra/own.dbf");
    // The own text is empty and the other one isn't, so a merge that went through by mistake would
    // fill it. That gives the comparison of the bytes at the end something to catch.
    writeDescriptionTable(own, {{"A", ""}});
    writeDescriptionTable(path("gra/other.dbf"), {{"A", "a"}});
    TestRegistry::writeAll(path("gra/damaged.dbf"), "\x83 short");
    writeDescriptionTable(path("gra/cyrillic.dbf"), {{"A", "\xE4\xE0"}});
    {
      QFile cyrillic(path("gra/cyrillic.dbf"));
      QVERIFY(cyrillic.open(QIODevice::ReadWrite) && cyrillic.seek(29) && cyrillic.putChar('\xC9'));
    }
    TestRegistry::writeAll(path("histfile"), "file");
    // Arguments found in this map are replaced by real paths. All others, such as the command and
    // its options, go through unchanged.
    const QMap<QString, QString> paths = {{u"OWN"_s, own},
                                          {u"OWNUPPER"_s, path("gra/OWN.DBF")},
                                          {u"OTHER"_s, path("gra/other.dbf")},
                                          {u"MISSING"_s, path("gra/none.dbf")},
                                          {u"DAMAGED"_s, path("gra/damaged.dbf")},
                                          {u"CYRILLIC"_s, path("gra/cyrillic.dbf")},
                                          {u"HISTFILE"_s, path("histfile")}};
    for (QString &arg : args)
      arg = paths.value(arg, arg);
    const QByteArray before = tableBytes(own);

    const TestRegistry::CliRun run = TestRegistry::runCli(args);
    QCOMPARE(run.code, exitCode);
    // On a failure nothing may appear on standard output, so a script can't take an error for a
    // result. The message goes to standard error.
    QCOMPARE(run.out, QByteArray());
    QVERIFY(!run.err.isEmpty());
    QCOMPARE(tableBytes(own), before);
    QVERIFY(!QFileInfo::exists(path("History")));
  }
};

// The class is defined in a .cpp file and uses Q_OBJECT, so the generated .moc file has to be
// included after it. Without that include the test would not link.
VELDR_TEST(DescriptionFilesTest)
#include "DescriptionFilesTest.moc"
