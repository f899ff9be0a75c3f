// A merge of description tables killed at each of its file-system steps: the table pair it leaves
// gives every key its old or its new text, on the disk as any reader of the format sees it and
// once more after the next open, which also clears what the killed writer left behind.

#include "TestRegistry.h"

#include "platform/DbfCursor.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The merge is killed in a child process traced by strace or forked: Unix only.
#ifdef Q_OS_UNIX

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kKey = u"klucz"_s;
const QString kText = u"tekst"_s;
constexpr int kKeys = 6;
// The system calls at which a merge is killed, each counted on its own.
const char *const kSteps[] = {"write",     "pwrite64", "fsync",    "fdatasync",
                              "ftruncate", "rename",   "renameat", "renameat2",
                              "link",      "linkat",   "unlink",   "unlinkat"};

QByteArray keyOf(int i) {
  return "SKEY" + QByteArray::number(i);
}

QByteArray oldText(int i) {
  return "old text " + QByteArray::number(i) + QByteArray(700 * (i % 3), 'o');
}

QByteArray otherText(int i) {
  return "other text " + QByteArray::number(i);
}

QByteArray mergedText(int i) {
  return oldText(i) + "\r\n" + otherText(i) + "\r\n";
}

void writeTable(const QString &dbfPath, const std::function<QByteArray(int)> &text) {
  const QFileInfo file(dbfPath);
  DbfCursor cursor;
  cursor.setFolder(file.absolutePath());
  cursor.setTableName(file.fileName());
  QVERIFY(cursor.createTable({u"klucz;C;48;0"_s, u"tekst;M;10;0"_s}));
  cursor.open();
  for (int i = 0; i < kKeys; ++i) {
    cursor.insert();
    cursor.setFieldText(kKey, keyOf(i));
    cursor.setMemoText(kText, text(i));
    cursor.post();
  }
}

QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts by key as the files hold them, read as any program reading the format would: the
// records of the .dbf and the blocks their pointers name in the .dbt beside it.
std::map<QByteArray, QByteArray> onDisk(const QString &dbfPath) {
  const QByteArray dbf = readAll(dbfPath);
  const QByteArray dbt = readAll(QString(dbfPath).replace(u".dbf"_s, u".dbt"_s));
  std::map<QByteArray, QByteArray> texts;
  if (dbf.size() < 32)
    return texts;
  const auto u16 = [&](int at) { return int(uchar(dbf[at])) | int(uchar(dbf[at + 1])) << 8; };
  const qint64 count = qint64(uchar(dbf[4])) | qint64(uchar(dbf[5])) << 8 |
                       qint64(uchar(dbf[6])) << 16 | qint64(uchar(dbf[7])) << 24;
  const int header = u16(8), length = u16(10);
  for (qint64 r = 0; r < count; ++r) {
    const QByteArray record = dbf.mid(header + r * length, length);
    const QByteArray key = record.mid(1, 48).trimmed();
    const qint64 block = record.mid(49, 10).trimmed().toLongLong();
    QByteArray text;
    if (block > 0) {
      text = dbt.mid(block * 512);
      text.truncate(text.indexOf('\x1A'));
    }
    texts[key] = text;
  }
  return texts;
}

std::map<QByteArray, QByteArray> throughCursor(const QString &dbfPath) {
  const QFileInfo file(dbfPath);
  DbfCursor cursor;
  cursor.setFolder(file.absolutePath());
  cursor.setTableName(file.fileName());
  cursor.open();
  std::map<QByteArray, QByteArray> texts;
  for (cursor.first(); !cursor.eof(); cursor.next())
    texts[cursor.fieldText(kKey)] = cursor.memoText(kText);
  return texts;
}

// Empty when every key has its old or its merged text; else what is wrong.
QString crossed(const std::map<QByteArray, QByteArray> &texts) {
  if (texts.size() != size_t(kKeys))
    return u"%1 keys instead of %2"_s.arg(texts.size()).arg(kKeys);
  for (int i = 0; i < kKeys; ++i) {
    const auto it = texts.find(keyOf(i));
    if (it == texts.end())
      return u"no key "_s + QString::fromLatin1(keyOf(i));
    if (it->second != oldText(i) && it->second != mergedText(i))
      return QString::fromLatin1(keyOf(i) + " reads \"" + it->second.left(40) + '"');
  }
  return {};
}

} // namespace

class DbfCrashTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // "plain" merges into a table whose memo file has few unused blocks; "compacting" into one
  // whose memo file is mostly blocks no record points to, which the merge gives back.
  void killedMergeLeavesOldOrNewTexts_data() {
    QTest::addColumn<int>("unusedBlocks");
    QTest::newRow("plain") << 0;
    QTest::newRow("compacting") << 400;
  }

  void killedMergeLeavesOldOrNewTexts() {
    QFETCH(int, unusedBlocks);
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
      QSKIP("strace is not installed (scripts/deps.sh installs it): no merge is killed");
    QProcess probe;
    probe.start(strace, {u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"true"_s});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
      QSKIP(qPrintable(u"strace cannot trace here: "_s +
                       QString::fromLocal8Bit(probe.readAllStandardError())));
    QTemporaryDir fixture;
    QVERIFY(fixture.isValid());
    const QString own = fixture.filePath(u"Own.dbf"_s);
    const QString other = fixture.filePath(u"Other.dbf"_s);
    writeTable(own, oldText);
    writeTable(other, otherText);
    {
      QFile memo(fixture.filePath(u"Own.dbt"_s));
      QVERIFY(memo.open(QIODevice::Append));
      memo.write(QByteArray(unusedBlocks * 512, 'x'));
    }
    const QString cli = QStringLiteral(VELDR_BIN_DIR "/veldr-ini-cli");

    int kills = 0, betweenRenames = 0;
    for (const char *step : kSteps) {
      for (int when = 1;; ++when) {
        QVERIFY2(when < 400, step);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &name : {u"Own.dbf"_s, u"Own.dbt"_s, u"Other.dbf"_s, u"Other.dbt"_s})
          QVERIFY(QFile::copy(fixture.filePath(name), dir.filePath(name)));
        const QString table = dir.filePath(u"Own.dbf"_s);
        QProcess merge;
        merge.start(strace,
                    {u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s,
                     u"inject=%1:signal=SIGKILL:when=%2"_s.arg(QLatin1String(step)).arg(when), cli,
                     u"merge-descriptions"_s, table, dir.filePath(u"Other.dbf"_s), u"--history"_s,
                     dir.filePath(u"History"_s)});
        QVERIFY(merge.waitForFinished(60000));
        const bool killed = merge.exitStatus() != QProcess::NormalExit || merge.exitCode() != 0;
        const QString where = u"killed at %1 number %2"_s.arg(QLatin1String(step)).arg(when);
        if (!killed) {
          // Past its last call of this kind: the merge ran to its end.
          const auto texts = throughCursor(table);
          for (int i = 0; i < kKeys; ++i)
            QCOMPARE(texts.at(keyOf(i)), mergedText(i));
          // The plain merge adds its texts to the memo file; the compacting one gives back
          // the unused blocks.
          const qint64 before = QFileInfo(fixture.filePath(u"Own.dbt"_s)).size();
          const qint64 after = QFileInfo(dir.filePath(u"Own.dbt"_s)).size();
          QVERIFY2(unusedBlocks == 0 ? after > before : after < before / 4,
                   qPrintable(u"%1 bytes before, %2 after"_s.arg(before).arg(after)));
          break;
        }
        ++kills;
        if (QFileInfo::exists(table + u".pair"_s))
          ++betweenRenames;
        if (unusedBlocks == 0) {
          const QString onDiskFault = crossed(onDisk(table));
          QVERIFY2(onDiskFault.isEmpty(), qPrintable(where + u": "_s + onDiskFault));
        }
        const QString fault = crossed(throughCursor(table));
        QVERIFY2(fault.isEmpty(), qPrintable(where + u": "_s + fault));
        const QStringList left =
            QDir(dir.path()).entryList({u"Own.*"_s}, QDir::Files | QDir::Hidden);
        QVERIFY2(left == (QStringList{u"Own.dbf"_s, u"Own.dbt"_s}),
                 qPrintable(where + u" left "_s + left.join(u", "_s)));
      }
    }
    QVERIFY(kills > 10);
    // Only a compaction replaces both files; its kills between the renames are finished by the
    // next open.
    QCOMPARE(betweenRenames > 0, unusedBlocks > 0);
  }

  // A copy of a table written over an existing pair (as "Zapisz jako ..." onto an existing name),
  // stopped before each of its file operations in turn: the pair there holds the old table or the
  // new one, never the table file of one with the memo file of the other.
  void stoppedCopyLeavesOldOrNewPair() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"Source.dbf"_s);
    const QString target = dir.filePath(u"Target.dbf"_s);
    writeTable(source, mergedText);
    int stops = 0;
    for (int stopAt = 1;; ++stopAt) {
      QVERIFY(stopAt < 200);
      for (const QString &name : QDir(dir.path()).entryList({u"Target.*"_s}, QDir::Files))
        QVERIFY(QFile::remove(dir.filePath(name)));
      writeTable(target, oldText);
      const pid_t child = fork();
      QVERIFY(child >= 0);
      if (child == 0) {
        int operations = 0;
        FileFaults::setHook([&](FileFaults::Operation, const QString &) {
          if (++operations == stopAt)
            _exit(9);
          return false;
        });
        DbfCursor cursor;
        cursor.setFolder(dir.path());
        cursor.setTableName(u"Source.dbf"_s);
        cursor.open();
        cursor.copyTo(target);
        _exit(0);
      }
      int status = 0;
      QCOMPARE(waitpid(child, &status, 0), child);
      QVERIFY(WIFEXITED(status));
      const auto texts = throughCursor(target);
      QCOMPARE(texts.size(), size_t(kKeys));
      int fresh = 0;
      for (int i = 0; i < kKeys; ++i) {
        const QByteArray text = texts.at(keyOf(i));
        QVERIFY2(text == oldText(i) || text == mergedText(i), text.constData());
        fresh += text == mergedText(i);
      }
      QVERIFY2(fresh == 0 || fresh == kKeys, qPrintable(u"stopped at %1"_s.arg(stopAt)));
      QCOMPARE(QDir(dir.path()).entryList({u"Target.*"_s}, QDir::Files | QDir::Hidden),
               (QStringList{u"Target.dbf"_s, u"Target.dbt"_s}));
      if (WEXITSTATUS(status) == 0) {
        QCOMPARE(fresh, kKeys);
        break;
      }
      ++stops;
    }
    QVERIFY(stops > 3);
  }
};

VELDR_UNIX_TEST(DbfCrashTest)

#endif
#include "DbfCrashTest.moc"
