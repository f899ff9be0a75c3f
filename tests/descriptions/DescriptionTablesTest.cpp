/*
 * Tests the description tables against real files in temporary folders, so the checks see what
 * ends up on disk as well as what the cursors report. The helpers write raw files, add records
 * through a separate cursor, and log the memo signals. The first tests drive OpisyKluczy through
 * creating, reopening and failing to open a table, and one pits an editor cursor against the
 * command-line tool over the same key. The last ones make and delete game folders, mainly to pin
 * down what deletion must refuse.
 */
#include "TestRegistry.h"

#include "descriptions/DescriptionTables.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both names are fetched during static initialisation, before a test runs, so keyField() and
// textField() must not depend on globals constructed in another source file.
const QString kKey = DescriptionTable::keyField();
const QString kText = DescriptionTable::textField();

// The bytes are flushed when the QFile goes out of scope, so the file is complete once this
// returns. A failed QVERIFY leaves only this helper; the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Creates the table on first use, so a second call with the same path adds to it. The table name
// has to be set first, as CreateDescriptionTable gets nothing but the cursor to tell it where to
// write.
void addRecord(const QString &path, const QByteArray &key, const QByteArray &text) {
  DbfCursor cursor;
  cursor.setTableName(path);
  if (!QFile::exists(path))
    QVERIFY(DescriptionTables::CreateDescriptionTable(cursor));
  cursor.open();
  cursor.insert();
  cursor.setFieldText(kKey, key);
  cursor.setMemoText(kText, text);
  cursor.post();
}

// Records the memo's detach and attach calls in order.
QStringList *watchMemo(DescriptionTables &tables) {
  // The log belongs to the tables object: the returned pointer is valid only while that object
  // lives. Call this before OpisyKluczy, or its signals are missed.
  auto *log = new QStringList;
  QObject::connect(&tables, &DescriptionTables::memoDetached, &tables,
                   [log] { *log << QStringLiteral("detached"); });
  QObject::connect(&tables, &DescriptionTables::memoAttached, &tables,
                   [log] { *log << QStringLiteral("attached"); });
  // destroyed is emitted from the QObject destructor, after the derived destructor has run, so a
  // memo signal sent during teardown still finds the log alive.
  QObject::connect(&tables, &QObject::destroyed, [log] { delete log; });
  return log;
}

} // namespace

class DescriptionTablesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void firstStartMakesFolderAndEmptyTable() {
    QTemporaryDir program;
    DescriptionTables tables;
    const QStringList *memo = watchMemo(tables);
    tables.DescriptionDir = program.filePath(QStringLiteral("Oblivion"));
    tables.OpisyKluczy();

    // The folder was given without a trailing separator; OpisyKluczy adds it to the public field,
    // and the file names below are simply appended to that.
    QCOMPARE(tables.DescriptionDir,
             program.filePath(QStringLiteral("Oblivion")) + QDir::separator());
    const QString table = tables.DescriptionDir + QStringLiteral("Oblivion.dbf");
    QVERIFY(QFile::exists(table));
    // With no record there is no memo text yet, and the memo file is exactly 512 bytes.
    QCOMPARE(QFileInfo(tables.DescriptionDir + QStringLiteral("Oblivion.dbt")).size(), 512);
    for (DbfCursor *cursor : {&tables.UwagiSet, &tables.ActiveSet}) {
      QVERIFY(cursor->isOpen());
      // Canonical paths are compared because the same file may be spelled differently, for
      // instance when the temporary folder is reached through a link.
      QCOMPARE(QFileInfo(cursor->filePath()).canonicalFilePath(),
               QFileInfo(table).canonicalFilePath());
      QCOMPARE(cursor->indexExpression(), QStringLiteral("Upper(klucz)"));
      QCOMPARE(cursor->recordCount(), 0);
    }
    // The two cursors share one table and one key expression but keep separate index files, cc.cdx
    // and dd.cdx.
    QCOMPARE(tables.UwagiSet.indexFile(), QStringLiteral("cc.cdx"));
    QCOMPARE(tables.ActiveSet.indexFile(), QStringLiteral("dd.cdx"));
    const std::vector<DbfField> &fields = tables.UwagiSet.fields();
    QCOMPARE(fields.size(), 2u);
    QCOMPARE(fields[0].name, QByteArray("KLUCZ"));
    QCOMPARE(fields[0].type, 'C');
    QCOMPARE(fields[0].width, 48);
    QCOMPARE(fields[1].name, QByteArray("TEKST"));
    QCOMPARE(fields[1].type, 'M');
    QVERIFY(!tables.UwagiTempSet.isOpen());
    QCOMPARE(*memo, (QStringList{QStringLiteral("detached"), QStringLiteral("attached")}));
  }

  // The second OpisyKluczy call has three duties here: write the pending edit to the table it was
  // typed into, close the temporary set and clear its name, and point ActiveSet back at Gra.dbf.
  void reopeningReturnsToTheOwnTableAndKeepsTypedText() {
    QTemporaryDir program;
    const QString own = program.filePath(QStringLiteral("Gra/Gra.dbf"));
    const QString other = program.filePath(QStringLiteral("inne.dbf"));
    QVERIFY(QDir().mkdir(program.filePath(QStringLiteral("Gra"))));
    addRecord(own, "BFULL SCREEN", "own");
    addRecord(other, "BFULL SCREEN", "other");

    DescriptionTables tables;
    tables.DescriptionDir = program.filePath(QStringLiteral("Gra/"));
    tables.DescriptionTableName = QStringLiteral("Gra.dbf");
    tables.OpisyKluczy();
    // Another description file is loaded and shown, and the user types into it.
    tables.UwagiTempSet.setTableName(other);
    tables.UwagiTempSet.open();
    tables.ActiveSet.close();
    tables.ActiveSet.setTableName(other);
    tables.ActiveSet.open();
    DescriptionTables::BuildKeyIndex(tables.ActiveSet, DescriptionTable::shownIndex());
    QVERIFY(tables.ActiveSet.find("BFULL SCREEN", false, false));
    tables.ActiveSet.edit();
    // There is no post() after this, so the text is still pending and reaches inne.dbf only if
    // OpisyKluczy writes it before switching tables.
    tables.ActiveSet.setMemoText(kText, "typed");

    tables.OpisyKluczy();
    QVERIFY(!tables.UwagiTempSet.isOpen());
    QCOMPARE(tables.UwagiTempSet.tableName(), QString());
    QCOMPARE(tables.ActiveSet.tableName(), QStringLiteral("Gra.dbf"));
    QVERIFY(tables.ActiveSet.find("BFULL SCREEN", false, false));
    QCOMPARE(tables.ActiveSet.memoText(kText), QByteArray("own"));
    // A fresh cursor reads the stored file, not the state held by ActiveSet. The table has one
    // record, so no search is needed.
    DbfCursor check;
    check.setTableName(other);
    check.open();
    QCOMPARE(check.memoText(kText), QByteArray("typed"));
  }

  void typedTextThatCannotBeWrittenDoesNotBlockReopening() {
    QTemporaryDir program;
    const QString other = program.filePath(QStringLiteral("inne.dbf"));
    addRecord(other, "BFULL SCREEN", "other");
    // This depends on the permission being enforced, so the test needs an ordinary user; root can
    // write to the file regardless. Opening and editing still succeed, and the failure appears
    // only when the text has to be written.
    QFile::setPermissions(other, QFile::ReadOwner);
    DescriptionTables tables;
    tables.DescriptionDir = program.path();
    tables.OpisyKluczy();
    tables.ActiveSet.close();
    tables.ActiveSet.setTableName(other);
    tables.ActiveSet.open();
    tables.ActiveSet.edit();
    tables.ActiveSet.setMemoText(kText, "typed");

    QVERIFY_THROWS_EXCEPTION(VeldrError, tables.OpisyKluczy()); // reported once
    // The failed edit must not be tried again, otherwise each later call would throw too and the
    // user could never get back to the own table.
    tables.OpisyKluczy();
    QCOMPARE(tables.ActiveSet.tableName(), QStringLiteral("Oblivion.dbf"));
  }

  // Two programs add the same key: whichever comes first, the table ends with one record of it.
  // The editor's view predates the other program's record (the command-line tool ran after the
  // editor read the table), or the tool waits for the editor's lock and then finds its record.
  void aKeyAddedTwiceHasOneRecord_data() {
    // Both orders expect the same listing. If the tool comes first, the editor's insert is
    // refused; if the editor comes first, the tool replaces "mine" with "theirs". The tool is
    // given "sNew", yet the key is listed as SNEW.
    QTest::addColumn<bool>("editorFirst");
    QTest::addColumn<QByteArray>("listed");
    QTest::newRow("command line first") << false << QByteArray("SNAME\told\nSNEW\ttheirs\n");
    QTest::newRow("editor first") << true << QByteArray("SNAME\told\nSNEW\ttheirs\n");
  }

  void aKeyAddedTwiceHasOneRecord() {
    QFETCH(bool, editorFirst);
    QFETCH(QByteArray, listed);
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("Oblivion.dbf"));
    TestRegistry::writeDescriptionTable(table, {{"SNAME", "old"}});
    DbfCursor editor;
    editor.setTableName(table);
    editor.open();
    DescriptionTables::BuildKeyIndex(editor, DescriptionTable::shownIndex());
    // The miss fixes the editor's view before the other program writes, so InsertDescription
    // cannot rely on this earlier answer.
    QVERIFY(!DescriptionTables::FindKey(editor, "SNEW"));
    const QStringList setTheirs{QStringLiteral("set-description"), table, QStringLiteral("sNew"),
                                QStringLiteral("theirs")};
    if (editorFirst) {
      // Declared outside the inner block so the process outlives the lock. Waiting for it to
      // finish while still holding the lock would leave each side waiting for the other.
      QProcess tool;
      {
        // The tool starts while the editor holds the lock, and writes after the editor's insert.
        DbfTable::WriteLock locked = editor.lockForWriting();
        tool.start(QStringLiteral(VELDR_BIN_DIR "/veldr-ini-cli"), setTheirs);
        QVERIFY(tool.waitForStarted());
        // Gives the tool time to reach the lock. The outcome does not hang on the 300 ms: a slower
        // tool just finds the editor's record later.
        QTest::qWait(300);
        QVERIFY(DescriptionTables::InsertDescription(editor, "SNEW", "mine"));
      }
      QVERIFY(tool.waitForFinished(20000));
      QCOMPARE(tool.exitCode(), 0);
    } else {
      QCOMPARE(TestRegistry::runCli(setTheirs).code, 0);
      // A refused insert returns false and leaves the cursor on the existing record, which is why
      // the next line can read its text directly.
      QVERIFY(!DescriptionTables::InsertDescription(editor, "SNEW", "mine"));
      QCOMPARE(editor.memoText(kText), QByteArray("theirs"));
    }
    QCOMPARE(TestRegistry::runCli({QStringLiteral("descriptions"), table}).out, listed);
  }

  // A memo file without its table is leftover data: the 3000 bytes must shrink to the 512 of a new
  // memo file, not be kept or extended.
  void strayMemoFileIsReplaced() {
    QTemporaryDir program;
    writeFile(program.filePath(QStringLiteral("Oblivion.dbt")), QByteArray(3000, 'x'));
    DescriptionTables tables;
    tables.DescriptionDir = program.path();
    tables.OpisyKluczy();
    QCOMPARE(QFileInfo(program.filePath(QStringLiteral("Oblivion.dbt"))).size(), 512);
    QCOMPARE(tables.ActiveSet.recordCount(), 0);
  }

  void damagedOwnTableIsReportedAndNothingIsShown() {
    QTemporaryDir program;
    writeFile(program.filePath(QStringLiteral("Oblivion.dbf")), "not a table at all, really");
    DescriptionTables tables;
    const QStringList *memo = watchMemo(tables);
    tables.DescriptionDir = program.path();
    QVERIFY_THROWS_EXCEPTION(VeldrError, tables.OpisyKluczy());
    QVERIFY(!tables.UwagiSet.isOpen());
    QVERIFY(!tables.ActiveSet.isOpen());
    // The memo is detached before the tables are opened and attached only after that succeeds, so
    // a failure leaves it detached.
    QCOMPARE(*memo, QStringList{QStringLiteral("detached")});
  }

  void zrobKatalogGryMakesOneLevel() {
    QTemporaryDir program;
    const QString game = program.filePath(QStringLiteral("Gra"));
    QVERIFY(DescriptionTables::ZrobKatalogGry(game));
    QVERIFY(QFileInfo(game).isDir());
    // A folder that already exists counts as success. "a/b" fails below because its parent "a" is
    // missing and only the last level is created.
    QVERIFY(DescriptionTables::ZrobKatalogGry(game));
    QVERIFY(!DescriptionTables::ZrobKatalogGry(program.filePath(QStringLiteral("a/b"))));
  }

  void kasujKatalogGryDeletesEverythingButFollowsNoLink() {
    QTemporaryDir program, outside;
    const QString game = program.filePath(QStringLiteral("Gra"));
    QVERIFY(QDir().mkpath(game + QStringLiteral("/sub/deeper")));
    writeFile(game + QStringLiteral("/Gra.dbf"), "t");
    // Hidden entries have to be listed for deletion as well, since a folder that still holds one
    // cannot be removed.
    writeFile(game + QStringLiteral("/.hidden"), "h");
    writeFile(game + QStringLiteral("/sub/deeper/x.txt"), "x");
    writeFile(outside.filePath(QStringLiteral("keep.txt")), "k");
    // The link itself must go, while the folder it points to keeps its contents.
    QVERIFY(QFile::link(outside.path(), game + QStringLiteral("/link")));
    QVERIFY(DescriptionTables::KasujKatalogGry(game + QDir::separator(), program.path()));
    QVERIFY(!QFileInfo::exists(game));
    QVERIFY(QFile::exists(outside.filePath(QStringLiteral("keep.txt"))));
  }

  void kasujKatalogGryStopsAtAReadOnlyFile() {
    QTemporaryDir program;
    const QString game = program.filePath(QStringLiteral("Gra"));
    QVERIFY(QDir().mkdir(game));
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
      writeFile(game + QLatin1Char('/') + QLatin1String(name), "x");
    QVERIFY(QDir().mkdir(game + QStringLiteral("/d")));
    // On Unix, removing a file depends on the folder's permissions, not the file's, so the
    // deletion has to check the file's own write permission to stop here.
    QVERIFY(QFile::setPermissions(game + QStringLiteral("/b.txt"), QFile::ReadOwner));
    QVERIFY(!DescriptionTables::KasujKatalogGry(game, program.path()));
    // Entries go in name order up to the first refusal: a.txt is gone, b.txt refuses, and c.txt
    // and the folder d are never reached.
    QCOMPARE(QDir(game).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("d")}));
  }

  void kasujKatalogGryTouchesNothingOutsideAGameFolder_data() {
    QTest::addColumn<QString>("target"); // relative to the program folder
    QTest::newRow("the program folder") << QString();
    QTest::newRow("the program folder with separator") << QStringLiteral("/");
    QTest::newRow("its parent") << QStringLiteral("/..");
    // The text starts with the program path but resolves to the program folder itself, so a plain
    // prefix comparison would let it through.
    QTest::newRow("out and back in") << QStringLiteral("/Gra/../../program");
    QTest::newRow("a sibling") << QStringLiteral("/../sibling");
    QTest::newRow("a link to a sibling") << QStringLiteral("/link");
    // This link leads to a folder inside the program folder and is refused all the same, so
    // checking only where a path resolves to is not enough.
    QTest::newRow("a link inside") << QStringLiteral("/inner-link");
    // An empty target already stands for the program folder, so a truly empty path needs its own
    // marker, which the test turns into QString().
    QTest::newRow("empty") << QStringLiteral("<empty>");
  }
  void kasujKatalogGryTouchesNothingOutsideAGameFolder() {
    QFETCH(QString, target);
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("program"));
    const QString sibling = root.filePath(QStringLiteral("sibling"));
    QVERIFY(QDir().mkpath(program + QStringLiteral("/Gra")));
    QVERIFY(QDir().mkpath(sibling));
    writeFile(program + QStringLiteral("/Gra/Gra.dbf"), "t");
    writeFile(program + QStringLiteral("/settings.INI"), "s");
    writeFile(sibling + QStringLiteral("/keep.txt"), "k");
    QVERIFY(QFile::link(sibling, program + QStringLiteral("/link")));
    QVERIFY(QFile::link(program + QStringLiteral("/Gra"), program + QStringLiteral("/inner-link")));

    const QString path = target == QStringLiteral("<empty>") ? QString() : program + target;
    QVERIFY(!DescriptionTables::KasujKatalogGry(path, program));
    QVERIFY(QFile::exists(program + QStringLiteral("/Gra/Gra.dbf")));
    QVERIFY(QFile::exists(program + QStringLiteral("/settings.INI")));
    QVERIFY(QFile::exists(sibling + QStringLiteral("/keep.txt")));
  }
};

VELDR_TEST(DescriptionTablesTest)
#include "DescriptionTablesTest.moc"
