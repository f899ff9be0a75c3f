#include "TestRegistry.h"

#include "games/GameFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using TestRegistry::writeAll;

namespace {
// A list of names written as one text, parted by blanks.
QStringList names(const char *text) {
  return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

// The entries of a folder, sub-folders with "/", or "<none>" when it is gone.
QStringList entries(const QString &folder) {
  if (!QFileInfo(folder).isDir())
    return {QStringLiteral("<none>")};
  QStringList names;
  for (const QFileInfo &entry : QDir(folder).entryInfoList(
           QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
    names << entry.fileName() + (entry.isDir() ? QStringLiteral("/") : QString());
  return names;
}
} // namespace

class GameFolderTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Removing a game takes its own files only: its table pair and, in a folder of its own, the
  // index files; the folder goes only when that leaves it empty and no other game names it.
  void removeGameFiles_data() {
    QTest::addColumn<QStringList>("files"); // in the folder "Gra"; a name ending in "/" is a folder
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QStringList>("left"); // what the folder holds afterwards
    QTest::newRow("own tables only")
        << names("Gothic.dbf Gothic.dbt cc.cdx") << false << names("<none>");
    QTest::newRow("tables in another letter case")
        << names("GOTHIC.DBF gothic.DBT DD.CDX") << false << names("<none>");
    QTest::newRow("the user's files stay")
        << names("Gothic.dbf Gothic.dbt tt.cdx readme.txt Saves/ Gothic2.dbf") << false
        << names("Gothic2.dbf Saves/ readme.txt");
    QTest::newRow("shared folder: the other game's files and the index stay")
        << names("Gothic.dbf Gothic.dbt cc.cdx Risen.dbf") << true << names("Risen.dbf cc.cdx");
    QTest::newRow("shared folder left empty stays") << names("Gothic.dbf") << true << QStringList();
  }
  void removeGameFiles() {
    QFETCH(QStringList, files);
    QFETCH(bool, shared);
    QFETCH(QStringList, left);
    QTemporaryDir program;
    const QString folder = program.filePath(QStringLiteral("Gra"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString &file : files) {
      if (file.endsWith(u'/'))
        QVERIFY(QDir(folder).mkpath(file));
      else
        writeAll(QDir(folder).filePath(file), "x");
    }
    const GameFolder::Removal removal = GameFolder::removeGameFiles(
        program.path() + u'/', QStringLiteral("Gra"), QStringLiteral("Gothic"), shared);
    QCOMPARE(entries(folder), left);
    QCOMPARE(removal.folderRemoved, left == QStringList{QStringLiteral("<none>")});
    QCOMPARE(removal.kept, removal.folderRemoved ? QStringList() : left);
  }

  // Nothing outside the program folder is touched, nor the program folder itself, nor anything
  // through a link.
  void removeOnlyInsideTheProgramFolder() {
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("program"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(outside));
    writeAll(outside + QStringLiteral("/Gothic.dbf"), "x");
    writeAll(program + QStringLiteral("/Gothic.dbf"), "x");
    QVERIFY(QFile::link(outside, program + QStringLiteral("/Link")));
    for (const QString &subDir : {QStringLiteral("../outside"), QStringLiteral("."),
                                  QStringLiteral("Link"), QString(), outside}) {
      const GameFolder::Removal removal =
          GameFolder::removeGameFiles(program + u'/', subDir, QStringLiteral("Gothic"), false);
      QVERIFY(!removal.folderRemoved);
    }
    QCOMPARE(entries(outside), QStringList{QStringLiteral("Gothic.dbf")});
#ifdef Q_OS_WIN
    // There QFile::link() makes a shortcut, a file.
    const QString link = QStringLiteral("Link");
#else
    const QString link = QStringLiteral("Link/");
#endif
    QCOMPARE(entries(program), (QStringList{QStringLiteral("Gothic.dbf"), link}));
  }

  // A folder of other files is named when a game would take it; one holding the game's table,
  // an empty one or a missing one is the game's without a word.
  void foreignEntries() {
    QTemporaryDir program;
    const QString folder = program.filePath(QStringLiteral("Mods"));
    QCOMPARE(GameFolder::foreignEntries(folder, QStringLiteral("Mods")), QStringList());
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(GameFolder::foreignEntries(folder, QStringLiteral("Mods")), QStringList());
    QVERIFY(QDir(folder).mkpath(QStringLiteral("Saves")));
    writeAll(folder + QStringLiteral("/a.txt"), "x");
    QCOMPARE(GameFolder::foreignEntries(folder, QStringLiteral("Mods")),
             (QStringList{QStringLiteral("Saves/"), QStringLiteral("a.txt")}));
    writeAll(folder + QStringLiteral("/MODS.DBF"), "x");
    QCOMPARE(GameFolder::foreignEntries(folder, QStringLiteral("Mods")), QStringList());
  }

  void listed() {
    QCOMPARE(GameFolder::listed({QStringLiteral("a"), QStringLiteral("b/")}),
             QStringLiteral("a, b/"));
    QCOMPARE(GameFolder::listed(names("1 2 3 4 5 6 7")), QStringLiteral("1, 2, 3, 4, 5, … (7)"));
  }
};

VELDR_TEST(GameFolderTest)
#include "GameFolderTest.moc"
