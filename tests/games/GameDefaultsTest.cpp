/*
 * Runs the default INI lookup as a table of cases. Each row gets its own FakeHome with an install
 * folder, optionally holding one file, and a GameEntry made from the row; the path that comes back
 * is then compared with the expected one.
 */
#include "GameFixture.h"

#include "games/GameDefaults.h"

// A game's default INI: the file its entry names, else the default game's file in its install
// folder.
class GameDefaultsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void defaultIniPath_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("installFile"); // written into the install folder; "" for none
    QTest::addColumn<bool>("withInstallDir");
    QTest::addColumn<QString>("expected"); // relative to the install folder, or as listed
    // The entry names no file, so the folder is searched; the result must carry the spelling found
    // on disk, not the usual one.
    QTest::newRow("install folder's file, in its own letter case")
        << QStringLiteral("Oblivion") << QString() << QStringLiteral("OBLIVION_default.INI") << true
        << QStringLiteral("install/OBLIVION_default.INI");
    // Both candidates are given and the entry's wins. Nothing here creates /mods/my_default.ini,
    // so a listed path comes back whether or not it exists.
    QTest::newRow("named in the list: that file, blanks dropped")
        << QStringLiteral("oblivion") << QStringLiteral(" /mods/my_default.ini ")
        << QStringLiteral("Oblivion_default.ini") << true << QStringLiteral("/mods/my_default.ini");
    // A non-empty result is no proof that the file exists.
    QTest::newRow("no file in the folder: its name there")
        << QStringLiteral("Oblivion") << QString() << QString() << true
        << QStringLiteral("install/Oblivion_default.ini");
    QTest::newRow("no install folder")
        << QStringLiteral("Oblivion") << QString() << QString() << false << QString();
    // The file is there, yet "Oblivion GOTY" gets nothing: the name must match whole, not by its
    // beginning.
    QTest::newRow("another game: only what its entry names")
        << QStringLiteral("Oblivion GOTY") << QString() << QStringLiteral("Oblivion_default.ini")
        << true << QString();
    QTest::newRow("another game, named") << QStringLiteral("Gothic") << QStringLiteral("/g/d.ini")
                                         << QString() << false << QStringLiteral("/g/d.ini");
  }

  void defaultIniPath() {
    QFETCH(QString, name);
    QFETCH(QString, listed);
    QFETCH(QString, installFile);
    QFETCH(bool, withInstallDir);
    QFETCH(QString, expected);
    FakeHome home;
    // Made for rows without an install folder too: there the empty argument decides, not the disk.
    home.mkdir(QStringLiteral("install"));
    if (!installFile.isEmpty())
      home.write(QStringLiteral("install/") + installFile, "[General]\r\n");
    GameEntry game;
    game.name = name;
    game.defaultIni = listed;
    const QString installDir = withInstallDir ? home.path(QStringLiteral("install")) : QString();
    // The temporary folder's path is known only at run time, so "install/..." is completed here.
    QCOMPARE(GameDefaults::DefaultIniPath(game, installDir),
             expected.startsWith(QLatin1String("install/")) ? home.path(expected) : expected);
  }
};

VELDR_TEST(GameDefaultsTest)
#include "GameDefaultsTest.moc"
