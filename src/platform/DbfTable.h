#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <map>
#include <memory>
#include <vector>

// One field of a dBASE III table as its descriptor gives it.
struct DbfField {
  QByteArray name; // as stored (upper case in the files we write)
  char type = 'C'; // C, N, F, L, D or M
  int width = 0;
  int decimals = 0;
  int offset = 0; // from the start of the record; byte 0 is the deletion flag
};

// Pending memo texts of a record being edited, by field index.
using DbfMemoTexts = std::map<int, QByteArray>;

class DbfTableListener {
public:
  virtual void recordAppended(qint64 recNo) = 0;
  virtual void recordChanged(qint64 recNo) = 0;
  // The whole table was read again from the disk (another program replaced or rewrote it).
  virtual void tableReloaded() = 0;

protected:
  ~DbfTableListener() = default;
};

// A dBASE III PLUS table (.dbf) with its Clipper-style memo file (.dbt), opened once per process:
// every cursor on the same file shares one instance, so what one cursor posts the others see at
// once. The records are held in memory; memo texts are read from the .dbt when asked for.
//
// Damaged or hostile files raise VeldrError with a text that names the file and the fault; no
// read ever goes outside the data. A post writes the memo blocks first, then the memo header,
// then the record and last the table header, so a post cut short leaves the old record whole.
// A table with a memo pointer at or past the end of its memo file takes no posts: new texts go
// to the end of that file, where they would become the texts of the records pointing there.
// Every write holds an exclusive lock on the table file (FileLock), so that two programs writing
// one table never take the same memo blocks or write over each other's records; readers take no
// lock. Taking the lock first catches up with the file on disk: records another program appended
// are taken in, and a table another program changed in place or renamed into place is read again
// whole. An update writes only when the record in the file is still the one the writer read.
//
// Memo blocks are only ever added at the end of the memo file, never written over, so a table
// file, old or new, always finds its own texts in the memo file beside it. A whole-table
// replacement (a merge) therefore commits by one rename:
//   1. the texts that changed go after the end of the memo file, which is flushed to the disk;
//   2. the new table file, pointing to them and to the unchanged texts where they stand, is
//      written beside the old one and flushed;
//   3. it is renamed over the old table file.
// Killed before 3, the old table file still points only to blocks that were there before; the
// added blocks are nobody's (a failure that the program sees takes them off again).
//
// Compaction. The blocks that no record points to any more are given back when a whole-table
// replacement would leave more of them than used ones (and at least kCompactionFloor): both
// files are then written anew with the used texts only. A memo file reached through a link is
// never compacted: another table's records may point into it. The memo file's name is fixed by the
// table's, so this takes two renames; they are made under the write lock and under a journal,
// the file "<table>.pair" beside the table file, written and flushed after both new files are
// complete and before the first rename, removed after the last. It names the two temporary
// files and their targets. Whoever opens the table and finds the journal waits for the lock
// (the writer holds it to the end) and then finishes the renames it names, if any are left; a
// reader reads the pair only when no journal is there and the table file it read is still the
// one the path names after the memo file is open, so no reader of this program takes an old
// table file with a new memo file. A copy to another name (write()) replaces an existing pair
// the same way, holding that table's lock.
//
// Temporary files and kept old versions ("<file>.XXXXXXXX.tmp", "<file>.XXXXXXXX.old") that an
// interrupted write left beside the table are removed when the table is next opened in a
// process and no writer holds its lock.
//
// The open files of the table are closed before a rename replaces them, on every system, since
// a file that is open cannot be renamed over on Windows, and opened again after it. The write
// lock passes to the new table file: on Linux the new file is locked before it takes the name;
// on Windows the lock goes with the closed file and is taken again on the new one.
//
// Everything runs on one thread.
class DbfTable {
public:
  static constexpr char kVersionPlain = 0x03;
  static constexpr char kVersionMemo = static_cast<char>(0x83);
  static constexpr int kMemoBlock = 512;
  static constexpr int kMemoPointerWidth = 10;
  static constexpr int kMaxCharWidth = 254;
  // A whole-table replacement writes the pair anew when at least this many memo blocks, and more
  // than are used, would be left that no record points to.
  static constexpr qint64 kCompactionFloor = 32;

  ~DbfTable();
  DbfTable(const DbfTable &) = delete;

  // The exclusive write lock on a table, held from construction to destruction; it may be taken
  // again while held (the inner holder shares the outer one's lock). Raises VeldrError naming the
  // table as busy when another holder kept it for lockTimeout() milliseconds.
  class WriteLock {
  public:
    explicit WriteLock(std::shared_ptr<DbfTable> table);
    ~WriteLock();
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

  private:
    std::shared_ptr<DbfTable> m_table;
  };
  // How long a writer waits for a table that another program is writing (3 seconds).
  static int lockTimeout();
  static void setLockTimeout(int milliseconds);
  DbfTable &operator=(const DbfTable &) = delete;

  // Opens the existing table file at dbfPath, or returns the instance already open on it.
  static std::shared_ptr<DbfTable> open(const QString &dbfPath);
  // The path of an existing file, found without regard to the letter case of its name (the
  // exact name wins); empty when there is none.
  static QString locate(const QString &path);
  // The memo file's name beside a table file: the same base name with ".dbt" (".DBT" beside an
  // upper-case ".DBF").
  static QString memoPathFor(const QString &dbfPath);
  // True when the file is open on some cursor in this process.
  static bool isOpenInProcess(const QString &path);

  // Writes a new table with the given fields and records (record bytes as laid out by fields;
  // memo fields replaced by the texts in memos, one map per record). Both files are written in
  // full to temporary files first; then the memo file and the table file replace the old ones
  // under the journal (see above), holding the lock of an existing table there; when the second
  // rename fails the old memo file is put back. The header declares languageDriver as the code
  // page of the texts (0: none). Throws VeldrError on failure.
  static void write(const QString &dbfPath, const std::vector<DbfField> &fields,
                    const std::vector<QByteArray> &records, const std::vector<DbfMemoTexts> &memos,
                    unsigned char languageDriver = 0);
  // Lays out the fields (offsets, record length); false when the list cannot make a table.
  static bool layOut(std::vector<DbfField> &fields);

  const QString &path() const { return m_path; }
  // The language driver byte of the header (byte 29): the code page its texts are written in.
  unsigned char languageDriver() const { return m_languageDriver; }
  const std::vector<DbfField> &fields() const { return m_fields; }
  // Index of the field named so (any letter case); -1 when there is none.
  int fieldIndex(const QString &name) const;
  int recordLength() const { return m_recordLength; }
  qint64 recordCount() const { return m_count; }
  // The bytes of record recNo (1-based, 1..recordCount()).
  QByteArray record(qint64 recNo) const;
  const char *recordData(qint64 recNo) const;
  bool isDeleted(qint64 recNo) const;

  // The memo text of a memo field whose pointer is at fieldData (kMemoPointerWidth bytes).
  QByteArray readMemo(const char *fieldData, qint64 recNo, int field) const;

  qint64 append(const QByteArray &record, const DbfMemoTexts &memos);
  // Writes record recNo, which the writer read as `original` with the memo texts originalTexts
  // (by field index). When the file no longer holds that record (another program changed its
  // fields or its texts), nothing is written, the table is read again and false comes back. Memo
  // fields that `memos` leaves out keep the texts the file holds.
  bool update(qint64 recNo, const QByteArray &record, const DbfMemoTexts &memos,
              const QByteArray &original, const DbfMemoTexts &originalTexts);
  // True when the file still holds record recNo as `original` with those memo texts; when it does
  // not, the table is read again first. Takes no lock: a writer asks before it starts an edit.
  bool isUnchangedOnDisk(qint64 recNo, const QByteArray &original,
                         const DbfMemoTexts &originalTexts);
  // Replaces every record and memo text at once, under the write lock: changed texts are added to
  // the memo file and the new table file is renamed into place, or the pair is compacted (see
  // above); then the table is read again. On a failure the old pair stays as it was.
  void replaceContent(const std::vector<QByteArray> &records,
                      const std::vector<DbfMemoTexts> &memos);
  // Catches up with the file on disk: records another program appended are taken in, and a table
  // that was replaced by another file, lost records or had records changed in place, is read
  // again whole. A table file whose size and time are those of the last match, and whose time
  // lies well before that match, is taken as unchanged without reading its records.
  void refresh();

  void attach(DbfTableListener *listener);
  void detach(DbfTableListener *listener);

private:
  explicit DbfTable(const QString &path);
  // Reads the pair, waiting out or finishing a replacement of it (lockHeld: this instance holds
  // the write lock, as while it catches up under it).
  void load(bool lockHeld);
  void readFiles();
  void reload();
  void closeFiles();
  void noteSynced();
  bool looksUnchanged() const;
  // The header declares languageDriver as the code page of the texts (0: none).
  static QByteArray tableFileBytes(const std::vector<DbfField> &fields,
                                   const std::vector<QByteArray> &records, bool hasMemo,
                                   unsigned char languageDriver = 0);
  static void writeAnew(const QString &dbfPath, const std::vector<DbfField> &fields,
                        const std::vector<QByteArray> &records,
                        const std::vector<DbfMemoTexts> &memos, unsigned char languageDriver,
                        DbfTable *owner);
  // Puts the finished bytes in place: the table file alone by one rename, or (dbt given) both
  // files under the journal. lockHandle is the write lock held on the old table file, which
  // passes to the new one; owner's open files are closed first.
  static void replaceFiles(const QString &dbfPath, const QByteArray &dbf, const QByteArray *dbt,
                           std::unique_ptr<QFile> &lockHandle, DbfTable *owner);
  // Takes the write lock and catches up with the file: thoroughly (lock(), as refresh() does),
  // or (lockForPost()) without looking for records changed in place, for a post, which checks
  // the one record it writes itself.
  void lock();
  void lockForPost();
  void lockAndCatchUp(bool inPlace);
  void unlock();
  void catchUp(bool inPlace);
  QByteArray recordOnDisk(qint64 recNo);
  bool holds(qint64 recNo, const QByteArray &original, const DbfMemoTexts &originalTexts);
  [[noreturn]] void damaged(const QString &what) const;
  void makeWritable();
  qint64 highestMemoBlock(qint64 recNo) const;
  void noteMemoPointers(qint64 recNo);
  void findHighestMemoBlock();
  void checkMemoPointers() const;
  QByteArray withMemoPointers(QByteArray record, const DbfMemoTexts &memos);
  qint64 writeMemo(const QByteArray &text);
  void writeHeaderCount(qint64 count);
  void checkRecordSize(const QByteArray &record) const;

  QString m_path;
  QString m_memoPath;
  std::unique_ptr<QFile> m_dbf;
  std::unique_ptr<QFile> m_dbt;
  bool m_writable = false;
  bool m_hasMemo = false;
  int m_headerLength = 0;
  unsigned char m_languageDriver = 0;
  int m_recordLength = 0;
  qint64 m_count = 0;
  std::vector<DbfField> m_fields;
  QByteArray m_records;
  std::vector<int> m_memoOffsets; // of the memo fields in a record
  // The highest memo block that a record points to, and the record that does (0: none).
  struct MemoMark {
    qint64 block = 0;
    qint64 recNo = 0;
  } m_highestMemo;
  // The table file's size and time when the records in memory were last matched with it, and when
  // that was (milliseconds since the epoch).
  struct Synced {
    qint64 size = -1;
    qint64 modified = 0;
    qint64 noted = 0;
  } m_synced;
  std::vector<DbfTableListener *> m_listeners;
  // The handle that holds the write lock while m_lockDepth > 0.
  std::unique_ptr<QFile> m_lockHandle;
  int m_lockDepth = 0;
};
