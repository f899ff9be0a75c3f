/*
 * Runs DbfCursor against real table pairs, a .dbf file of records and a .dbt file of memo blocks,
 * and judges it by the bytes on the disk and by what a cursor reads back. The helpers at the top
 * build the expected bytes by hand, so a wrong write is not hidden by an equally wrong read. Table
 * owns a temporary folder with one pair in it. FaultHook and FileSizeLimit make file operations
 * fail while they are in scope, and the tests then check that the old files and the pending edit
 * are still there. Other tests play a second program by rewriting the files directly while a
 * cursor has them open.
 */
#include "TestRegistry.h"

#include "platform/DbfCursor.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/StagedFile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// Makes the enum usable as a column type in the data table of pairIsReplacedAllOrNothing. The
// macro has to stand outside any namespace, hence its place above the anonymous one.
Q_DECLARE_METATYPE(FileFaults::Operation)

namespace {
using FileFaults::Operation;
using TestRegistry::readAll;
using TestRegistry::writeAll;

const QString kKey = QStringLiteral("klucz");
const QString kText = QStringLiteral("tekst");

// The field list in the form createTable takes, with name, type and width separated by semicolons.
// The widths 48 and 10 come back in descriptionHeader and record, so a change here must be made
// there too.
QStringList descriptionFields() {
  return {QStringLiteral("klucz;C;48;0"), QStringLiteral("tekst;M;10;0")};
}

// Pads with blanks on the right and cuts nothing, so text must not be longer than width if the
// result is to have exactly that length.
QByteArray padded(const QByteArray &text, int width) {
  return text + QByteArray(width - text.size(), ' ');
}

// Three bytes of date: the year counted from 1900, then month and day. The year 2024 gives the
// byte 124. The date is that of the day the test runs, so the expected header is built anew for
// each comparison.
QByteArray todayBytes() {
  const QDate today = QDate::currentDate();
  QByteArray date;
  date.append(char(today.year() - 1900)).append(char(today.month())).append(char(today.day()));
  return date;
}

// The header and field list of a description table holding count records.
QByteArray descriptionHeader(quint32 count) {
  // One version byte and three date bytes put the record count at offset 4, where
  // appendBehindTheCursor and the damaged tables change it.
  QByteArray header = QByteArray::fromHex("83") + todayBytes();
  header += QByteArray(reinterpret_cast<const char *>(&count), 4); // tests run little-endian
  // Two little-endian 16-bit lengths. The header has 0x61 = 97 bytes: 32 fixed ones, two field
  // entries of 32 and the closing carriage return. A record has 0x3b = 59: one flag byte, 48 of
  // key and 10 of memo pointer. The zero bytes fill the fixed part up to 32.
  header += QByteArray::fromHex("61003b00") + QByteArray(20, '\0');
  // The length 12 is given because the literal contains NUL bytes, at which a plain conversion
  // would stop. It covers the name filled up to 11 bytes and the type letter. With 4 zero bytes, 2
  // bytes holding the width 48 and 14 more zero bytes the entry has 32 bytes.
  header += QByteArray("KLUCZ\0\0\0\0\0\0C", 12) + QByteArray(4, '\0') +
            QByteArray::fromHex("3000") + QByteArray(14, '\0');
  header += QByteArray("TEKST\0\0\0\0\0\0M", 12) + QByteArray(4, '\0') +
            QByteArray::fromHex("0a00") + QByteArray(14, '\0');
  return header + '\r';
}

// One record of 59 bytes. The pointer is the block number as text, pushed to the right of its ten
// places: "1" becomes nine blanks and the digit, an empty pointer becomes ten blanks and means no
// text. A pointer that already has ten bytes goes in unchanged. The flag '*' marks a deleted
// record.
QByteArray record(const QByteArray &key, const QByteArray &pointer, char flag = ' ') {
  return flag + padded(key, 48) + pointer.rightJustified(10, ' ');
}

// Block 0 of a memo file, whose first four bytes give the number of the next free block. An empty
// memo file therefore says 1, and one with a single one-block text says 2.
QByteArray memoHeader(quint32 next) {
  QByteArray header(512, '\0');
  memcpy(header.data(), &next, 4);
  return header;
}

// A text as it lies in the memo file: the text, two end marks, then zero bytes up to a multiple of
// 512. The outer modulo matters when text and marks fill a block exactly: 510 + 2 = 512 needs 0
// bytes of filling, not another 512. A text of 511 bytes makes 513 and so takes two blocks.
QByteArray memoBlock(const QByteArray &text) {
  QByteArray block = text + "\x1A\x1A";
  return block + QByteArray((512 - block.size() % 512) % 512, '\0');
}

#ifdef Q_OS_UNIX
// Lets this process write files only up to a size while it lives.
class FileSizeLimit {
public:
  explicit FileSizeLimit(qint64 bytes) {
    // By default a write past the limit raises SIGXFSZ, which would end the test program. With the
    // signal ignored the write fails with an error instead, and that is what the test wants the
    // cursor to meet. It is ignored before the limit is lowered, so no write falls in between.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without special rights.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the constructor in reverse order: the limit goes back first, while the signal is still
  // ignored, then the old handler.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }

private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};
#endif

// A table pair in a temporary folder of its own, which is deleted with everything in it when the
// object goes. The constructor only fixes the path; no file exists until create() runs or the test
// writes the files itself.
class Table {
public:
  explicit Table(const QString &name = QStringLiteral("Oblivion.dbf")) {
    m_path = m_dir.filePath(name);
  }
  const QString &path() const { return m_path; }
  QString memoPath() const { return DbfTable::memoPathFor(m_path); }
  QString folder() const { return m_dir.path(); }

  // An empty description table, then one post per row.
  void create(const QList<QPair<QByteArray, QByteArray>> &rows = {}) {
    // The cursor lives only inside this method, so it is gone before the test opens cursors of its
    // own. Rows are posted one by one in the order given: row 1 becomes record 1, and while every
    // text fits one block, row n has its text in block n. Several tests count on these numbers. A
    // failed QVERIFY here leaves create(), not the calling test.
    DbfCursor cursor;
    point(cursor);
    QVERIFY(cursor.createTable(descriptionFields()));
    cursor.open();
    for (const auto &[key, text] : rows) {
      cursor.insert();
      cursor.setFieldText(kKey, key);
      cursor.setMemoText(kText, text);
      cursor.post();
    }
  }
  // Sets folder and name only. Opening is left to the caller, because some tests first create a
  // table through the cursor or expect open() to fail.
  void point(DbfCursor &cursor) const {
    cursor.setFolder(m_dir.path());
    cursor.setTableName(QFileInfo(m_path).fileName());
  }
  // Opens with records ordered by the upper-cased key, as the find() tests need. The index adds no
  // file to the folder: tests that list the folder after this call expect just the .dbf and the
  // .dbt.
  void openIndexed(DbfCursor &cursor) const {
    point(cursor);
    cursor.open();
    cursor.buildIndex(QStringLiteral("cc.cdx"), QStringLiteral("Upper(klucz)"));
  }

private:
  QTemporaryDir m_dir;
  QString m_path;
};

// Installs a fault hook for the life of the object.
class FaultHook {
public:
  // The hook is asked before file operations with the kind of operation and the path. Returning
  // true makes the operation fail, returning false lets it go on, so a hook can also just watch.
  explicit FaultHook(FileFaults::Hook hook) { FileFaults::setHook(std::move(hook)); }
  ~FaultHook() { FileFaults::setHook({}); }
  // There is one hook for the whole program. A copy of this object would clear it on its own
  // destruction while the first object still needs it, so copying is forbidden.
  FaultHook(const FaultHook &) = delete;
  FaultHook &operator=(const FaultHook &) = delete;
};

// Lists hidden and system entries and folders too, so that a forgotten temporary file of any kind
// shows up in a comparison. Sorting by name tells letter case apart, with capitals first:
// "Oblivion.DBT" comes before "Oblivion.dbf".
QStringList entries(const QString &folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Another program's append: the records go after the last one, the header counts them.
void appendBehindTheCursor(const QString &path, const QByteArray &records, quint32 count) {
  // The last byte is the end mark 0x1A, which has to move behind the new records. The count is the
  // new total, deleted records included: one old record and two new ones give 3. The memo file is
  // left as it is, so pointers in the new records may lead past its end.
  QByteArray dbf = readAll(path);
  dbf.chop(1);
  dbf += records + '\x1A';
  dbf.replace(4, 4, QByteArray(reinterpret_cast<const char *>(&count), 4));
  writeAll(path, dbf);
}

// Walks the whole table in the cursor's current order. Afterwards eof() is true, yet the last
// record visited is still the current one, and pairIsReplacedAllOrNothing reads its text that way.
QByteArrayList keysInOrder(DbfCursor &cursor) {
  QByteArrayList keys;
  for (cursor.first(); !cursor.eof(); cursor.next())
    keys << cursor.fieldText(kKey);
  return keys;
}

} // namespace

// Every test slot builds its own Table, so slots share no files and can be run singly. A slot
// whose name ends in _data fills the rows for the slot of the same name without that ending, which
// runs once per row.
class DbfCursorTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A whole-table replacement renames files that this program has open: on Windows a file that
  // is open cannot be renamed over, so none of the table's files may be open at a rename but the
  // one that holds the write lock (which on Windows goes too). Afterwards the table is read and
  // written through files opened anew.
  void replacementClosesTheTableFilesAtEachRename_data() {
    // Blocks appended to the memo file that no record points to. With none the new text is simply
    // added to the memo file; with 200 the memo file is mostly waste and is written anew.
    QTest::addColumn<int>("unusedBlocks");
    QTest::newRow("texts added") << 0;
    QTest::newRow("compacted") << 200;
  }
  void replacementClosesTheTableFilesAtEachRename() {
    VELDR_UNIX_ONLY("open files counted through /proc/self/fd");
    QFETCH(int, unusedBlocks);
    Table table;
    table.create({{"SKEY", "old text"}, {"OTHER", "kept"}});
    {
      // Appending grows the file without touching the block number in its header or any record, so
      // the added blocks belong to no text. With zero blocks nothing is written and the plain case
      // keeps its file.
      QFile memo(table.memoPath());
      QVERIFY(memo.open(QIODevice::Append));
      memo.write(QByteArray(unusedBlocks * 512, 'x'));
    }
    const qint64 memoSize = QFileInfo(table.memoPath()).size();
    DbfCursor cursor;
    table.openIndexed(cursor);
    // Counts this process's open descriptors on a path. Each entry of /proc/self/fd is a link to
    // the file it has open, so comparing link targets finds every one, whichever object holds it.
    const auto openOn = [](const QString &path) {
      int count = 0;
      for (const QFileInfo &fd :
           QDir(QStringLiteral("/proc/self/fd"))
               .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += fd.symLinkTarget() == path;
      return count;
    };
    QStringList renames;
    // Only watches: it returns false, so each rename goes ahead. It notes the files open at that
    // moment, before the rename is done, and skips paths other than the two files of the table.
    const FaultHook hook([&](FileFaults::Operation operation, const QString &path) {
      if (operation == FileFaults::Operation::Rename &&
          (path == table.path() || path == table.memoPath()))
        renames << QStringLiteral("%1: %2 table, %3 memo")
                       .arg(QFileInfo(path).suffix())
                       .arg(openOn(table.path()))
                       .arg(openOn(table.memoPath()));
      return false;
    });
    QVERIFY(cursor.find(padded("SKEY", 48), true, false));
    cursor.replaceMemoTexts(kText, {{cursor.recNo(), "new text"}});
    // The order is part of the check: a compaction renames the memo file first and the table file
    // second, and stoppedCompactionFinishesInAMovedFolder builds on that. The one open table file
    // is the one that holds the write lock. Without compaction the memo file is only added to, so
    // the table file alone is renamed.
    const QStringList expected = unusedBlocks == 0
                                     ? QStringList{QStringLiteral("dbf: 1 table, 0 memo")}
                                     : QStringList{QStringLiteral("dbt: 1 table, 0 memo"),
                                                   QStringLiteral("dbf: 1 table, 0 memo")};
    QCOMPARE(renames, expected);
    // The compacted file must be smaller than it was with its 200 unused blocks. In the plain case
    // the new text is appended, so the file must not have shrunk.
    QCOMPARE(QFileInfo(table.memoPath()).size() < memoSize, unusedBlocks > 0);

    QVERIFY(cursor.find(padded("SKEY", 48), true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("new text"));
    // A post after the replacement shows that the cursor writes to the new files. A descriptor
    // kept from before would still lead to the file that was renamed over, and the text would be
    // lost to the next reader.
    cursor.edit();
    cursor.setMemoText(kText, "posted after");
    cursor.post();
    DbfCursor reader;
    table.openIndexed(reader);
    QVERIFY(reader.find(padded("OTHER", 48), true, false));
    QCOMPARE(reader.memoText(kText), QByteArray("kept"));
    QVERIFY(reader.find(padded("SKEY", 48), true, false));
    QCOMPARE(reader.memoText(kText), QByteArray("posted after"));
  }

  // A record that another program changed in place is read again when the table catches up, even
  // when the file keeps its size and its time (a change within one tick of the file clock).
  void recordChangedInPlaceIsReadAgain() {
    Table table;
    table.create({{"SKEY", "text"}, {"IKEY", "other"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    // Taken before the change and put back after it. The key also keeps its length, so neither
    // size nor time tells that the file has changed.
    const QDateTime modified = QFileInfo(table.path()).lastModified();
    {
      QFile file(table.path());
      QVERIFY(file.open(QIODevice::ReadWrite));
      // 97 bytes of header and one flag byte lead to the key of the first record. Its memo pointer
      // lies behind the 48 bytes written and stays, so the new key must still read the old text.
      QVERIFY(file.seek(97 + 1));
      QCOMPARE(file.write(padded("XKEY", 48)), 48);
      QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // Reaches the table object that the cursor uses, since cursors on one file share it. The index
    // has to follow the refresh as well: the old key must no longer be found and the new one must
    // be.
    DbfTable::open(table.path())->refresh();
    QVERIFY(!cursor.find(padded("SKEY", 48), true, false));
    QVERIFY(cursor.find(padded("XKEY", 48), true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("text"));
  }

  // What an interrupted write left beside a table goes when the table is next opened, unless a
  // writer holds its lock; files of other names stay.
  void leftoversGoAtTheNextOpen() {
    Table table;
    table.create({{"SKEY", "text"}});
    // The names an interrupted write leaves: the name of the table or memo file, or of the
    // journal, then eight small letters or digits, then .tmp or .old.
    const QStringList leftovers{QStringLiteral("Oblivion.dbf.ab12cd34.tmp"),
                                QStringLiteral("Oblivion.dbt.zz00zz00.old"),
                                QStringLiteral("Oblivion.dbf.pair.k3k3k3k3.tmp")};
    // Each of these misses the pattern in one point: no random part, capitals in it, three
    // characters instead of eight, or the name of another table. They may belong to someone else
    // and must stay.
    const QStringList others{
        QStringLiteral("Oblivion.dbf.bak"), QStringLiteral("Oblivion.dbf.AB12CD34.tmp"),
        QStringLiteral("Oblivion.dbt.abc.old"), QStringLiteral("Other.dbf.ab12cd34.tmp")};
    for (const QString &name : leftovers + others) {
      QFile file(QDir(table.folder()).filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QStringList before = entries(table.folder());
    {
      // The lock is held for as long as this file object lives. The cursor opened meanwhile must
      // read the table but remove nothing, because the temporary files may belong to the writer at
      // work. Lock and cursor both end with the block, so the open after it is a fresh one that
      // finds the table unlocked.
      QFile writer(table.path());
      QVERIFY(writer.open(QIODevice::ReadOnly));
      QVERIFY(FileLock::lockExclusive(writer, 0));
      DbfCursor cursor;
      table.point(cursor);
      cursor.open();
    }
    QCOMPARE(entries(table.folder()), before);
    DbfCursor cursor;
    table.point(cursor);
    cursor.open();
    QStringList after = before;
    for (const QString &name : leftovers)
      after.removeAll(name);
    QCOMPARE(entries(table.folder()), after);
  }

  // A journal of a replacement that names files other than the table's own temporary files
  // renames nothing; it goes, and the table opens as it is.
  void foreignJournalRenamesNothing() {
    Table table;
    table.create({{"SKEY", "text"}});
    const QDir folder(table.folder());
    const QString victim = folder.filePath(QStringLiteral("victim.txt"));
    // Has the form of a temporary file, but of victim.txt and not of the table. A check of the
    // form alone would let the rename through.
    const QString planted = folder.filePath(QStringLiteral("victim.txt.abcdefgh.tmp"));
    for (const QString &path : {victim, planted}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // Each file holds its own path as its content. If the planted file were renamed over the
      // victim, the victim would read as the planted path.
      file.write(path.toUtf8());
    }
    {
      QFile journal(table.path() + QStringLiteral(".pair"));
      QVERIFY(journal.open(QIODevice::WriteOnly));
      // A journal is a list of lines, old name then new name, for two renames. The empty last
      // string gives the final line its line break. The same pair is named twice here to fill both
      // places.
      journal.write(QStringList{planted, victim, planted, victim, QString()}.join(u'\n').toUtf8());
    }
    DbfCursor cursor;
    table.openIndexed(cursor);
    QVERIFY(cursor.find(padded("SKEY", 48), true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("text"));
    QCOMPARE(readAll(victim), victim.toUtf8());
    QVERIFY(QFileInfo::exists(planted));
    QVERIFY(!QFileInfo::exists(table.path() + QStringLiteral(".pair")));
  }

  // A compaction stopped between its two renames, in a folder moved or copied since: the journal
  // names the writer's folder, yet the next open finishes the renames here, so the table never
  // reads its old records' pointers in the new memo file, and the new table file is not thrown
  // away as a leftover.
  void stoppedCompactionFinishesInAMovedFolder() {
#ifdef Q_OS_WIN
    // The reader finishing the renames holds the files it renames over, which Windows refuses.
    QSKIP("finishing a stopped compaction fails with Permission denied on Windows");
#endif
    Table table;
    // The two tables hold the same keys in opposite order, so the block numbers are swapped: AKEY
    // points to block 1 here and to block 2 in the replacement. Old records read with the new memo
    // file would give AKEY the text "new s", so a mixed pair cannot pass unnoticed.
    table.create({{"AKEY", "old a"}, {"SKEY", "old s"}});
    Table replacement;
    replacement.create({{"SKEY", "new s"}, {"AKEY", "new a"}});
    const QDir folder(table.folder());
    // Sets up the state after the first rename: the new memo file is in place, while the new table
    // file still waits under its temporary name.
    QVERIFY(QFile::remove(table.memoPath()));
    QVERIFY(QFile::copy(replacement.memoPath(), table.memoPath()));
    const QString pending = folder.filePath(QStringLiteral("Oblivion.dbf.abcdefgh.tmp"));
    QVERIFY(QFile::copy(replacement.path(), pending));
    const QString away = QStringLiteral("/moved/away/");
    // The journal names a folder that does not exist here, as after a move. Only the file names
    // can match, so the renames have to be finished in the table's present folder. The first
    // temporary file is already gone, which marks that rename as done.
    writeAll(table.path() + QStringLiteral(".pair"),
             QStringList{away + QStringLiteral("Oblivion.dbt.qwertyui.tmp"),
                         away + QStringLiteral("Oblivion.dbt"),
                         away + QStringLiteral("Oblivion.dbf.abcdefgh.tmp"),
                         away + QStringLiteral("Oblivion.dbf"), QString()}
                 .join(u'\n')
                 .toUtf8());
    DbfCursor cursor;
    table.openIndexed(cursor);
    for (const auto &[key, text] : {std::pair<QByteArray, QByteArray>("AKEY", "new a"),
                                    std::pair<QByteArray, QByteArray>("SKEY", "new s")}) {
      QVERIFY(cursor.find(padded(key, 48), true, false));
      QCOMPARE(cursor.memoText(kText), text);
    }
    // The pending file has become the table and the journal is gone too.
    QCOMPARE(entries(table.folder()),
             (QStringList{QStringLiteral("Oblivion.dbf"), QStringLiteral("Oblivion.dbt")}));
  }

  // The same with the memo file reached through a link into another folder: its replacement and
  // the old version kept of it lie beside the link's target, where the next open finds them.
  void stoppedCompactionFinishesThroughALinkedMemoFile() {
    // QFile::link makes a shortcut on Windows, not a link the file system follows.
    VELDR_UNIX_ONLY("symbolic links");
    Table table;
    table.create({{"AKEY", "old a"}, {"SKEY", "old s"}});
    Table replacement;
    replacement.create({{"SKEY", "new s"}, {"AKEY", "new a"}});
    QTemporaryDir shared;
    const QString memo = QDir(shared.path()).filePath(QStringLiteral("Memo.dbt"));
    const QString memoDone = memo + QStringLiteral(".qwertyui.tmp");
    const QString memoKept = memo + QStringLiteral(".zxcvbnmq.old");
    // Keeps the old memo file under a backup name beside the link's target and also frees the name
    // in the table's folder, where the link is made next.
    QVERIFY(QFile::rename(table.memoPath(), memoKept));
    QVERIFY(QFile::copy(replacement.memoPath(), memo));
    QVERIFY(QFile::link(memo, table.memoPath()));
    const QString pending = table.path() + QStringLiteral(".abcdefgh.tmp");
    QVERIFY(QFile::copy(replacement.path(), pending));
    // The journal names the memo file by the link's target and the table file by its own path, so
    // the two renames belong to different folders.
    writeAll(table.path() + QStringLiteral(".pair"),
             QStringList{memoDone, memo, pending, table.path(), QString()}.join(u'\n').toUtf8());
    DbfCursor cursor;
    table.openIndexed(cursor);
    for (const auto &[key, text] : {std::pair<QByteArray, QByteArray>("AKEY", "new a"),
                                    std::pair<QByteArray, QByteArray>("SKEY", "new s")}) {
      QVERIFY(cursor.find(padded(key, 48), true, false));
      QCOMPARE(cursor.memoText(kText), text);
    }
    QCOMPARE(entries(table.folder()),
             (QStringList{QStringLiteral("Oblivion.dbf"), QStringLiteral("Oblivion.dbt")}));
    // The kept old memo file is cleared from the folder of the link's target as well, not just
    // from the table's own folder.
    QCOMPARE(entries(shared.path()), QStringList{QStringLiteral("Memo.dbt")});
  }

  // A memo file reached through a link may hold another table's texts as well: a replacement
  // that would give back its unused blocks leaves every block where it is, so the other table
  // keeps reading its own texts.
  void linkedMemoFileIsNotCompacted() {
    // QFile::link makes a shortcut on Windows, not a link the file system follows.
    VELDR_UNIX_ONLY("symbolic links");
    Table shared(QStringLiteral("B.dbf"));
    shared.create({{"AKEY", "b a"}, {"SKEY", "b s"}});
    const QString linked = QDir(shared.folder()).filePath(QStringLiteral("A.dbf"));
    // A copy of the table file has the same memo pointers, so both tables read their texts from
    // the same blocks. Moving one block for A.dbf would leave B.dbf with a pointer to the wrong
    // place.
    QVERIFY(QFile::copy(shared.path(), linked));
    QVERIFY(QFile::link(shared.memoPath(), DbfTable::memoPathFor(linked)));
    {
      QFile memo(shared.memoPath());
      QVERIFY(memo.open(QIODevice::Append));
      // 100 blocks that no record uses would normally make the replacement compact the memo file,
      // so the test shows that the link alone prevents it.
      memo.write(QByteArray(100 * 512, 'x'));
    }
    DbfCursor cursor;
    cursor.setFolder(shared.folder());
    cursor.setTableName(QStringLiteral("A.dbf"));
    cursor.open();
    cursor.buildIndex(QStringLiteral("cc.cdx"), QStringLiteral("Upper(klucz)"));
    QVERIFY(cursor.find(padded("SKEY", 48), true, false));
    cursor.replaceMemoTexts(kText, {{cursor.recNo(), "a s"}});
    QVERIFY(cursor.find(padded("SKEY", 48), true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("a s"));
    // A rename onto this path would have put an ordinary file in place of the link and cut the
    // table off from the shared texts.
    QVERIFY(QFileInfo(DbfTable::memoPathFor(linked)).isSymLink());
    DbfCursor other;
    shared.openIndexed(other);
    for (const auto &[key, text] : {std::pair<QByteArray, QByteArray>("AKEY", "b a"),
                                    std::pair<QByteArray, QByteArray>("SKEY", "b s")}) {
      QVERIFY(other.find(padded(key, 48), true, false));
      QCOMPARE(other.memoText(kText), text);
    }
  }

  // A memo file named in other letter case than the table file (as files from Windows often are)
  // is the one a compaction replaces: no second memo file appears beside it for other readers to
  // take instead.
  void compactionReplacesTheMemoFileOfAnyCase() {
#ifdef Q_OS_WIN
    // One name in any letter case is one file there: no second memo file can come.
    QSKIP("a second memo file of another letter case exists only where names differ by case");
#endif
    Table table;
    table.create({{"AKEY", "a"}, {"SKEY", "s"}});
    const QString memo = QDir(table.folder()).filePath(QStringLiteral("Oblivion.DBT"));
    QVERIFY(QFile::rename(table.memoPath(), memo));
    {
      QFile file(memo);
      QVERIFY(file.open(QIODevice::Append));
      file.write(QByteArray(100 * 512, 'x'));
    }
    DbfCursor cursor;
    table.openIndexed(cursor);
    QVERIFY(cursor.find(padded("SKEY", 48), true, false));
    cursor.replaceMemoTexts(kText, {{cursor.recNo(), "new s"}});
    QCOMPARE(entries(table.folder()),
             (QStringList{QStringLiteral("Oblivion.DBT"), QStringLiteral("Oblivion.dbf")}));
    // Before the replacement the file had 103 blocks: the header, two texts and 100 unused ones.
    // Fewer than 10 shows that this very file was compacted and not just left beside a new one.
    QVERIFY(QFileInfo(memo).size() < 10 * 512);
    QVERIFY(readAll(memo).contains("new s"));
  }

  // A journal that stays after its replacement was finished (it cannot be removed, as in a folder
  // this user may not write) does not keep the table from opening.
  void journalThatCannotGoLeavesTheTableReadable() {
    Table table;
    table.create({{"SKEY", "text"}});
    // A folder with something in it stands where the journal would be. It cannot be removed as a
    // file, whatever rights the user running the test has.
    QVERIFY(QDir(table.folder()).mkpath(QStringLiteral("Oblivion.dbf.pair/kept")));
    DbfCursor cursor;
    table.openIndexed(cursor);
    QVERIFY(cursor.find(padded("SKEY", 48), true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("text"));
  }

  // A memo write on a full device names the system's reason.
  void fullDeviceNamesTheReason() {
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
      QSKIP("/dev/full cannot be written here");
    Table table;
    table.create();
    QVERIFY(QFile::remove(table.memoPath()));
    // Every write to /dev/full fails with ENOSPC, so the link acts as a memo file on a full disk.
    // The table is empty, so no pointer is checked against the memo file before the write is
    // tried.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), table.memoPath()));
    DbfCursor cursor;
    table.openIndexed(cursor);
    cursor.insert();
    cursor.setFieldText(kKey, "SKEY");
    cursor.setMemoText(kText, "a text");
    try {
      cursor.post();
      QFAIL("the post went through");
    } catch (const VeldrError &error) {
      QVERIFY2(error.message().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
               qPrintable(error.message()));
    }
  }

  // Byte for byte: a header counting 0 records, no records, the end mark, and a memo file of one
  // block that names block 1 as the next free one.
  void newTableIsTheExactFormat() {
    Table table;
    table.create();
    QCOMPARE(readAll(table.path()), descriptionHeader(0) + '\x1A');
    QCOMPARE(readAll(table.memoPath()), memoHeader(1));
  }

  // The first text goes to block 1, the record points to it and the memo header moves on to 2. The
  // byte 0xB3 and the line break must arrive unchanged, since texts are stored as raw bytes.
  void onePostWritesMemoBlockAndRecord() {
    Table table;
    table.create({{"BFULL SCREEN", "Pe\xB3ny ekran\r\nTak"}});
    QCOMPARE(readAll(table.path()), descriptionHeader(1) + record("BFULL SCREEN", "1") + '\x1A');
    QCOMPARE(readAll(table.memoPath()), memoHeader(2) + memoBlock("Pe\xB3ny ekran\r\nTak"));
  }

  // 600 bytes and two end marks make 602, which is two blocks. The new text therefore lies in
  // blocks 2 and 3, the record points to 2 and the next free block is 4.
  void editAppendsNewMemoBlocksAndKeepsTheOldOnes() {
    Table table;
    table.create({{"A", "first"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    cursor.edit();
    cursor.setMemoText(kText, QByteArray(600, 'x'));
    cursor.post();
    // The old text stays where it was; the new one takes two blocks after it.
    QCOMPARE(readAll(table.memoPath()),
             memoHeader(4) + memoBlock("first") + memoBlock(QByteArray(600, 'x')));
    QCOMPARE(readAll(table.path()), descriptionHeader(1) + record("A", "2") + '\x1A');
    // A post without a memo change keeps the pointer; clearing the text blanks it.
    cursor.edit();
    cursor.post();
    QCOMPARE(cursor.memoText(kText), QByteArray(600, 'x'));
    cursor.edit();
    cursor.setMemoText(kText, {});
    cursor.post();
    QCOMPARE(readAll(table.path()), descriptionHeader(1) + record("A", "") + '\x1A');
    QCOMPARE(cursor.memoSize(kText), 0);
  }

  void memoBytesRoundTrip_data() {
    QTest::addColumn<QByteArray>("text");
    // The 254 byte values a text can hold and give back: 0x1A is refused by setMemoText, and a NUL
    // ends the text when it is read.
    QByteArray everyByte;
    for (int c = 1; c < 256; ++c)
      if (c != 0x1A)
        everyByte += char(c);
    QTest::newRow("windows-1250 and CR LF")
        << QByteArray("Za\xBF\xF3\xB3\xE6\r\ng\xEA\x9Cl\xB9\r\n");
    QTest::newRow("every byte but the end mark and NUL") << everyByte;
    // The sizes lie around the block border: 510 + 2 end marks is exactly 512, one byte more needs
    // a second block, and 5000 + 2 needs ten.
    QTest::newRow("fills one block with its end marks") << QByteArray(510, 'a');
    QTest::newRow("one byte into a second block") << QByteArray(511, 'b');
    QTest::newRow("many blocks") << QByteArray(5000, 'c');
    QTest::newRow("empty") << QByteArray();
  }
  void memoBytesRoundTrip() {
    QFETCH(QByteArray, text);
    Table table;
    // The second row shows whether the first text was counted with the right number of blocks. One
    // too few would put "after" over the end of the first text.
    table.create({{"KEY", text}, {"NEXT", "after"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    QVERIFY(cursor.find("KEY", true, false));
    QCOMPARE(cursor.memoText(kText), text);
    QCOMPARE(cursor.memoSize(kText), text.size());
    QVERIFY(cursor.find("NEXT", true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("after"));
  }

  // A text ends at its first NUL byte, as it does at its end mark: what follows is no text.
  void memoTextEndsAtItsFirstNul() {
    Table table;
    // The length 12 is needed to get the bytes behind the NUL into the array. Unlike the end mark,
    // a NUL is accepted when written; it is the read that stops at it, and memoSize() must agree
    // with memoText().
    table.create({{"KEY", QByteArray("shown\0hidden", 12)}, {"NEXT", "after"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    QVERIFY(cursor.find("KEY", true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("shown"));
    QCOMPARE(cursor.memoSize(kText), 5);
  }

  void endMarkByteIsRefused() {
    Table table;
    table.create({{"KEY", "old"}});
    const QByteArray before = readAll(table.path()) + readAll(table.memoPath());
    DbfCursor cursor;
    table.openIndexed(cursor);
    cursor.edit();
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one. The refusal comes when the text is set, so the edit goes on unharmed and the later post
    // changes no byte.
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.setMemoText(kText, "a\x1A"
                                                                   "b"));
    cursor.post();
    QCOMPARE(cursor.memoText(kText), QByteArray("old"));
    QCOMPARE(readAll(table.path()) + readAll(table.memoPath()), before);
  }

  void find_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("nearest");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("current"); // key of the current record afterwards
    QTest::addColumn<bool>("eof");

    const QByteArray padded48 = padded("BFULL SCREEN", 48);
    QTest::newRow("lookup name, padded")
        << padded48 << false << false << true << QByteArray("BFULL SCREEN") << false;
    QTest::newRow("exact, trailing blanks ignored")
        << padded48 << true << false << true << QByteArray("BFULL SCREEN") << false;
    QTest::newRow("prefix finds a longer key")
        << padded("ISIZE", 48) << false << false << true << QByteArray("ISIZE H") << false;
    // In index order the keys are BFULL SCREEN, ISIZE H, the key of 48 L, sName and SNAME. "ISIZE"
    // is only the beginning of a key, which an exact search does not accept. Without nearest, a
    // miss leaves the cursor on the last record.
    QTest::newRow("exact miss goes to the last record")
        << QByteArray("ISIZE") << true << false << false << QByteArray("SNAME") << false;
    QTest::newRow("exact miss, near: where it would stand")
        << QByteArray("ISIZE") << true << true << false << QByteArray("ISIZE H") << false;
    // Nothing sorts after "ZZZ", so the cursor stands at the end: eof() is true, while the last
    // record can still be read.
    QTest::newRow("miss past the end, near")
        << QByteArray("ZZZ") << false << true << false << QByteArray("SNAME") << true;
    // The index upper-cases the stored keys but find() takes its text as given, so callers have to
    // upper-case it themselves.
    QTest::newRow("lower case is not upper-cased")
        << QByteArray("bfull screen") << false << false << false << QByteArray("SNAME") << false;
    // Both sName and SNAME have the index key SNAME. The one stored first is found, and
    // fieldText() gives the key as it was typed.
    QTest::newRow("key stored in lower case is found upper-cased")
        << QByteArray("SNAME") << true << false << true << QByteArray("sName") << false;
    // The field holds 48 characters, so the other 12 were dropped when the record was stored. A
    // search text longer than the field does not match by its beginning.
    QTest::newRow("a key cut to 48 is not found by its full text")
        << QByteArray(60, 'L') << false << false << false << QByteArray("SNAME") << false;
    QTest::newRow("the cut key by its first 48")
        << QByteArray(48, 'L') << true << false << true << QByteArray(48, 'L') << false;
    QTest::newRow("empty text matches the first record")
        << QByteArray() << false << false << true << QByteArray("BFULL SCREEN") << false;
  }
  void find() {
    QFETCH(QByteArray, text);
    QFETCH(bool, exact);
    QFETCH(bool, nearest);
    QFETCH(bool, found);
    QFETCH(QByteArray, current);
    QFETCH(bool, eof);
    Table table;
    // Neither in key order nor in one letter case, so that a search that ignores the index or its
    // upper-casing gives a wrong record.
    table.create({{"ISIZE H", "h"},
                  {"sName", "first"},
                  {"BFULL SCREEN", "full"},
                  {QByteArray(60, 'L'), "long"},
                  {"SNAME", "second"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    QCOMPARE(cursor.find(text, exact, nearest), found);
    QCOMPARE(cursor.fieldText(kKey), current);
    QCOMPARE(cursor.eof(), eof);
  }

  // Records with the same key keep the order of their numbers, so find() lands on the lower one
  // and next() goes on to the other. Record numbers start at 1.
  void equalKeysAreFoundInRecordOrder() {
    Table table;
    table.create({{"SNAME", "first"}, {"A", "a"}, {"SNAME", "second"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    QVERIFY(cursor.find("SNAME", true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("first"));
    QCOMPARE(cursor.recNo(), 1);
    cursor.next();
    QCOMPARE(cursor.memoText(kText), QByteArray("second"));
  }

  void walksInIndexOrderWithoutDeletedRecords() {
    Table table;
    table.create({{"C", "c"}, {"b", "b"}, {"GONE", "x"}, {"A", "a"}});
    // Mark the third record deleted, as another program would.
    QByteArray bytes = readAll(table.path());
    // The flag byte of the third record: 97 bytes of header and two records of 59 before it. The
    // count in the header stays 4.
    bytes[97 + 2 * 59] = '*';
    writeAll(table.path(), bytes);

    DbfCursor cursor;
    table.point(cursor);
    cursor.open();
    // Without an index the order is that of the records. With Upper(klucz) "b" moves between A and
    // C; by plain byte order it would come after both.
    QCOMPARE(keysInOrder(cursor), (QByteArrayList{"C", "b", "A"}));
    cursor.buildIndex(QStringLiteral("cc.cdx"), QStringLiteral("Upper(klucz)"));
    QCOMPARE(cursor.indexExpression(), QStringLiteral("Upper(klucz)"));
    QCOMPARE(keysInOrder(cursor), (QByteArrayList{"A", "b", "C"}));
    QCOMPARE(cursor.recordCount(), 4); // the header's count, the deleted record included
    QVERIFY(!cursor.find("GONE", false, false));
    cursor.clearIndexFiles();
    QCOMPARE(cursor.indexExpression(), QString());
    QCOMPARE(keysInOrder(cursor), (QByteArrayList{"C", "b", "A"}));
  }

  // With no record, reading must give empty values and not an error: record number 0, an empty
  // key, and find() simply false.
  void emptyTable() {
    Table table;
    table.create();
    DbfCursor cursor;
    table.openIndexed(cursor);
    QVERIFY(cursor.eof());
    QVERIFY(!cursor.hasRecord());
    QCOMPARE(cursor.recNo(), 0);
    QVERIFY(!cursor.find("X", false, false));
    QCOMPARE(cursor.fieldText(kKey), QByteArray());
    // Edit on an empty table starts a new record.
    cursor.edit();
    QCOMPARE(cursor.state(), DbfCursor::State::Insert);
    cursor.setFieldText(kKey, "iSize W");
    cursor.post();
    QCOMPARE(cursor.recordCount(), 1);
    QCOMPARE(cursor.recNo(), 1);
    QCOMPARE(cursor.fieldText(kKey), QByteArray("iSize W"));
  }

  void writingNeedsAnEdit() {
    Table table;
    table.create({{"A", "a"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    // Each wrong use must throw: writing without edit(), an unknown field, a memo field through
    // setFieldText() and a character field through setMemoText(). cancel() then drops the edit,
    // and the key still reads "A".
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.setFieldText(kKey, "B"));
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.setMemoText(kText, "b"));
    cursor.edit();
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.setFieldText(QStringLiteral("nope"), "B"));
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.setFieldText(kText, "B"));
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.setMemoText(kKey, "B"));
    cursor.cancel();
    QCOMPARE(cursor.fieldText(QStringLiteral("KLUCZ")), QByteArray("A")); // names in any case
  }

  void movingPostsThePendingEdit() {
    Table table;
    table.create({{"A", "a"}, {"B", "b"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    cursor.edit();
    cursor.setMemoText(kText, "typed");
    // The edited text can be read before it is posted. find() then has to post it before it leaves
    // the record, or the text would be gone on the way back.
    QCOMPARE(cursor.memoText(kText), QByteArray("typed"));
    QVERIFY(cursor.find("B", true, false));
    QVERIFY(cursor.find("A", true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("typed"));
  }

  void twoCursorsOnOneFileSeeEachOthersPosts() {
    Table table;
    table.create({{"B", "b"}, {"D", "d"}});
    DbfCursor own, shown;
    table.openIndexed(own);
    table.openIndexed(shown);
    QVERIFY(shown.find("D", true, false));

    own.insert();
    own.setFieldText(kKey, "C");
    own.setMemoText(kText, "new");
    own.post();
    QCOMPARE(own.fieldText(kKey), QByteArray("C"));
    // No reopening and no refresh is needed: cursors on one file share the table, so a post
    // through one shows at once in the count and in the order of the other.
    QCOMPARE(shown.recordCount(), 3);
    QCOMPARE(shown.fieldText(kKey), QByteArray("D")); // still on its own record
    QVERIFY(shown.find("C", true, false));
    QCOMPARE(shown.memoText(kText), QByteArray("new"));

    // An edit that changes the key moves the record in the other cursor's order too.
    shown.edit();
    shown.setFieldText(kKey, "A");
    shown.setMemoText(kText, "renamed");
    shown.post();
    QCOMPARE(shown.fieldText(kKey), QByteArray("A"));
    QCOMPARE(keysInOrder(own), (QByteArrayList{"A", "B", "D"}));
    QVERIFY(own.find("A", true, false));
    QCOMPARE(own.memoText(kText), QByteArray("renamed"));
  }

  void keyIsCutOrPaddedTo48() {
    Table table;
    table.create({{QByteArray(49, 'K') + "tail", "x"}});
    const QByteArray bytes = readAll(table.path());
    // Offset 98 is the 97-byte header and the flag byte. The rest of the 53 characters must not
    // run on into the memo pointer behind the key.
    QCOMPARE(bytes.mid(98, 48), QByteArray(48, 'K'));
  }

  void createRefuses_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("existing");
    QTest::newRow("no fields") << QStringList() << false;
    // Field names ignore letter case, so KLUCZ clashes with the klucz already in the list.
    QTest::newRow("a field twice")
        << (descriptionFields() << QStringLiteral("KLUCZ;C;10;0")) << false;
    QTest::newRow("malformed") << QStringList{QStringLiteral("klucz;C;48")} << false;
    QTest::newRow("memo of another width") << QStringList{QStringLiteral("tekst;M;8;0")} << false;
    QTest::newRow("existing table, no overwriting") << descriptionFields() << true;
  }
  void createRefuses() {
    QFETCH(QStringList, fields);
    QFETCH(bool, existing);
    Table table;
    if (existing)
      table.create({{"KEEP", "me"}});
    const QByteArray before = readAll(table.path());
    DbfCursor cursor;
    table.point(cursor);
    // createTable() reports a refusal by returning false and does not throw, so callers have to
    // look at the result. A refused call leaves an existing table as it was.
    QVERIFY(!cursor.createTable(fields));
    QCOMPARE(readAll(table.path()), before);
  }

  void createNeedsAClosedCursorAndReplacesAStrayMemoFile() {
    Table table;
    // A memo file without its table does not count as an existing table. It is replaced, since its
    // old bytes would otherwise be taken for the first blocks of the new file.
    writeAll(table.memoPath(), "left over from an old table");
    DbfCursor cursor;
    table.point(cursor);
    QVERIFY(cursor.createTable(descriptionFields()));
    QCOMPARE(readAll(table.memoPath()), memoHeader(1));
    cursor.open();
    // Even with the second argument, which allows overwriting, an open cursor does not replace its
    // table.
    QVERIFY(!cursor.createTable(descriptionFields(), true));
  }

  void fileNamesIgnoreLetterCaseAndTakeDbf() {
    Table table(QStringLiteral("GRA.DBF"));
    table.create({{"A", "memo"}});
    // The memo file takes the letter case of the table's ending, .DBF giving .DBT. The cursor is
    // then given the name in small letters and without an ending, gets .dbf added, and still has
    // to open GRA.DBF.
    QVERIFY(QFile::exists(table.folder() + QStringLiteral("/GRA.DBT")));
    DbfCursor cursor;
    cursor.setFolder(table.folder());
    cursor.setTableName(QStringLiteral("gra"));
    QCOMPARE(QFileInfo(cursor.filePath()).fileName(), QStringLiteral("gra.dbf"));
    cursor.open();
    QCOMPARE(cursor.memoText(kText), QByteArray("memo"));
  }

  void memoPointers_data() {
    QTest::addColumn<QByteArray>("pointer");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("blank-padded") << QByteArray("         1") << QByteArray("one");
    QTest::newRow("zero-padded") << QByteArray("0000000002") << QByteArray("two");
    QTest::newRow("blank") << QByteArray("          ") << QByteArray();
    QTest::newRow("NUL bytes") << QByteArray(10, '\0') << QByteArray();
    // Block 0 is the header of the memo file, so a pointer of zero means no text, just like blanks
    // or NUL bytes.
    QTest::newRow("block 0") << QByteArray("0000000000") << QByteArray();
    QTest::newRow("end mark only") << QByteArray("         3") << QByteArray();
    QTest::newRow("no end mark before the end of the file")
        << QByteArray("4") << QByteArray("last");
  }
  void memoPointers() {
    QFETCH(QByteArray, pointer);
    QFETCH(QByteArray, text);
    Table table;
    writeAll(table.path(), descriptionHeader(1) + record("K", pointer) + '\x1A');
    // Blocks 1 and 2 hold texts, block 3 holds just end marks, and block 4 is four bytes with
    // neither mark nor filling. The text of block 4 has to end where the file does.
    writeAll(table.memoPath(),
             memoHeader(5) + memoBlock("one") + memoBlock("two") + memoBlock({}) + "last");
    DbfCursor cursor;
    table.point(cursor);
    cursor.open();
    QCOMPARE(cursor.memoText(kText), text);
  }

  void damagedTables_data() {
    QTest::addColumn<QByteArray>("dbf");
    QTest::addColumn<QByteArray>("dbt"); // "-" for no memo file
    QTest::addColumn<bool>("failsAtOpen");
    QTest::addColumn<QString>("message");

    const QByteArray header = descriptionHeader(1);
    const QByteArray memo = memoHeader(2) + memoBlock("text");
    const QByteArray good = header + record("K", "1") + '\x1A';
    // Overwrites bytes of the good table in place, so its size stays and just the one value is
    // wrong. Arguments that contain a NUL byte need their length given.
    auto changed = [&](int at, const QByteArray &bytes) {
      QByteArray copy = good;
      return copy.replace(at, bytes.size(), bytes);
    };
    QTest::newRow("short header") << good.left(20) << memo << true
                                  << QStringLiteral("shorter than a table header");
    QTest::newRow("not dBASE III") << changed(0, "\x30") << memo << true
                                   << QStringLiteral("not a dBASE III table (version byte 0x30)");
    QTest::newRow("header length too short") << changed(8, QByteArray("\x40\x00", 2)) << memo
                                             << true << QStringLiteral("header length 64");
    QTest::newRow("header length past the file") << changed(8, QByteArray("\xff\x7f", 2)) << memo
                                                 << true << QStringLiteral("header length 32767");
    // 0x3c is 60, while the fields add up to 59 with the flag byte. The two lengths have to be
    // checked against each other, as a wrong one shifts every record after the first.
    QTest::newRow("record length") << changed(10, QByteArray("\x3c\x00", 2)) << memo << true
                                   << QStringLiteral("record length 60 does not match");
    QTest::newRow("record count beyond the file")
        << changed(4, QByteArray("\xe8\x03\x00\x00", 4)) << memo << true
        << QStringLiteral("counts 1000 records, but the file contains only 1");
    // The carriage return that closes the field list is byte 96, so the first 96 bytes hold both
    // fields whole and nothing to end them.
    QTest::newRow("field list without end mark")
        << header.left(96) << memo << true << QStringLiteral("no end mark");
    // Field entries start at offset 32 and are 32 bytes long. Byte 11 of an entry is the type,
    // byte 16 the width, so 32 + 11 is the type of the key and 64 + 16 the width of the memo
    // field.
    QTest::newRow("unknown field type")
        << changed(32 + 11, "X") << memo << true << QStringLiteral("unknown type 0x58");
    QTest::newRow("memo field of width 9")
        << changed(64 + 16, "\x09") << memo << true << QStringLiteral("has the width 9");
    QTest::newRow("missing memo file")
        << good << QByteArray("-") << true << QStringLiteral("memo file");
    // From here on the damage lies in a single pointer. Such a table opens and its keys can be
    // read; the error comes when the text is asked for.
    QTest::newRow("memo block beyond the memo file")
        << header + record("K", "99") + '\x1A' << memo << false
        << QStringLiteral("points to block 99, beyond the end");
    QTest::newRow("non-digits in the memo field")
        << header + record("K", "1a") + '\x1A' << memo << false
        << QStringLiteral("contains \"        1a\", not a block number");
    QTest::newRow("blank inside the memo field") << header + record("K", "1 2") + '\x1A' << memo
                                                 << false << QStringLiteral("not a block number");
  }
  void damagedTables() {
    QFETCH(QByteArray, dbf);
    QFETCH(QByteArray, dbt);
    QFETCH(bool, failsAtOpen);
    QFETCH(QString, message);
    Table table;
    writeAll(table.path(), dbf);
    if (dbt != "-")
      writeAll(table.memoPath(), dbt);
    DbfCursor cursor;
    table.point(cursor);
    QString error;
    try {
      cursor.open();
      // Reached only if open() did not throw, so a row that should fail there is caught here and
      // not by a later error.
      QVERIFY(!failsAtOpen);
      QCOMPARE(cursor.fieldText(kKey), QByteArray("K")); // the rest of the record still reads
      (void)cursor.memoText(kText);
    } catch (const VeldrError &e) {
      error = e.message();
    }
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Oblivion.")), qPrintable(error)); // names the file
  }

  void failedMemoWriteLeavesTheRecord() {
#ifdef Q_OS_UNIX
    // The memo file may not grow past its size (as on a full disk): the post fails while the
    // memo is written, before the record is touched, and can be made again later.
    Table table;
    table.create({{ "A", "old" }});
    const QByteArray before = readAll(table.path());
    DbfCursor cursor;
    table.openIndexed(cursor);
    cursor.edit();
    cursor.setMemoText(kText, QByteArray(300, 'n'));
    {
      // The new text needs 302 bytes with its end marks and gets room for 100, so the write fails
      // for lack of space. The limit ends with the block, and the same edit, still pending, can
      // then be posted.
      FileSizeLimit limit(QFileInfo(table.memoPath()).size() + 100);
      QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.post());
    }
    QCOMPARE(readAll(table.path()), before);
    QVERIFY(cursor.isEditing());
    cursor.post();
    DbfCursor reader;
    table.openIndexed(reader);
    QCOMPARE(reader.memoText(kText), QByteArray(300, 'n'));
#else
    QSKIP("needs a file size limit");
#endif
  }

  void readOnlyTableRefusesPosts() {
    Table table;
    table.create({{"A", "old"}});
    // Just the table file is made read-only; the memo file could still be written. Comparing both
    // files afterwards shows that the post is refused before any memo text is added.
    QFile::setPermissions(table.path(), QFile::ReadOwner | QFile::ReadUser);
    const QByteArray before = readAll(table.path()) + readAll(table.memoPath());
    DbfCursor cursor;
    table.openIndexed(cursor);
    cursor.edit();
    cursor.setMemoText(kText, "new");
    try {
      cursor.post();
      QFAIL("a post into a read-only table went through");
    } catch (const VeldrError &e) {
      QVERIFY2(e.message().contains(QStringLiteral("read-only")), qPrintable(e.message()));
    }
    QCOMPARE(readAll(table.path()) + readAll(table.memoPath()), before);
    // Moving on reports the failed post once, then the cursor works again.
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.find("A", true, false));
    QVERIFY(!cursor.isEditing());
    QVERIFY(cursor.find("A", true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("old"));
  }

  void appendsOfAnotherProgramAreTakenIn() {
    Table table;
    table.create({{"B", "b"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    // Another program appends a record and its memo behind the cursor's back.
    QByteArray dbf = readAll(table.path());
    dbf.chop(1);
    dbf += record("A", "2") + '\x1A';
    dbf[4] = 2;
    writeAll(table.path(), dbf);
    writeAll(table.memoPath(), memoHeader(3) + memoBlock("b") + memoBlock("a"));
    cursor.insert();
    cursor.setFieldText(kKey, "C");
    cursor.post();
    QCOMPARE(cursor.recordCount(), 3);
    QCOMPARE(cursor.recNo(), 3); // after the other program's record, not over it
    QCOMPARE(keysInOrder(cursor), (QByteArrayList{"A", "B", "C"}));
    QVERIFY(cursor.find("A", true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("a"));
  }

  void deletedRecordsAppendedByAnotherProgramStayHidden() {
    Table table;
    table.create({{"B", "b"}});
    DbfCursor indexed, plain;
    table.openIndexed(indexed);
    table.point(plain);
    plain.open();
    // The count 3 covers the old record, the deleted one and the new one. The deleted record keeps
    // its number 2, which is why "A" is found as record 3.
    appendBehindTheCursor(table.path(), record("GONE", "", '*') + record("A", ""), 3);
    // One more cursor on the file makes the shared table take the new records in.
    DbfCursor other;
    table.point(other);
    other.open();
    QCOMPARE(indexed.recordCount(), 3);
    QCOMPARE(keysInOrder(indexed), (QByteArrayList{"A", "B"}));
    QVERIFY(!indexed.find("GONE", false, false));
    QVERIFY(indexed.find("A", true, false));
    QCOMPARE(indexed.recNo(), 3);
    QCOMPARE(keysInOrder(plain), (QByteArrayList{"B", "A"}));
  }

  void pairIsReplacedAllOrNothing_data() {
    QTest::addColumn<Operation>("operation");
    // The hook compares just the ending of the path, so one word picks the memo file or the table
    // file of the pair.
    QTest::addColumn<QString>("file");  // the ending of the file whose operation fails
    QTest::addColumn<bool>("existing"); // an old pair stands at the target
    const QString dbf = QStringLiteral(".dbf"), dbt = QStringLiteral(".dbt");
    QTest::newRow("table file cannot be renamed") << Operation::Rename << dbf << true;
    QTest::newRow("memo file cannot be renamed") << Operation::Rename << dbt << true;
    QTest::newRow("no backup of the memo file") << Operation::Backup << dbt << true;
    QTest::newRow("memo file cannot be created") << Operation::Create << dbt << true;
    QTest::newRow("table file cannot be written") << Operation::Write << dbf << true;
    QTest::newRow("memo file cannot be flushed") << Operation::Flush << dbt << true;
    QTest::newRow("table file cannot be renamed, no old pair") << Operation::Rename << dbf << false;
  }
  void pairIsReplacedAllOrNothing() {
    QFETCH(Operation, operation);
    QFETCH(QString, file);
    QFETCH(bool, existing);
    Table source;
    source.create({{"NEW", "new text"}, {"LONG", QByteArray(900, 'n')}});
    Table target(QStringLiteral("copy.dbf"));
    if (existing)
      target.create({{"OLD", "old text"}});
    const QByteArray dbf = readAll(target.path()), dbt = readAll(target.memoPath());
    const QStringList before = entries(target.folder());
    DbfCursor cursor;
    source.openIndexed(cursor);
    QString message;
    {
      // The hook ends with this block. The second copyTo() below runs without it and must succeed,
      // which shows that the failed attempt left nothing in its way.
      const FaultHook hook([&](Operation op, const QString &path) {
        return op == operation && path.endsWith(file);
      });
      try {
        cursor.copyTo(target.path());
      } catch (const VeldrError &error) {
        message = error.message();
      }
    }
    // The message has to name the file that failed, the memo file or the table file, and not just
    // the pair.
    QVERIFY2(message.contains(QStringLiteral("copy") + file), qPrintable(message));
    QCOMPARE(readAll(target.path()), dbf);
    QCOMPARE(readAll(target.memoPath()), dbt);
    QCOMPARE(entries(target.folder()), before); // no temporary file or backup left
    cursor.copyTo(target.path());
    DbfCursor copy;
    target.openIndexed(copy);
    QCOMPARE(keysInOrder(copy), (QByteArrayList{"LONG", "NEW"}));
    QCOMPARE(copy.memoText(kText), QByteArray("new text"));
  }

  void folderNamedLikeTheTableKeepsTheMemoFile() {
    Table source;
    source.create({{"NEW", "new text"}});
    Table target(QStringLiteral("copy.dbf"));
    target.create({{"OLD", "old text"}});
    const QByteArray dbt = readAll(target.memoPath());
    QVERIFY(QFile::remove(target.path()));
    // A folder stands where the table file should go, so that file cannot be put in place. The old
    // memo file must then be left or brought back, though it could have been replaced by itself.
    QVERIFY(QDir(target.folder()).mkdir(QStringLiteral("copy.dbf")));
    DbfCursor cursor;
    source.openIndexed(cursor);
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.copyTo(target.path()));
    QVERIFY(QFileInfo(target.path()).isDir());
    QCOMPARE(readAll(target.memoPath()), dbt);
    QCOMPARE(entries(target.folder()),
             (QStringList{QStringLiteral("copy.dbf"), QStringLiteral("copy.dbt")}));
  }

  void memoFileShorterThanItsPointersTakesNoPosts_data() {
    QTest::addColumn<int>("size"); // the memo file is cut to this many bytes
    QTest::addColumn<bool>("whileOpen");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("damaged");
    // The texts stand in blocks 1, 2 and 3: the memo file holds 2048 bytes.
    QTest::newRow("cut to 100 bytes, edit") << 100 << false << false << true;
    QTest::newRow("cut to 100 bytes while open, insert") << 100 << true << true << true;
    // Block 3 begins at byte 3 * 512 = 1536. A file of that size ends just before it, so the
    // pointer leads nowhere. One byte more and the block begins inside the file, which is enough
    // for a post.
    QTest::newRow("cut where the last text begins, while open") << 3 * 512 << true << false << true;
    QTest::newRow("cut inside the last text: still whole enough")
        << 3 * 512 + 1 << false << true << false;
  }
  void memoFileShorterThanItsPointersTakesNoPosts() {
    QFETCH(int, size);
    QFETCH(bool, whileOpen);
    QFETCH(bool, insert);
    QFETCH(bool, damaged);
    Table table;
    table.create({{"A", "first"}, {"B", "second"}, {"C", "third"}});
    const auto cut = [&] {
      QFile memo(table.memoPath());
      QVERIFY(memo.resize(size));
    };
    if (!whileOpen)
      cut();
    DbfCursor cursor;
    table.openIndexed(cursor);
    if (whileOpen)
      cut();
    const QByteArray dbf = readAll(table.path()), dbt = readAll(table.memoPath());
    if (insert) {
      cursor.insert();
      cursor.setFieldText(kKey, "D");
    } else {
      cursor.edit();
    }
    cursor.setMemoText(kText, "typed");
    if (!damaged) {
      cursor.post();
      QCOMPARE(cursor.memoText(kText), QByteArray("typed"));
      return;
    }
    try {
      // The memo check belongs to post(): opening the cut table and editing a record both work.
      // The size has to be taken at that time, since in some rows the file is cut after it was
      // opened.
      cursor.post();
      QFAIL("a post into a cut memo file went through");
    } catch (const VeldrError &e) {
      QVERIFY2(e.message().contains(QStringLiteral("damaged")), qPrintable(e.message()));
      // The message names the record with the highest pointer, here the third, whichever record is
      // being edited.
      QVERIFY2(e.message().contains(QStringLiteral("record 3 points to block 3")),
               qPrintable(e.message()));
    }
    QCOMPARE(readAll(table.path()), dbf);
    QCOMPARE(readAll(table.memoPath()), dbt);
    QVERIFY(cursor.isEditing());
  }

  void recordAppendedBehindTheCursorCountsForTheMemoCheck() {
    Table table;
    table.create({{"A", "first"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    // The new record points to block 9, which the memo file does not have. The cursor has not seen
    // this record yet, so the post has to take it in before it checks the pointers.
    appendBehindTheCursor(table.path(), record("X", "9"), 2);
    const QByteArray dbf = readAll(table.path()), dbt = readAll(table.memoPath());
    cursor.edit();
    cursor.setMemoText(kText, "typed");
    try {
      cursor.post();
      QFAIL("a post into a table pointing past its memo file went through");
    } catch (const VeldrError &e) {
      QVERIFY2(e.message().contains(QStringLiteral("record 2 points to block 9")),
               qPrintable(e.message()));
    }
    QCOMPARE(readAll(table.path()), dbf);
    QCOMPARE(readAll(table.memoPath()), dbt);
  }

  void clearedHighestTextNoLongerCountsForTheMemoCheck() {
    Table table;
    table.create({{"A", "first"}, {"B", "second"}, {"C", "third"}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    QVERIFY(cursor.find("C", true, false));
    cursor.edit();
    cursor.setMemoText(kText, {});
    cursor.post();
    // The block of C's old text goes; no record points there any more.
    QFile memo(table.memoPath());
    // Cuts the file from 2048 to 1536 bytes, which leaves the header and blocks 1 and 2. The
    // highest pointer is now 2, so the posts must go through. A highest block remembered from
    // before C was cleared would refuse them.
    QVERIFY(memo.resize(3 * 512));
    QVERIFY(cursor.find("A", true, false));
    cursor.edit();
    cursor.setMemoText(kText, "typed");
    cursor.post();
    QCOMPARE(cursor.memoText(kText), QByteArray("typed"));
    QVERIFY(cursor.find("B", true, false));
    QCOMPARE(cursor.memoText(kText), QByteArray("second"));
  }

  void copyWritesShownRecordsInIndexOrder() {
    Table table;
    table.create({{"C", "c"}, {"A", QByteArray(700, 'a')}, {"B", ""}});
    DbfCursor cursor;
    table.openIndexed(cursor);
    const QString copy = table.folder() + QStringLiteral("/copy.dbf");
    cursor.copyTo(copy);
    // The copy numbers its blocks anew in index order. A has 702 bytes with its end marks and
    // takes blocks 1 and 2, B has no text and a blank pointer, and C comes to block 3, so the next
    // free block is 4.
    QCOMPARE(readAll(copy),
             descriptionHeader(3) + record("A", "1") + record("B", "") + record("C", "3") + '\x1A');
    QCOMPARE(readAll(table.folder() + QStringLiteral("/copy.dbt")),
             memoHeader(4) + memoBlock(QByteArray(700, 'a')) + memoBlock("c"));
    // A table open in this program is never replaced, itself included.
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.copyTo(table.path()));
    DbfCursor other;
    // A table name that is a full path works without setFolder(). This cursor stays open to the
    // end of the test, which makes the copy a table in use that copyTo() must refuse to replace.
    other.setTableName(copy);
    other.open();
    QVERIFY_THROWS_EXCEPTION(VeldrError, cursor.copyTo(copy));
  }
};

VELDR_TEST(DbfCursorTest)
#include "DbfCursorTest.moc"
