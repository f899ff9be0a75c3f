// Our table files against independent DBF implementations (Debian's python3-dbfread and
// python3-dbf), and real tables written by other programs.

#include "TestRegistry.h"

#include "platform/DbfCursor.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("klucz");
const QString kText = QStringLiteral("tekst");
// Debian installs the modules for its own interpreter only.
const QString kPython = QStringLiteral("/usr/bin/python3");

// The oracle scripts (tests/fixtures/dbf/oracles): two dumps of every shown record, as one line
// of hex character and memo fields, and a writer.
const char *const kDumpWithDbfread = "dump_dbfread.py";
const char *const kDumpWithDbf = "dump_dbf.py";
const char *const kWriteWithDbf = "write_dbf.py";

// After a good run error stays empty. After a failed one lines stays empty and error holds what
// the script wrote to stderr, which is nothing if the interpreter could not be started.
struct Python {
  bool ok = false;
  QString error;
  QStringList lines;
};

Python runPython(const char *script, const QStringList &args) {
  QProcess process;
  const QString path =
      TestRegistry::ownFixture(QStringLiteral("dbf/oracles/") + QLatin1String(script));
  process.start(kPython, QStringList{path} + args);
  Python result;
  // waitForFinished() is false both after two minutes and when the process never started, so
  // either ends here. The exit code has a meaning only after a normal exit, hence the order of the
  // checks.
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    result.error = QString::fromUtf8(process.readAllStandardError());
    return result;
  }
  result.ok = true;
  result.lines = QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'));
  // The newline after the last record leaves an empty piece behind split(). A line for an empty
  // key and an empty memo would stay, as it still holds the tab.
  result.lines.removeAll(QString());
  return result;
}

// One import line answers for both modules: if either is missing, Python exits with an error code.
bool oraclesMissing() {
  QProcess process;
  process.start(kPython, {QStringLiteral("-c"), QStringLiteral("import dbf, dbfread")});
  return !process.waitForFinished(60000) || process.exitCode() != 0;
}

// A macro, since QSKIP returns from the function it stands in; in a helper it would leave only the
// helper and the test would run on.
#define REQUIRE_ORACLES()                                                                          \
  do {                                                                                             \
    if (oraclesMissing())                                                                          \
      QSKIP("/usr/bin/python3 cannot import dbf and dbfread (scripts/deps.sh installs them)");     \
  } while (false)

// Our reading in the same form as the dump scripts: record order, deleted records hidden.
QStringList dumpWithCursor(const QString &path) {
  DbfCursor cursor;
  cursor.setTableName(path);
  cursor.open();
  QStringList lines;
  for (cursor.first(); !cursor.eof(); cursor.next()) {
    QStringList fields;
    for (const DbfField &field : cursor.fields()) {
      const QString name = QString::fromLatin1(field.name);
      // Hex keeps a CR LF or a tab inside a memo from splitting the line. Fields of other types
      // are left out.
      if (field.type == 'C')
        fields << QString::fromLatin1(cursor.fieldText(name).toHex());
      else if (field.type == 'M')
        fields << QString::fromLatin1(cursor.memoText(name).toHex());
    }
    lines << fields.join(QLatin1Char('\t'));
  }
  return lines;
}

// line("ISIZE H", "") gives "4953495a452048" and a tab: an empty memo still has its column.
QString line(const QByteArray &key, const QByteArray &text) {
  return QString::fromLatin1(key.toHex() + '\t' + text.toHex());
}

// Texts every reader must give back byte for byte: Polish letters, CR LF, an empty memo, a memo
// over several blocks. Only bytes that windows-1250 defines, as python3-dbf decodes them.
const QList<QPair<QByteArray, QByteArray>> &sampleRows() {
  // The order matters: the tests replace expected[1] and expected[2] by position, meaning ISIZE H
  // and SNAME. The long memo is 11 bytes repeated 80 times, 880 in all. In a new row, end the
  // literal after a \x escape if the next character is a hex digit, or it is read as part of the
  // escape.
  static const QList<QPair<QByteArray, QByteArray>> rows = {
      {"BFULL SCREEN", "Pe\xB3ny ekran\r\nDruga linia: warto\x9C\xE6 0 lub 1."},
      {"ISIZE H", ""},
      {"SNAME", QByteArray("D\xB3ugi opis ").repeated(80)},
      {"\xAF\xD3\xA3W",
       "\xA5\x8C\xAF\x8F\xC6\xD1\xCA\xD3\xA3 \xB9\x9C\xBF\x9F\xE6\xF1\xEA\xF3\xB3"},
      {"[Display]", "section line\r\n"},
  };
  return rows;
}

} // namespace

class DbfInteropTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void ourTableReadsAlikeInIndependentReaders() {
    REQUIRE_ORACLES();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.dbf"));
    QStringList expected;
    {
      // The block ends the cursor's life before the Python readers open the file.
      DbfCursor cursor;
      cursor.setTableName(path);
      QVERIFY(cursor.createTable({QStringLiteral("klucz;C;48;0"), QStringLiteral("tekst;M;10;0")}));
      cursor.open();
      // Built while the table is still empty, so the five rows below are posted with the index
      // already in place.
      cursor.buildIndex(QStringLiteral("cc.cdx"), QStringLiteral("Upper(klucz)"));
      for (const auto &[key, text] : sampleRows()) {
        cursor.insert();
        cursor.setFieldText(kKey, key);
        cursor.setMemoText(kText, text);
        cursor.post();
        expected << line(key, text);
      }
      // Edited twice: the record points at its newest text, older blocks stay orphaned.
      QVERIFY(cursor.find("ISIZE H", true, false));
      for (const QByteArray &text : {QByteArray("first"), QByteArray("second\r\n")}) {
        cursor.edit();
        cursor.setMemoText(kText, text);
        cursor.post();
      }
      // Only the last post counts: a reader that returns "first" or the original empty memo fails.
      expected[1] = line("ISIZE H", "second\r\n");
    }
    for (const char *script : {kDumpWithDbfread, kDumpWithDbf}) {
      const Python read = runPython(script, {path});
      QVERIFY2(read.ok, qPrintable(read.error));
      QCOMPARE(read.lines, expected);
    }
  }

  void independentTableReadsAlikeAndTakesOurPosts() {
    REQUIRE_ORACLES();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("THEIRS.DBF"));
    QStringList rows, expected;
    for (const auto &[key, text] : sampleRows()) {
      // Hex contains no colon, so the first one parts key from text even when the text is empty,
      // and no raw windows-1250 byte has to pass through the command line.
      rows << QString::fromLatin1(key.toHex() + ':' + text.toHex());
      expected << line(key, text);
    }
    const Python written = runPython(kWriteWithDbf, QStringList{path} + rows);
    QVERIFY2(written.ok, qPrintable(written.error));
    // Compared before our cursor writes anything, so a failure here is one of reading alone.
    QCOMPARE(dumpWithCursor(path), expected);

    // Our posts into their file read back in both readers.
    {
      DbfCursor cursor;
      cursor.setTableName(path);
      cursor.open();
      cursor.buildIndex(QStringLiteral("cc.cdx"), QStringLiteral("Upper(klucz)"));
      QVERIFY(cursor.find("SNAME", true, false));
      cursor.edit();
      // 15 bytes take the place of 880: anything left over from the old memo would show in the
      // dumps.
      cursor.setMemoText(kText, "zmieniony\r\nopis");
      cursor.post();
      cursor.insert();
      cursor.setFieldText(kKey, "NOWY");
      cursor.setMemoText(kText, "dopisany");
      cursor.post();
    }
    expected[2] = line("SNAME", "zmieniony\r\nopis");
    expected << line("NOWY", "dopisany");
    for (const char *script : {kDumpWithDbfread, kDumpWithDbf}) {
      const Python read = runPython(script, {path});
      QVERIFY2(read.ok, qPrintable(read.error));
      QCOMPARE(read.lines, expected);
    }
  }

  void realTablesReadAsIndependentReadersRead_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("Perl xBase test table") << QStringLiteral("dbf/xbase-test.dbf");
    QTest::newRow("Ruby DBF test table") << QStringLiteral("dbf/dbase83.dbf");
    QTest::newRow("python3-dbf description table")
        << QStringLiteral("dbf/written-by-python3-dbf/KLUCZE.DBF");
  }
  void realTablesReadAsIndependentReadersRead() {
    QFETCH(QString, table);
    const QString path = TestRegistry::sharedFixtures(table);
    VELDR_REQUIRE_SHARED_FIXTURES(path);
    REQUIRE_ORACLES();
    const Python read = runPython(kDumpWithDbfread, {path});
    QVERIFY2(read.ok, qPrintable(read.error));
    // Two empty dumps would compare equal, so a dump without records must not pass.
    QVERIFY(!read.lines.isEmpty());
    QCOMPARE(dumpWithCursor(path), read.lines);
  }

  void realTablesFacts() {
    // What the fixtures' notes say, checked without an oracle.
    const QString xbase = TestRegistry::sharedFixtures(QStringLiteral("dbf/xbase-test.dbf"));
    VELDR_REQUIRE_SHARED_FIXTURES(xbase);
    DbfCursor cursor;
    cursor.setTableName(xbase);
    cursor.open();
    // The count is 3 but the walk below meets two records: it includes the one that first() and
    // next() pass over.
    QCOMPARE(cursor.recordCount(), 3);
    QStringList notes;
    for (cursor.first(); !cursor.eof(); cursor.next())
      notes << QString::fromLatin1(cursor.memoText(QStringLiteral("NOTE")));
    QCOMPARE(notes, (QStringList{QStringLiteral("This is a memo for record no one"),
                                 QStringLiteral("This is a memo for record 3")}));

    DbfCursor klucze;
    // Only the file name changes: KLUCZE.DBF becomes klucze, with no extension. replace() minds
    // letter case, so folder names in lower case stay as they are.
    klucze.setTableName(
        TestRegistry::sharedFixtures(QStringLiteral("dbf/written-by-python3-dbf/KLUCZE.DBF"))
            .replace(QStringLiteral("KLUCZE.DBF"), QStringLiteral("klucze")));
    klucze.open(); // found in another letter case, with its .DBT
    klucze.buildIndex(QStringLiteral("cc.cdx"), QStringLiteral("Upper(klucz)"));
    // With both flags false the beginning of a key is enough, so ISIZE finds "iSize W". The index
    // holds keys in upper case, and so the argument is in upper case too.
    QVERIFY(klucze.find("ISIZE", false, false));
    QCOMPARE(klucze.fieldText(kKey), QByteArray("iSize W"));
    QCOMPARE(klucze.memoSize(kText), 0);
  }
};

VELDR_TEST(DbfInteropTest)
#include "DbfInteropTest.moc"
