// The description table engine on a table far larger than any game's: opening and indexing
// 100,000 records, 100,000 lookups as the tree makes them, 10,000 posts.

#include "platform/DbfCursor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int kRecords = 100000;
constexpr int kLookups = 100000;
constexpr int kPosts = 10000;

QByteArray keyOf(int i) {
  // Names shaped like INI keys, spread over the alphabet so the index has real work to do.
  static const char *const prefixes[] = {"b", "f", "i", "s", "u"};
  const QByteArray name =
      prefixes[i % 5] + QByteArray("Setting") + QByteArray::number(i * 7919 % kRecords);
  return name.toUpper().leftJustified(48, ' ');
}

QTemporaryDir &folder() {
  static QTemporaryDir dir;
  return dir;
}

// The 100,000-record table, written once: keys, and a memo text for every record.
const QString &bigTable() {
  static const QString path = [] {
    const QString table = folder().filePath(QStringLiteral("Big.dbf"));
    std::vector<DbfField> fields(2);
    fields[0].name = "KLUCZ";
    fields[0].type = 'C';
    fields[0].width = 48;
    fields[1].name = "TEKST";
    fields[1].type = 'M';
    fields[1].width = 10;
    DbfTable::layOut(fields);
    std::vector<QByteArray> records;
    std::vector<DbfMemoTexts> memos;
    for (int i = 0; i < kRecords; ++i) {
      records.push_back(' ' + keyOf(i) + QByteArray(10, ' '));
      memos.push_back({{1, "Opis klucza " + QByteArray::number(i) + "\r\nDruga linia opisu."}});
    }
    DbfTable::write(table, fields, records, memos);
    return table;
  }();
  return path;
}

void openIndexed(DbfCursor &cursor, const QString &path) {
  cursor.setTableName(path);
  cursor.open();
  cursor.buildIndex(QStringLiteral("cc.cdx"), QStringLiteral("Upper(klucz)"));
}

void BM_OpenAndIndex100k(benchmark::State &state) {
  const QString path = bigTable();
  for (auto _ : state) {
    DbfCursor cursor;
    openIndexed(cursor, path);
    benchmark::DoNotOptimize(cursor.recNo());
  }
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_OpenAndIndex100k)->Unit(benchmark::kMillisecond);

void BM_Lookups100k(benchmark::State &state) {
  DbfCursor cursor;
  openIndexed(cursor, bigTable());
  std::vector<QByteArray> keys;
  std::mt19937 random(42);
  for (int i = 0; i < kLookups; ++i) {
    const int n = static_cast<int>(random() % kRecords);
    // One lookup in ten misses, as lines without a description do.
    keys.push_back(i % 10 == 0 ? QByteArray("SNOSUCHKEY") + QByteArray::number(n) : keyOf(n));
  }
  int found = 0;
  for (auto _ : state)
    for (const QByteArray &key : keys)
      found += cursor.find(key, false, false);
  benchmark::DoNotOptimize(found);
  state.counters["lookups"] = kLookups;
}
BENCHMARK(BM_Lookups100k)->Unit(benchmark::kMillisecond);

// Half of the posts add a record, half replace the text of an existing one, into a copy of the
// big table with a second cursor on it, as the main window holds two.
void BM_Posts10k(benchmark::State &state) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString path = folder().filePath(QStringLiteral("Posts%1.dbf").arg(++round));
    QFile::copy(bigTable(), path);
    QFile::copy(DbfTable::memoPathFor(bigTable()), DbfTable::memoPathFor(path));
    {
      DbfCursor cursor, other;
      openIndexed(cursor, path);
      openIndexed(other, path);
      state.ResumeTiming();
      for (int i = 0; i < kPosts; ++i) {
        if (i % 2 == 0) {
          cursor.insert();
          cursor.setFieldText(QStringLiteral("klucz"), "SNEWKEY" + QByteArray::number(i));
        } else {
          cursor.find(keyOf(i * 13 % kRecords), true, false);
          cursor.edit();
        }
        cursor.setMemoText(QStringLiteral("tekst"), "Nowy opis " + QByteArray::number(i));
        cursor.post();
      }
      state.PauseTiming();
    }
    QFile::remove(path);
    QFile::remove(DbfTable::memoPathFor(path));
    state.ResumeTiming();
  }
  state.counters["posts"] = kPosts;
}
BENCHMARK(BM_Posts10k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
