// libFuzzer target for the table engine's reader.
//
// Input: one flag byte, the length of the table file (4 bytes, little-endian), the table file,
// then the memo file. Flag bit 0: write the memo file (else the table has none); bit 1: also
// post into the table. Every input must open or fail with VeldrError; nothing may crash or read
// outside the data. The records read the same in record order and in index order, and what a
// post wrote reads back.

#include "FuzzSupport.h"

#include "platform/DbfCursor.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <map>

using Fuzz::check;

namespace {

// A folder in memory where it can be (tmpfs), removed when the run ends.
QString workFolder() {
  static const QTemporaryDir folder(
      (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
      QStringLiteral("/veldr-fuzz-dbf-XXXXXX"));
  return folder.path();
}

void writeFile(const QString &path, const char *data, qsizetype size) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(data, size);
}

// Every text of every shown record, by record number; a memo that cannot be read is marked.
using Records = std::map<qint64, QList<QByteArray>>;

Records readEverything(DbfCursor &cursor) {
  Records records;
  qsizetype visits = 0;
  for (cursor.first(); !cursor.eof(); cursor.next()) {
    ++visits;
    QList<QByteArray> &texts = records[cursor.recNo()];
    for (const DbfField &field : cursor.fields()) {
      const QString name = QString::fromLatin1(field.name);
      try {
        texts.append(field.type == 'M' ? cursor.memoText(name) : cursor.fieldText(name));
      } catch (const VeldrError &) {
        // A damaged memo of one record: the others still read.
        texts.append(QByteArray("\0damaged", 8));
      }
    }
  }
  check(visits == qsizetype(records.size()), "a record is shown twice");
  return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5)
    return 0;
  const uint8_t flags = data[0];
  const size_t tableSize =
      std::min<size_t>(size - 5, data[1] | data[2] << 8 | data[3] << 16 | size_t(data[4]) << 24);
  const char *bytes = reinterpret_cast<const char *>(data) + 5;
  const QString table = workFolder() + QStringLiteral("/fuzz.dbf");
  const QString memo = workFolder() + QStringLiteral("/fuzz.dbt");
  writeFile(table, bytes, static_cast<qsizetype>(tableSize));
  QFile::remove(memo);
  if (flags & 1)
    writeFile(memo, bytes + tableSize, static_cast<qsizetype>(size - 5 - tableSize));

  try {
    DbfCursor cursor;
    cursor.setTableName(table);
    cursor.open();
    const Records records = readEverything(cursor);
    for (const DbfField &field : cursor.fields()) {
      if (field.type != 'C')
        continue;
      const QString name = QString::fromLatin1(field.name);
      cursor.buildIndex(QStringLiteral("cc.cdx"),
                        QStringLiteral("Upper(") + name + QLatin1Char(')'));
      check(readEverything(cursor) == records, "in index order the records read otherwise");
      cursor.find(QByteArray(bytes, std::min<qsizetype>(3, qsizetype(tableSize))), false, true);
      if (flags & 2) {
        cursor.edit();
        cursor.setFieldText(name, "FUZZ");
        cursor.post();
        check(cursor.fieldText(name) == QByteArray("FUZZ").left(field.width),
              "a posted field reads otherwise");
        cursor.insert();
        cursor.setFieldText(name, "NEW");
        for (const DbfField &other : cursor.fields())
          if (other.type == 'M')
            cursor.setMemoText(QString::fromLatin1(other.name), "text");
        cursor.post();
        check(cursor.fieldText(name) == QByteArray("NEW").left(field.width),
              "a new record's field reads otherwise");
        for (const DbfField &other : cursor.fields())
          if (other.type == 'M')
            check(cursor.memoText(QString::fromLatin1(other.name)) == "text",
                  "a new record's memo reads otherwise");
      }
      break;
    }
  } catch (const VeldrError &) {
  }
  return 0;
}
