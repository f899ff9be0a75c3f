/*
 * Tests writing a file through a temporary neighbour, and keeping its old version while other work
 * goes on, on real files in a temporary folder. A typical test sets up the folder, drives a
 * StagedFile through open(), write(), finish() and replaceTarget() (or commit() or writeWhole()),
 * then compares the target's bytes and the folder's listing, so a leftover temporary file counts
 * as a failure. Errors are provoked by an injected hook, by a lowered file size limit of the
 * process, or by targets that cannot be written. The hook, the limit and the umask outlive a
 * single call, so each is put back before the test ends.
 */
#include "TestRegistry.h"

#include "platform/Error.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using FileFaults::Operation;
using TestRegistry::readAll;
using TestRegistry::writeAll;

// Lets an Operation be a column of a test table and be read by QFETCH. The macro has to stand
// outside the unnamed namespace, at global scope.
Q_DECLARE_METATYPE(FileFaults::Operation)

namespace {

// Installs a fault hook for the life of the object.
class FaultHook {
public:
  // True from the hook makes the operation it was asked about fail. The destructor installs an
  // empty hook, not the one that was there before, so two of these objects must not be nested.
  explicit FaultHook(FileFaults::Hook hook) { FileFaults::setHook(std::move(hook)); }
  ~FaultHook() { FileFaults::setHook({}); }
  // A copy would clear the hook at its own end, while the first object still counts on it.
  FaultHook(const FaultHook &) = delete;
  FaultHook &operator=(const FaultHook &) = delete;
};

// Hidden and system entries are listed too, so a temporary file with a dot name cannot go
// unnoticed. The result is sorted by name and expected lists must follow that order: "Oblivion
// (2).ini" comes before "Oblivion.ini", as a space sorts before a dot.
QStringList entries(const QString &folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The path as the error messages show it: native separators, in double quotes.
QString quoted(const QString &path) {
  return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

// The message of the VeldrError that call throws; empty when it throws none.
template <typename Call> QString errorOf(Call call) {
  // Only VeldrError is turned into text; another exception passes through and fails the test.
  // Objects made inside the call are destroyed before the message is returned, so the folder can
  // be checked for leftovers right after.
  try {
    call();
  } catch (const VeldrError &error) {
    return error.message();
  }
  return {};
}

#ifdef Q_OS_UNIX
// Permission bits with setuid, setgid and sticky, without the file type: 0100640 gives 0640.
// Symbolic links are followed. 0 also stands for a file that cannot be examined.
mode_t modeOf(const QString &path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0)
    return 0;
  return info.st_mode & 07777;
}

// Makes every write of this process past the given size fail (EFBIG), as a full disk would.
class FileSizeLimit {
public:
  // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may raise
  // the soft one again without special rights.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    // By default SIGXFSZ ends the process. With the signal ignored, the write call returns EFBIG
    // instead, which the code under test can report.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }

private:
  // The limit and the signal handler found at the start, which the destructor puts back.
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};
#endif

} // namespace

// QTest runs each private slot as a test; a slot whose name ends in _data fills the table for the
// slot named before that ending, which then runs once for each row. Tests that need links, owners,
// modes or size limits of the system are built on Unix only.
class StagedFileTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void writesAndReplaces_data() {
    QTest::addColumn<QByteArray>("old"); // "-": no file yet
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::newRow("new file") << QByteArray("-") << QByteArrayList{"[A]\r\nk=1\r\n"};
    // From 100000 bytes down to 5: any tail of the old file that survived would show in the
    // comparison.
    QTest::newRow("replaces a longer file") << QByteArray(100000, 'o') << QByteArrayList{"short"};
    // One piece of 307200 bytes and one empty piece between short ones: the file must hold 4 +
    // 307200 + 0 + 3 = 307207 bytes in this order.
    QTest::newRow("pieces follow each other")
        << QByteArray("old") << QByteArrayList{"one,", QByteArray(300 * 1024, 'x'), "", "end"};
    // With no pieces, write() is not called at all; the old content must still give way to an
    // empty file.
    QTest::newRow("empty content") << QByteArray("old") << QByteArrayList{};
  }
  void writesAndReplaces() {
    QFETCH(QByteArray, old);
    QFETCH(QByteArrayList, pieces);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    if (old != "-")
      writeAll(path, old);
    {
      StagedFile file(path);
      file.open();
      // The temporary file has to share the target's folder, since a rename replaces a file in one
      // step only within one file system.
      QCOMPARE(QFileInfo(file.temporaryPath()).absolutePath(), QFileInfo(path).absolutePath());
      QVERIFY(file.temporaryPath() != path);
      for (const QByteArray &piece : pieces)
        file.write(piece);
      file.finish();
      // After finish() the new content is complete but the target is unchanged; readAll() gives
      // "<missing>" for a file that does not exist. Only replaceTarget() makes the change visible.
      QCOMPARE(readAll(path), old == "-" ? QByteArray("<missing>") : old); // not yet in place
      file.replaceTarget();
    }
    QCOMPARE(readAll(path), pieces.join());
    // Listed after the inner block, when the StagedFile is gone, so the folder is seen in its
    // final state.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Oblivion.ini")});
  }

  void abandonedWriteLeavesNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    writeAll(path, "old");
    {
      // Neither finish() nor commit() is called: leaving the block must remove the temporary file
      // by the destructor alone.
      StagedFile file(path);
      file.open();
      file.write("half of the new");
    }
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("game.ini")});
  }

#ifdef Q_OS_UNIX
  void permissions_data() {
    // The mask 027 takes write from the group and everything from others: 0666 becomes 0640. The
    // row with an old 0666 therefore tells kept bits from newly made ones.
    QTest::addColumn<int>("old"); // -1: no file yet
    QTest::addColumn<int>("expected");
    // Under the umask 027 a new file gets 0640; an existing file's bits are kept even where the
    // umask would take them away.
    QTest::newRow("new file") << -1 << 0640;
    QTest::newRow("owner only") << 0600 << 0600;
    QTest::newRow("everyone may write") << 0666 << 0666;
    // A read-only file can still be replaced, because a rename needs write permission on the
    // folder, not on the file.
    QTest::newRow("read-only") << 0444 << 0444;
  }
  void permissions() {
    QFETCH(int, old);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    if (old >= 0) {
      writeAll(path, "old");
      // Set by chmod, since the mode a file gets when it is created depends on the umask of
      // whoever runs the test.
      QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(old)), 0);
    }
    // The umask belongs to the whole process, so it is put back on both ways out, also when
    // writeWhole() throws; otherwise later tests would create files with the wrong bits.
    const mode_t oldMask = ::umask(027);
    try {
      StagedFile::writeWhole(path, "new");
    } catch (...) {
      ::umask(oldMask);
      throw;
    }
    ::umask(oldMask);
    QCOMPARE(readAll(path), QByteArray("new"));
    QCOMPARE(int(modeOf(path)), expected);
  }

  // A file another user owns stays theirs where this user may keep it so (the superuser).
  void ownerIsKept() {
    if (::geteuid() != 0)
      QSKIP("only the superuser may give a file to another user");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    writeAll(path, "old");
    // The numeric id needs no account of that name on the machine. Owner, group and mode must all
    // come through the replacement, though the process that writes the new file is the superuser.
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    StagedFile::writeWhole(path, "new");
    QCOMPARE(readAll(path), QByteArray("new"));
    QCOMPARE(QFileInfo(path).ownerId(), 65534u);
    QCOMPARE(QFileInfo(path).groupId(), 65534u);
    QCOMPARE(int(modeOf(path)), 0444);
  }

  void symbolicLinkStaysALink_data() {
    QTest::addColumn<bool>("existing");
    QTest::newRow("link to a file") << true;
    QTest::newRow("link to a file not made yet") << false;
  }
  void symbolicLinkStaysALink() {
    QFETCH(bool, existing);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
    const QString real = dir.filePath(QStringLiteral("data/real.ini"));
    const QString link = dir.filePath(QStringLiteral("game.ini"));
    if (existing)
      writeAll(real, "old");
    // A relative target counts from the folder of the link, not from the working directory, so
    // this leads to real.ini in the temporary folder.
    QCOMPARE(::symlink("data/real.ini", QFile::encodeName(link).constData()), 0);

    StagedFile file(link);
    file.open();
    // The temporary file goes beside the real file, not beside the link, as the real file is what
    // will be replaced.
    QCOMPARE(QFileInfo(file.temporaryPath()).absolutePath(), QFileInfo(real).absolutePath());
    file.write("new");
    file.commit();

    // A rename onto the link's own path would have put a plain file in its place and left real.ini
    // with the old content.
    QVERIFY(QFileInfo(link).isSymbolicLink());
    QCOMPARE(QFile::symLinkTarget(link), QFileInfo(real).absoluteFilePath());
    QCOMPARE(readAll(real), QByteArray("new"));
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("data"), QStringLiteral("game.ini")}));
    QCOMPARE(entries(dir.filePath(QStringLiteral("data"))),
             QStringList{QStringLiteral("real.ini")});
  }

  // game/x -> ../real/sub, and in it Oblivion.ini -> ../target.ini: the second link points from
  // real/sub, the folder it really sits in, to real/target.ini; read as text it would be
  // game/target.ini.
  void relativeLinkBehindALinkedFolder_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("backup");
    QTest::newRow("existing file") << true << false;
    QTest::newRow("file not made yet") << false << false;
    QTest::newRow("backup of the existing file") << true << true;
  }
  void relativeLinkBehindALinkedFolder() {
    QFETCH(bool, existing);
    QFETCH(bool, backup);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real/sub")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("game")));
    const QString real = dir.filePath(QStringLiteral("real/target.ini"));
    if (existing)
      writeAll(real, "old");
    QCOMPARE(::symlink("../real/sub",
                       QFile::encodeName(dir.filePath(QStringLiteral("game/x"))).constData()),
             0);
    QCOMPARE(
        ::symlink(
            "../target.ini",
            QFile::encodeName(dir.filePath(QStringLiteral("real/sub/Oblivion.ini"))).constData()),
        0);
    const QString path = dir.filePath(QStringLiteral("game/x/Oblivion.ini"));

    if (backup) {
      // The backup has to exist before the write, and restore() must find its way through both
      // links to the same real file.
      FileBackup kept(path);
      StagedFile::writeWhole(path, "new");
      QCOMPARE(readAll(real), QByteArray("new"));
      kept.restore();
      QCOMPARE(readAll(real), QByteArray("old"));
    } else {
      StagedFile file(path);
      file.open();
      // The path is resolved once the file is open: replacedPath() names the file at the end of
      // the links, not the path that was passed in.
      QCOMPARE(file.replacedPath(), real);
      file.write("new");
      file.commit();
      QCOMPARE(readAll(real), QByteArray("new"));
    }
    // All three folders a temporary file or backup could land in are checked: the one in the given
    // path, the target's, and the one that holds the second link.
    QCOMPARE(entries(dir.filePath(QStringLiteral("game"))), QStringList{QStringLiteral("x")});
    QCOMPARE(entries(dir.filePath(QStringLiteral("real"))),
             (QStringList{QStringLiteral("sub"), QStringLiteral("target.ini")}));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("real/sub/Oblivion.ini"))).isSymbolicLink());
  }

  // A link into a folder that does not exist, or a chain of links that runs in a circle, cannot
  // be written through: the error names the link, and nothing is made anywhere.
  void linkThatLeadsNowhere_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("reason"); // %1: the link
    // Counted from the folder game, the target is the folder gone beside it, which the test never
    // makes.
    QTest::newRow("into a missing folder")
        << QByteArray("../gone/Oblivion.ini") << QStringLiteral("The link %1 leads to");
    // The link names itself, the shortest possible circle.
    QTest::newRow("in a circle") << QByteArray("Oblivion.ini")
                                 << QStringLiteral("The links from %1 run in a circle.");
  }
  void linkThatLeadsNowhere() {
    QFETCH(QByteArray, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("game")));
    const QString link = dir.filePath(QStringLiteral("game/Oblivion.ini"));
    QCOMPARE(::symlink(target.constData(), QFile::encodeName(link).constData()), 0);
    const QString message = errorOf([&] { StagedFile::writeWhole(link, "new"); });
    // The message starts with the general statement about the path; the reason for this row has to
    // follow, with the link quoted in it.
    QVERIFY2(message.startsWith(QStringLiteral("Cannot create file %1. ").arg(quoted(link))),
             qPrintable(message));
    QVERIFY2(message.contains(reason.arg(quoted(link))), qPrintable(message));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("game")});
    QCOMPARE(entries(dir.filePath(QStringLiteral("game"))),
             QStringList{QStringLiteral("Oblivion.ini")});
  }

  // Only a regular file has an old version to keep: a FIFO there is refused, not linked or read
  // (which would wait until some program writes into it).
  void backupRefusesAFifo() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("Oblivion.dbt"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The constructor itself throws, so no backup object ever exists, and the FIFO must still be
    // there afterwards.
    QCOMPARE(errorOf([&] { FileBackup backup(fifo); }),
             QStringLiteral("Cannot keep the old version of file %1. It is not a regular file.")
                 .arg(quoted(fifo)));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Oblivion.dbt")});
  }

  void fullDiskKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    writeAll(path, "[Old]\r\nkept=1\r\n");
    QString message;
    {
      // Ten pieces of 1000 bytes make 10000, well past 4096, while the old file is tiny. The limit
      // is lifted at the end of this block, before anything else is written.
      FileSizeLimit limit(4096);
      message = errorOf([&] {
        StagedFile file(path);
        file.open();
        for (int i = 0; i < 10; ++i)
          file.write(QByteArray(1000, 'n'));
        file.commit();
      });
    }
    // The reason is the system's own text for EFBIG, so the expected message is built from
    // strerror() and holds in any language.
    QCOMPARE(message, QStringLiteral("Cannot write file %1. %2")
                          .arg(quoted(path), QString::fromLocal8Bit(std::strerror(EFBIG))));
    QCOMPARE(readAll(path), QByteArray("[Old]\r\nkept=1\r\n"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Oblivion.ini")});
  }

  // A file written in place (here: one with a second name) whose write stops after its first
  // blocks were overwritten gets its old bytes back, under every name.
  void inPlaceWriteCutShortPutsTheOldBytesBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    const QString other = dir.filePath(QStringLiteral("Oblivion (2).ini"));
    QByteArray old = "[Old]\r\n";
    // Each line carries the size so far ("kept=7", then "kept=15"), so bytes put back at the wrong
    // place would show. The loop ends between 6000 and 6010 bytes: the old content fits under the
    // limit of 8192 set below, so it can be written back while that limit still holds, but the
    // 20000 new bytes cannot be written.
    while (old.size() < 6000)
      old += "kept=" + QByteArray::number(old.size()) + "\r\n";
    writeAll(path, old);
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QString message;
    {
      FileSizeLimit limit(8192);
      message = errorOf([&] {
        StagedFile file(path, StagedFile::Placement::InPlaceWhenNeeded);
        file.open();
        // A failed check here returns from the lambda only; the message then stays empty and the
        // comparison below fails as well.
        QVERIFY(file.writesInPlace());
        file.write(QByteArray(20000, 'n'));
        file.commit();
      });
    }
    QCOMPARE(message, QStringLiteral("Cannot write file %1. %2")
                          .arg(quoted(path), QString::fromLocal8Bit(std::strerror(EFBIG))));
    QCOMPARE(readAll(path), old);
    QCOMPARE(readAll(other), old);
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("Oblivion (2).ini"), QStringLiteral("Oblivion.ini")}));
  }
#endif

  void injectedFailureKeepsTheOldFile_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("prefix");
    const QString create = QStringLiteral("Cannot create file");
    const QString write = QStringLiteral("Cannot write file");
    const QString replace = QStringLiteral("Cannot replace file");
    QTest::newRow("create") << Operation::Create << true << create;
    QTest::newRow("write") << Operation::Write << true << write;
    // A failed flush is reported in the same words as a failed write.
    QTest::newRow("flush") << Operation::Flush << true << write;
    QTest::newRow("rename") << Operation::Rename << true << replace;
    QTest::newRow("write, no old file") << Operation::Write << false << write;
    QTest::newRow("rename, no old file") << Operation::Rename << false << replace;
  }
  void injectedFailureKeepsTheOldFile() {
    QFETCH(Operation, operation);
    QFETCH(bool, existing);
    QFETCH(QString, prefix);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    if (existing)
      writeAll(path, "old");
    QList<Operation> asked;
    QString message;
    {
      // The hook fails the chosen operation for whatever file it is asked about, but records only
      // the questions about the target. The last one recorded must be the one that failed: nothing
      // more is asked about the target after that.
      FaultHook hook([&](Operation op, const QString &file) {
        if (file == path)
          asked << op;
        return op == operation;
      });
      message = errorOf([&] { StagedFile::writeWhole(path, "new content"); });
    }
    // The three parts are the row's prefix, the quoted target and the text of the injected
    // failure; the temporary file's name must not appear.
    QCOMPARE(message,
             QStringLiteral("%1 %2. %3").arg(prefix, quoted(path), FileFaults::injectedReason()));
    QCOMPARE(asked.last(), operation); // the hook was asked about this file
    QCOMPARE(readAll(path), existing ? QByteArray("old") : QByteArray("<missing>"));
    QCOMPARE(entries(dir.path()),
             existing ? QStringList{QStringLiteral("Oblivion.ini")} : QStringList{});
    // With the hook gone, writing works again.
    StagedFile::writeWhole(path, "new content");
    QCOMPARE(readAll(path), QByteArray("new content"));
  }

  // A file written in place (here: one with a second name) changes only when it is put in place,
  // so a check made after finish() still sees the old file; then both names see the new one.
  void inPlaceWriteWaitsForTheReplace() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    const QString other = dir.filePath(QStringLiteral("Oblivion (2).ini"));
    // The old content has 28 bytes and the new one 3, so writing in place must also cut the file
    // down.
    writeAll(path, "old, and longer than the new");
    std::error_code error;
    // The standard library makes the link, as this test is not limited to Unix; where the file
    // system has no hard links the test is skipped.
    std::filesystem::create_hard_link(QFile::encodeName(path).toStdString(),
                                      QFile::encodeName(other).toStdString(), error);
    if (error)
      QSKIP("no hard links here");
    StagedFile file(path, StagedFile::Placement::InPlaceWhenNeeded);
    file.open();
    QVERIFY(file.writesInPlace());
    file.write("new");
    file.finish();
    QCOMPARE(readAll(path), QByteArray("old, and longer than the new"));
    file.replaceTarget();
    QCOMPARE(readAll(path), QByteArray("new"));
    QCOMPARE(readAll(other), QByteArray("new"));
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("Oblivion (2).ini"), QStringLiteral("Oblivion.ini")}));
    // The default placement replaces the file by a rename, as the description tables want.
    StagedFile::writeWhole(path, "renamed");
    // The rename gave path a new file of its own, so the other name keeps the earlier content: the
    // two names are no longer linked.
    QCOMPARE(readAll(other), QByteArray("new"));
  }

  // A file that must be new (a backup copy) never replaces one that took its name meanwhile.
  void newOnlyNeverReplacesAFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("000001.20260101-100000.bak"));
    StagedFile file(path, StagedFile::Placement::NewOnly);
    file.open();
    file.write("mine");
    // The other file appears between open() and commit(), so a check made only when opening would
    // miss it.
    writeAll(path, "theirs");
    const QString message = errorOf([&] { file.commit(); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot replace file %1. ").arg(quoted(path))),
             qPrintable(message));
    QCOMPARE(readAll(path), QByteArray("theirs"));
    QVERIFY(QFile::remove(path));
    StagedFile::writeWhole(path, "x"); // the default placement replaces, as before
    // Here the name is taken from the start. open() stands outside errorOf() and has to succeed;
    // the refusal is expected from commit(), even with nothing written.
    StagedFile again(path, StagedFile::Placement::NewOnly);
    again.open();
    QVERIFY(!errorOf([&] { again.commit(); }).isEmpty());
    QCOMPARE(readAll(path), QByteArray("x"));
  }

  void uncreatableTargets_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("a folder") << QStringLiteral("folder.ini");
    QTest::newRow("in a missing folder") << QStringLiteral("missing/game.ini");
    QTest::newRow("in a plain file") << QStringLiteral("plain/game.ini");
  }
  void uncreatableTargets() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    // The folder has something in it, so the listing below shows that neither the folder nor its
    // content was touched.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.ini/inner")));
    writeAll(dir.filePath(QStringLiteral("plain")), "x");
    const QString path = dir.filePath(name);
    const QString message = errorOf([&] { StagedFile::writeWhole(path, "new"); });
    const QString prefix = QStringLiteral("Cannot create file %1. ").arg(quoted(path));
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    QVERIFY2(message.size() > prefix.size(), qPrintable(message)); // with the system's reason
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("folder.ini"), QStringLiteral("plain")}));
    QCOMPARE(entries(dir.filePath(QStringLiteral("folder.ini"))),
             QStringList{QStringLiteral("inner")});
    QCOMPARE(readAll(dir.filePath(QStringLiteral("plain"))), QByteArray("x"));
  }

  void backupPutsTheOldVersionBack_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("failedBackups"); // injected failures before the hook lets one pass
    QTest::newRow("hard link") << true << 0;
    // One refused attempt makes the backup fall back from a link to a copy; the second attempt is
    // let through.
    QTest::newRow("copy where no link can be made") << true << 1;
    QTest::newRow("no old version: the new file goes") << false << 0;
  }
  void backupPutsTheOldVersionBack() {
    QFETCH(bool, existing);
    QFETCH(int, failedBackups);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.dbt"));
    if (existing)
      writeAll(path, "old");
    FaultHook hook([&](Operation op, const QString &) {
      // The count goes down only when a backup is asked for, because && skips the right side for
      // other operations. Starting from 1, the first question gives true and the second false;
      // from 0 none fails. The later backup in this test therefore passes too.
      return op == Operation::Backup && failedBackups-- > 0;
    });
    {
      FileBackup backup(path);
      StagedFile::writeWhole(path, "new");
      QCOMPARE(readAll(path), QByteArray("new"));
      backup.restore();
    }
    QCOMPARE(readAll(path), existing ? QByteArray("old") : QByteArray("<missing>"));
    QCOMPARE(entries(dir.path()),
             existing ? QStringList{QStringLiteral("Oblivion.dbt")} : QStringList{});
    // A backup that is not needed goes away and leaves the new version.
    {
      // Destroyed without restore(), the backup must remove what it kept and leave the target
      // alone.
      FileBackup backup(path);
      StagedFile::writeWhole(path, "newer");
    }
    QCOMPARE(readAll(path), QByteArray("newer"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Oblivion.dbt")});
  }

  void noBackupFailsBeforeAnythingChanges() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.dbt"));
    writeAll(path, "old");
    // Every attempt fails here, the link as well as the copy, so the constructor has to throw. The
    // caller thus learns that there is no way back before it writes anything.
    const FaultHook hook([](Operation op, const QString &) { return op == Operation::Backup; });
    QCOMPARE(errorOf([&] { FileBackup backup(path); }),
             QStringLiteral("Cannot keep the old version of file %1. %2")
                 .arg(quoted(path), FileFaults::injectedReason()));
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Oblivion.dbt")});
  }
};

// A class with Q_OBJECT in a .cpp file needs its moc output included in the same file, after the
// class.
VELDR_TEST(StagedFileTest)
#include "StagedFileTest.moc"
