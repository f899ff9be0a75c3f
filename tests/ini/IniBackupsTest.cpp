#include "TestRegistry.h"

#include "ini/IniBackups.h"
#include "ini/IniTree.h"
#include "ini/IniWriter.h"
#include "platform/Error.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

class IniBackupsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Two games' Oblivion.ini (My Games and the install folder, two Proton prefixes) keep their
  // copies apart: each is listed, pruned and named for its own file, whatever path leads to it.
  void copiesBelongToTheFileTheyWereMadeOf() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"mygames"_s) && QDir(dir.path()).mkpath(u"install"_s));
    const QString mine = dir.filePath(u"mygames/Oblivion.ini"_s);
    const QString other = dir.filePath(u"install/Oblivion.ini"_s);
    const QString folder = IniBackups::folderIn(dir.filePath(u"History"_s));
    TestRegistry::writeAll(other, "[Other]\r\n");
    const QString otherCopy = IniBackups::backUp(other, folder);
    QStringList made;
    for (int i = 0; i < IniBackups::kKept + 5; ++i) {
      TestRegistry::writeAll(mine, "[Mine]\r\nn=" + QByteArray::number(i) + "\r\n");
      made.prepend(IniBackups::backUp(mine, folder));
    }
    QCOMPARE(IniBackups::list(other, folder), QStringList{otherCopy});
    QCOMPARE(TestRegistry::readAll(otherCopy), QByteArray("[Other]\r\n"));
    QCOMPARE(IniBackups::list(mine, folder),
             made.mid(0, IniBackups::kKept) + QStringList{made.last()});
    // The copies' folder names the file they were made of; a link to it, or a file gone
    // meanwhile, finds the same copies.
    const QString own = QFileInfo(made.first()).absolutePath();
    QVERIFY(own != QFileInfo(otherCopy).absolutePath());
    QCOMPARE(IniBackups::folderOf(mine, folder), own);
    QCOMPARE(TestRegistry::readAll(own + u"/file.txt"_s), mine.toUtf8() + '\n');
#ifdef Q_OS_UNIX
    const QString link = dir.filePath(u"Oblivion.ini"_s);
    QVERIFY(QFile::link(mine, link));
    QCOMPARE(IniBackups::list(link, folder), IniBackups::list(mine, folder));
#endif
    QVERIFY(QFile::remove(mine));
    QCOMPARE(IniBackups::list(mine, folder).size(), IniBackups::kKept + 1);
  }

  // The order is the order of making, whatever the clock says (a time-zone change, the fall-back
  // of summer time, a wrong clock): the copy just made is the newest and is never dropped, and the
  // first one is kept.
  void copiesAreOrderedByMakingNotByTheClock_data() {
    QTest::addColumn<int>("step");     // seconds between the clock's readings at each copy
    QTest::addColumn<int>("lastBack"); // seconds the clock is set back for the last copy
    QTest::newRow("clock going on") << 60 << 0;
    QTest::newRow("the same second") << 0 << 0;
    QTest::newRow("clock going back") << -3600 << 0;
    // Among the others by its time, neither the newest nor the oldest.
    QTest::newRow("clock set back before the last copy") << 60 << (IniBackups::kKept + 5) * 60;
  }
  void copiesAreOrderedByMakingNotByTheClock() {
    QFETCH(int, step);
    QFETCH(int, lastBack);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"game.ini"_s);
    const QString folder = IniBackups::folderIn(dir.filePath(u"History"_s));
    const QDateTime start(QDate(2026, 10, 25), QTime(2, 30), Qt::UTC);
    const int count = IniBackups::kKept + 10;
    QStringList made;
    for (int i = 0; i < count; ++i) {
      TestRegistry::writeAll(file, QByteArray::number(i));
      const QDateTime now = start.addSecs(qint64(i) * step - (i + 1 == count ? lastBack : 0));
      made.prepend(IniBackups::backUp(file, folder, now));
      QCOMPARE(IniBackups::list(file, folder).first(), made.first());
    }
    QCOMPARE(IniBackups::list(file, folder),
             made.mid(0, IniBackups::kKept) + QStringList{made.last()});
    QCOMPARE(TestRegistry::readAll(made.first()), QByteArray::number(count - 1));
    QCOMPARE(TestRegistry::readAll(made.last()), QByteArray("0"));
    // The name gives the order and the moment in UTC.
    QCOMPARE(QFileInfo(made.last()).fileName(), u"000001.20261025-023000.bak"_s);
  }

  // The listing the backups dialog and veldr-ini-cli backups show: each copy's moment, size and
  // what it holds.
  void entriesTellTimeSizeAndKind() {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Oblivion.ini"_s);
    const QString folder = IniBackups::folderIn(dir.filePath(u"History"_s));
    const QDateTime noon(QDate(2026, 5, 17), QTime(12, 0, 5));
    TestRegistry::writeAll(file, "12345");
    IniBackups::backUp(file, folder, noon);
    IniBackups::keepEdits(file, "[Edited]\r\n", folder, noon.addSecs(1));
    const QList<IniBackups::Entry> entries = IniBackups::entries(file, folder);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].kind, IniBackups::Entry::Kind::UnsavedEdits);
    QCOMPARE(entries[0].size, 10);
    QCOMPARE(TestRegistry::readAll(entries[0].path), QByteArray("[Edited]\r\n"));
    QCOMPARE(entries[1].kind, IniBackups::Entry::Kind::Copy);
    QCOMPARE(entries[1].time, noon);
    QCOMPARE(entries[1].size, 5);
    QVERIFY(IniBackups::entries(dir.filePath(u"other.ini"_s), folder).isEmpty());
  }

  // Copies of earlier versions, named by the file name alone, stay readable and are never
  // dropped; they are listed for a file of that name while no other file of that name has copies
  // of its own, since they might be that file's.
  void oldCopiesStayReadable() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"a"_s) && QDir(dir.path()).mkpath(u"b"_s));
    const QString a = dir.filePath(u"a/Oblivion.ini"_s);
    const QString b = dir.filePath(u"b/Oblivion.ini"_s);
    const QString folder = IniBackups::folderIn(dir.filePath(u"History"_s));
    QVERIFY(QDir().mkpath(folder));
    const QString older = folder + u"/Oblivion.ini.20250101-100000.bak"_s;
    const QString newer = folder + u"/Oblivion.ini.20250101-100000-2.bak"_s;
    TestRegistry::writeAll(older, "old 1");
    TestRegistry::writeAll(newer, "old 2");
    TestRegistry::writeAll(folder + u"/game.ini.20250101-100000.bak"_s, "another name");
    TestRegistry::writeAll(a, "[A]");
    for (int i = 0; i < IniBackups::kKept + 2; ++i)
      IniBackups::backUp(a, folder);
    const QList<IniBackups::Entry> entries = IniBackups::entries(a, folder);
    QCOMPARE(entries.size(), IniBackups::kKept + 1 + 2);
    QCOMPARE(entries[entries.size() - 2].path, newer);
    QCOMPARE(entries.last().path, older);
    QCOMPARE(entries.last().kind, IniBackups::Entry::Kind::OldCopy);
    QCOMPARE(entries.last().time, QDateTime(QDate(2025, 1, 1), QTime(10, 0)));
    QCOMPARE(entries.last().size, 5);

    TestRegistry::writeAll(b, "[B]");
    IniBackups::backUp(b, folder);
    QCOMPARE(IniBackups::entries(a, folder).size(), IniBackups::kKept + 1);
    QCOMPARE(IniBackups::entries(b, folder).size(), 1);
    QCOMPARE(TestRegistry::readAll(older), QByteArray("old 1"));
  }

  // A file name as long as the system allows, in characters of one to four bytes: the save's
  // temporary name and the copies' folder are cut short to fit, at a whole character. Any name
  // keeps one series of copies.
  void unusualFileNamesAreSavedAndBackedUp_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("255 one-byte characters") << QString(251, u'a') + u".ini"_s;
    QTest::newRow("three-byte characters") << QString(83, QChar(0x20AC)) + u".ini"_s;
    QString emoji;
    for (int i = 0; i < 62; ++i)
      emoji += QString::fromUcs4(U"\U0001F600", 1);
    QTest::newRow("four-byte characters") << emoji + u".ini"_s;
    QTest::newRow("four-byte characters after one byte") << u"a"_s + emoji + u".ini"_s;
    // Written beside the copies, the path is still told from every other.
    QTest::newRow("a line end in the name") << u"Oblivion\n.ini"_s;
  }
  void unusualFileNamesAreSavedAndBackedUp() {
    // Windows keeps paths under 260 characters and refuses a line end in a name.
    VELDR_UNIX_ONLY("names as long as the file system allows, and a line end in a name");
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    TestRegistry::writeAll(file, "[Old]\r\n");
    const QString folder = IniBackups::folderIn(dir.filePath(u"History"_s));
    const QString copy = IniBackups::backUp(file, folder);
    QCOMPARE(IniBackups::list(file, folder), QStringList{copy});
    QCOMPARE(TestRegistry::readAll(copy), QByteArray("[Old]\r\n"));
    // The folder's name begins with whole characters of the file's name.
    const QStringList folders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    const QString own = folders.first();
    QVERIFY2(name.startsWith(own.left(own.lastIndexOf(u'-'))), qPrintable(own));
    // The next copy goes into the same folder.
    const QString next = IniBackups::backUp(file, folder);
    QCOMPARE(IniBackups::list(file, folder), (QStringList{next, copy}));
    QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    IniTree tree;
    tree.appendTopLevel("[New]");
    IniWriter::save(tree, file);
    QCOMPARE(TestRegistry::readAll(file), QByteArray("[New]\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
  }

  void aFailedCopyLeavesNothingAndSaysWhy() {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"game.ini"_s);
    TestRegistry::writeAll(file, "[A]");
    const QString folder = IniBackups::folderIn(dir.filePath(u"History"_s));
    FileFaults::setHook([](FileFaults::Operation operation, const QString &) {
      return operation == FileFaults::Operation::Flush;
    });
    QString message;
    try {
      IniBackups::backUp(file, folder);
    } catch (const VeldrError &error) {
      message = error.message();
    }
    FileFaults::setHook({});
    QVERIFY2(message.startsWith(u"Cannot keep the old version of file \""_s +
                                QDir::toNativeSeparators(file)),
             qPrintable(message));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(TestRegistry::readAll(file), QByteArray("[A]"));
    QVERIFY_THROWS_EXCEPTION(VeldrError,
                             IniBackups::backUp(dir.filePath(u"missing.ini"_s), folder));
  }

#ifdef Q_OS_UNIX
  // A FIFO put where the file was would block the copy's open until some program writes into it:
  // only a regular file is copied, the others are refused at once.
  void onlyARegularFileIsCopied() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"Oblivion.ini"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = IniBackups::folderIn(dir.filePath(u"History"_s));
    QString message;
    try {
      IniBackups::backUp(fifo, folder);
    } catch (const VeldrError &error) {
      message = error.message();
    }
    QCOMPARE(message,
             u"Cannot keep the old version of file \"%1\". It is not a regular file."_s.arg(fifo));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
#endif
};

VELDR_TEST(IniBackupsTest)
#include "IniBackupsTest.moc"
