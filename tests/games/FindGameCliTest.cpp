#include "GameFixture.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// veldr-ini-cli find-game with HOME, XDG_DATA_HOME and WINEPREFIX set as given (an empty one is
// unset), so it searches the fake home alone.
TestRegistry::CliRun findGame(const FakeHome &home, const QString &winePrefix = QString(),
                              const QStringList &extra = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.remove(QStringLiteral("XDG_DATA_HOME"));
  env.remove(QStringLiteral("WINEPREFIX"));
  if (!winePrefix.isEmpty())
    env.insert(QStringLiteral("WINEPREFIX"), winePrefix);
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(VELDR_BIN_DIR "/veldr-ini-cli"),
                QStringList{QStringLiteral("find-game")} + extra);
  TestRegistry::CliRun run;
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
    return run;
  run.code = process.exitCode();
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

QByteArray line(const char *name, const QString &path) {
  return QByteArray(name) + '\t' + QFile::encodeName(path) + '\n';
}

} // namespace

class FindGameCliTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void foundInWinePrefix() {
    FakeHome home;
    const QString prefix = home.prefix(
        QStringLiteral("gry"), Reg::game(R"(C:\\GOG Games\\Oblivion)"),
        Reg::shellFolders(R"(C:\\users\\Pawe\x142\\Documents)"), QStringLiteral("Paweł"));
    home.write(QStringLiteral("gry/drive_c/users/Paweł/Documents/my games/Oblivion/Oblivion.ini"),
               "[General]\r\n");
    home.mkdir(QStringLiteral("gry/drive_c/GOG Games/Oblivion"));
    const TestRegistry::CliRun run = findGame(home, prefix);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out,
             line("prefix", prefix) +
                 line("install", prefix + QStringLiteral("/drive_c/GOG Games/Oblivion")) +
                 line("documents", prefix + QStringLiteral("/drive_c/users/Paweł/Documents")) +
                 line("ini", prefix + QStringLiteral("/drive_c/users/Paweł/Documents/"
                                                     "my games/Oblivion/Oblivion.ini")));
    QCOMPARE(run.err, QByteArray());

    // The game's default settings in its install folder, in any letter case.
    home.write(QStringLiteral("gry/drive_c/GOG Games/Oblivion/OBLIVION_DEFAULT.INI"),
               "[General]\r\n");
    QVERIFY(findGame(home, prefix)
                .out.endsWith(
                    line("default", prefix + QStringLiteral("/drive_c/GOG Games/"
                                                            "Oblivion/OBLIVION_DEFAULT.INI"))));
  }

  // Without the install folder the exit code is 3, and what was found is printed all the same;
  // the INI line only appears for a file that exists.
  void notFound() {
    FakeHome home;
    TestRegistry::CliRun run = findGame(home);
    QCOMPARE(run.code, 3);
    QCOMPARE(run.out, QByteArray("install\t\ndocuments\t\n"));

    const QString wine = home.prefix(QStringLiteral(".wine"), QByteArray(), "\n");
    run = findGame(home);
    QCOMPARE(run.code, 3);
    QCOMPARE(run.out,
             line("prefix", wine) + "install\t\n" +
                 line("documents", wine + QStringLiteral("/drive_c/users/steamuser/Documents")));
  }

  // A Proton prefix Steam left behind names an install folder that is gone: not found (exit 3),
  // while a bottle beside it that holds the game is found, and named.
  void staleProtonPrefixAndABottle() {
    FakeHome home;
    const QString proton = home.protonPrefix(
        QStringLiteral(".local/share/Steam"), QStringLiteral("22330"),
        Reg::game(R"(C:\\Program Files (x86)\\Steam\\steamapps\\common\\Oblivion)"),
        Reg::shellFolders(R"(C:\\users\\steamuser\\Documents)"));
    TestRegistry::CliRun run = findGame(home);
    QCOMPARE(run.code, 3);
    QCOMPARE(run.out,
             line("prefix", proton) + "install\t\n" +
                 line("documents", proton + QStringLiteral("/drive_c/users/steamuser/Documents")));

    const QString bottle = home.prefix(QStringLiteral(".local/share/bottles/bottles/GOG"),
                                       Reg::game(R"(C:\\GOG Games\\Oblivion)"), "\n");
    home.mkdir(QStringLiteral(".local/share/bottles/bottles/GOG/drive_c/GOG Games/Oblivion"));
    run = findGame(home);
    QCOMPARE(run.code, 0);
    QVERIFY2(
        run.out.startsWith(line("prefix", bottle) +
                           line("install", bottle + QStringLiteral("/drive_c/GOG Games/Oblivion"))),
        run.out);
  }

  // The last line is what "Uruchom grę" would start, quoted as a shell needs it: the bottle's
  // launcher with the bottle's name and the executable, or wine in a plain prefix.
  void startLine() {
    FakeHome home;
    const QString bottle = home.prefix(QStringLiteral(".local/share/bottles/bottles/GOG Games"),
                                       Reg::game(R"(C:\\GOG Games\\Oblivion)"), "\n");
    const QString exe = bottle + QStringLiteral("/drive_c/GOG Games/Oblivion/Oblivion.exe");
    home.write(QStringLiteral(".local/share/bottles/bottles/GOG Games/drive_c/GOG Games/Oblivion/"
                              "Oblivion.exe"),
               "MZ");
    TestRegistry::CliRun run = findGame(home);
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.endsWith("start\tbottles-cli run -b 'GOG Games' -e '" +
                              QFile::encodeName(exe) + "'\n"),
             run.out);

    const QString wine = home.prefix(QStringLiteral("it's"), Reg::game(R"(C:\\Gry)"), "\n");
    home.write(QStringLiteral("it's/drive_c/Gry/Oblivion.exe"), "MZ");
    run = findGame(home, wine);
    QVERIFY2(run.out.endsWith("start\tWINEPREFIX='" + QFile::encodeName(home.path()) +
                              "/it'\\''s' wine '" + QFile::encodeName(home.path()) +
                              "/it'\\''s/drive_c/Gry/Oblivion.exe'\n"),
             run.out);
  }

  void extraArgumentIsUsageError() {
    FakeHome home;
    const TestRegistry::CliRun run = findGame(home, QString(), {QStringLiteral("Oblivion")});
    QCOMPARE(run.code, 2);
    QVERIFY(run.err.contains("find-game"));
  }
};

// Looking for the game in Wine prefixes and Steam libraries is what the program does on Unix;
// Windows has the registry itself.
VELDR_UNIX_TEST(FindGameCliTest)
#include "FindGameCliTest.moc"
