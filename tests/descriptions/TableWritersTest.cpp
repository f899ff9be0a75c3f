// Two writers on one description table: the editor and veldr-ini-cli, or two runs of the tool.
// Each write holds the table's lock, a post never overwrites a record another program changed,
// and a table another program replaced is read again before it is written.

#include "TestRegistry.h"

#include "descriptions/DescriptionFiles.h"
#include "descriptions/DescriptionTables.h"
#include "platform/Error.h"
#include "platform/FileLock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TestRegistry::readAll;
using TestRegistry::runCli;
using TestRegistry::writeDescriptionTable;

const QString kKey = DescriptionTable::keyField();
const QString kText = DescriptionTable::textField();

using Rows = QList<QPair<QByteArray, QByteArray>>;

// The table as another program reads it: "KEY\ttext" lines from veldr-ini-cli.
QByteArray listed(const QString &path) {
  const TestRegistry::CliRun run = runCli({QStringLiteral("descriptions"), path});
  return run.code == 0 ? run.out : "<failed> " + run.err;
}

void openIndexed(DbfCursor &cursor, const QString &path) {
  cursor.setTableName(path);
  cursor.open();
  DescriptionTables::BuildKeyIndex(cursor, DescriptionTable::shownIndex());
}

QString cli() {
  return QStringLiteral(VELDR_BIN_DIR "/veldr-ini-cli");
}

// The lock another program holds on a table.
class HeldLock {
public:
  explicit HeldLock(const QString &path) : m_file(path) {
    if (m_file.open(QIODevice::ReadOnly))
      m_locked = FileLock::lockExclusive(m_file, 0);
  }
  bool locked() const { return m_locked; }

private:
  QFile m_file;
  bool m_locked = false;
};

class ShortLockTimeout {
public:
  ShortLockTimeout() : m_old(DbfTable::lockTimeout()) { DbfTable::setLockTimeout(100); }
  ~ShortLockTimeout() { DbfTable::setLockTimeout(m_old); }
  ShortLockTimeout(const ShortLockTimeout &) = delete;
  ShortLockTimeout &operator=(const ShortLockTimeout &) = delete;

private:
  int m_old;
};

} // namespace

class TableWritersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // While another program writes the table, a writer waits a few seconds, then says which table
  // is busy and writes nothing.
  void aBusyTableIsNotWritten() {
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("Oblivion.dbf"));
    writeDescriptionTable(table, {{"SNAME", "old"}});
    const QByteArray before = readAll(table) + readAll(DbfTable::memoPathFor(table));
    {
      HeldLock other(table);
      QVERIFY(other.locked());
      const TestRegistry::CliRun run = runCli(
          {QStringLiteral("set-description"), table, QStringLiteral("sName"), QStringLiteral("x")});
      QCOMPARE(run.code, 1);
      QVERIFY2(run.err.contains("is being written by another program") &&
                   run.err.contains("Oblivion.dbf"),
               run.err.constData());

      ShortLockTimeout shortWait;
      DbfCursor cursor;
      openIndexed(cursor, table);
      QVERIFY_THROWS_EXCEPTION(VeldrError,
                               DescriptionTables::InsertDescription(cursor, "SNEW", "new"));
      QVERIFY(DescriptionTables::FindKey(cursor, "SNAME"));
      cursor.edit();
      cursor.setMemoText(kText, "mine");
      QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.post());
      cursor.cancel();
      QCOMPARE(readAll(table) + readAll(DbfTable::memoPathFor(table)), before);
    }
    // Once the other program is done, the write goes through.
    QCOMPARE(runCli({QStringLiteral("set-description"), table, QStringLiteral("sName"),
                     QStringLiteral("x")})
                 .code,
             0);
    QCOMPARE(listed(table), QByteArray("SNAME\tx\n"));
  }

  // A record another program changed after it was read is not overwritten: the post is refused
  // naming the key, and the table shows the other program's text again.
  void aRecordChangedElsewhereIsNotOverwritten() {
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("Oblivion.dbf"));
    writeDescriptionTable(table, {{"SNAME", "old"}, {"SOTHER", "other"}});
    DbfCursor cursor;
    openIndexed(cursor, table);
    QVERIFY(DescriptionTables::FindKey(cursor, "SNAME"));
    cursor.edit();
    cursor.setMemoText(kText, "mine");
    QCOMPARE(runCli({QStringLiteral("set-description"), table, QStringLiteral("sName"),
                     QStringLiteral("theirs")})
                 .code,
             0);
    try {
      cursor.post();
      QFAIL("the post overwrote another program's change");
    } catch (const VeldrError &error) {
      QVERIFY2(error.message().contains(QStringLiteral("SNAME")), qPrintable(error.message()));
    }
    QVERIFY(!cursor.isEditing());
    QVERIFY(DescriptionTables::FindKey(cursor, "SNAME"));
    QCOMPARE(cursor.memoText(kText), QByteArray("theirs"));
    QCOMPARE(listed(table), QByteArray("SNAME\ttheirs\nSOTHER\tother\n"));

    // A change made after the table was read again goes in.
    cursor.edit();
    cursor.setMemoText(kText, "mine");
    cursor.post();
    QCOMPARE(listed(table), QByteArray("SNAME\tmine\nSOTHER\tother\n"));

    // An edit does not start from a record that changed since it was shown.
    QCOMPARE(runCli({QStringLiteral("set-description"), table, QStringLiteral("sOther"),
                     QStringLiteral("changed")})
                 .code,
             0);
    QVERIFY(DescriptionTables::FindKey(cursor, "SOTHER"));
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.edit());
    QVERIFY(!cursor.isEditing());
    QCOMPARE(cursor.memoText(kText), QByteArray("changed"));
  }

  // A merge from a shell replaces the pair while the editor has it open: the editor's next write
  // goes into the new pair, and its view shows the merged text.
  void aReplacedTableIsReadAgainBeforeWriting() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    const QString other = dir.filePath(QStringLiteral("other.dbf"));
    writeDescriptionTable(own, {{"SNAME", ""}, {"SOTHER", "kept"}});
    writeDescriptionTable(other, {{"SNAME", "merged"}});
    DbfCursor cursor;
    openIndexed(cursor, own);
    // An edit started before the merge, of a record whose text the merge leaves alone.
    QVERIFY(DescriptionTables::FindKey(cursor, "SOTHER"));
    cursor.edit();
    cursor.setFieldText(kKey, "SOTHER");
    const TestRegistry::CliRun merge =
        runCli({QStringLiteral("merge-descriptions"), own, other, QStringLiteral("--history"),
                dir.filePath(QStringLiteral("History"))});
    QCOMPARE(merge.code, 0);
    // Its text is the same in the new pair, so the post goes through and keeps it.
    cursor.post();
    QVERIFY(DescriptionTables::InsertDescription(cursor, "SNEW", "added"));
    QCOMPARE(listed(own), QByteArray("SNAME\tmerged\\r\\n\nSNEW\tadded\nSOTHER\tkept\n"));
    QVERIFY(DescriptionTables::FindKey(cursor, "SNAME"));
    QCOMPARE(cursor.memoText(kText), QByteArray("merged\r\n"));
  }

  // Two merges into one table at the same time: each waits for the other, and no record ends
  // up with another key's text.
  void twoMergesAtOnceCrossNothing() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.dbf"));
    Rows ownRows, aRows, bRows;
    QByteArray expected;
    for (int i = 0; i < 200; ++i) {
      const QByteArray key = "K" + QByteArray::number(i).rightJustified(3, '0');
      ownRows.append({key, ""});
      aRows.append({key, "a:" + key});
      bRows.append({key, "b:" + key});
    }
    writeDescriptionTable(own, ownRows);
    const QString a = dir.filePath(QStringLiteral("a.dbf"));
    const QString b = dir.filePath(QStringLiteral("b.dbf"));
    writeDescriptionTable(a, aRows);
    writeDescriptionTable(b, bRows);
    const QString history = dir.filePath(QStringLiteral("History"));
    QProcess first, second;
    first.start(cli(), {QStringLiteral("merge-descriptions"), own, a, QStringLiteral("--history"),
                        history});
    second.start(cli(), {QStringLiteral("merge-descriptions"), own, b, QStringLiteral("--history"),
                         history});
    QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    const QList<QByteArray> lines = listed(own).split('\n');
    QCOMPARE(lines.size(), 201);
    for (int i = 0; i < 200; ++i) {
      const QByteArray key = "K" + QByteArray::number(i).rightJustified(3, '0');
      const QByteArray &line = lines[i];
      // The second text goes below the first, after the line break that ends it.
      const bool aFirst = line == key + "\ta:" + key + "\\r\\n\\r\\nb:" + key + "\\r\\n";
      const bool bFirst = line == key + "\tb:" + key + "\\r\\n\\r\\na:" + key + "\\r\\n";
      QVERIFY2(aFirst || bFirst, line.constData());
    }
  }

  // A key has at most one record, however often and from wherever it is inserted.
  void insertAddsNoSecondRecordForAKey() {
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("Oblivion.dbf"));
    writeDescriptionTable(table, {});
    DbfCursor cursor;
    openIndexed(cursor, table);
    const QByteArray lookup = "IMINGRASSSIZE" + QByteArray(35, ' ');
    QVERIFY(DescriptionTables::InsertDescription(cursor, lookup, "text"));
    QVERIFY(!DescriptionTables::InsertDescription(cursor, "IMINGRASSSIZE", "again"));
    QVERIFY(DescriptionTables::IsKeyRecord(cursor, lookup));
    QCOMPARE(runCli({QStringLiteral("set-description"), table, QStringLiteral("iMinGrassSize"),
                     QStringLiteral("cli")})
                 .code,
             0);
    QCOMPARE(listed(table), QByteArray("IMINGRASSSIZE\tcli\n"));
  }
};

VELDR_TEST(TableWritersTest)
#include "TableWritersTest.moc"
