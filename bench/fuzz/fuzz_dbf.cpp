// libFuzzer target for the table engine's reader (built and run by scripts/fuzz-dbf.sh).
//
// Input: one flag byte, the length of the table file (4 bytes, little-endian), the table file,
// then the memo file. Flag bit 0: write the memo file (else the table has none); bit 1: also
// post into the table. Every input must open or fail with VeldrError; nothing may crash or read
// outside the data.

#include "platform/DbfCursor.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

QString workFolder() {
  static const QString folder = [] {
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString path = base + QStringLiteral("/veldr-fuzz-dbf-") +
                         QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(path);
    return path;
  }();
  return folder;
}

void writeFile(const QString &path, const char *data, qsizetype size) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(data, size);
}

void readEverything(DbfCursor &cursor) {
  for (cursor.first(); !cursor.eof(); cursor.next()) {
    (void)cursor.recNo();
    for (const DbfField &field : cursor.fields()) {
      const QString name = QString::fromLatin1(field.name);
      try {
        if (field.type == 'M')
          (void)cursor.memoText(name);
        else
          (void)cursor.fieldText(name);
      } catch (const VeldrError &) {
        // A damaged memo of one record: the others still read.
      }
    }
  }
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
    readEverything(cursor);
    for (const DbfField &field : cursor.fields()) {
      if (field.type != 'C')
        continue;
      const QString name = QString::fromLatin1(field.name);
      cursor.buildIndex(QStringLiteral("cc.cdx"),
                        QStringLiteral("Upper(") + name + QLatin1Char(')'));
      readEverything(cursor);
      cursor.find(QByteArray(bytes, std::min<qsizetype>(3, qsizetype(tableSize))), false, true);
      if (flags & 2) {
        cursor.edit();
        cursor.setFieldText(name, "FUZZ");
        cursor.post();
        cursor.insert();
        cursor.setFieldText(name, "NEW");
        for (const DbfField &other : cursor.fields())
          if (other.type == 'M')
            cursor.setMemoText(QString::fromLatin1(other.name), "text");
        cursor.post();
        readEverything(cursor);
      }
      break;
    }
  } catch (const VeldrError &) {
  }
  return 0;
}
