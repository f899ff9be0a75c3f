/*
 * Checks how a game install is found in Wine prefixes and Steam libraries, which INI file goes
 * with it and how it is then started. Each case builds a throwaway home folder with registry text,
 * launcher files and folders, passes its environment to the lookup and compares the returned
 * location with paths under that home. That location is in several tests the input of the launch
 * step, so one case covers the way from files on disk to the final command or URL. Functions
 * ending in _data run first and fill a table, and the function of the same name without the ending
 * then runs once per row with a new home.
 */
#include "GameFixture.h"

#include "games/SteamLibraries.h"

#include <QDirIterator>

namespace {

const QByteArray kPersonal = R"(C:\\users\\steamuser\\Documents)";

// Every path under the folder with its size and time, to show that nothing was written.
QStringList snapshot(const QString &folder) {
  // The path, the size and the modification time in milliseconds go into one string, so a new
  // file, a removed file and a file rewritten with the same length each change the list.
  QStringList entries;
  // Hidden entries must be included: the prefixes and launcher folders sit under names that start
  // with a dot, such as .wine, and without the flag the walk would pass them by and two snapshots
  // would match whatever happened there.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    entries += it.filePath() + u' ' + QString::number(it.fileInfo().size()) + u' ' +
               QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
  }
  // The iterator promises no order, so the entries are sorted to make two snapshots comparable
  // with a plain list comparison.
  entries.sort();
  return entries;
}

} // namespace

// The class has no members: the fake home is a local of each test function and nothing carries
// over from one row or test to the next. A new test should likewise make its own home, because a
// leftover prefix would change which one comes first.
class GameLocationTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The Steam game in a second library that libraryfolders.vdf lists, in either place and
  // format, with its key in either registry view.
  void protonPrefixInSecondLibrary_data() {
    QTest::addColumn<QString>("vdfFolder");
    QTest::addColumn<bool>("olderFormat");
    QTest::addColumn<QString>("app");
    QTest::addColumn<bool>("wow6432");
    // The game's folder through Z: (the fake home stands for "/"), or as Windows Steam has it,
    // a folder the prefix does not hold: the game is then found in its library.
    QTest::addColumn<QByteArray>("installedPath");
    // Both spellings have to end at the same folder. Z:\Gry\SteamLibrary\... maps straight to
    // Gry/SteamLibrary in the fake home, while the C: path leads to nothing in the prefix, so the
    // lookup must go by the library that holds the prefix. Both end in a separator, which is why
    // the expected install folder ends in a slash in every row.
    const QByteArray throughZ = R"(Z:\\Gry\\SteamLibrary\\steamapps\\common\\Oblivion\\)";
    const QByteArray windowsSteam =
        R"(C:\\Program Files (x86)\\Steam\\steamapps\\common\\oblivion\\)";
    QTest::newRow("steamapps, current format, 64-bit prefix")
        << QStringLiteral("steamapps") << false << QStringLiteral("22330") << true << throughZ;
    QTest::newRow("config, current format, 32-bit key")
        << QStringLiteral("config") << false << QStringLiteral("900883") << false << windowsSteam;
    QTest::newRow("steamapps, older format")
        << QStringLiteral("steamapps") << true << QStringLiteral("22330") << false << windowsSteam;
    QTest::newRow("config, older format, 64-bit prefix")
        << QStringLiteral("config") << true << QStringLiteral("900883") << true << throughZ;
  }
  void protonPrefixInSecondLibrary() {
    QFETCH(QString, vdfFolder);
    QFETCH(bool, olderFormat);
    QFETCH(QString, app);
    QFETCH(bool, wow6432);
    QFETCH(QByteArray, installedPath);
    FakeHome home;
    const QString library = home.path(QStringLiteral("Gry/SteamLibrary"));
    const QByteArray listed = QFile::encodeName(library);
    // The two formats differ in where the path stands. In the older one the value of "1" is the
    // path itself, next to keys such as "ContentStatsID" that name no library; in the current one
    // "1" is a block with a "path" inside, and "0" is Steam's own folder.
    home.write(
        QStringLiteral(".local/share/Steam/") + vdfFolder + QStringLiteral("/libraryfolders.vdf"),
        olderFormat ? "\"LibraryFolders\"\n{\n\t\"ContentStatsID\"\t\t\"-1\"\n\t\"1\"\t\t\"" +
                          listed + "\"\n}\n"
                    : "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                          QFile::encodeName(home.path(QStringLiteral(".local/share/Steam"))) +
                          "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + listed +
                          "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"" + app.toLatin1() +
                          "\"\t\t\"1\"\n\t\t}\n\t}\n}\n");
    const QString prefix =
        home.protonPrefix(QStringLiteral("Gry/SteamLibrary"), app,
                          Reg::game(installedPath, wow6432), Reg::shellFolders(kPersonal));
    home.mkdir(QStringLiteral("Gry/SteamLibrary/steamapps/common/Oblivion"));
    // The executable has to exist, not just its folder: LaunchFor gives no launch for an install
    // folder without one, and the check of the URL below would fail.
    home.write(QStringLiteral("Gry/SteamLibrary/steamapps/common/Oblivion/Oblivion.exe"), "MZ");
    home.mkdir(QStringLiteral("Gry/SteamLibrary/steamapps/compatdata/"
                              "22380/pfx")); // another game's prefix is never looked at

    const DefaultGameLocation location = GameRegistry::forWinePrefixes(home.env())->locate();
    QCOMPARE(location.prefix, prefix);
    QCOMPARE(location.steamAppId, app);
    QCOMPARE(location.installDir, library + QStringLiteral("/steamapps/common/Oblivion/"));
    QCOMPARE(location.personalDir, prefix + QStringLiteral("/drive_c/users/steamuser/Documents"));

    const GameLaunch launch = LaunchFor(location);
    QCOMPARE(launch.kind, GameLaunch::Kind::Url);
    QCOMPARE(launch.url, QStringLiteral("steam://rungameid/") + app);
  }

  // $WINEPREFIX comes first, then the Proton prefixes, then ~/.wine; the first whose registry
  // names the install folder wins and gives the documents folder too.
  void prefixOrder_data() {
    // The winner is decided by the registry and not by which prefixes exist, as all three folders
    // are made in every row. In the "~/.wine last" row $WINEPREFIX is set and its prefix is there,
    // but it does not name the game, so the search goes on past it. In the last row the "env"
    // prefix does name the game, yet without the variable it is not tried.
    QTest::addColumn<QStringList>("withGame"); // of "env", "proton", "wine"
    QTest::addColumn<bool>("setWinePrefix");
    QTest::addColumn<QString>("winner");
    const QString env = QStringLiteral("env"), proton = QStringLiteral("proton"),
                  wine = QStringLiteral("wine");
    QTest::newRow("$WINEPREFIX first") << QStringList{env, proton, wine} << true << env;
    QTest::newRow("Proton before ~/.wine") << QStringList{proton, wine} << true << proton;
    QTest::newRow("~/.wine last") << QStringList{wine} << true << wine;
    QTest::newRow("no $WINEPREFIX") << QStringList{env, wine} << false << wine;
  }
  void prefixOrder() {
    QFETCH(QStringList, withGame);
    QFETCH(bool, setWinePrefix);
    QFETCH(QString, winner);
    FakeHome home;
    const QHash<QString, QString> relative{
        {QStringLiteral("env"), QStringLiteral("prefixes/mine")},
        {QStringLiteral("proton"),
         QStringLiteral(".steam/debian-installation/steamapps/compatdata/22330/pfx")},
        {QStringLiteral("wine"), QStringLiteral(".wine")}};
    for (auto it = relative.begin(); it != relative.end(); ++it) {
      const QByteArray name = it.key().toLatin1();
      home.prefix(*it,
                  withGame.contains(it.key()) ? Reg::game(R"(C:\\Games\\)" + name) : QByteArray(),
                  Reg::shellFolders(R"(C:\\users\\steamuser\\)" + name));
      // The install folder is made even in a prefix that does not name the game. The registry is
      // then the one thing that differs, and a lookup that went by folders alone would pick the
      // wrong prefix.
      home.mkdir(*it + QStringLiteral("/drive_c/Games/") + it.key());
    }
    const LocatorEnvironment env =
        home.env(setWinePrefix ? home.path(relative[QStringLiteral("env")]) : QString());
    const DefaultGameLocation location = GameRegistry::forWinePrefixes(env)->locate();
    const QString prefix = home.path(relative[winner]);
    QCOMPARE(location.prefix, prefix);
    QCOMPARE(location.installDir, prefix + QStringLiteral("/drive_c/Games/") + winner);
    QCOMPARE(location.personalDir, prefix + QStringLiteral("/drive_c/users/steamuser/") + winner);
    // The app number comes from the prefix's own path, compatdata/22330/pfx, so it is empty for
    // the two prefixes that lie elsewhere.
    QCOMPARE(location.steamAppId,
             winner == QLatin1String("proton") ? QStringLiteral("22330") : QString());
  }

  // Steam leaves a Proton prefix behind when the game is uninstalled: its registry still names
  // the game, but the install folder is gone. Such a prefix does not count: a Wine install beside
  // it is found, and without one no install folder is.
  void staleProtonPrefix() {
    FakeHome home;
    // No folder is made for this registry value, in the prefix or in the library, and that is what
    // makes the prefix stale. The Wine prefix below gets its folder, so it wins although it comes
    // later in the order.
    const QString proton = home.protonPrefix(
        QStringLiteral(".local/share/Steam"), QStringLiteral("22330"),
        Reg::game(R"(C:\\Program Files (x86)\\Steam\\steamapps\\common\\Oblivion\\)"),
        Reg::shellFolders(kPersonal));
    const QString wine = home.prefix(QStringLiteral(".wine"), Reg::game(R"(C:\\Gry\\Oblivion)"),
                                     Reg::shellFolders(kPersonal));
    home.mkdir(QStringLiteral(".wine/drive_c/Gry/Oblivion"));
    DefaultGameLocation location = GameRegistry::forWinePrefixes(home.env())->locate();
    QCOMPARE(location.prefix, wine);
    QCOMPARE(location.installDir, wine + QStringLiteral("/drive_c/Gry/Oblivion"));

    // With this folder gone both registries name an install that does not exist. The prefix and
    // the install folder are settled separately: the second is now empty, while the first goes
    // back to the Proton prefix, first in the order. Code that uses a location can't take a filled
    // prefix as a sign that the game was found.
    QVERIFY(QDir(wine + QStringLiteral("/drive_c/Gry")).removeRecursively());
    location = GameRegistry::forWinePrefixes(home.env())->locate();
    QCOMPARE(location.installDir, QString());
    // The documents folder still comes from the first prefix there is.
    QCOMPARE(location.prefix, proton);
  }

  // No prefix names the game: the documents folder comes from the first prefix with a registry,
  // in the order the prefixes are tried.
  void documentsFromTheFirstPrefix_data() {
    QTest::addColumn<QStringList>("prefixes"); // relative; each without the game
    // The index is 1 in each row: the expected prefix is the second in the list and so the one
    // made last. A lookup that followed the order of creation would return the other one.
    QTest::addColumn<int>("first");            // the one expected
    QTest::newRow("Proton before ~/.wine")
        << QStringList{QStringLiteral(".wine"),
                       QStringLiteral(".local/share/Steam/steamapps/compatdata/22330/pfx")}
        << 1;
    QTest::newRow("Bottles before ~/.wine")
        << QStringList{QStringLiteral(".wine"), QStringLiteral(".local/share/bottles/bottles/Gry")}
        << 1;
    QTest::newRow("Heroic before Bottles")
        << QStringList{QStringLiteral(".local/share/bottles/bottles/Gry"),
                       QStringLiteral("Games/Heroic/Prefixes/default/Oblivion")}
        << 1;
    QTest::newRow("Proton before Heroic")
        << QStringList{QStringLiteral("Games/Heroic/Prefixes/default/Oblivion"),
                       QStringLiteral(".steam/steam/steamapps/compatdata/900883/pfx")}
        << 1;
  }
  void documentsFromTheFirstPrefix() {
    QFETCH(QStringList, prefixes);
    QFETCH(int, first);
    FakeHome home;
    // The one-newline text gives the prefix a registry without the game's key. The documents
    // folder is named after the prefix's last path component, for example users/steamuser/pfx for
    // the Proton one, so the result shows whose registry was read.
    for (const QString &prefix : prefixes)
      home.prefix(
          prefix, "\n",
          Reg::shellFolders(R"(C:\\users\\steamuser\\)" + QFileInfo(prefix).fileName().toUtf8()));
    const DefaultGameLocation location = GameRegistry::forWinePrefixes(home.env())->locate();
    const QString expected = home.path(prefixes[first]);
    QCOMPARE(location.prefix, expected);
    QCOMPARE(location.personalDir, expected + QStringLiteral("/drive_c/users/steamuser/") +
                                       QFileInfo(expected).fileName());
  }

  // The prefixes that Heroic, Bottles and Lutris make for GOG's or Epic's Oblivion are tried
  // after Steam's and before ~/.wine; each holds the game's key as a Wine install does.
  void launcherPrefixes_data() {
    QTest::addColumn<QString>("prefix");     // relative to the home
    QTest::addColumn<QString>("file");       // a launcher's file naming it; empty: none
    QTest::addColumn<QByteArray>("content"); // "PREFIX" stands for the prefix's path
    QTest::newRow("Heroic's default folder")
        << QStringLiteral("Games/Heroic/Prefixes/default/The Elder Scrolls IV") << QString()
        << QByteArray();
    // The prefix sits one level down, inside the object named after the game. Beside that object
    // stand "version", a string, and "explicit", a boolean, so the reader has to step over
    // top-level values that are no objects.
    QTest::newRow("Heroic's game settings")
        << QStringLiteral("Wine/oblivion")
        << QStringLiteral(".config/heroic/GamesConfig/1458058109.json")
        << QByteArray("{\n  \"1458058109\": {\n    \"autoInstallDxvk\": true,\n    \"winePrefix\": "
                      "\"PREFIX\",\n    \"wineVersion\": {\"bin\": \"/usr/bin/wine\", \"name\": "
                      "\"Wine Default\", \"type\": \"wine\"}\n  },\n  \"version\": \"v0\",\n  "
                      "\"explicit\": true\n}\n");
    // "~/" is the home folder, here one that no folder scan would find.
    QTest::newRow("Heroic's Proton prefix with pfx inside, named from the home")
        << QStringLiteral("Wine/Heroic/Oblivion/pfx")
        << QStringLiteral(".config/heroic/GamesConfig/a.json")
        << QByteArray("{\"a\": {\"winePrefix\": \"~/Wine/Heroic/Oblivion\"}}");
    QTest::newRow("Lutris, named from the home")
        << QStringLiteral("Wine/oblivion") << QStringLiteral(".config/lutris/games/oblivion.yml")
        << QByteArray("game:\n  prefix: ~/Wine/oblivion\n");
    QTest::newRow("a bottle") << QStringLiteral(".local/share/bottles/bottles/GOG-Games")
                              << QString() << QByteArray();
    QTest::newRow("a bottle of the Flatpak")
        << QStringLiteral(".var/app/com.usebottles.bottles/data/bottles/bottles/Oblivion")
        << QString() << QByteArray();
    // PREFIX occurs twice here, in the exe line and in the prefix line, and both are replaced. The
    // value to be found is the indented "prefix" under "game", not the path in the line above it.
    QTest::newRow("Lutris")
        << QStringLiteral("Games/the-elder-scrolls-iv-oblivion")
        << QStringLiteral(".config/lutris/games/the-elder-scrolls-iv-oblivion-1693.yml")
        << QByteArray("game:\n  exe: PREFIX/drive_c/GOG Games/Oblivion/Oblivion.exe\n"
                      "  prefix: PREFIX\ngame_slug: the-elder-scrolls-iv-oblivion\n"
                      "name: 'The Elder Scrolls IV: Oblivion'\nrunner: wine\nwine:\n  version: "
                      "lutris-7.2\n");
    // This row differs from the one above in three ways the reader must accept: four blanks of
    // indent, quotes around the value, and the file in the data folder instead of the
    // configuration folder.
    QTest::newRow("Lutris, quoted, in the data folder")
        << QStringLiteral("Games/oblivion")
        << QStringLiteral(".local/share/lutris/games/oblivion.yml")
        << QByteArray("game:\n    prefix: \"PREFIX\"\n");
  }
  void launcherPrefixes() {
    QFETCH(QString, prefix);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    FakeHome home;
    // A Wine install in ~/.wine too, which comes after every launcher's.
    home.prefix(QStringLiteral(".wine"), Reg::game(R"(C:\\Games\\Oblivion)"), "\n");
    home.mkdir(QStringLiteral(".wine/drive_c/Games/Oblivion"));
    // This prefix gets a documents entry and the .wine one above does not, and their install
    // folders differ as well (GOG Games/Oblivion against Games/Oblivion), so each comparison below
    // tells the two apart.
    const QString path =
        home.prefix(prefix, Reg::game(R"(C:\\GOG Games\\Oblivion)"), Reg::shellFolders(kPersonal));
    home.mkdir(prefix + QStringLiteral("/drive_c/GOG Games/Oblivion"));
    if (!file.isEmpty()) {
      const QString named = prefix.endsWith(QLatin1String("/pfx")) ? QFileInfo(path).path() : path;
      home.write(file, QByteArray(content).replace("PREFIX", QFile::encodeName(named)));
    }
    const DefaultGameLocation location = GameRegistry::forWinePrefixes(home.env())->locate();
    QCOMPARE(location.prefix, path);
    QCOMPARE(location.installDir, path + QStringLiteral("/drive_c/GOG Games/Oblivion"));
    QCOMPARE(location.personalDir, path + QStringLiteral("/drive_c/users/steamuser/Documents"));
    // An empty app number marks the install as not Steam's, and LaunchFor must not build a Steam
    // URL for it.
    QCOMPARE(location.steamAppId, QString());
  }

  // Launchers' files that lead nowhere, or are no files at all, are passed over.
  void launcherFilesThatLeadNowhere() {
    FakeHome home;
    // Each file fails at another step: a number where a string belongs, text that is no JSON, a
    // path that is not absolute, a folder that has a file's name, an absolute path that does not
    // exist, and a key without a value. One bad file must not end the scan, so the list still
    // holds the .wine prefix and nothing else.
    home.write(QStringLiteral(".config/heroic/GamesConfig/a.json"), "{\"a\": {\"winePrefix\": 5}}");
    home.write(QStringLiteral(".config/heroic/GamesConfig/b.json"), "not json");
    home.write(QStringLiteral(".config/heroic/GamesConfig/c.json"),
               "{\"c\": {\"winePrefix\": \"relative/path\"}}");
    home.mkdir(QStringLiteral(".config/heroic/GamesConfig/d.json"));
    home.write(QStringLiteral(".config/lutris/games/x.yml"), "game:\n  prefix: /nonexistent\n");
    home.write(QStringLiteral(".config/lutris/games/y.yml"), "game:\n  prefix:\n");
    const QString wine = home.prefix(QStringLiteral(".wine"), QByteArray(), "\n");
    QCOMPARE(WinePrefixes(home.env()), QStringList{wine});
  }

  // No prefix names the game: the first prefix with a registry gives the documents folder; one
  // without registry files is no prefix; none at all gives nothing.
  void withoutTheGame() {
    FakeHome home;
    // With no prefix at all the result equals a default-made location, so callers get empty fields
    // and not an error.
    QCOMPARE(GameRegistry::forWinePrefixes(home.env())->locate(), DefaultGameLocation());

    // This folder is handed over as $WINEPREFIX below. It has a drive_c but no registry files, so
    // it does not count as a prefix, and .wine is taken although the variable would come first.
    home.mkdir(QStringLiteral("empty/drive_c"));
    // The key is there, its value is not.
    const QString wine =
        home.prefix(QStringLiteral(".wine"),
                    "[Software\\\\Bethesda Softworks\\\\Oblivion] 1\n\"Other\"=\"x\"\n",
                    Reg::shellFolders(kPersonal));
    const DefaultGameLocation location =
        GameRegistry::forWinePrefixes(home.env(home.path(QStringLiteral("empty"))))->locate();
    QCOMPARE(location.prefix, wine);
    QCOMPARE(location.installDir, QString());
    QCOMPARE(location.personalDir, wine + QStringLiteral("/drive_c/users/steamuser/Documents"));
    QCOMPARE(LaunchFor(location).kind, GameLaunch::Kind::None);
  }

  // Where the documents folder comes from when Shell Folders lacks it.
  void documentsFolder_data() {
    QTest::addColumn<QByteArray>("userReg");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("folders"); // made under drive_c/users/<user>
    QTest::addColumn<QString>("expected");    // under drive_c; empty: not found
    const QByteArray userShellFolders =
        R"([Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders] 1)"
        "\n";
    QTest::newRow("Shell Folders")
        << Reg::shellFolders(R"(C:\\users\\steamuser\\Moje)") << QStringLiteral("steamuser")
        << QStringList() << QStringLiteral("users/steamuser/Moje");
    // A str(2) value may hold variables. %USERPROFILE% stands for the user's folder on C:, so
    // %USERPROFILE%\Dokumenty becomes users/steamuser/Dokumenty under drive_c.
    QTest::newRow("User Shell Folders, str(2)")
        << userShellFolders + R"("Personal"=str(2):"%USERPROFILE%\\Dokumenty")"
                              "\n"
        << QStringLiteral("steamuser") << QStringList{QStringLiteral("Dokumenty")}
        << QStringLiteral("users/steamuser/Dokumenty");
    // "%userprofile%\Dok" in UTF-16LE.
    QTest::newRow("User Shell Folders, hex(2)")
        << userShellFolders + "\"Personal\"=hex(2):25,00,75,00,73,00,65,00,72,00,70,00,72,00,6f,00,"
                              "66,00,69,00,\\\n"
                              "  6c,00,65,00,25,00,5c,00,44,00,6f,00,6b,00,00,00\n"
        << QStringLiteral("jan") << QStringList() << QStringLiteral("users/jan/Dok");
    // Wine writes a letter outside ASCII as \x and its hexadecimal number. Here \x142 is U+0142,
    // the letter ł, and the number ends at the next backslash, so Pawe\x142 reads as Paweł. In a
    // raw string the compiler leaves the escape as it is, for the registry reader to resolve.
    QTest::newRow("Polish user name in escapes")
        << Reg::shellFolders(R"(C:\\users\\Pawe\x142\\Moje dokumenty)") << QStringLiteral("Paweł")
        << QStringList{QStringLiteral("Moje dokumenty")}
        << QStringLiteral("users/Paweł/Moje dokumenty");
    // The file exists but has neither key, which is another case than the last row, where the
    // user's registry text is empty. Both must end at the Documents folder in the user's folder.
    QTest::newRow("Documents folder") << QByteArray("\n") << QStringLiteral("jan") << QStringList()
                                      << QStringLiteral("users/jan/Documents");
    QTest::newRow("Shell Folders on an unmapped drive")
        << Reg::shellFolders(R"(D:\\Docs)") << QStringLiteral("steamuser") << QStringList()
        << QStringLiteral("users/steamuser/Documents");
    QTest::newRow("no user.reg") << QByteArray() << QStringLiteral("steamuser") << QStringList()
                                 << QStringLiteral("users/steamuser/Documents");
  }
  void documentsFolder() {
    QFETCH(QByteArray, userReg);
    QFETCH(QString, user);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    FakeHome home;
    const QString prefix =
        home.prefix(QStringLiteral(".wine"), Reg::game(R"(C:\\Games\\Oblivion)"), userReg, user);
    for (const QString &folder : folders)
      home.mkdir(QStringLiteral(".wine/drive_c/users/") + user + u'/' + folder);
    const DefaultGameLocation location = GameRegistry::forWinePrefixes(home.env())->locate();
    QCOMPARE(location.personalDir, prefix + QStringLiteral("/drive_c/") + expected);
  }

  // The older "My Documents" folder, and no folder at all.
  void documentsFolderByName() {
    FakeHome home;
    const QString prefix = home.prefix(QStringLiteral(".wine"), Reg::game("C:\\\\G"), "\n");
    // The fake prefix comes with a Documents folder, and renaming it leaves the older name as the
    // one match. The rename is checked, because if it failed the lookup would find Documents and
    // the reason for the failing comparison would be hard to see.
    QVERIFY(QDir(prefix + QStringLiteral("/drive_c/users/steamuser"))
                .rename(QStringLiteral("Documents"), QStringLiteral("My Documents")));
    QCOMPARE(GameRegistry::forWinePrefixes(home.env())->locate().personalDir,
             prefix + QStringLiteral("/drive_c/users/steamuser/My Documents"));
    // Now the user's folder holds neither name. The result must be empty, not a path to a folder
    // that is missing, since StandardIniPath takes an empty documents folder to mean that there is
    // none.
    QVERIFY(
        QDir(prefix + QStringLiteral("/drive_c/users/steamuser/My Documents")).removeRecursively());
    QCOMPARE(GameRegistry::forWinePrefixes(home.env())->locate().personalDir, QString());
  }

  // The drive letter picks a folder in the prefix, then each component is matched against the disk
  // without regard to letter case. An empty result means that the path can't be reached from this
  // prefix, which is different from a path whose last parts are missing: those are still returned.
  void localPathInPrefix_data() {
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("expected"); // "PFX" and "HOME" stand for those folders
    // Every part exists as Games/Oblivion/Data, so GAMES, oblivion and DATA take the spelling on
    // disk. This matters because the local file system may tell letter case apart where Windows
    // does not.
    QTest::newRow("existing components in other letter case")
        << QStringLiteral("c:\\GAMES\\oblivion\\DATA")
        << QStringLiteral("PFX/drive_c/Games/Oblivion/Data");
    // "games" is matched to Games, but nothing on disk fits "New Folder" or "x", and from there on
    // the text is kept as given.
    QTest::newRow("missing components keep their spelling")
        << QStringLiteral("C:\\games\\New Folder\\x")
        << QStringLiteral("PFX/drive_c/Games/New Folder/x");
    QTest::newRow("trailing separator kept")
        << QStringLiteral("C:\\Games\\Oblivion\\") << QStringLiteral("PFX/drive_c/Games/Oblivion/");
    // The "." is dropped and "x/.." cancels out although no folder x exists, so
    // Games/./x/../Oblivion comes down to Games/Oblivion.
    QTest::newRow("slashes and dots") << QStringLiteral("C:/Games/./x/../Oblivion")
                                      << QStringLiteral("PFX/drive_c/Games/Oblivion");
    // The root comes back as plain drive_c with no slash at the end, unlike the row for
    // C:\Games\Oblivion\, where the trailing separator is kept. Code that appends a file name has
    // to cope with both forms.
    QTest::newRow("drive root") << QStringLiteral("C:\\") << QStringLiteral("PFX/drive_c");
    QTest::newRow("drive Z:") << QStringLiteral("Z:\\Gry\\OBLIVION")
                              << QStringLiteral("HOME/gry/Oblivion");
    QTest::newRow("unmapped drive") << QStringLiteral("D:\\Games") << QString();
    QTest::newRow("UNC path") << QStringLiteral("\\\\server\\share\\Games") << QString();
    QTest::newRow("no drive") << QStringLiteral("Games\\Oblivion") << QString();
    QTest::newRow("empty") << QString() << QString();
  }
  void localPathInPrefix() {
    QFETCH(QString, windowsPath);
    QFETCH(QString, expected);
    FakeHome home;
    const QString prefix = home.prefix(QStringLiteral("pfx"), QByteArray(), QByteArray());
    home.mkdir(QStringLiteral("pfx/drive_c/Games/Oblivion/Data"));
    home.mkdir(QStringLiteral("gry/Oblivion"));
    // An empty expected value holds neither placeholder and stays empty, so the rows for
    // unreachable paths need no branch of their own.
    expected.replace(QStringLiteral("PFX"), prefix).replace(QStringLiteral("HOME"), home.path());
    QCOMPARE(LocalPathInPrefix(prefix, windowsPath), expected);
  }

  // Without dosdevices C: is the prefix's drive_c and no other drive is mapped.
  void withoutDosdevices() {
    FakeHome home;
    // The folder is made by hand and not through home.prefix, as that one also sets up the drive
    // mappings this test must do without.
    home.mkdir(QStringLiteral("pfx/drive_c/Games"));
    const QString prefix = home.path(QStringLiteral("pfx"));
    QCOMPARE(LocalPathInPrefix(prefix, QStringLiteral("C:\\games")),
             prefix + QStringLiteral("/drive_c/Games"));
    QCOMPARE(LocalPathInPrefix(prefix, QStringLiteral("Z:\\games")), QString());
  }

  // The choice falls between two files. The install folder's INI counts when its [General] section
  // sets bUseMyGamesDirectory to 0; otherwise the file under My Games in the documents folder is
  // meant, whether it exists yet or not. Without a documents folder and without such an INI there
  // is no path to give.
  void standardIniPath_data() {
    QTest::addColumn<QStringList>("files");  // relative to the fake home: "docs/..." or "game/..."
    QTest::addColumn<QByteArray>("gameIni"); // game/<name> when the name is in `files`
    QTest::addColumn<QString>("personal");   // relative; empty: no documents folder
    QTest::addColumn<QString>("expected");   // relative; empty: none
    QTest::newRow("standard") << QStringList{QStringLiteral("docs/My Games/Oblivion/Oblivion.ini")}
                              << QByteArray() << QStringLiteral("docs")
                              << QStringLiteral("docs/My Games/Oblivion/Oblivion.ini");
    QTest::newRow("other letter case")
        << QStringList{QStringLiteral("docs/my games/OBLIVION/oblivion.INI")} << QByteArray()
        << QStringLiteral("docs") << QStringLiteral("docs/my games/OBLIVION/oblivion.INI");
    // The file "keep" is there just to make the folder "my games" exist. The result takes that
    // spelling from disk and adds Oblivion/Oblivion.ini in the usual one, so a file created later
    // lands in the existing folder and not in a second one beside it.
    QTest::newRow("not there yet")
        << QStringList{QStringLiteral("docs/my games/keep")} << QByteArray()
        << QStringLiteral("docs") << QStringLiteral("docs/my games/Oblivion/Oblivion.ini");
    QTest::newRow("install folder's INI without My Games")
        << QStringList{QStringLiteral("docs/My Games/Oblivion/Oblivion.ini"),
                       QStringLiteral("game/oblivion.INI")}
        << QByteArray("[General]\r\nsLocalSavePath=Saves\\\r\nbUseMyGamesDirectory=0\r\n")
        << QStringLiteral("docs") << QStringLiteral("game/oblivion.INI");
    // The section and the key are written in other letter case and with blanks around them, and
    // they must still be recognised. The empty documents folder shows that this answer does not
    // depend on one.
    QTest::newRow("install folder's INI without My Games, no documents")
        << QStringList{QStringLiteral("game/Oblivion.ini")}
        << QByteArray("[general]\r\n BUSEMYGAMESDIRECTORY = 0\r\n") << QString()
        << QStringLiteral("game/Oblivion.ini");
    QTest::newRow("install folder's INI with My Games")
        << QStringList{QStringLiteral("game/Oblivion.ini")}
        << QByteArray("[General]\r\nbUseMyGamesDirectory=1\r\n") << QStringLiteral("docs")
        << QStringLiteral("docs/My Games/Oblivion/Oblivion.ini");
    // The same line under [Display] has no effect, so the reader has to keep track of the section
    // and can't just search the file for the key.
    QTest::newRow("the setting in another section")
        << QStringList{QStringLiteral("game/Oblivion.ini")}
        << QByteArray("[Display]\r\nbUseMyGamesDirectory=0\r\n") << QStringLiteral("docs")
        << QStringLiteral("docs/My Games/Oblivion/Oblivion.ini");
    QTest::newRow("no documents folder") << QStringList() << QByteArray() << QString() << QString();
  }
  void standardIniPath() {
    QFETCH(QStringList, files);
    QFETCH(QByteArray, gameIni);
    QFETCH(QString, personal);
    QFETCH(QString, expected);
    FakeHome home;
    home.mkdir(QStringLiteral("game"));
    home.mkdir(QStringLiteral("docs"));
    for (const QString &file : files)
      home.write(file,
                 file.startsWith(QLatin1String("game/")) ? gameIni : QByteArray("[General]\r\n"));
    DefaultGameLocation location;
    // The install folder is set in every row, even where it holds no INI, so the rows differ in
    // the files and in the documents folder alone.
    location.installDir = home.path(QStringLiteral("game"));
    location.personalDir = personal.isEmpty() ? QString() : home.path(personal);
    QCOMPARE(StandardIniPath(location), expected.isEmpty() ? QString() : home.path(expected));
  }

  // When the list names one of the two files the game may read and the game reads the other,
  // that other file is offered; a file of the user's own choosing is left alone.
  void iniTheGameReadsInstead_data() {
    QTest::addColumn<QByteArray>("gameIni"); // the install folder's Oblivion.ini; empty: none
    QTest::addColumn<QString>("listed");     // "game", "docs" or another file
    QTest::addColumn<QString>("expected");   // the same; empty: nothing offered
    const QByteArray notMyGames("[General]\r\nbUseMyGamesDirectory=0\r\n");
    const QByteArray myGames("[General]\r\nbUseMyGamesDirectory=1\r\n");
    QTest::newRow("My Games listed, the install folder's read")
        << notMyGames << QStringLiteral("docs") << QStringLiteral("game");
    QTest::newRow("the install folder's listed, My Games read")
        << myGames << QStringLiteral("game") << QStringLiteral("docs");
    QTest::newRow("the file read is listed") << notMyGames << QStringLiteral("game") << QString();
    QTest::newRow("My Games read and listed")
        << QByteArray() << QStringLiteral("docs") << QString();
    QTest::newRow("a file of the user's") << notMyGames << QStringLiteral("mine.ini") << QString();
  }
  void iniTheGameReadsInstead() {
    QFETCH(QByteArray, gameIni);
    QFETCH(QString, listed);
    QFETCH(QString, expected);
    FakeHome home;
    const QHash<QString, QString> files{
        {QStringLiteral("game"), QStringLiteral("game/Oblivion.ini")},
        {QStringLiteral("docs"), QStringLiteral("docs/My Games/Oblivion/Oblivion.ini")}};
    // The My Games file and the user's own file exist in every row. What changes is the install
    // folder's INI and the file listed, so an offer can't be explained by one of the files being
    // missing.
    home.write(files[QStringLiteral("docs")], "[General]\r\n");
    home.write(QStringLiteral("mine.ini"), "[General]\r\n");
    home.mkdir(QStringLiteral("game"));
    if (!gameIni.isEmpty())
      home.write(files[QStringLiteral("game")], gameIni);
    DefaultGameLocation location;
    // The slash at the end is deliberate: a registry value may end in a separator and the location
    // then keeps it, so comparing the listed file with the one the game reads must not depend on a
    // doubled slash.
    location.installDir = home.path(QStringLiteral("game")) + u'/';
    location.personalDir = home.path(QStringLiteral("docs"));
    // "game" and "docs" are looked up in the table, another name such as "mine.ini" stands for
    // itself, and an empty name stays an empty path. That last case lets one comparison also cover
    // the rows where nothing is offered.
    const auto path = [&](const QString &name) {
      return name.isEmpty() ? QString() : home.path(files.value(name, name));
    };
    QCOMPARE(IniTheGameReadsInstead(location, path(listed)), path(expected));
  }

  // The result is the path where the executable should be, so there is an answer even when the
  // file is missing. An unknown folder gives the bare file name, and a folder with or without a
  // slash at the end gives exactly one slash before the name.
  void expectedExePath() {
    FakeHome home;
    home.mkdir(QStringLiteral("game"));
    const QString game = home.path(QStringLiteral("game"));
    QCOMPARE(ExpectedExePath(QString()), QStringLiteral("Oblivion.exe"));
    QCOMPARE(ExpectedExePath(game), game + QStringLiteral("/Oblivion.exe"));
    QCOMPARE(ExpectedExePath(game + u'/'), game + QStringLiteral("/Oblivion.exe"));
    home.mkdir(QStringLiteral("game/oblivion.exe")); // a folder is no executable
    QCOMPARE(ExpectedExePath(game), game + QStringLiteral("/Oblivion.exe"));
    // At this point the folder oblivion.exe and the file OBLIVION.EXE stand side by side, which
    // needs a file system that tells letter case apart. The file must be picked, in its own
    // spelling, and the folder passed over.
    home.write(QStringLiteral("game/OBLIVION.EXE"), "MZ");
    QCOMPARE(ExpectedExePath(game + u'/'), game + QStringLiteral("/OBLIVION.EXE"));
  }

  // A Wine prefix runs the executable through wine, in that prefix and the install folder; a
  // missing executable or install folder runs nothing.
  void launch_data() {
    QTest::addColumn<QString>("exe"); // in the install folder; empty: none
    QTest::addColumn<bool>("install");
    QTest::addColumn<bool>("proton");
    QTest::newRow("Wine prefix") << QStringLiteral("Oblivion.exe") << true << false;
    QTest::newRow("Proton prefix") << QStringLiteral("OBLIVION.EXE") << true << true;
    QTest::newRow("executable missing") << QString() << true << false;
    QTest::newRow("executable missing under Proton") << QString() << true << true;
    QTest::newRow("install folder unknown") << QStringLiteral("Oblivion.exe") << false << false;
  }
  void launch() {
    QFETCH(QString, exe);
    QFETCH(bool, install);
    QFETCH(bool, proton);
    FakeHome home;
    // The Proton row is recognised by its path alone: compatdata/900883/pfx gives the app number,
    // and that leads to the Steam URL. The other row has no such part and so is run through wine.
    const QString relative =
        proton ? QStringLiteral("lib/steamapps/compatdata/900883/pfx") : QStringLiteral(".wine");
    const QString prefix = home.prefix(relative, Reg::game(R"(C:\\Gry\\Oblivion\\)"), "\n");
    home.mkdir(relative + QStringLiteral("/drive_c/Gry/Oblivion"));
    if (!exe.isEmpty())
      home.write(relative + QStringLiteral("/drive_c/Gry/Oblivion/") + exe, "MZ");
    // The prefix is passed as $WINEPREFIX because the folder "lib" is not a place where Steam is
    // looked for, so the Proton row would otherwise not be found.
    DefaultGameLocation location = GameRegistry::forWinePrefixes(home.env(prefix))->locate();
    // The lookup has found the folder, and clearing it afterwards leaves the rest of the location
    // filled in. LaunchFor must then start nothing, although the executable is on disk and the
    // prefix is known.
    if (!install)
      location.installDir.clear();

    const GameLaunch launch = LaunchFor(location);
    // The missing executable is checked before the kind of prefix: the Proton row without one also
    // gets no launch, even though its app number would be enough to build a URL.
    if (exe.isEmpty() || !install) {
      QCOMPARE(launch.kind, GameLaunch::Kind::None);
    } else if (proton) {
      QCOMPARE(launch.kind, GameLaunch::Kind::Url);
      QCOMPARE(launch.url, QStringLiteral("steam://rungameid/900883"));
      QVERIFY(launch.program.isEmpty());
    } else {
      QCOMPARE(launch.kind, GameLaunch::Kind::Process);
      QCOMPARE(launch.program, QStringLiteral("wine"));
      // The path is a single list element, so it needs no quoting for blanks. It carries the name
      // as found on disk, and the folder keeps the slash that comes from the trailing separator of
      // the registry value.
      QCOMPARE(launch.arguments,
               QStringList{prefix + QStringLiteral("/drive_c/Gry/Oblivion/") + exe});
      QCOMPARE(launch.workingDir, prefix + QStringLiteral("/drive_c/Gry/Oblivion/"));
      QCOMPARE(launch.winePrefix, prefix);
    }
  }

  // A launcher's prefix starts the game through that launcher, as it knows the game; values read
  // from its files go into the command as arguments of their own, and one that would change what
  // the command does is refused.
  void launchThroughLauncher_data() {
    // A row either has a start text or a refusal value. An empty start means that LaunchFor must
    // refuse and report the value it refused, so that the user can be told which one it was.
    QTest::addColumn<QString>("prefix");    // relative to the home; holds the game
    QTest::addColumn<QStringList>("files"); // pairs: a launcher's file, its text ("PREFIX": path)
    QTest::addColumn<QString>("start");     // LaunchCommandLine; "EXE" the executable
    QTest::addColumn<QString>("refusalValue"); // when refused
    const QString gogInstalled = QStringLiteral(".config/heroic/gog_store/installed.json");
    // The game's name comes from the settings file that names this prefix. The store's list gives
    // another install folder, "/elsewhere", and yet the URL has the "gog" part, so the store is
    // found by the matching appName and not by the folder.
    QTest::newRow("Heroic, GOG game with settings")
        << QStringLiteral("Wine/oblivion")
        << QStringList{QStringLiteral(".config/heroic/GamesConfig/1458058109.json"),
                       QStringLiteral("{\"1458058109\": {\"winePrefix\": \"PREFIX\"}}"),
                       gogInstalled,
                       QStringLiteral("{\"installed\": [{\"appName\": \"1458058109\", "
                                      "\"install_path\": \"/elsewhere\"}]}")}
        << QStringLiteral("heroic://launch/gog/1458058109") << QString();
    // Here no settings file names the prefix, so the game is found the other way round: the
    // install_path in the store's list is the folder that the prefix's registry names, and its
    // appName goes into the URL.
    QTest::newRow("Heroic's default folder, the game found by its install folder")
        << QStringLiteral("Games/Heroic/Prefixes/default/Oblivion")
        << QStringList{gogInstalled,
                       QStringLiteral("{\"installed\": [{\"appName\": \"1458058109\", "
                                      "\"install_path\": \"PREFIX/drive_c/GOG Games/Oblivion\"}]}")}
        << QStringLiteral("heroic://launch/gog/1458058109") << QString();
    QTest::newRow("Heroic Flatpak, store unknown")
        << QStringLiteral("Wine/epic")
        << QStringList{QStringLiteral(
                           ".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig/x.json"),
                       QStringLiteral("{\"Oblivion_1\": {\"winePrefix\": \"PREFIX\"}}")}
        << QStringLiteral("heroic://launch/Oblivion_1") << QString();
    QTest::newRow("Heroic, no game known for the prefix")
        << QStringLiteral("Games/Heroic/Prefixes/default/Oblivion") << QStringList() << QString()
        << QStringLiteral("PREFIX");
    // The slash and the question mark in this name would change the structure of the URL, so the
    // name is refused and not put in.
    QTest::newRow("Heroic, an appName that is no URL segment")
        << QStringLiteral("Wine/oblivion")
        << QStringList{QStringLiteral(".config/heroic/GamesConfig/a.json"),
                       QStringLiteral("{\"../x?y\": {\"winePrefix\": \"PREFIX\"}}")}
        << QString() << QStringLiteral("../x?y");
    // The slug is the file name without its last number: oblivion-goty-1693000000.yml gives
    // oblivion-goty.
    QTest::newRow("Lutris")
        << QStringLiteral("Games/oblivion-goty")
        << QStringList{QStringLiteral(".config/lutris/games/oblivion-goty-1693000000.yml"),
                       QStringLiteral("game:\n  exe: x.exe\n  prefix: PREFIX\n")}
        << QStringLiteral("lutris lutris:rungame/oblivion-goty") << QString();
    // This file names no prefix. The link is the folder itself:
    // Games/the-elder-scrolls-iv-oblivion has the same name as the slug. As the file lies in the
    // Flatpak's data, the command also goes through flatpak run.
    QTest::newRow("Lutris Flatpak, the default prefix")
        << QStringLiteral("Games/the-elder-scrolls-iv-oblivion")
        << QStringList{QStringLiteral(".var/app/net.lutris.Lutris/data/lutris/games/"
                                      "the-elder-scrolls-iv-oblivion-1700000000.yml"),
                       QStringLiteral("game:\n  exe: /x/Oblivion.exe\nwine:\n  version: ge\n")}
        << QStringLiteral("flatpak run net.lutris.Lutris lutris:rungame/"
                          "the-elder-scrolls-iv-oblivion")
        << QString();
    // A value that starts with a dash could be read by the called program as an option. The same
    // rule refuses the bottle named --help below.
    QTest::newRow("Lutris, a slug that would be an option")
        << QStringLiteral("Games/x")
        << QStringList{QStringLiteral(".config/lutris/games/-x.yml"),
                       QStringLiteral("game:\n  prefix: PREFIX\n")}
        << QString() << QStringLiteral("-x");
    // The folder is called Gry-GOG but bottle.yml says Gry GOG, and the name in the file wins. The
    // quotes belong to the command line as text, needed for the blank; the argument itself has
    // none. In the next row there is no bottle.yml, and the folder's name is used.
    QTest::newRow("a bottle, named in its bottle.yml")
        << QStringLiteral(".local/share/bottles/bottles/Gry-GOG")
        << QStringList{QStringLiteral(".local/share/bottles/bottles/Gry-GOG/bottle.yml"),
                       QStringLiteral("Arch: win64\nName: Gry GOG\nRunner: soda-9.0\n")}
        << QStringLiteral("bottles-cli run -b 'Gry GOG' -e 'EXE'") << QString();
    QTest::newRow("a bottle of the Flatpak")
        << QStringLiteral(".var/app/com.usebottles.bottles/data/bottles/bottles/Oblivion")
        << QStringList()
        << QStringLiteral("flatpak run --command=bottles-cli com.usebottles.bottles run -b "
                          "Oblivion -e 'EXE'")
        << QString();
    QTest::newRow("a bottle whose name would be an option")
        << QStringLiteral(".local/share/bottles/bottles/b")
        << QStringList{QStringLiteral(".local/share/bottles/bottles/b/bottle.yml"),
                       QStringLiteral("Name: '--help'\n")}
        << QString() << QStringLiteral("--help");
  }
  void launchThroughLauncher() {
    QFETCH(QString, prefix);
    QFETCH(QStringList, files);
    QFETCH(QString, start);
    QFETCH(QString, refusalValue);
    FakeHome home;
    const QString path =
        home.prefix(prefix, Reg::game(R"(C:\\GOG Games\\Oblivion)"), Reg::shellFolders(kPersonal));
    const QString exe = path + QStringLiteral("/drive_c/GOG Games/Oblivion/Oblivion.exe");
    home.write(prefix + QStringLiteral("/drive_c/GOG Games/Oblivion/Oblivion.exe"), "MZ");
    const QByteArray pathBytes = QFile::encodeName(path);
    // The list is read in pairs, a path and then its text, so a row must have an even number of
    // entries; a path left over at the end would be ignored. PREFIX is replaced here because the
    // fake home's path is not known when the table is built.
    for (qsizetype i = 0; i + 1 < files.size(); i += 2)
      home.write(files[i], files[i + 1].toUtf8().replace("PREFIX", pathBytes));
    const DefaultGameLocation location = GameRegistry::forWinePrefixes(home.env())->locate();
    QCOMPARE(location.prefix, path);
    const GameLaunch launch = LaunchFor(location);
    if (start.isEmpty()) {
      QCOMPARE(launch.kind, GameLaunch::Kind::None);
      QVERIFY(!launch.refusal.isEmpty());
      QCOMPARE(launch.refusalValue, QString(refusalValue).replace(QStringLiteral("PREFIX"), path));
      return;
    }
    // The same comparison serves URLs and commands, since LaunchCommandLine gives one line of text
    // for either. EXE is filled in at this point for the same reason as PREFIX above.
    QCOMPARE(LaunchCommandLine(launch), QString(start).replace(QStringLiteral("EXE"), exe));
    if (launch.kind == GameLaunch::Kind::Process) {
      // Each value is an argument of its own, the executable's path among them as it is.
      QVERIFY(launch.arguments.contains(exe) || !start.contains(QLatin1String("EXE")));
      QCOMPARE(launch.workingDir, path + QStringLiteral("/drive_c/GOG Games/Oblivion"));
      // The launcher sets up its own prefix, so none is handed over. This differs from a plain
      // Wine start, where winePrefix must be filled.
      QCOMPARE(launch.winePrefix, QString());
    }
  }

  // Without "Installed Path" in its registry, a Steam prefix of the game has its install folder
  // from the library's appmanifest; and it wins over a $WINEPREFIX that only has a registry.
  void steamManifestNamesTheInstallFolder_data() {
    QTest::addColumn<QString>("app");
    QTest::addColumn<bool>("manifest");
    QTest::addColumn<bool>("otherWinePrefix");
    QTest::newRow("22330") << QStringLiteral("22330") << true << false;
    QTest::newRow("900883, $WINEPREFIX of another program")
        << QStringLiteral("900883") << true << true;
    QTest::newRow("no manifest, $WINEPREFIX of another program")
        << QStringLiteral("22330") << false << true;
  }
  void steamManifestNamesTheInstallFolder() {
    QFETCH(QString, app);
    QFETCH(bool, manifest);
    QFETCH(bool, otherWinePrefix);
    FakeHome home;
    const QString library = QStringLiteral(".local/share/Steam");
    const QString prefix = home.protonPrefix(library, app, "\n", Reg::shellFolders(kPersonal));
    // The manifest has a second "installdir" with the value "x" inside the nested UserConfig
    // block, and it comes after the right one. A reader that took the last match, or one at the
    // wrong depth, would look for common/x.
    if (manifest)
      home.write(library + QStringLiteral("/steamapps/appmanifest_") + app + QStringLiteral(".acf"),
                 "\"AppState\"\n{\n\t\"appid\"\t\t\"" + app.toLatin1() +
                     "\"\n\t\"name\"\t\t\"The Elder Scrolls IV: Oblivion\"\n\t\"installdir\"\t\t"
                     "\"Oblivion\"\n\t\"UserConfig\"\n\t{\n\t\t\"installdir\"\t\t\"x\"\n\t}\n}\n");
    // The folder is "oblivion" on disk and "Oblivion" in the manifest, and the spelling on disk is
    // expected below. The file is there in every row, so without a manifest the install folder
    // stays unknown although the game lies in the library.
    home.write(library + QStringLiteral("/steamapps/common/oblivion/Oblivion.exe"), "MZ");
    const QString other = home.prefix(QStringLiteral("other"), "\n",
                                      Reg::shellFolders(R"(C:\\users\\steamuser\\Other)"));
    const DefaultGameLocation location =
        GameRegistry::forWinePrefixes(home.env(otherWinePrefix ? other : QString()))->locate();
    // This holds in the row without a manifest too. Neither prefix then names an install folder,
    // but the Steam prefix belongs to the game by its app number, so it gives the documents folder
    // before the $WINEPREFIX one.
    QCOMPARE(location.prefix, prefix);
    QCOMPARE(location.personalDir, prefix + QStringLiteral("/drive_c/users/steamuser/Documents"));
    QCOMPARE(location.installDir,
             manifest ? home.path(library + QStringLiteral("/steamapps/common/oblivion"))
                      : QString());
    QCOMPARE(LaunchCommandLine(LaunchFor(location)),
             manifest ? QStringLiteral("steam://rungameid/") + app : QString());
  }

  // What a manifest names is a folder of steamapps/common, never a way out of it.
  void appManifestInstallDir_data() {
    QTest::addColumn<QByteArray>("acf");
    QTest::addColumn<QString>("expected");
    QTest::newRow("current") << QByteArray("\"AppState\" { \"installdir\" \"Oblivion\" }")
                             << QStringLiteral("Oblivion");
    QTest::newRow("key in other case, nested one ignored")
        << QByteArray("\"AppState\" { \"Mounted\" { \"installdir\" \"no\" } \"InstallDir\" "
                      "\"Oblivion GOTY\" }")
        << QStringLiteral("Oblivion GOTY");
    QTest::newRow("none") << QByteArray("\"AppState\" { \"name\" \"x\" }") << QString();
    // The text ends within the value. The result is empty and not "Obl", as a name cut short could
    // point to another folder.
    QTest::newRow("unterminated") << QByteArray("\"AppState\" { \"installdir\" \"Obl") << QString();
  }
  void appManifestInstallDir() {
    QFETCH(QByteArray, acf);
    QFETCH(QString, expected);
    QCOMPARE(SteamLibraries::parseAppManifestInstallDir(acf), expected);
  }
  void appManifestLeadingOut() {
    FakeHome home;
    home.mkdir(QStringLiteral("lib/steamapps/common"));
    // The target folder exists, so the empty result can't come from a missing folder. It has to
    // come from the check that the name stays within steamapps/common.
    home.mkdir(QStringLiteral("lib/steamapps/secret"));
    home.write(QStringLiteral("lib/steamapps/appmanifest_22330.acf"),
               "\"AppState\" { \"installdir\" \"../secret\" }");
    QCOMPARE(
        SteamLibraries::appInstallDir(home.path(QStringLiteral("lib")), QStringLiteral("22330")),
        QString());
  }

  // A Steam library on removable media that libraryfolders.vdf lists is searched like any other.
  void steamLibraryOnRemovableMedia() {
    FakeHome home;
    const QString media = home.path(QStringLiteral("run/media/gracz/DYSK/SteamLibrary"));
    home.write(QStringLiteral(".local/share/Steam/steamapps/libraryfolders.vdf"),
               "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                   QFile::encodeName(media) + "\"\n\t}\n}\n");
    const QString prefix = home.protonPrefix(QStringLiteral("run/media/gracz/DYSK/SteamLibrary"),
                                             QStringLiteral("22330"), "\n", "\n");
    // The prefix's registry holds no key for the game, so the install folder must come from this
    // manifest, in the library that the list under Steam's own folder points to.
    home.write(QStringLiteral("run/media/gracz/DYSK/SteamLibrary/steamapps/appmanifest_22330.acf"),
               "\"AppState\" { \"installdir\" \"Oblivion\" }");
    home.mkdir(QStringLiteral("run/media/gracz/DYSK/SteamLibrary/steamapps/common/Oblivion"));
    const DefaultGameLocation location = GameRegistry::forWinePrefixes(home.env())->locate();
    QCOMPARE(location.prefix, prefix);
    QCOMPARE(location.installDir, media + QStringLiteral("/steamapps/common/Oblivion"));
  }

  // Steam's roots: a link to another root and a root listed by another come once; the Flatpak's
  // root is searched too.
  void prefixesOfSteamRoots() {
    FakeHome home;
    const QString main = home.protonPrefix(QStringLiteral(".local/share/Steam"),
                                           QStringLiteral("22330"), QByteArray(), "\n");
    // One root can now be reached in three ways: by its own path, through this link, and through
    // the library list written next, which names the link. The prefix must still come up once,
    // under its path in .local/share, so roots have to be compared after links are resolved.
    home.link(QStringLiteral(".steam/steam"), home.path(QStringLiteral(".local/share/Steam")));
    home.write(QStringLiteral(".steam/steam/config/libraryfolders.vdf"),
               "\"libraryfolders\" { \"0\" { \"path\" \"" +
                   QFile::encodeName(home.path(QStringLiteral(".steam/steam"))) + "\" } }");
    const QString flatpak =
        home.protonPrefix(QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam"),
                          QStringLiteral("900883"), QByteArray(), "\n");
    const QString wine = home.prefix(QStringLiteral(".wine"), QByteArray(), "\n");
    // The same .wine folder is given as $WINEPREFIX with a slash at the end. It moves to the front
    // and does not come up again in its usual last place, so the slash must not make it count as
    // another prefix.
    QCOMPARE(WinePrefixes(home.env(wine + u'/')), (QStringList{wine, main, flatpak}));

    LocatorEnvironment env = home.env();
    // Setting the data folder adds a root at the front and does not replace the one in
    // .local/share, which is still listed after it. $WINEPREFIX is not set in this environment, so
    // .wine is last again.
    env.xdgDataHome = home.path(QStringLiteral("xdg"));
    const QString xdg =
        home.protonPrefix(QStringLiteral("xdg/Steam"), QStringLiteral("22330"), QByteArray(), "\n");
    QCOMPARE(WinePrefixes(env), (QStringList{xdg, main, flatpak, wine}));
  }

  // Looking the game up writes nothing, and each lookup reads the files anew.
  void readsAfreshAndWritesNothing() {
    FakeHome home;
    const QString prefix = home.prefix(QStringLiteral(".wine"), QByteArray("\n"), "\n");
    // One object does both lookups. If it kept the registry text from the first, the second would
    // still report no install folder after the file has changed.
    const std::unique_ptr<GameRegistry> registry = GameRegistry::forWinePrefixes(home.env());
    const QStringList before = snapshot(home.path());
    QCOMPARE(registry->locate().installDir, QString());
    QCOMPARE(snapshot(home.path()), before);

    home.write(QStringLiteral(".wine/system.reg"), Reg::file(Reg::game("C:\\\\Games")));
    // The folder is as necessary as the registry entry: a key whose folder is missing does not
    // count, and the second lookup would otherwise stay empty for that reason.
    home.mkdir(QStringLiteral(".wine/drive_c/Games"));
    QCOMPARE(registry->locate().installDir, prefix + QStringLiteral("/drive_c/Games"));
  }
};

// Looking for the game in Wine prefixes and Steam libraries is what the program does on Unix;
// Windows has the registry itself.
VELDR_UNIX_TEST(GameLocationTest)
#include "GameLocationTest.moc"
