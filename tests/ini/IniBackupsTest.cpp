#include "TestRegistry.h"

#include "ini/IniBackups.h"
#include "platform/Error.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class IniBackupsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void copiesAreNamedByTheMomentAndNeverOverwritten() {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Oblivion.ini"_s);
    const QString folder = IniBackups::folderIn(dir.filePath(u"History"_s));
    const QDateTime noon(QDate(2026, 5, 17), QTime(12, 0, 5));
    TestRegistry::writeAll(file, "[A]\r\nk=1\r\n");
    const QString first = IniBackups::backUp(file, folder, noon);
    QCOMPARE(first, dir.filePath(u"History/INI/Oblivion.ini.20260517-120005.bak"_s));
    TestRegistry::writeAll(file, "[A]\r\nk=2\r\n");
    const QString second = IniBackups::backUp(file, folder, noon);
    QCOMPARE(QFileInfo(second).fileName(), u"Oblivion.ini.20260517-120005-2.bak"_s);
    QCOMPARE(TestRegistry::readAll(first), QByteArray("[A]\r\nk=1\r\n"));
    QCOMPARE(TestRegistry::readAll(second), QByteArray("[A]\r\nk=2\r\n"));
    IniBackups::backUp(file, folder, noon.addSecs(1));
    // Newest first; the copies of another file are not among them.
    TestRegistry::writeAll(dir.filePath(u"Oblivion.ini2"_s), "x");
    IniBackups::backUp(dir.filePath(u"Oblivion.ini2"_s), folder, noon.addSecs(9));
    QCOMPARE(IniBackups::list(u"Oblivion.ini"_s, folder),
             (QStringList{folder + u"/Oblivion.ini.20260517-120006.bak"_s, second, first}));
  }

  // The listing the backups dialog and veldr-ini-cli backups show: each copy's moment and size.
  void entriesTellTimeAndSize() {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Oblivion.ini"_s);
    const QString folder = IniBackups::folderIn(dir.filePath(u"History"_s));
    const QDateTime noon(QDate(2026, 5, 17), QTime(12, 0, 5));
    TestRegistry::writeAll(file, "12345");
    IniBackups::backUp(file, folder, noon);
    TestRegistry::writeAll(file, "1");
    IniBackups::backUp(file, folder, noon);
    const QList<IniBackups::Entry> entries = IniBackups::entries(u"Oblivion.ini"_s, folder);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].path, folder + u"/Oblivion.ini.20260517-120005-2.bak"_s);
    QCOMPARE(entries[0].size, 1);
    QCOMPARE(entries[1].time, noon);
    QCOMPARE(entries[1].size, 5);
    QVERIFY(IniBackups::entries(u"other.ini"_s, folder).isEmpty());
  }

  void theNewestAndTheOldestAreKept() {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"game.ini"_s);
    const QString folder = IniBackups::folderIn(dir.filePath(u"History"_s));
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
    QStringList made;
    for (int i = 0; i < IniBackups::kKept + 5; ++i) {
      TestRegistry::writeAll(file, QByteArray::number(i));
      made.prepend(IniBackups::backUp(file, folder, start.addSecs(i * 60)));
    }
    QCOMPARE(IniBackups::list(u"game.ini"_s, folder),
             made.mid(0, IniBackups::kKept) + QStringList{made.last()});
    QCOMPARE(TestRegistry::readAll(made.last()), QByteArray("0"));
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
};

VELDR_TEST(IniBackupsTest)
#include "IniBackupsTest.moc"
