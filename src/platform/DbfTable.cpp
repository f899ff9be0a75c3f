#include "DbfTable.h"

#include "Ascii.h"
#include "Error.h"
#include "ErrorText.h"
#include "FileLock.h"
#include "FileNames.h"
#include "StagedFile.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace {

constexpr char kFieldListEnd = 0x0D;
constexpr char kEndOfFile = 0x1A;
constexpr char kMemoEnd = 0x1A;
constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
// Ten characters and a closing NUL. A name read from a file may fill all eleven bytes, but
// layOut() accepts at most ten, so that the NUL is kept.
constexpr int kNameSize = 11;

// The entries are weak, so this map keeps no table open: the last shared owner destroys the table,
// and the destructor removes the expired entry. The keys are the canonical paths that open() works
// out.
QHash<QString, std::weak_ptr<DbfTable>> &openTables() {
  static QHash<QString, std::weak_ptr<DbfTable>> tables;
  return tables;
}

// One setting for the tables of the whole process. Each attempt in DbfTable::lock() gets the full
// time, so a call that has to try again can wait for longer than this.
int g_lockTimeoutMs = 3000;

// A write lock on a table for the length of one step.
class ScopedLock {
public:
  // When the lock function throws, the constructor does not complete and the destructor will not
  // run, so the lock function must itself give up whatever it took.
  explicit ScopedLock(DbfTable &table, void (DbfTable::*lock)(), void (DbfTable::*unlock)())
      : m_table(table), m_unlock(unlock) {
    (m_table.*lock)();
  }
  ~ScopedLock() { (m_table.*m_unlock)(); }
  ScopedLock(const ScopedLock &) = delete;
  ScopedLock &operator=(const ScopedLock &) = delete;

private:
  DbfTable &m_table;
  void (DbfTable::*m_unlock)();
};

QString shown(const QString &path) {
  return QDir::toNativeSeparators(path);
}

// Low byte first: 10 27 00 00 reads as 10000. Going through unsigned char keeps bytes above 0x7F
// from being sign-extended into the higher bytes.
quint32 readU32(const char *p) {
  const auto *u = reinterpret_cast<const unsigned char *>(p);
  return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 readU16(const char *p) {
  const auto *u = reinterpret_cast<const unsigned char *>(p);
  return quint16(u[0] | u[1] << 8);
}

// Shifting makes the stored order independent of the host's: 300 is stored as 2C 01 00 00.
void putU32(char *p, quint32 v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putU16(char *p, quint16 v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}

// Year since 1900, month, day: the update date of a table header.
QByteArray headerDate() {
  const QDate today = QDate::currentDate();
  QByteArray date(3, '\0');
  // The year has one byte: 2025 is stored as 125, and years outside 1900 to 2155 are clamped to
  // the nearest end.
  date[0] = static_cast<char>(std::clamp(today.year() - 1900, 0, 255));
  date[1] = static_cast<char>(today.month());
  date[2] = static_cast<char>(today.day());
  return date;
}

bool isKnownType(char type) {
  return QByteArray("CNFLDM").contains(type);
}

// Block 0 means no text and becomes ten blanks, which memoBlockNumber() reads back as 0. Block 12
// becomes eight blanks and "12". The largest number writeMemo() can give out has ten digits, so it
// still fits the field.
QByteArray memoPointer(qint64 block) {
  if (block <= 0)
    return QByteArray(DbfTable::kMemoPointerWidth, ' ');
  return QByteArray::number(block).rightJustified(DbfTable::kMemoPointerWidth, ' ');
}

// A memo text as stored: the bytes, the two end marks, zeros up to the next block boundary.
QByteArray memoBlocks(const QByteArray &text) {
  QByteArray blocks = text;
  blocks.append(kMemoEnd).append(kMemoEnd);
  // The end marks count towards the size: a text two bytes shorter than a block fills it exactly
  // and gets no zeros, while a text one byte longer needs a second block.
  const qsizetype rest = blocks.size() % DbfTable::kMemoBlock;
  if (rest != 0)
    blocks.append(DbfTable::kMemoBlock - rest, '\0');
  return blocks;
}

void checkMemoText(const QByteArray &text) {
  if (text.contains(kMemoEnd))
    throw VeldrError(ErrorText::text("A description cannot contain the character 0x1A (Ctrl+Z): "
                                     "the memo file uses it to mark the end of a text."));
}

// The block number in a memo field: ten digits, right-aligned with blanks or zeros; 0 when the
// field is blank (or NUL), -1 when it holds something else.
qint64 memoBlockNumber(const char *field) {
  // Padding is trimmed at both ends, so "12" is found whether it stands left or right in the
  // field. A blank between digits, as in "1 2", is not padding and gives -1.
  qsizetype begin = 0, end = DbfTable::kMemoPointerWidth;
  while (begin < end && (field[begin] == ' ' || field[begin] == '\0'))
    ++begin;
  while (end > begin && (field[end - 1] == ' ' || field[end - 1] == '\0'))
    --end;
  qint64 block = 0;
  for (qsizetype i = begin; i < end; ++i) {
    if (field[i] < '0' || field[i] > '9')
      return -1;
    block = block * 10 + (field[i] - '0');
  }
  return block;
}

// Every write in place asks the test seam first, as the writes of whole files do.
bool injectedWrite(const QString &path) {
  return FileFaults::shouldFail(FileFaults::Operation::Write, path);
}

// Writes the bytes at offset; on a failure, the reason: the test seam's, or the system's own (as
// "No space left on device"), also where the file device kept none.
std::optional<QString> writeAt(QFile &file, const QString &path, qint64 offset,
                               QByteArrayView bytes) {
  if (injectedWrite(path))
    return FileFaults::injectedReason();
#ifdef Q_OS_WIN
  file.unsetError();
  if (file.seek(offset) && file.write(bytes.data(), bytes.size()) == bytes.size())
    return std::nullopt;
  if (file.error() != QFileDevice::NoError)
    return file.errorString();
#else
  // Written with the system's call, whose error code is the reason (the file device would keep
  // only "Unknown error" for a full disk).
  const char *data = bytes.data();
  qint64 left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::pwrite(file.handle(), data, size_t(left), off_t(offset));
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      return QString::fromLocal8Bit(std::strerror(errno));
    if (written == 0)
      break;
    data += written;
    offset += written;
    left -= written;
  }
  if (left == 0)
    return std::nullopt;
#endif
  return ErrorText::text("only part of the data could be written");
}

// Puts what was written through the handle on the disk.
bool syncToDisk(QFile &file) {
  if (!file.flush())
    return false;
#ifdef Q_OS_WIN
  return ::_commit(file.handle()) == 0;
#else
  int synced;
  do
    synced = ::fsync(file.handle());
  while (synced != 0 && errno == EINTR);
  return synced == 0;
#endif
}

std::filesystem::path fsPath(const QString &path) {
#ifdef Q_OS_WIN
  return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// --- replacing both files of a pair
//
// The journal of a pair replacement names the two finished temporary files and the files they
// replace, memo file first. It is written (and on the disk) before the first rename and removed
// after the last; while it exists the pair is not to be read. Whoever holds the table's lock and
// finds it finishes the renames it names: both temporary files were complete before it was made.
QString journalPathFor(const QString &dbfPath) {
  return dbfPath + QStringLiteral(".pair");
}

struct PairJournal {
  QString memoTemporary, memo, tableTemporary, table;
};

QByteArray journalText(const PairJournal &journal) {
  QByteArray text;
  for (const QString *line :
       {&journal.memoTemporary, &journal.memo, &journal.tableTemporary, &journal.table})
    text += line->toUtf8() + '\n';
  return text;
}

// A name that StagedFile or FileBackup gave a file beside `path`: path, a dot, eight letters or
// digits, and the ending.
bool isScratchNameOf(const QString &name, const QString &path, QLatin1StringView ending) {
  if (name.size() != path.size() + 1 + 8 + ending.size() || !name.startsWith(path) ||
      !name.endsWith(ending) || name[path.size()] != QLatin1Char('.'))
    return false;
  for (qsizetype i = path.size() + 1; i < path.size() + 9; ++i)
    if (!name[i].isLower() && !name[i].isDigit())
      return false;
  return true;
}

// The path as the file system resolves it: canonical when the file exists, else its folder's
// canonical path and its name.
QString resolved(const QString &path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty())
    return canonical;
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// Reads a journal; it must name temporary files of this table's own two files, so that a file
// planted under the journal's name renames nothing else.
std::optional<PairJournal> readJournal(const QString &journalPath, const QString &dbfPath) {
  QFile file(journalPath);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
  if (lines.size() < 4)
    return std::nullopt;
  // The names count, not the folders the writer saw: a folder copied or moved after the writer
  // stopped (a backup put back, a game folder moved) still holds the replacement to finish. Each
  // file is looked for in the folder where the file it replaces lies now (a memo file reached
  // through a link lies in the link's target folder).
  const QString table = resolved(dbfPath);
  const QString located = FileNames::locate(DbfTable::memoPathFor(dbfPath));
  const QString memo = resolved(located.isEmpty() ? DbfTable::memoPathFor(dbfPath) : located);
  const auto beside = [](const QString &target, const QByteArray &line) {
    const QString name = QFileInfo(QString::fromUtf8(line)).fileName();
    return name.isEmpty() ? QString() : QFileInfo(target).absoluteDir().filePath(name);
  };
  PairJournal journal{beside(memo, lines[0]), beside(memo, lines[1]), beside(table, lines[2]),
                      beside(table, lines[3])};
  if (!isScratchNameOf(journal.memoTemporary, journal.memo, QLatin1StringView(".tmp")) ||
      !isScratchNameOf(journal.tableTemporary, journal.table, QLatin1StringView(".tmp")) ||
      journal.table != table || journal.memo != memo)
    return std::nullopt;
  return journal;
}

// The journal beside a table as it stands; a null array when there is none.
QByteArray journalBytes(const QString &dbfPath) {
  QFile file(journalPathFor(dbfPath));
  if (!file.open(QIODevice::ReadOnly))
    return QByteArray();
  const QByteArray bytes = file.read(64 * 1024);
  return bytes.isNull() ? QByteArray("") : bytes;
}

// Finishes the replacement a journal names (the caller holds the table's lock, or the table file
// is missing) and removes the journal. A journal that names no temporary files of this table is
// the trace of a finished replacement or no journal of ours: it goes.
void finishInterruptedReplace(const QString &dbfPath) {
  const QString journalPath = journalPathFor(dbfPath);
  const std::optional<PairJournal> journal = readJournal(journalPath, dbfPath);
  if (journal) {
    for (const auto &[from, to] : {std::pair(journal->memoTemporary, journal->memo),
                                   std::pair(journal->tableTemporary, journal->table)}) {
      if (!QFileInfo::exists(from))
        continue;
      std::error_code error;
      std::filesystem::rename(fsPath(from), fsPath(to), error);
      if (error)
        throw VeldrError(ErrorText::text("The table %1 was being replaced when its writer stopped, "
                                         "and the replacement cannot be finished: %2")
                             .arg(shown(dbfPath), QString::fromLocal8Bit(error.message())));
    }
  }
  QFile::remove(journalPath);
}

// Removes the temporary files and kept old versions that a write of the pair cut short left
// beside the table (the caller holds the table's lock, so no writer is making them now).
void removeLeftovers(const QString &dbfPath, const QString &memoPath) {
  const auto clean = [](const QString &path) {
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    const QString base = info.fileName();
    const QStringList names =
        folder.entryList({base + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
      if (isScratchNameOf(name, base, QLatin1StringView(".tmp")) ||
          isScratchNameOf(name, base, QLatin1StringView(".old")))
        folder.remove(name);
  };
  clean(dbfPath);
  clean(journalPathFor(dbfPath));
  if (!memoPath.isEmpty()) {
    clean(memoPath);
    // A memo file reached through a link is replaced where the link leads, and leaves its
    // leftovers there.
    if (const QString target = resolved(memoPath); target != QFileInfo(memoPath).absoluteFilePath())
      clean(target);
  }
}

} // namespace

// Only notes the path; load() must follow before anything else is used. The path must be the
// canonical one, since the destructor looks up the map with it.
DbfTable::DbfTable(const QString &path) : m_path(path) {}

DbfTable::~DbfTable() {
  // Only this table's own entry goes: a table read again beside the open one leaves that one's.
  const auto it = openTables().find(m_path);
  // When the last shared pointer lets go, the map's weak pointer has already expired, so a table
  // recognises its own entry. The temporary table in reload() has the same path as a live one,
  // whose entry has not expired and therefore stays.
  if (it != openTables().end() && it->expired())
    openTables().erase(it);
  if (m_lockHandle)
    FileLock::unlock(*m_lockHandle);
}

int DbfTable::lockTimeout() {
  return g_lockTimeoutMs;
}

void DbfTable::setLockTimeout(int milliseconds) {
  g_lockTimeoutMs = milliseconds;
}

// Shares ownership, so the table cannot be destroyed while it is locked. Calls such as append()
// and update() made meanwhile only raise the lock depth, which lets several changes go under one
// file lock.
DbfTable::WriteLock::WriteLock(std::shared_ptr<DbfTable> table) : m_table(std::move(table)) {
  m_table->lock();
}

DbfTable::WriteLock::~WriteLock() {
  m_table->unlock();
}

void DbfTable::lock() {
  lockAndCatchUp(true);
}

void DbfTable::lockForPost() {
  lockAndCatchUp(false);
}

void DbfTable::lockAndCatchUp(bool inPlace) {
  const auto busy = [this] {
    throw VeldrError(ErrorText::text("The table %1 is being written by another program; nothing "
                                     "was written. Try again in a moment.")
                         .arg(shown(m_path)));
  };
  if (m_lockDepth > 0) {
    // A lock lost while the table was replaced (see replaceFiles) is not held any more.
    if (!m_lockHandle)
      busy();
    ++m_lockDepth;
    return;
  }
  // Another program may rename a new table over the path while this one waits: the lock must
  // be on the file the path leads to once it is held. Tables replaced one after the other keep
  // this writer trying until the wait is over.
  constexpr int kAttempts = 5;
  const QDeadlineTimer deadline(g_lockTimeoutMs);
  for (int attempt = 1;; ++attempt) {
    auto handle = std::make_unique<QFile>(m_path);
    if (!handle->open(QIODevice::ReadOnly))
      throw VeldrError(ErrorText::text("Cannot write the table %1: %2")
                           .arg(shown(m_path), handle->errorString()));
    if (!FileLock::lockExclusive(*handle, g_lockTimeoutMs))
      busy();
    if (FileLock::isSameFile(*handle, m_path)) {
      m_lockHandle = std::move(handle);
      break;
    }
    FileLock::unlock(*handle);
    if (attempt >= kAttempts && deadline.hasExpired())
      busy();
  }
  m_lockDepth = 1;
  try {
    catchUp(inPlace);
  } catch (const VeldrError &) {
    unlock();
    throw;
  }
}

void DbfTable::unlock() {
  if (m_lockDepth == 0 || --m_lockDepth > 0)
    return;
  if (m_lockHandle)
    FileLock::unlock(*m_lockHandle);
  m_lockHandle.reset();
}

QString DbfTable::locate(const QString &path) {
  return FileNames::locate(path);
}

// The memo suffix follows the case of the table's: A.DBF gives A.DBT, while a.dbf and A.Dbf give a
// .dbt ending. A different suffix is replaced by dbt, and a name without one gets .dbt added.
QString DbfTable::memoPathFor(const QString &dbfPath) {
  const QFileInfo info(dbfPath);
  const QString suffix = info.suffix();
  const QString memoSuffix = (!suffix.isEmpty() && suffix == suffix.toUpper() &&
                              suffix.compare(QStringLiteral("dbf"), Qt::CaseInsensitive) == 0)
                                 ? QStringLiteral("DBT")
                                 : QStringLiteral("dbt");
  if (suffix.isEmpty())
    return dbfPath + QLatin1Char('.') + memoSuffix;
  return dbfPath.left(dbfPath.size() - suffix.size()) + memoSuffix;
}

bool DbfTable::isOpenInProcess(const QString &path) {
  const QString found = locate(path);
  if (found.isEmpty())
    return false;
  // Looked up by canonical path, as open() stores it, so different spellings of one path find the
  // same entry. Tables opened by other processes are not seen here.
  const auto it = openTables().constFind(QFileInfo(found).canonicalFilePath());
  return it != openTables().constEnd() && !it->expired();
}

std::shared_ptr<DbfTable> DbfTable::open(const QString &dbfPath) {
  QString found = locate(dbfPath);
  // A new table whose writer stopped before the table file took its name.
  if (found.isEmpty() && QFileInfo::exists(journalPathFor(resolved(dbfPath)))) {
    finishInterruptedReplace(resolved(dbfPath));
    found = locate(dbfPath);
  }
  if (found.isEmpty())
    throw VeldrError(ErrorText::text("The table %1 does not exist.").arg(shown(dbfPath)));
  const QString canonical = QFileInfo(found).canonicalFilePath();
  if (std::shared_ptr<DbfTable> open = openTables().value(canonical).lock()) {
    open->refresh();
    return open;
  }
  std::shared_ptr<DbfTable> table(new DbfTable(canonical));
  table->load(false);
  openTables().insert(canonical, table);
  // What an interrupted write left beside the table goes, unless a writer is at work now.
  QFile probe(canonical);
  if (probe.open(QIODevice::ReadOnly) && FileLock::lockExclusive(probe, 0)) {
    removeLeftovers(canonical, table->m_memoPath);
    FileLock::unlock(probe);
  }
  return table;
}

// Always throws; callers go on after it as if the condition they checked holds.
void DbfTable::damaged(const QString &what) const {
  throw VeldrError(ErrorText::text("The table %1 is damaged: %2.").arg(shown(m_path), what));
}

void DbfTable::load(bool lockHeld) {
  // The pair is read only when no replacement of it is under way: no journal beside it, and the
  // table file read is still the one the path names once the memo file is open too. A journal
  // whose writer has gone (the lock is free) is finished first, and the pair is read while the
  // lock keeps every writer out, so that a journal left finished but not removed (a folder this
  // user may not write) keeps nobody from reading the finished pair.
  const auto busy = [this] {
    throw VeldrError(ErrorText::text("The table %1 is being replaced by another program; try "
                                     "again in a moment.")
                         .arg(shown(m_path)));
  };
  constexpr int kAttempts = 200;
  for (int attempt = 1;; ++attempt) {
    if (QFileInfo::exists(journalPathFor(m_path))) {
      if (lockHeld) {
        finishInterruptedReplace(m_path);
        readFiles();
        break;
      }
      QFile handle(m_path);
      if (handle.open(QIODevice::ReadOnly)) {
        if (!FileLock::lockExclusive(handle, g_lockTimeoutMs))
          busy();
        QByteArray left;
        try {
          finishInterruptedReplace(m_path);
          left = journalBytes(m_path);
          readFiles();
        } catch (const VeldrError &) {
          FileLock::unlock(handle);
          throw;
        }
        FileLock::unlock(handle);
        // The finished pair was read, unless a new writer started on it as the lock went.
        if (FileLock::isSameFile(*m_dbf, m_path) && journalBytes(m_path) == left)
          break;
      } else {
        readFiles(); // says why the table cannot be opened
      }
    } else {
      readFiles();
      if (!QFileInfo::exists(journalPathFor(m_path)) && FileLock::isSameFile(*m_dbf, m_path))
        break;
    }
    if (attempt == kAttempts)
      busy();
    QThread::msleep(10);
  }
  noteSynced();
}

void DbfTable::readFiles() {
  m_fields.clear();
  m_memoOffsets.clear();
  m_dbt.reset();
  m_hasMemo = false;
  m_writable = false;
  m_dbf = std::make_unique<QFile>(m_path);
  if (!m_dbf->open(QIODevice::ReadOnly))
    throw VeldrError(
        ErrorText::text("Cannot open the table %1: %2").arg(shown(m_path), m_dbf->errorString()));
  const QByteArray data = m_dbf->readAll();
  if (data.size() < kHeaderSize)
    damaged(ErrorText::text("the file is shorter than a table header"));
  const char version = data[0];
  if (version != kVersionPlain && version != kVersionMemo)
    throw VeldrError(ErrorText::text("The file %1 is not a dBASE III table (version byte 0x%2).")
                         .arg(shown(m_path))
                         .arg(static_cast<unsigned char>(version), 2, 16, QLatin1Char('0')));
  const qint64 count = readU32(data.constData() + 4);
  m_headerLength = readU16(data.constData() + 8);
  m_recordLength = readU16(data.constData() + 10);
  m_languageDriver = static_cast<unsigned char>(data[29]);

  qsizetype pos = kHeaderSize;
  for (;;) {
    if (pos >= data.size())
      damaged(ErrorText::text("its field list has no end mark"));
    if (data[pos] == kFieldListEnd)
      break;
    if (pos + kDescriptorSize > data.size())
      damaged(ErrorText::text("its field list is cut short"));
    const char *d = data.constData() + pos;
    DbfField field;
    field.name = QByteArray(d, qstrnlen(d, kNameSize));
    field.type = d[11];
    field.width = static_cast<unsigned char>(d[16]);
    field.decimals = static_cast<unsigned char>(d[17]);
    const int number = static_cast<int>(m_fields.size()) + 1;
    if (field.name.isEmpty())
      damaged(ErrorText::text("field %1 has no name").arg(number));
    if (!isKnownType(field.type))
      damaged(ErrorText::text("field %1 has the unknown type 0x%2")
                  .arg(QString::fromLatin1(field.name))
                  .arg(static_cast<unsigned char>(field.type), 2, 16, QLatin1Char('0')));
    if (field.width == 0 || (field.type == 'M' && field.width != kMemoPointerWidth))
      damaged(ErrorText::text("field %1 has the width %2")
                  .arg(QString::fromLatin1(field.name))
                  .arg(field.width));
    m_fields.push_back(field);
    pos += kDescriptorSize;
  }
  if (m_fields.empty())
    damaged(ErrorText::text("it has no fields"));
  if (m_headerLength < pos + 1 || m_headerLength > data.size())
    damaged(ErrorText::text("its header length %1 does not match its %2 fields")
                .arg(m_headerLength)
                .arg(m_fields.size()));
  int length = 1;
  for (DbfField &field : m_fields) {
    field.offset = length;
    length += field.width;
  }
  if (length != m_recordLength)
    damaged(ErrorText::text("its record length %1 does not match its fields, which need %2")
                .arg(m_recordLength)
                .arg(length));
  const qint64 room = (data.size() - m_headerLength) / m_recordLength;
  if (count > room)
    damaged(ErrorText::text("its header counts %1 records, but the file contains only %2")
                .arg(count)
                .arg(room));
  m_count = count;
  m_records = data.mid(m_headerLength, m_count * m_recordLength);

  m_hasMemo = std::any_of(m_fields.begin(), m_fields.end(),
                          [](const DbfField &field) { return field.type == 'M'; });
  if (m_hasMemo) {
    m_memoPath = locate(memoPathFor(m_path));
    if (m_memoPath.isEmpty())
      throw VeldrError(ErrorText::text("The memo file %1 of the table %2 is missing.")
                           .arg(shown(memoPathFor(m_path)), shown(m_path)));
    m_dbt = std::make_unique<QFile>(m_memoPath);
    if (!m_dbt->open(QIODevice::ReadOnly))
      throw VeldrError(ErrorText::text("Cannot open the memo file %1: %2")
                           .arg(shown(m_memoPath), m_dbt->errorString()));
    for (const DbfField &field : m_fields)
      if (field.type == 'M')
        m_memoOffsets.push_back(field.offset);
    findHighestMemoBlock();
  }
}

// Works on the copy in memory and does not check recNo. A field that holds no number gives -1,
// which loses against 0 and is thus ignored here; readMemo() reports it when the text is asked
// for.
qint64 DbfTable::highestMemoBlock(qint64 recNo) const {
  const char *data = m_records.constData() + (recNo - 1) * m_recordLength;
  qint64 highest = 0;
  for (const int offset : m_memoOffsets)
    highest = std::max(highest, memoBlockNumber(data + offset));
  return highest;
}

// Can only raise the noted maximum, and on a tie the earlier record stays noted. When a pointer is
// lowered, findHighestMemoBlock() has to start again from zero.
void DbfTable::noteMemoPointers(qint64 recNo) {
  const qint64 block = highestMemoBlock(recNo);
  if (block > m_highestMemo.block)
    m_highestMemo = {block, recNo};
}

void DbfTable::findHighestMemoBlock() {
  m_highestMemo = {};
  for (qint64 recNo = 1; recNo <= m_count; ++recNo)
    noteMemoPointers(recNo);
}

void DbfTable::checkMemoPointers() const {
  // This also covers tables without memo fields, for which m_dbt is null and must not be touched.
  if (m_highestMemo.block == 0)
    return;
  // A memo file cut short is not written into: its new texts would land in the blocks that the
  // records past its end point to, and those records would show them as their own.
  const qint64 size = m_dbt->size();
  // Block n starts at byte n * kMemoBlock, so a file that ends exactly there holds nothing of it.
  // If the highest block lies inside the file, the lower ones do too, so one comparison answers
  // for every record.
  if (m_highestMemo.block * kMemoBlock >= size)
    damaged(ErrorText::text("the memo of record %1 points to block %2, but the memo file %3 ends "
                            "after %4 bytes; nothing was written")
                .arg(m_highestMemo.recNo)
                .arg(m_highestMemo.block)
                .arg(shown(m_memoPath))
                .arg(size));
}

int DbfTable::fieldIndex(const QString &name) const {
  const QByteArray wanted = name.toLatin1();
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (m_fields[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

// Record numbers start at 1. The pointer leads into m_records and must not be kept across anything
// that may append, update or reload; record() gives a copy instead.
const char *DbfTable::recordData(qint64 recNo) const {
  if (recNo < 1 || recNo > m_count)
    throw VeldrError(
        ErrorText::text("The table %1 has no record %2.").arg(shown(m_path)).arg(recNo));
  return m_records.constData() + (recNo - 1) * m_recordLength;
}

QByteArray DbfTable::record(qint64 recNo) const {
  return QByteArray(recordData(recNo), m_recordLength);
}

bool DbfTable::isDeleted(qint64 recNo) const {
  return *recordData(recNo) == '*';
}

QByteArray DbfTable::readMemo(const char *fieldData, qint64 recNo, int field) const {
  const qint64 block = memoBlockNumber(fieldData);
  if (block < 0)
    throw VeldrError(
        ErrorText::text(
            "The memo field %1 of record %2 in the table %3 contains \"%4\", not a block number.")
            .arg(QString::fromLatin1(m_fields[field].name))
            .arg(recNo)
            .arg(shown(m_path),
                 QString::fromLatin1(
                     QByteArray(fieldData, kMemoPointerWidth).toPercentEncoding(" "))));
  if (block == 0)
    return {};
  const qint64 offset = block * kMemoBlock;
  if (offset >= m_dbt->size())
    throw VeldrError(ErrorText::text("The memo of record %1 in the table %2 points to block %3, "
                                     "beyond the end of the memo file %4.")
                         .arg(recNo)
                         .arg(shown(m_path))
                         .arg(block)
                         .arg(shown(m_memoPath)));
  if (!m_dbt->seek(offset))
    throw VeldrError(ErrorText::text("Cannot read the memo file %1: %2")
                         .arg(shown(m_memoPath), m_dbt->errorString()));
  QByteArray text;
  for (;;) {
    const QByteArray chunk = m_dbt->read(kMemoBlock);
    if (chunk.isEmpty()) {
      if (m_dbt->error() != QFileDevice::NoError)
        throw VeldrError(ErrorText::text("Cannot read the memo file %1: %2")
                             .arg(shown(m_memoPath), m_dbt->errorString()));
      return text; // a last text without its end mark ends with the file
    }
    // A text ends at its end mark or at its first NUL byte, whichever comes first.
    const char *data = chunk.constData();
    const char *end =
        std::find_if(data, data + chunk.size(), [](char c) { return c == kMemoEnd || c == '\0'; });
    if (end != data + chunk.size())
      return text.append(data, end - data);
    text.append(chunk);
  }
}

// load() opens the files for reading only, so that a table can be viewed without write permission;
// the first change exchanges the handles here.
void DbfTable::makeWritable() {
  if (m_writable)
    return;
  // Read-only: this user may not write it, or no write permission is set at all (as the
  // read-only attribute on Windows; it holds for the superuser too).
  const auto readOnly = [](const QString &path) {
    const QFile::Permissions permissions = QFileInfo(path).permissions();
    return !(permissions & QFile::WriteUser) ||
           !(permissions & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
  };
  if (readOnly(m_path) || (m_hasMemo && readOnly(m_memoPath)))
    throw VeldrError(ErrorText::text("The table %1 is read-only.").arg(shown(m_path)));
  // Open the writing handles first and swap them in only when both opened, so a failure leaves
  // the table readable as it was.
  auto dbf = std::make_unique<QFile>(m_path);
  // Without a buffer each write goes to the system when it is made, so the order memo, record,
  // header is kept and a failure shows in the return value instead of at a later flush.
  if (!dbf->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
    throw VeldrError(
        ErrorText::text("Cannot write the table %1: %2").arg(shown(m_path), dbf->errorString()));
  std::unique_ptr<QFile> dbt;
  if (m_hasMemo) {
    dbt = std::make_unique<QFile>(m_memoPath);
    if (!dbt->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
      throw VeldrError(ErrorText::text("Cannot write the memo file %1: %2")
                           .arg(shown(m_memoPath), dbt->errorString()));
  }
  m_dbf = std::move(dbf);
  if (dbt)
    m_dbt = std::move(dbt);
  m_writable = true;
}

void DbfTable::refresh() {
  catchUp(true);
}

void DbfTable::catchUp(bool inPlace) {
  const auto changed = [this] {
    throw VeldrError(ErrorText::text("The table %1 was changed by another program while it was "
                                     "open; open it again.")
                         .arg(shown(m_path)));
  };
  // A pair that another program renamed into place (a merge, a copy) is read again whole.
  if (!FileLock::isSameFile(*m_dbf, m_path) ||
      (m_hasMemo && !FileLock::isSameFile(*m_dbt, m_memoPath))) {
    reload();
    return;
  }
  QByteArray header(kHeaderSize, '\0');
  if (!m_dbf->seek(0) || m_dbf->read(header.data(), kHeaderSize) != kHeaderSize)
    changed();
  if ((header[0] != kVersionPlain && header[0] != kVersionMemo) ||
      readU16(header.constData() + 8) != m_headerLength ||
      readU16(header.constData() + 10) != m_recordLength)
    changed();
  const qint64 count = readU32(header.constData() + 4);
  if (count < m_count) {
    reload();
    return;
  }
  // Records another program changed in place (a post, or an older writer's merge) are read again
  // with the whole table.
  if (inPlace && !looksUnchanged()) {
    QByteArray held(m_count * m_recordLength, '\0');
    if (!m_dbf->seek(m_headerLength) || m_dbf->read(held.data(), held.size()) != held.size())
      changed();
    if (held != QByteArrayView(m_records).first(held.size())) {
      reload();
      return;
    }
  }
  if (count == m_count) {
    if (inPlace)
      noteSynced();
    return;
  }
  const qint64 bytes = (count - m_count) * m_recordLength;
  const qint64 start = m_headerLength + m_count * m_recordLength;
  if (start + bytes > m_dbf->size())
    damaged(
        ErrorText::text("its header counts %1 records, but the file contains fewer").arg(count));
  QByteArray added(bytes, '\0');
  if (!m_dbf->seek(start) || m_dbf->read(added.data(), bytes) != bytes)
    changed();
  const qint64 first = m_count + 1;
  m_records.append(added);
  m_count = count;
  for (qint64 recNo = first; recNo <= count; ++recNo)
    noteMemoPointers(recNo);
  if (inPlace)
    noteSynced();
  for (qint64 recNo = first; recNo <= count; ++recNo)
    for (DbfTableListener *listener : m_listeners)
      listener->recordAppended(recNo);
}

void DbfTable::noteSynced() {
  m_synced = {m_dbf->size(), m_dbf->fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
              QDateTime::currentMSecsSinceEpoch()};
}

bool DbfTable::looksUnchanged() const {
  // A change within the same tick of the file system's clock leaves the time as it was: only a
  // time well before the moment it was noted vouches for the content.
  constexpr qint64 kClockSlackMs = 2000;
  return m_dbf->size() == m_synced.size &&
         m_dbf->fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() ==
             m_synced.modified &&
         m_synced.modified < m_synced.noted - kClockSlackMs;
}

void DbfTable::reload() {
  std::unique_ptr<DbfTable> fresh(new DbfTable(m_path));
  fresh->load(m_lockDepth > 0);
  const auto sameLayout = [&] {
    if (fresh->m_recordLength != m_recordLength || fresh->m_fields.size() != m_fields.size())
      return false;
    for (size_t i = 0; i < m_fields.size(); ++i)
      if (fresh->m_fields[i].name != m_fields[i].name ||
          fresh->m_fields[i].type != m_fields[i].type ||
          fresh->m_fields[i].width != m_fields[i].width)
        return false;
    return true;
  };
  if (!sameLayout())
    throw VeldrError(ErrorText::text("The table %1 was changed by another program while it was "
                                     "open; open it again.")
                         .arg(shown(m_path)));
  m_memoPath = fresh->m_memoPath;
  m_dbf = std::move(fresh->m_dbf);
  m_dbt = std::move(fresh->m_dbt);
  m_writable = false;
  m_headerLength = fresh->m_headerLength;
  m_count = fresh->m_count;
  m_records = std::move(fresh->m_records);
  m_memoOffsets = fresh->m_memoOffsets;
  m_highestMemo = fresh->m_highestMemo;
  m_synced = fresh->m_synced;
  for (DbfTableListener *listener : m_listeners)
    listener->tableReloaded();
}

// Returns an empty array when the record cannot be read in full, which holds() then takes as a
// changed record.
QByteArray DbfTable::recordOnDisk(qint64 recNo) {
  QByteArray bytes(m_recordLength, '\0');
  const qint64 offset = m_headerLength + (recNo - 1) * m_recordLength;
  if (!m_dbf->seek(offset) || m_dbf->read(bytes.data(), m_recordLength) != m_recordLength)
    return {};
  return bytes;
}

// Tells whether the record on the disk is still the one the caller started from. Equal bytes
// settle it at once; otherwise fields are compared one by one, and memo fields by their text. A
// memo moved from block 7 to block 3 by a rewrite therefore counts as unchanged.
bool DbfTable::holds(qint64 recNo, const QByteArray &original, const DbfMemoTexts &originalTexts) {
  if (recNo < 1 || recNo > m_count)
    return false;
  const QByteArray disk = recordOnDisk(recNo);
  if (disk == original)
    return true;
  if (disk.size() != original.size() || disk[0] != original[0])
    return false;
  // Rewritten by a copy or a merge, the same texts stand in other memo blocks: what counts is
  // the fields' bytes and the memo texts.
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const DbfField &field = m_fields[i];
    if (field.type != 'M') {
      if (disk.mid(field.offset, field.width) != original.mid(field.offset, field.width))
        return false;
      continue;
    }
    // Without the original text there is nothing to compare a moved block with, so the record
    // counts as changed.
    const auto text = originalTexts.find(static_cast<int>(i));
    if (text == originalTexts.end())
      return false;
    // A memo that cannot be read is treated as a change, not as an error of the comparison.
    try {
      if (readMemo(disk.constData() + field.offset, recNo, static_cast<int>(i)) != text->second)
        return false;
    } catch (const VeldrError &) {
      return false;
    }
  }
  return true;
}

bool DbfTable::isUnchangedOnDisk(qint64 recNo, const QByteArray &original,
                                 const DbfMemoTexts &originalTexts) {
  catchUp(false);
  if (holds(recNo, original, originalTexts))
    return true;
  reload();
  return false;
}

qint64 DbfTable::writeMemo(const QByteArray &text) {
  const auto written = [this](qint64 offset, QByteArrayView bytes) {
    if (const std::optional<QString> reason = writeAt(*m_dbt, m_memoPath, offset, bytes))
      throw VeldrError(
          ErrorText::text("Cannot write the memo file %1: %2").arg(shown(m_memoPath), *reason));
  };
  // New texts always go after the end of the file: blocks that a record may still point to are
  // never overwritten, whatever the header's next-free number says.
  const qint64 size = m_dbt->size();
  const qint64 block = std::max<qint64>(1, (size + kMemoBlock - 1) / kMemoBlock);
  const QByteArray blocks = memoBlocks(text);
  const qint64 next = block + blocks.size() / kMemoBlock;
  if (next > 0xFFFFFFFFLL)
    throw VeldrError(ErrorText::text("The memo file %1 is full.").arg(shown(m_memoPath)));
  if (size < block * kMemoBlock) {
    written(size, QByteArray(block * kMemoBlock - size, '\0'));
  }
  written(block * kMemoBlock, blocks);
  char header[4];
  putU32(header, static_cast<quint32>(next));
  written(0, QByteArrayView(header, 4));
  return block;
}

QByteArray DbfTable::withMemoPointers(QByteArray record, const DbfMemoTexts &memos) {
  // All entries are checked before the first one is written; a bad one then leaves the memo file
  // untouched.
  for (const auto &[field, text] : memos) {
    if (field < 0 || field >= static_cast<int>(m_fields.size()) || m_fields[field].type != 'M')
      throw VeldrError(ErrorText::text("The table %1 has no memo field number %2.")
                           .arg(shown(m_path))
                           .arg(field + 1));
    checkMemoText(text);
  }
  for (const auto &[field, text] : memos) {
    // An empty text takes no block, only a blank pointer. Memo fields without an entry keep the
    // pointer already in the record.
    const qint64 block = text.isEmpty() ? 0 : writeMemo(text);
    record.replace(m_fields[field].offset, kMemoPointerWidth, memoPointer(block));
  }
  return record;
}

void DbfTable::writeHeaderCount(qint64 count) {
  QByteArray bytes = headerDate();
  bytes.resize(7);
  putU32(bytes.data() + 3, static_cast<quint32>(count));
  if (const std::optional<QString> reason = writeAt(*m_dbf, m_path, 1, bytes))
    throw VeldrError(ErrorText::text("Cannot write the table %1: %2").arg(shown(m_path), *reason));
  // Only a comparison vouches for the other records: the next thorough catching up makes one.
  m_synced = {};
}

void DbfTable::checkRecordSize(const QByteArray &record) const {
  if (record.size() != m_recordLength)
    throw VeldrError(ErrorText::text("A record of %1 bytes does not fit the table %2.")
                         .arg(record.size())
                         .arg(shown(m_path)));
}

qint64 DbfTable::append(const QByteArray &record, const DbfMemoTexts &memos) {
  checkRecordSize(record);
  if (m_count >= 0xFFFFFFFFLL)
    throw VeldrError(ErrorText::text("The table %1 is full.").arg(shown(m_path)));
  ScopedLock locked(*this, &DbfTable::lockForPost, &DbfTable::unlock);
  makeWritable();
  checkMemoPointers();
  QByteArray bytes = withMemoPointers(record, memos);
  const qint64 recNo = m_count + 1;
  const qint64 offset = m_headerLength + m_count * m_recordLength;
  // The record and the end mark go after the last counted record; only the header's count,
  // written last, makes the record part of the table.
  QByteArray written = bytes;
  written.append(kEndOfFile);
  if (const std::optional<QString> reason = writeAt(*m_dbf, m_path, offset, written))
    throw VeldrError(ErrorText::text("Cannot write the table %1: %2").arg(shown(m_path), *reason));
  writeHeaderCount(recNo);
  m_records.append(bytes);
  m_count = recNo;
  noteMemoPointers(recNo);
  for (DbfTableListener *listener : m_listeners)
    listener->recordAppended(recNo);
  return recNo;
}

bool DbfTable::update(qint64 recNo, const QByteArray &record, const DbfMemoTexts &memos,
                      const QByteArray &original, const DbfMemoTexts &originalTexts) {
  checkRecordSize(record);
  recordData(recNo); // range check
  ScopedLock locked(*this, &DbfTable::lockForPost, &DbfTable::unlock);
  if (!holds(recNo, original, originalTexts)) {
    reload();
    return false;
  }
  // A memo the writer leaves alone keeps the block the file points to now.
  QByteArray kept = record;
  const QByteArray disk = recordOnDisk(recNo);
  for (const int offset : m_memoOffsets)
    kept.replace(offset, kMemoPointerWidth, disk.mid(offset, kMemoPointerWidth));
  makeWritable();
  checkMemoPointers();
  const QByteArray bytes = withMemoPointers(kept, memos);
  const qint64 offset = m_headerLength + (recNo - 1) * m_recordLength;
  if (const std::optional<QString> reason = writeAt(*m_dbf, m_path, offset, bytes))
    throw VeldrError(ErrorText::text("Cannot write the table %1: %2").arg(shown(m_path), *reason));
  // The record is in the file now: the table in memory takes it before the header's date is
  // written, so a failure there leaves the program showing what the file holds.
  m_records.replace((recNo - 1) * m_recordLength, m_recordLength, bytes);
  // The highest pointer only drops when its own record lets go of it; then it is sought anew.
  if (m_highestMemo.recNo == recNo && highestMemoBlock(recNo) < m_highestMemo.block)
    findHighestMemoBlock();
  else
    noteMemoPointers(recNo);
  for (DbfTableListener *listener : m_listeners)
    listener->recordChanged(recNo);
  writeHeaderCount(m_count);
  return true;
}

void DbfTable::closeFiles() {
  m_dbf.reset();
  m_dbt.reset();
  m_writable = false;
}

void DbfTable::replaceContent(const std::vector<QByteArray> &records,
                              const std::vector<DbfMemoTexts> &memos) {
  ScopedLock locked(*this, &DbfTable::lock, &DbfTable::unlock);
  for (const QByteArray &record : records)
    checkRecordSize(record);
  const auto committed = [&](const std::function<void()> &replace) {
    try {
      replace();
    } catch (const VeldrError &) {
      reload(); // the old pair, opened again
      throw;
    }
    reload();
  };
  if (!m_hasMemo) {
    committed([&] { writeAnew(m_path, m_fields, records, memos, m_languageDriver, this); });
    return;
  }
  makeWritable();
  checkMemoPointers();

  // A text that its record points to already stays in its blocks; every other text goes after
  // the end of the memo file, where no record of the old table points.
  const qint64 size = m_dbt->size();
  const qint64 firstNew = std::max<qint64>(1, (size + kMemoBlock - 1) / kMemoBlock);
  QByteArray newBlocks;
  qint64 liveBlocks = 0;
  std::vector<QByteArray> laidOut = records;
  for (size_t r = 0; r < laidOut.size(); ++r) {
    for (size_t i = 0; i < m_fields.size(); ++i) {
      if (m_fields[i].type != 'M')
        continue;
      QByteArray text;
      if (r < memos.size()) {
        const auto it = memos[r].find(static_cast<int>(i));
        if (it != memos[r].end())
          text = it->second;
      }
      char *pointer = laidOut[r].data() + m_fields[i].offset;
      if (text.isEmpty()) {
        std::fill(pointer, pointer + kMemoPointerWidth, ' ');
        continue;
      }
      checkMemoText(text);
      const qint64 blocks = (text.size() + 2 + kMemoBlock - 1) / kMemoBlock;
      liveBlocks += blocks;
      const qint64 block = memoBlockNumber(pointer);
      if (block > 0 && block < firstNew) {
        try {
          if (readMemo(pointer, qint64(r) + 1, static_cast<int>(i)) == text)
            continue;
        } catch (const VeldrError &) {
          // not this text: it is written anew
        }
      }
      const QByteArray pointed = memoPointer(firstNew + newBlocks.size() / kMemoBlock);
      std::copy(pointed.begin(), pointed.end(), pointer);
      newBlocks.append(memoBlocks(text));
    }
  }
  const qint64 end = firstNew + newBlocks.size() / kMemoBlock;
  if (end > 0xFFFFFFFFLL)
    throw VeldrError(ErrorText::text("The memo file %1 is full.").arg(shown(m_memoPath)));

  // Compaction: once the blocks no record points to outnumber the used ones, the pair is
  // written anew with the used texts only (both files replaced under the journal).
  // A memo file reached through a link may be another table's memo file too, whose records point
  // into its blocks: it is never written anew, only added to.
  const qint64 unusedBlocks = end - 1 - liveBlocks;
  const bool ownMemoFile = resolved(m_memoPath) == QFileInfo(m_memoPath).absoluteFilePath();
  if (ownMemoFile && unusedBlocks > liveBlocks && unusedBlocks >= kCompactionFloor) {
    committed([&] { writeAnew(m_path, m_fields, records, memos, m_languageDriver, this); });
    return;
  }

  // The new texts reach the disk before the new table file that points to them takes its name;
  // that rename is the one step that commits the whole content. The old table file points only to
  // blocks before them, which stay as they were.
  // Until the table file is replaced, the added blocks are nobody's: a failure takes them off
  // again (a crash leaves them to the next compaction).
  char oldHeader[4] = {};
  const bool headerRead = m_dbt->seek(0) && m_dbt->read(oldHeader, 4) == 4;
  const auto takeBack = [&] {
    if (!newBlocks.isEmpty() && headerRead && m_dbt->resize(size) && m_dbt->seek(0))
      m_dbt->write(oldHeader, 4);
  };
  const auto failed = [&](const QString &reason) {
    takeBack();
    throw VeldrError(
        ErrorText::text("Cannot write the memo file %1: %2").arg(shown(m_memoPath), reason));
  };
  if (!newBlocks.isEmpty()) {
    newBlocks.prepend(QByteArray(firstNew * kMemoBlock - size, '\0'));
    char header[4];
    putU32(header, static_cast<quint32>(end));
    if (const std::optional<QString> reason = writeAt(*m_dbt, m_memoPath, size, newBlocks))
      failed(*reason);
    if (const std::optional<QString> reason =
            writeAt(*m_dbt, m_memoPath, 0, QByteArrayView(header, 4)))
      failed(*reason);
    if (!syncToDisk(*m_dbt))
      failed(QString::fromLocal8Bit(std::strerror(errno)));
  }
  // The texts stay in the code page the table declared.
  const QByteArray dbf = tableFileBytes(m_fields, laidOut, true, m_languageDriver);
  committed([&] {
    try {
      replaceFiles(m_path, dbf, nullptr, m_lockHandle, this);
    } catch (const VeldrError &) {
      // replaceFiles closed the files: the memo file is opened again to take the blocks back.
      m_dbt = std::make_unique<QFile>(m_memoPath);
      if (m_dbt->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        takeBack();
      throw;
    }
  });
}

// The listener is not owned and must detach before it is destroyed. It must not attach or detach
// during a notification, because those loops walk this same list.
void DbfTable::attach(DbfTableListener *listener) {
  m_listeners.push_back(listener);
}

void DbfTable::detach(DbfTableListener *listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                    m_listeners.end());
}

// Checks a field list for a new table and fills in the offsets. It stops at the first broken rule,
// so after false some offsets may be set and others not.
bool DbfTable::layOut(std::vector<DbfField> &fields) {
  if (fields.empty())
    return false;
  int offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    DbfField &field = fields[i];
    if (field.name.isEmpty() || field.name.size() > kNameSize - 1 || field.name.contains('\0'))
      return false;
    // Names that differ only in case are refused, because fieldIndex() ignores case and could
    // never reach the second one.
    for (size_t j = 0; j < i; ++j)
      if (fields[j].name.compare(field.name, Qt::CaseInsensitive) == 0)
        return false;
    switch (field.type) {
    case 'C':
      if (field.width < 1 || field.width > kMaxCharWidth || field.decimals != 0)
        return false;
      break;
    case 'M':
      if (field.width != kMemoPointerWidth || field.decimals != 0)
        return false;
      break;
    case 'L':
      if (field.width != 1 || field.decimals != 0)
        return false;
      break;
    case 'D':
      if (field.width != 8 || field.decimals != 0)
        return false;
      break;
    case 'N':
    case 'F':
      if (field.width < 1 || field.width > 20 || field.decimals < 0 ||
          field.decimals >= field.width)
        return false;
      break;
    default:
      return false;
    }
    field.offset = offset;
    offset += field.width;
  }
  // The header stores the record length in 16 bits. The final offset is that length, including the
  // deletion mark.
  return offset <= 0xFFFF;
}

QByteArray DbfTable::tableFileBytes(const std::vector<DbfField> &fields,
                                    const std::vector<QByteArray> &records, bool hasMemo,
                                    unsigned char languageDriver) {
  int recordLength = 1;
  for (const DbfField &field : fields)
    recordLength += field.width;
  const int headerLength = kHeaderSize + kDescriptorSize * static_cast<int>(fields.size()) + 1;
  QByteArray dbf(headerLength, '\0');
  dbf[0] = hasMemo ? kVersionMemo : kVersionPlain;
  dbf.replace(1, 3, headerDate());
  putU32(dbf.data() + 4, static_cast<quint32>(records.size()));
  putU16(dbf.data() + 8, static_cast<quint16>(headerLength));
  putU16(dbf.data() + 10, static_cast<quint16>(recordLength));
  dbf[29] = static_cast<char>(languageDriver);
  for (size_t i = 0; i < fields.size(); ++i) {
    char *d = dbf.data() + kHeaderSize + kDescriptorSize * i;
    const QByteArray name = Ascii::upper(fields[i].name).left(kNameSize - 1);
    std::copy(name.begin(), name.end(), d);
    d[11] = fields[i].type;
    d[16] = static_cast<char>(fields[i].width);
    d[17] = static_cast<char>(fields[i].decimals);
  }
  dbf[headerLength - 1] = kFieldListEnd;
  dbf.reserve(headerLength + qsizetype(records.size()) * recordLength + 1);
  for (const QByteArray &record : records)
    dbf.append(record);
  dbf.append(kEndOfFile);
  return dbf;
}

void DbfTable::write(const QString &dbfPath, const std::vector<DbfField> &fields,
                     const std::vector<QByteArray> &records, const std::vector<DbfMemoTexts> &memos,
                     unsigned char languageDriver) {
  writeAnew(dbfPath, fields, records, memos, languageDriver, nullptr);
}

void DbfTable::writeAnew(const QString &dbfPath, const std::vector<DbfField> &fields,
                         const std::vector<QByteArray> &records,
                         const std::vector<DbfMemoTexts> &memos, unsigned char languageDriver,
                         DbfTable *owner) {
  const bool hasMemo = std::any_of(fields.begin(), fields.end(),
                                   [](const DbfField &field) { return field.type == 'M'; });
  int recordLength = 1;
  for (const DbfField &field : fields)
    recordLength += field.width;

  QByteArray dbt(kMemoBlock, '\0');
  std::vector<QByteArray> laidOut;
  laidOut.reserve(records.size());
  for (size_t r = 0; r < records.size(); ++r) {
    QByteArray record = records[r];
    if (record.size() != recordLength)
      throw VeldrError(ErrorText::text("A record of %1 bytes does not fit the table %2.")
                           .arg(record.size())
                           .arg(shown(dbfPath)));
    int offset = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
      const int at = offset;
      offset += fields[i].width;
      if (fields[i].type != 'M')
        continue;
      QByteArray text;
      if (r < memos.size()) {
        const auto it = memos[r].find(static_cast<int>(i));
        if (it != memos[r].end())
          text = it->second;
      }
      qint64 block = 0;
      if (!text.isEmpty()) {
        checkMemoText(text);
        block = dbt.size() / kMemoBlock;
        dbt.append(memoBlocks(text));
      }
      record.replace(at, kMemoPointerWidth, memoPointer(block));
    }
    laidOut.push_back(std::move(record));
  }
  putU32(dbt.data(), static_cast<quint32>(dbt.size() / kMemoBlock));
  const QByteArray dbf = tableFileBytes(fields, laidOut, hasMemo, languageDriver);

  // Another writer of an existing target waits until the new pair is in place.
  std::unique_ptr<QFile> targetLock;
  if (!owner && QFileInfo::exists(dbfPath)) {
    targetLock = std::make_unique<QFile>(dbfPath);
    if (!targetLock->open(QIODevice::ReadOnly))
      throw VeldrError(ErrorText::text("Cannot write the table %1: %2")
                           .arg(shown(dbfPath), targetLock->errorString()));
    if (!FileLock::lockExclusive(*targetLock, g_lockTimeoutMs))
      throw VeldrError(ErrorText::text("The table %1 is being written by another program; "
                                       "nothing was written. Try again in a moment.")
                           .arg(shown(dbfPath)));
  }
  replaceFiles(dbfPath, dbf, hasMemo ? &dbt : nullptr, owner ? owner->m_lockHandle : targetLock,
               owner);
}

void DbfTable::replaceFiles(const QString &dbfPath, const QByteArray &dbf, const QByteArray *dbt,
                            std::unique_ptr<QFile> &lockHandle, DbfTable *owner) {
  // Both new files are complete on the disk before either old one is touched.
  StagedFile tableFile(dbfPath);
  std::optional<StagedFile> memoFile;
  tableFile.open();
  if (dbt) {
    // An existing memo file is replaced under its own name, whatever the letter case.
    const QString memoPath = FileNames::locate(memoPathFor(dbfPath));
    memoFile.emplace(memoPath.isEmpty() ? memoPathFor(dbfPath) : memoPath);
    memoFile->open();
    memoFile->write(*dbt);
    memoFile->finish();
  }
  tableFile.write(dbf);
  tableFile.finish();

  // The memo file goes first, and its old version is kept, so that a failed rename of the table
  // file can put it back. A journal on the disk names both renames while they are under way, so
  // that a writer stopped between them is finished by the next one who opens the table, and no
  // reader takes the pair in the meantime.
  const QString journalPath = journalPathFor(resolved(tableFile.replacedPath()));
  std::optional<FileBackup> oldMemo;
  if (memoFile) {
    StagedFile::writeWhole(
        journalPath,
        journalText({resolved(memoFile->temporaryPath()), resolved(memoFile->replacedPath()),
                     resolved(tableFile.temporaryPath()), resolved(tableFile.replacedPath())}));
    try {
      oldMemo.emplace(memoFile->target());
    } catch (const VeldrError &) {
      QFile::remove(journalPath);
      throw;
    }
  }

  // A file that is open cannot be renamed over on Windows: this program's handles on the old
  // files close before the renames (on every system, so that the reopening after them is the
  // same everywhere). The write lock passes to the new table file: where the lock lives on the
  // open file (Linux), the new file is locked before it takes the name, so that no other writer
  // finds it unlocked; on Windows the lock is taken again after the rename.
  std::unique_ptr<QFile> newLock;
#ifdef Q_OS_WIN
  if (lockHandle) {
    FileLock::unlock(*lockHandle);
    lockHandle.reset();
  }
#else
  if (lockHandle) {
    newLock = std::make_unique<QFile>(tableFile.temporaryPath());
    if (!newLock->open(QIODevice::ReadOnly) || !FileLock::lockExclusive(*newLock, 0))
      newLock.reset();
  }
#endif
  if (owner)
    owner->closeFiles();

  const auto relock = [&](bool replaced) {
#ifdef Q_OS_WIN
    Q_UNUSED(replaced);
    if (owner && owner->m_lockDepth > 0) {
      auto handle = std::make_unique<QFile>(dbfPath);
      if (handle->open(QIODevice::ReadOnly) && FileLock::lockExclusive(*handle, g_lockTimeoutMs))
        lockHandle = std::move(handle);
    }
#else
    if (replaced && lockHandle) {
      FileLock::unlock(*lockHandle);
      lockHandle = std::move(newLock);
    }
#endif
  };
  try {
    if (memoFile)
      memoFile->replaceTarget();
  } catch (const VeldrError &) {
    QFile::remove(journalPath);
    relock(false);
    throw;
  }
  try {
    tableFile.replaceTarget();
  } catch (const VeldrError &error) {
    QString message = error.message();
    if (oldMemo) {
      try {
        oldMemo->restore();
      } catch (const VeldrError &undo) {
        message += QLatin1Char(' ') + undo.message();
      }
    }
    QFile::remove(journalPath);
    relock(false);
    throw VeldrError(message);
  }
  if (memoFile)
    QFile::remove(journalPath);
  relock(true);
}
