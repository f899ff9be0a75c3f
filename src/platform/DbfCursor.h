#pragma once

#include "DbfTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A cursor on a dBASE III PLUS table with a Clipper-style memo file: the table engine behind the
// description tables. It is given a folder and a file name, opened in shared mode (several
// cursors of this process may stand on one file and see each other's posts), ordered by an index
// that it builds in memory, and walked, searched and edited one record at a time. Records marked
// deleted are never shown.
//
// Texts are bytes: keys and memo texts are stored and returned exactly as given (the program's
// code page), with no translation. Errors (a missing or damaged file, a failed write, a field the
// table does not have) raise VeldrError; a miss of a search or an empty table are plain results.
class DbfCursor : private DbfTableListener {
public:
  enum class State { Inactive, Browse, Edit, Insert };

  DbfCursor() = default;
  ~DbfCursor();
  DbfCursor(const DbfCursor &) = delete;
  DbfCursor &operator=(const DbfCursor &) = delete;

  // Folder and file name of the table; the file name may carry the ".dbf" extension and gets it
  // when it has none. The file is looked up without regard to the letter case of its name.
  void setFolder(const QString &folder) { m_folder = folder; }
  const QString &folder() const { return m_folder; }
  void setTableName(const QString &name) { m_tableName = name; }
  const QString &tableName() const { return m_tableName; }
  QString filePath() const;

  // Creates an empty table at the cursor's folder and file name from a list of fields written
  // "name;type;width;decimals" ("klucz;C;48;0", "tekst;M;10;0"). Returns false, writing nothing,
  // when the cursor is open, the list is empty, malformed or names a field twice, or the file
  // exists and overwrite is false. A failed write raises VeldrError.
  bool createTable(const QStringList &fieldList, bool overwrite = false);

  void open();
  void close(); // an edit still pending is dropped
  bool isOpen() const { return m_table != nullptr; }
  State state() const;
  bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

  const std::vector<DbfField> &fields() const;

  // Orders the cursor by the key expression ("Upper(klucz)" or a plain field name), ascending,
  // equal keys in record order; afterwards the cursor stands on the first record. The index lives
  // in memory only; indexFile is kept as the index's name.
  void buildIndex(const QString &indexFile, const QString &expression);
  // The key expression of the index in use, as given to buildIndex; empty without one.
  QString indexExpression() const { return m_expression; }
  QString indexFile() const { return m_indexFile; }
  // Forgets the index: the cursor goes back to record order.
  void clearIndexFiles();

  // Searches the index for text as it is (not upper-cased; trailing blanks do not count). With
  // exact false a key matches when it begins with the text, with exact true when it equals it.
  // A hit makes the first matching record in index order current and returns true. On a miss
  // the last record becomes current when nearest is false; when nearest is true the record at
  // which the text would stand (past the last key: the last record, with eof() set).
  bool find(const QByteArray &text, bool exact, bool nearest);

  void first();
  void next();
  bool eof() const { return m_eof; }
  bool bof() const { return m_bof; }
  // True when the cursor stands on a record (the table shows at least one).
  bool hasRecord() const { return m_pos < m_order.size(); }

  // The number of records as the file header gives it, deleted ones included.
  qint64 recordCount() const;
  // The physical number (from 1) of the current record; 0 without one or while inserting.
  qint64 recNo() const;

  // Insert starts a new blank record; it becomes the current record when posted. Edit makes the
  // current record editable (on an empty table it inserts). Post writes the pending record, memo
  // texts first; while nothing is pending it does nothing; when it fails the edit stays pending.
  // Moving the cursor posts a pending edit, and drops it when that post fails.
  //
  // Edit and post check that the file still holds the record as the cursor read it: when another
  // program changed it meanwhile, they raise VeldrError naming the record's key, the table is
  // read again, and nothing is written (a refused post drops its edit). refusedAsChanged() tells
  // that this, and not another fault, stopped the last edit or post.
  void insert();
  void edit();
  void post();
  void cancel();
  bool refusedAsChanged() const { return m_refusedAsChanged; }

  // The field's text with trailing blanks removed.
  QByteArray fieldText(const QString &name) const;
  // Stores text in a character field, cut or blank-padded to its width; only while editing.
  void setFieldText(const QString &name, const QByteArray &text);

  // Size in bytes of the memo text (0 when there is none) and the text itself.
  qint64 memoSize(const QString &name) const;
  QByteArray memoText(const QString &name) const;
  // Replaces the memo text with exactly these bytes; only while editing. The byte 0x1A, which
  // ends a text in the memo file, cannot be stored and raises VeldrError.
  void setMemoText(const QString &name, const QByteArray &text);

  // Writes a new table of the same fields holding every shown record with its memo texts, in
  // the cursor's order. The target may not be a table open in this process (this one included).
  void copyTo(const QString &dbfPath) const;

  // The table's write lock, held until the returned object goes (see DbfTable::WriteLock): for a
  // writer whose steps must not interleave with another program's, such as "insert unless the key
  // has a record" or a whole merge. Taking it catches up with records other programs appended.
  [[nodiscard]] DbfTable::WriteLock lockForWriting();

  // Gives the records named in texts (by record number) those texts in the memo field `name`,
  // appends one record per entry of `added` (its key in the character field keyField, its text in
  // `name`), and writes the whole table anew at once (DbfTable::replaceContent): every other record
  // and text stays as it is, deleted records included. The cursor goes back to its first record.
  void replaceMemoTexts(const QString &name, const std::map<qint64, QByteArray> &texts,
                        const QString &keyField = QString(),
                        const QList<QPair<QByteArray, QByteArray>> &added = {});

private:
  void recordAppended(qint64 appended) override;
  void recordChanged(qint64 changed) override;
  void tableReloaded() override;
  qint64 currentRecNo() const;
  [[noreturn]] void changedElsewhere(const QByteArray &record);

  const DbfTable &table() const;
  int field(const QString &name, char wantedType = 0) const;
  void requireEditing(const char *what) const;
  void leaveEditing();
  const char *currentData() const;
  void loadKey(qint64 recNo);
  bool keyLess(quint32 a, quint32 b) const;
  size_t positionOf(quint32 recNo) const;
  void moveTo(size_t pos);
  void rebuildOrder();

  QString m_folder;
  QString m_tableName;
  std::shared_ptr<DbfTable> m_table;

  // Index: the visible records in order, and per record its key as the index sees it.
  QString m_expression;
  QString m_indexFile;
  int m_keyField = -1; // -1: record order
  bool m_upperKeys = false;
  std::vector<quint32> m_order;
  std::vector<QByteArray> m_keys; // by record number - 1

  size_t m_pos = 0;
  bool m_eof = true;
  bool m_bof = true;

  State m_state = State::Browse;
  QByteArray m_buffer; // the record being edited
  qint64 m_editRecNo = 0;
  DbfMemoTexts m_memos;
  // The edited record and its memo texts as the cursor read them.
  QByteArray m_original;
  DbfMemoTexts m_originalTexts;
  bool m_refusedAsChanged = false;
};
