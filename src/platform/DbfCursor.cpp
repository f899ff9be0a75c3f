/*
 * Keeps a sorted list of undeleted record numbers over a shared DbfTable and walks, searches and
 * edits records through it. open fills m_order, buildIndex sorts it by keys held in m_keys, and
 * m_pos is a place in that list, not a record number. insert and edit fill m_buffer and m_memos,
 * the setters change those copies, and post hands them to the table, while cancel drops them. The
 * table's listener calls repair m_order and m_pos when records change, so code that alters the
 * order must first note the current record number and look it up again afterwards.
 */
#include "DbfCursor.h"

#include "AnsiCodec.h"
#include "Ascii.h"
#include "Error.h"
#include "ErrorText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Copies the bytes, so the result outlives the record buffer it came from. Blanks and NULs are cut
// from the end alone: "AB", two blanks and a NUL give "AB", while leading blanks stay and an
// all-blank field gives an empty array.
QByteArray withoutTrailingBlanks(const char *data, qsizetype size) {
  while (size > 0 && (data[size - 1] == ' ' || data[size - 1] == '\0'))
    --size;
  return QByteArray(data, size);
}

// "klucz;C;48;0" -> the field, or false when the text is not such a description.
bool parseFieldDescription(const QString &text, DbfField &field) {
  // split keeps empty parts, so a missing part or an extra semicolon changes the count and is
  // refused. The type is not trimmed: " C" has two characters and fails.
  const QStringList parts = text.split(QLatin1Char(';'));
  if (parts.size() != 4 || parts[1].size() != 1)
    return false;
  bool widthOk = false, decimalsOk = false;
  // "klucz;C;48;0" becomes KLUCZ, 'C', 48 and 0. The field is filled in before the numbers are
  // judged, so a caller must not use it after a false result.
  field.name = parts[0].trimmed().toLatin1().toUpper();
  field.type = parts[1].toUpper().at(0).toLatin1();
  field.width = parts[2].trimmed().toInt(&widthOk);
  field.decimals = parts[3].trimmed().toInt(&decimalsOk);
  return widthOk && decimalsOk;
}

} // namespace

// The table holds a plain pointer to this cursor from attach on; close detaches it before the
// cursor goes.
DbfCursor::~DbfCursor() {
  close();
}

// With the folder "/dane", "opis" gives "/dane/opis.dbf". A name with some other extension keeps
// it, and an absolute name ignores the folder.
QString DbfCursor::filePath() const {
  QString name = m_tableName;
  if (QFileInfo(name).suffix().isEmpty())
    name += QStringLiteral(".dbf");
  if (m_folder.isEmpty() || QDir::isAbsolutePath(name))
    return name;
  return QDir(m_folder).filePath(name);
}

// Each check comes before the write, so a false result leaves the disk as it was. overwrite lifts
// the check for an existing file but not the one for a table open in this process.
bool DbfCursor::createTable(const QStringList &fieldList, bool overwrite) {
  if (isOpen() || fieldList.isEmpty())
    return false;
  std::vector<DbfField> fields;
  for (const QString &description : fieldList) {
    DbfField field;
    if (!parseFieldDescription(description, field))
      return false;
    fields.push_back(field);
  }
  if (!DbfTable::layOut(fields))
    return false;
  const QString path = filePath();
  if (DbfTable::isOpenInProcess(path))
    return false;
  if (!overwrite && !DbfTable::locate(path).isEmpty())
    return false;
  DbfTable::write(path, fields, {}, {});
  return true;
}

void DbfCursor::open() {
  if (isOpen())
    return;
  // Opened into a local first: when this throws, m_table is still null and the cursor stays
  // closed.
  std::shared_ptr<DbfTable> table = DbfTable::open(filePath());
  m_table = std::move(table);
  m_table->attach(this);
  m_state = State::Browse;
  m_keyField = -1;
  m_expression.clear();
  m_indexFile.clear();
  // The order must exist before first() runs, since that sets eof from whether the order is empty.
  rebuildOrder();
  first();
}

void DbfCursor::close() {
  if (!m_table)
    return;
  m_table->detach(this);
  m_table.reset();
  m_state = State::Browse;
  m_memos.clear();
  m_buffer.clear();
  m_order.clear();
  m_keys.clear();
  m_keyField = -1;
  m_expression.clear();
  m_indexFile.clear();
  m_pos = 0;
  m_eof = m_bof = true;
}

// Inactive is derived from the missing table; m_state itself holds just Browse, Edit or Insert.
DbfCursor::State DbfCursor::state() const {
  return m_table ? m_state : State::Inactive;
}

// Doubles as the check for an open table: methods call it as a bare statement to raise the error
// before they touch m_table.
const DbfTable &DbfCursor::table() const {
  if (!m_table)
    throw VeldrError(
        ErrorText::text("The table %1 is not open.").arg(QDir::toNativeSeparators(filePath())));
  return *m_table;
}

const std::vector<DbfField> &DbfCursor::fields() const {
  return table().fields();
}

// wantedType separates memo fields from the rest and nothing finer: 'M' demands a memo field, any
// other value accepts every type except memo. The index returned is valid for fields().
int DbfCursor::field(const QString &name, char wantedType) const {
  const int index = table().fieldIndex(name);
  if (index < 0)
    throw VeldrError(ErrorText::text("The table %1 has no field %2.")
                         .arg(QDir::toNativeSeparators(table().path()), name));
  const char type = table().fields()[index].type;
  if ((wantedType == 'M') != (type == 'M'))
    throw VeldrError(ErrorText::text(type == 'M'
                                         ? "The field %1 of the table %2 is a memo field."
                                         : "The field %1 of the table %2 is not a memo field.")
                         .arg(name, QDir::toNativeSeparators(table().path())));
  return index;
}

void DbfCursor::requireEditing(const char *what) const {
  // Called first so that a closed table is reported as not open rather than as not being edited.
  table();
  if (!isEditing())
    throw VeldrError(ErrorText::text("The table %1 is not being edited: cannot %2.")
                         .arg(QDir::toNativeSeparators(table().path()), QLatin1String(what)));
}

// Moving away posts the pending edit. When that post fails (a read-only table, a full disk) the
// edit is dropped before the error goes on, so the cursor does not stay stuck in edit mode and
// fail every later move the same way.
void DbfCursor::leaveEditing() {
  if (!isEditing())
    return;
  try {
    post();
  } catch (const VeldrError &) {
    cancel();
    throw;
  }
}

// --- index -------------------------------------------------------------------------------------

void DbfCursor::loadKey(qint64 recNo) {
  const DbfField &key = m_table->fields()[m_keyField];
  QByteArray text = withoutTrailingBlanks(m_table->recordData(recNo) + key.offset, key.width);
  if (m_upperKeys)
    text = Ascii::upper(std::move(text));
  // A record appended since the last rebuild may lie past the end of m_keys.
  if (static_cast<qint64>(m_keys.size()) < recNo)
    m_keys.resize(recNo);
  m_keys[recNo - 1] = std::move(text);
}

// Compares keys byte by byte and settles equal keys by record number. No two records are therefore
// equal, which lets a binary search land on one exact record.
bool DbfCursor::keyLess(quint32 a, quint32 b) const {
  if (m_keyField >= 0) {
    const int order = m_keys[a - 1].compare(m_keys[b - 1]);
    if (order != 0)
      return order < 0;
  }
  return a < b;
}

// Finds a record by binary search, so m_order must be sorted by the keys now in m_keys, and with
// an index m_keys must have a slot for recNo. A record not in the order, such as a deleted one,
// gives m_order.size().
size_t DbfCursor::positionOf(quint32 recNo) const {
  const auto it = std::lower_bound(m_order.begin(), m_order.end(), recNo,
                                   [this](quint32 a, quint32 b) { return keyLess(a, b); });
  if (it != m_order.end() && *it == recNo)
    return static_cast<size_t>(it - m_order.begin());
  return m_order.size();
}

void DbfCursor::rebuildOrder() {
  m_order.clear();
  m_keys.clear();
  const qint64 count = m_table->recordCount();
  m_order.reserve(static_cast<size_t>(count));
  if (m_keyField >= 0)
    m_keys.resize(static_cast<size_t>(count));
  // Deleted records are skipped but keep an empty slot in m_keys, so that record n stays at index
  // n - 1. Without an index the list is already sorted, as the numbers are added in rising order.
  for (qint64 recNo = 1; recNo <= count; ++recNo) {
    if (m_table->isDeleted(recNo))
      continue;
    if (m_keyField >= 0)
      loadKey(recNo);
    m_order.push_back(static_cast<quint32>(recNo));
  }
  if (m_keyField >= 0)
    std::sort(m_order.begin(), m_order.end(),
              [this](quint32 a, quint32 b) { return keyLess(a, b); });
}

void DbfCursor::buildIndex(const QString &indexFile, const QString &expression) {
  table();
  // A pending edit is posted under the old index, before the expression is examined, so it is
  // written even if the expression is then refused.
  leaveEditing();
  static const QRegularExpression upperForm(
      QStringLiteral("^\\s*upper\\s*\\(\\s*(\\w+)\\s*\\)\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression plainForm(QStringLiteral("^\\s*(\\w+)\\s*$"));
  bool upper = true;
  // "Upper(klucz)" gives the field klucz with upper-cased keys; a bare "klucz" fails here and
  // matches the plain form, keeping the letter case.
  QRegularExpressionMatch match = upperForm.match(expression);
  if (!match.hasMatch()) {
    upper = false;
    match = plainForm.match(expression);
  }
  if (!match.hasMatch())
    throw VeldrError(
        ErrorText::text("The index expression \"%1\" is not supported.").arg(expression));
  // field() throws on an unknown or memo field before the assignment, so a failed call leaves the
  // previous index in use.
  m_keyField = field(match.captured(1));
  m_upperKeys = upper;
  m_expression = expression;
  m_indexFile = indexFile;
  rebuildOrder();
  first();
}

void DbfCursor::clearIndexFiles() {
  m_expression.clear();
  m_indexFile.clear();
  if (!m_table) {
    m_keyField = -1;
    return;
  }
  leaveEditing();
  // The number is read while m_pos still refers to the old order; after the rebuild the same
  // position may hold another record.
  const qint64 current = currentRecNo();
  m_keyField = -1;
  rebuildOrder();
  const size_t pos = current > 0 ? positionOf(static_cast<quint32>(current)) : m_order.size();
  if (pos < m_order.size())
    moveTo(pos);
  else
    first();
}

// Unlike recNo(), this still gives the record under the cursor during an insert, so the listener
// calls can restore the position.
qint64 DbfCursor::currentRecNo() const {
  return hasRecord() ? m_order[m_pos] : 0;
}

void DbfCursor::recordAppended(qint64 appended) {
  const qint64 current = currentRecNo();
  // Room for the new key must exist before keyLess compares it.
  if (m_keyField >= 0)
    m_keys.resize(static_cast<size_t>(m_table->recordCount()));
  if (!m_table->isDeleted(appended)) {
    const auto id = static_cast<quint32>(appended);
    if (m_keyField >= 0)
      loadKey(appended);
    m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), id,
                                    [this](quint32 a, quint32 b) { return keyLess(a, b); }),
                   id);
  }
  // An insertion ahead of the cursor shifts its record by one place, so the position is looked up
  // anew. A cursor that had no record is put past the end and still has none.
  m_pos = current > 0 ? positionOf(static_cast<quint32>(current)) : m_order.size();
}

void DbfCursor::tableReloaded() {
  const qint64 current = currentRecNo();
  rebuildOrder();
  // The reloaded table may be shorter; a number beyond its count would index past the end of
  // m_keys.
  const size_t pos = current > 0 && current <= m_table->recordCount()
                         ? positionOf(static_cast<quint32>(current))
                         : m_order.size();
  if (pos < m_order.size())
    moveTo(pos);
  else
    first();
}

void DbfCursor::recordChanged(qint64 changed) {
  const qint64 current = currentRecNo();
  const auto id = static_cast<quint32>(changed);
  // The old place must be found before loadKey replaces the key. If record 5 changes from "BETA"
  // to "ZETA", the list still has it among the B keys, and a search with the new key would miss it
  // and leave a duplicate.
  const size_t old = positionOf(id);
  if (old < m_order.size())
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(old));
  if (m_keyField >= 0)
    loadKey(changed);
  if (!m_table->isDeleted(changed))
    m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), id,
                                    [this](quint32 a, quint32 b) { return keyLess(a, b); }),
                   id);
  m_pos = current > 0 ? positionOf(static_cast<quint32>(current)) : m_order.size();
}

// --- moving --------------------------------------------------------------------------------------

void DbfCursor::moveTo(size_t pos) {
  m_pos = pos;
  m_bof = m_eof = false;
}

void DbfCursor::first() {
  table();
  // Posting may reorder the list and move the cursor, so it comes before the position is set. On
  // an empty list both bof and eof end up true.
  leaveEditing();
  m_pos = 0;
  m_bof = true;
  m_eof = m_order.empty();
}

void DbfCursor::next() {
  table();
  leaveEditing();
  // At the end m_pos stays on the last record, which remains readable. With three records, two
  // calls reach position 2 and the third just sets eof.
  if (m_pos + 1 < m_order.size()) {
    ++m_pos;
    m_bof = false;
  } else {
    m_eof = true;
  }
}

bool DbfCursor::find(const QByteArray &text, bool exact, bool nearest) {
  table();
  if (m_keyField < 0)
    throw VeldrError(ErrorText::text("The table %1 has no index to search.")
                         .arg(QDir::toNativeSeparators(table().path())));
  leaveEditing();
  // Keys are stored without trailing blanks, so the search text must lose its own to compare
  // equal.
  QByteArray wanted = text;
  while (wanted.endsWith(' '))
    wanted.chop(1);
  // Compares keys alone, without record numbers, so among equal keys it stops at the first. Keys
  // beginning with the text stand together from this point, so one look is enough for a prefix
  // search.
  const auto it = std::lower_bound(
      m_order.begin(), m_order.end(), wanted,
      [this](quint32 recNo, const QByteArray &key) { return m_keys[recNo - 1] < key; });
  const auto pos = static_cast<size_t>(it - m_order.begin());
  if (pos < m_order.size()) {
    const QByteArray &key = m_keys[m_order[pos] - 1];
    if (exact ? key == wanted : key.startsWith(wanted)) {
      moveTo(pos);
      return true;
    }
  }
  if (m_order.empty()) {
    m_pos = 0;
    m_bof = m_eof = true;
  } else if (nearest && pos < m_order.size()) {
    // With the keys "ALFA", "BETA" and "GAMMA", an exact search for "BE" misses and stops at
    // "BETA" when nearest is set. "Z" goes to "GAMMA" with eof set, and without nearest both end
    // on "GAMMA" with eof clear.
    moveTo(pos);
  } else {
    moveTo(m_order.size() - 1);
    m_eof = nearest;
  }
  return false;
}

qint64 DbfCursor::recordCount() const {
  return m_table ? m_table->recordCount() : 0;
}

qint64 DbfCursor::recNo() const {
  if (!m_table || m_state == State::Insert || !hasRecord())
    return 0;
  return m_order[m_pos];
}

// While editing this is the pending buffer, so field reads show unsaved values. Callers must
// handle null, returned when there is no record.
const char *DbfCursor::currentData() const {
  if (isEditing())
    return m_buffer.constData();
  if (!hasRecord())
    return nullptr;
  return table().recordData(m_order[m_pos]);
}

// --- editing -------------------------------------------------------------------------------------

void DbfCursor::insert() {
  table();
  leaveEditing();
  // Blank bytes make empty fields, and a blank memo pointer means no memo. m_pos is left alone, so
  // cancel returns to the record shown before.
  m_buffer = QByteArray(m_table->recordLength(), ' ');
  m_memos.clear();
  m_editRecNo = 0;
  m_state = State::Insert;
}

void DbfCursor::edit() {
  table();
  if (isEditing())
    return;
  if (!hasRecord()) {
    insert();
    return;
  }
  m_refusedAsChanged = false;
  const qint64 recNo = m_order[m_pos];
  QByteArray original = m_table->record(recNo);
  DbfMemoTexts originalTexts;
  const std::vector<DbfField> &fields = m_table->fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type != 'M')
      continue;
    // A text that cannot be read is compared by its pointer alone.
    try {
      originalTexts[static_cast<int>(i)] =
          m_table->readMemo(original.constData() + fields[i].offset, recNo, static_cast<int>(i));
    } catch (const VeldrError &) {
    }
  }
  // What the cursor shows must still be what the file holds, or the edit would start from a
  // record another program has changed since.
  if (!m_table->isUnchangedOnDisk(recNo, original, originalTexts))
    changedElsewhere(original);
  // Kept apart from m_pos because posts by other cursors can shift positions during the edit; post
  // addresses the record by this number. The originals are kept for the comparison in update.
  m_editRecNo = recNo;
  m_original = original;
  m_originalTexts = std::move(originalTexts);
  m_buffer = std::move(original);
  m_memos.clear();
  m_state = State::Edit;
}

void DbfCursor::changedElsewhere(const QByteArray &record) {
  m_refusedAsChanged = true;
  QByteArray key;
  const std::vector<DbfField> &fields = m_table->fields();
  // Names the record by its index key or, without an index, by its first character field; a table
  // with neither gives an empty key in the message.
  const int keyField = m_keyField >= 0 ? m_keyField : [&] {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].type == 'C')
        return static_cast<int>(i);
    return -1;
  }();
  if (keyField >= 0)
    key =
        withoutTrailingBlanks(record.constData() + fields[keyField].offset, fields[keyField].width);
  throw VeldrError(ErrorText::text("Another program changed the record of %1 in the table %2 "
                                   "after it was read, so this change was not written. The table "
                                   "has been read again.")
                       .arg(AnsiCodec::toUnicode(key), QDir::toNativeSeparators(m_table->path())));
}

void DbfCursor::post() {
  if (!m_table || !isEditing())
    return;
  // The edit state is cleared after the write succeeds, so an exception from append or update
  // leaves the edit pending.
  m_refusedAsChanged = false;
  qint64 recNo = m_editRecNo;
  if (m_state == State::Insert) {
    recNo = m_table->append(m_buffer, m_memos);
  } else if (!m_table->update(recNo, m_buffer, m_memos, m_original, m_originalTexts)) {
    // cancel clears m_original and changedElsewhere throws, so the bytes are copied first and the
    // edit is dropped before the error is raised.
    const QByteArray original = m_original;
    cancel();
    changedElsewhere(original);
  }
  m_state = State::Browse;
  m_original.clear();
  m_originalTexts.clear();
  m_memos.clear();
  m_buffer.clear();
  // The record's place may have changed with its key, so it is looked up in the order kept by
  // recordAppended and recordChanged.
  const size_t pos = positionOf(static_cast<quint32>(recNo));
  if (pos < m_order.size())
    moveTo(pos);
}

void DbfCursor::cancel() {
  if (!isEditing())
    return;
  m_state = State::Browse;
  m_memos.clear();
  m_buffer.clear();
  m_original.clear();
  m_originalTexts.clear();
}

DbfTable::WriteLock DbfCursor::lockForWriting() {
  table();
  return DbfTable::WriteLock(m_table);
}

void DbfCursor::replaceMemoTexts(const QString &name, const std::map<qint64, QByteArray> &texts,
                                 const QString &keyField,
                                 const QList<QPair<QByteArray, QByteArray>> &added) {
  // Both fields are checked before the pending edit is posted or the lock taken, so a wrong name
  // changes nothing. keyField is not looked up when nothing is added.
  const int memoField = field(name, 'M');
  const int keyIndex = added.isEmpty() ? -1 : field(keyField);
  leaveEditing();
  // Taken before the records are read, since locking brings in records other programs appended;
  // counts and data read earlier could miss them.
  DbfTable::WriteLock locked(m_table);
  const DbfTable &source = *m_table;
  const std::vector<DbfField> &fields = source.fields();
  std::vector<QByteArray> records;
  std::vector<DbfMemoTexts> memos;
  records.reserve(static_cast<size_t>(source.recordCount()));
  memos.reserve(static_cast<size_t>(source.recordCount()));
  // Goes by physical number and includes deleted records, so existing records keep their numbers.
  // Texts are collected in full before replaceContent, so a memo that cannot be read stops the
  // call with the table unwritten.
  for (qint64 recNo = 1; recNo <= source.recordCount(); ++recNo) {
    const char *data = source.recordData(recNo);
    records.emplace_back(data, source.recordLength());
    DbfMemoTexts record;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].type != 'M')
        continue;
      const auto given = texts.find(recNo);
      record[static_cast<int>(i)] =
          static_cast<int>(i) == memoField && given != texts.end()
              ? given->second
              : source.readMemo(data + fields[i].offset, recNo, static_cast<int>(i));
    }
    memos.push_back(std::move(record));
  }
  for (const auto &[key, text] : added) {
    const DbfField &f = fields[keyIndex];
    QByteArray record(source.recordLength(), ' ');
    // The key is cut or padded to the exact width, which keeps the record length and later offsets
    // right: for width 5, "AB" gains three blanks and "ABCDEFG" becomes "ABCDE".
    record.replace(f.offset, f.width, key.left(f.width).leftJustified(f.width, ' '));
    records.push_back(std::move(record));
    memos.push_back({{memoField, text}});
  }
  m_table->replaceContent(records, memos);
  first();
}

QByteArray DbfCursor::fieldText(const QString &name) const {
  const DbfField &f = table().fields()[field(name)];
  const char *data = currentData();
  if (!data)
    return {};
  return withoutTrailingBlanks(data + f.offset, f.width);
}

void DbfCursor::setFieldText(const QString &name, const QByteArray &text) {
  requireEditing("write a field");
  const DbfField &f = m_table->fields()[field(name)];
  // left() keeps the value within the width, so the padding count below cannot be negative, and
  // the replacement leaves the buffer's length unchanged.
  QByteArray value = text.left(f.width);
  value.append(f.width - value.size(), ' ');
  m_buffer.replace(f.offset, f.width, value);
}

QByteArray DbfCursor::memoText(const QString &name) const {
  const int index = field(name, 'M');
  // A text set during this edit exists just in m_memos until post; the pointer in m_buffer still
  // leads to the old one.
  if (isEditing()) {
    const auto pending = m_memos.find(index);
    if (pending != m_memos.end())
      return pending->second;
  }
  const char *data = currentData();
  if (!data)
    return {};
  // An insert has no number yet, so it uses the one an append would give now: 13 in a table of 12
  // records.
  const qint64 number = m_state == State::Insert ? m_table->recordCount() + 1
                        : isEditing()            ? m_editRecNo
                                                 : recNo();
  return m_table->readMemo(data + m_table->fields()[index].offset, number, index);
}

qint64 DbfCursor::memoSize(const QString &name) const {
  return memoText(name).size();
}

void DbfCursor::setMemoText(const QString &name, const QByteArray &text) {
  requireEditing("write a memo");
  const int index = field(name, 'M');
  if (text.contains('\x1A'))
    throw VeldrError(ErrorText::text("A description cannot contain the character 0x1A (Ctrl+Z): "
                                     "the memo file uses it to mark the end of a text."));
  m_memos[index] = text;
}

void DbfCursor::copyTo(const QString &dbfPath) const {
  const DbfTable &source = table();
  if (DbfTable::isOpenInProcess(dbfPath))
    throw VeldrError(ErrorText::text("The table %1 is open and cannot be replaced.")
                         .arg(QDir::toNativeSeparators(dbfPath)));
  const std::vector<DbfField> &fields = source.fields();
  std::vector<QByteArray> records;
  std::vector<DbfMemoTexts> memos;
  records.reserve(m_order.size());
  memos.reserve(m_order.size());
  // Walks the shown order, so deleted records are left out and the copy is numbered in index
  // order. Data comes from the table, not m_buffer, so a pending edit is not in the copy.
  for (const quint32 recNo : m_order) {
    const char *data = source.recordData(recNo);
    records.emplace_back(data, source.recordLength());
    DbfMemoTexts texts;
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].type == 'M')
        texts[static_cast<int>(i)] =
            source.readMemo(data + fields[i].offset, recNo, static_cast<int>(i));
    memos.push_back(std::move(texts));
  }
  // The copy's texts are the source's bytes: it declares the same code page.
  DbfTable::write(dbfPath, fields, records, memos, source.languageDriver());
}
