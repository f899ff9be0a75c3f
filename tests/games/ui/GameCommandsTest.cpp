#include "../FifoWatchdog.h"
#include "../OpenCounter.h"
#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "games/ui/TFNowaGra.h"
#include "platform/DbfCursor.h"
#include "platform/StagedFile.h"
#include "platform/ui/Shell.h"

#include <QAction>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {

const QString kAskIni = QStringLiteral("Ścieżka dostępu do pliku \"Oblivion.ini\" różni się od "
                                       "zdefiniowanej w liście gier, poprawić ?");
const QString kNoIni = QStringLiteral("W domyślnym katalogu brak pliku konfiguracyjnego !");
const QString kAskExe = QStringLiteral("Ścieżka dostępu pliku wykonywalnego gry Oblivion różni "
                                       "się od zdefiniowanej w liście gier, poprawić ?");
const QString kNoGameIni = QStringLiteral("W domyślnym katalogu brak pliku INI !");
const QString kSave = QStringLiteral("Zapisać ?");
const QString kAdoptFolder = QStringLiteral("readme.txt");

// Remembers what the program would start.
class RecordingShell : public Shell {
public:
  RecordingShell() { Shell::install(this); }
  ~RecordingShell() override { Shell::install(nullptr); }
  bool openUrl(const QUrl &url) override {
    started << url.toString();
    return !fails;
  }
  bool startProgram(const QString &program, const QStringList &arguments, const QString &workingDir,
                    const QProcessEnvironment &environment) override {
    started << QStringList{program, arguments.join(u' '), QDir::cleanPath(workingDir),
                           environment.value(QStringLiteral("WINEPREFIX"))}
                   .join(u'|');
    return !fails;
  }
  QStringList started;
  bool fails = false; // every start fails, as with no "wine" installed
};

// Sets an environment variable for the life of the object; its old value comes back after.
class EnvironmentValue {
public:
  EnvironmentValue(const char *name, const QString &value)
      : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
    qputenv(name, QFile::encodeName(value));
  }
  ~EnvironmentValue() {
    if (m_had)
      qputenv(m_name, m_old);
    else
      qunsetenv(m_name);
  }

private:
  const char *m_name;
  bool m_had;
  QByteArray m_old;
};

} // namespace

class GameCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  QString programFile(const QString &name) const { return m_dir->filePath(name); }
  QString gameList() const { return programFile(QStringLiteral("veldr-ini.INI")); }

  // A Wine prefix with the game installed and its INI file in My Games.
  QString makePrefix(bool withIni = true) {
    const QString prefix = m_dir->filePath(QStringLiteral("prefix"));
    QDir().mkpath(prefix + QStringLiteral("/drive_c/Games/Oblivion"));
    QDir().mkpath(prefix + QStringLiteral("/drive_c/users/jan/Documents/My Games/Oblivion"));
    writeAll(prefix + QStringLiteral("/system.reg"),
             "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
             "[Software\\\\Wow6432Node\\\\Bethesda Softworks\\\\Oblivion] 1700000000\n"
             "\"Installed Path\"=\"C:\\\\Games\\\\Oblivion\\\\\"\n");
    writeAll(prefix + QStringLiteral("/user.reg"),
             "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\"
             "Explorer\\\\Shell Folders] "
             "1700000000\n\"Personal\"=\"C:\\\\users\\\\jan\\\\Documents\"\n");
    writeAll(prefix + QStringLiteral("/drive_c/Games/Oblivion/Oblivion.exe"), "MZ");
    if (withIni)
      writeAll(iniIn(prefix), "[General]\r\nsLanguage=ENGLISH\r\n[Display]\r\niSize W=1024\r\n");
    return prefix;
  }
  static QString iniIn(const QString &prefix) {
    return prefix + QStringLiteral("/drive_c/users/jan/Documents/My Games/Oblivion/Oblivion.ini");
  }
  static QString exeIn(const QString &prefix) {
    return prefix + QStringLiteral("/drive_c/Games/Oblivion/Oblivion.exe");
  }

  void startProgram() { m_window = std::make_unique<TFOblivionMain>(startupSettings()); }

  QStringList captions(QMenu *menu) {
    QStringList result;
    for (QAction *action : menu->actions())
      if (action->isVisible())
        result << action->text();
    return result;
  }

  // A game of our own, with an INI file of two lines, in a section of its name or another.
  void addGameToList(const QString &name, const QString &subDir, QByteArray section = {}) {
    if (section.isEmpty())
      section = name.toUtf8();
    const QString ini = m_dir->filePath(QString(name).replace(u'/', u'_') + QStringLiteral(".ini"));
    writeAll(ini, "[" + name.toLatin1() + "]\r\nk=1\r\n");
    QByteArray file = readAll(gameList());
    file += "[" + section + "]\r\nnazwa=" + name.toUtf8() + "\r\nExe=\r\nproducent=\r\n" +
            "sciezka=" + QFile::encodeName(ini) + "\r\nSubDir=" + subDir.toLatin1() +
            "\r\nikonka=\r\n";
    writeAll(gameList(), file);
  }

private Q_SLOTS:
  void init() { startFolder(); }
  void cleanup() { finish(); }

  // The first start on a machine without the game: the list is made with the default game, the
  // menu shows it, nothing is asked and no game is current.
  void firstStartMakesTheList() {
    startProgram();
    QCOMPARE(captions(w().Gra1),
             (QStringList{QStringLiteral("&Dodaj"), QStringLiteral("&Edytuj"),
                          QStringLiteral("&Usuń"), QStringLiteral("Oblivion")}));
    QCOMPARE(readAll(gameList()),
             "[Oblivion]\r\nnazwa=Oblivion\r\nEXE=C:\\Program Files\\Oblivion\\Oblivion.exe\r\n"
             "producent=Bethesda SoftWorks\r\nsciezka=\r\nSubDir=Oblivion\r\nikonka=" +
                 QFile::encodeName(
                     QDir::toNativeSeparators(programFile(QStringLiteral("Oblivion.bmp")))) +
                 "\r\ndomyslny=\r\n");
    QCOMPARE(captions(w().EditGameMnu), QStringList{QStringLiteral("Oblivion")});
    QCOMPARE(captions(w().Delete1), QStringList{QStringLiteral("Oblivion")});
    QVERIFY(!w().DefaultGameActive);
    QVERIFY(!w().Descriptions.ActiveSet.isOpen());
    QVERIFY(!w().RunGame->isEnabled());
    // The fixed items carry their pictures.
    QVERIFY(!w().Add1->icon().isNull());
    QVERIFY(!w().EditGameMnu->menuAction()->icon().isNull());
    QVERIFY(!w().Delete1->menuAction()->icon().isNull());
  }

  // The program in a folder whose name the code page cannot hold: the first start writes the
  // list, in UTF-8, without a word, and the Game menu shows the game.
  void programFolderOutsideTheCodePage() {
    const QString folder = m_dir->filePath(u"\u00F1and\u00FA/\u041A\u0438\u043D\u043E"_s);
    QVERIFY(QDir().mkpath(folder));
    m_window = std::make_unique<TFOblivionMain>(
        StartupSettings::Load(ResolveProgramPaths(folder + u"/veldr-ini"_s)));
    QCOMPARE(captions(w().Gra1).last(), u"Oblivion"_s);
    QVERIFY(readAll(folder + u"/veldr-ini.INI"_s)
                .contains("\r\nikonka=" +
                          QDir::toNativeSeparators(folder + u"/Oblivion.bmp"_s).toUtf8() + "\r\n"));
    // Read again at the next start.
    m_window.reset();
    m_window = std::make_unique<TFOblivionMain>(
        StartupSettings::Load(ResolveProgramPaths(folder + u"/veldr-ini"_s)));
    QCOMPARE(w().GameIcons, QStringList{QDir::toNativeSeparators(folder + u"/Oblivion.bmp"_s)});
  }

  void emptyListFileGivesNoGames() {
    writeAll(gameList(), "");
    startProgram();
    QCOMPARE(captions(w().Gra1).size(), 3);
    // Running with no game at all touches no game.
    RecordingShell shell;
    w().RunGameClick();
    QVERIFY(shell.started.isEmpty());
  }

  // The start reads the game list once, however many games it holds.
  void startReadsTheListOnce() {
    VELDR_UNIX_ONLY("Inotify counters");
    startProgram();
    for (const QString &name : {u"Gothic"_s, u"Risen"_s, u"Morrowind"_s, u"Fallout"_s})
      addGameToList(name, name);
    m_window.reset();
    OpenCounter counter;
    counter.watch(gameList());
    startProgram();
    QCOMPARE(w().GameNames.size(), 5);
    QCOMPARE(counter.opens(), 1);
  }

  // The default game is looked up once at start, and once more for each game the user chooses:
  // every lookup reads Steam's list of libraries.
  void gameLookedUpOncePerStartAndChoice() {
    VELDR_UNIX_ONLY("Inotify counters");
    QTemporaryDir home;
    EnvironmentValue homeValue("HOME", home.path());
    const QString vdf = home.filePath(u".local/share/Steam/steamapps/libraryfolders.vdf"_s);
    QVERIFY(QDir().mkpath(QFileInfo(vdf).path()));
    writeAll(vdf, "\"libraryfolders\" { }");
    // A prefix that names the documents folder, so the start-up check activates the default game.
    QVERIFY(QDir().mkpath(home.filePath(u".wine/drive_c/users/jan/Documents"_s)));
    writeAll(home.filePath(u".wine/user.reg"_s),
             "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\"
             "Explorer\\\\Shell Folders] 1700000000\n"
             "\"Personal\"=\"C:\\\\users\\\\jan\\\\Documents\"\n");
    m_dialogs->expectWarning(kNoIni);
    startProgram();
    addGameToList(u"Gothic"_s, u"Gothic"_s);
    m_window.reset();
    OpenCounter counter;
    counter.watch(vdf);
    m_dialogs->expectWarning(kNoIni);
    startProgram();
    QCOMPARE(counter.opens(), 1);
    w().GameMenuItems[1]->trigger();
    QCOMPARE(w().windowTitle(), u"Plik konfiguracyjny gry: Gothic.ini[*]"_s);
    QCOMPARE(counter.opens(), 1);
  }

  // The whole program on a Wine prefix: the default game is found, its listed paths are
  // corrected, and the tree and its description table are open.
  void startOnAWinePrefix() {
    VELDR_UNIX_ONLY("Games started through wine");
    const QString prefix = makePrefix();
    EnvironmentValue wine("WINEPREFIX", prefix);
    // One question for both paths, each with the path listed and the path found.
    m_dialogs->expectConfirm(kAskIni + u"\n\nW liście gier: (nic)\nZnaleziono: "_s + iniIn(prefix) +
                                 u"\n\n"_s + kAskExe +
                                 u"\n\nW liście gier: C:\\Program Files\\Oblivion\\Oblivion.exe"
                                 u"\nZnaleziono: "_s +
                                 exeIn(prefix),
                             true);
    startProgram();
    QVERIFY(w().DefaultGameActive);
    QCOMPARE(w().CurrentIniPath, iniIn(prefix));
    QCOMPARE(w().Tree.size(), 4);
    QVERIFY(w().Descriptions.ActiveSet.isOpen());
    QCOMPARE(QFileInfo(w().Descriptions.ActiveSet.filePath()).absolutePath(),
             programFile(QStringLiteral("Oblivion")));
    QCOMPARE(w().LVELDRINI->text(), iniIn(prefix));
    const QByteArray list = readAll(gameList());
    QVERIFY2(list.contains("sciezka=" + QFile::encodeName(iniIn(prefix)) + "\r\n"), list);
    QVERIFY2(list.contains("EXE=" + QFile::encodeName(exeIn(prefix)) + "\r\n"), list);
    QVERIFY(w().RunGame->isEnabled());

    // "Uruchom grę" runs the game in its prefix, with its folder as the working folder.
    RecordingShell shell;
    w().RunGame->trigger();
    QCOMPARE(shell.started, QStringList{QStringLiteral("wine|") + exeIn(prefix) + u'|' +
                                        QFileInfo(exeIn(prefix)).absolutePath() + u'|' + prefix});
  }

  // The file the game reads is a FIFO: the start neither hangs in it nor reads it, and says so.
  void standardIniIsAFifo() {
    VELDR_UNIX_ONLY("FIFOs");
    const QString prefix = makePrefix(false);
    FifoWatchdog watchdog(iniIn(prefix));
    EnvironmentValue wine("WINEPREFIX", prefix);
    m_dialogs->expectWarning(kNoIni)
        .expectConfirmContaining(kAskExe + u"\n\nW liście gier: "_s, false)
        .expectError(iniIn(prefix));
    startProgram();
    QVERIFY(!watchdog.rescued());
    QVERIFY(w().Tree.isEmpty());
  }

  // No prefix holds the game (a launcher the program does not know), but the list names its INI
  // file: the default game is made current with it, without a word.
  void listedIniWithoutAnyPrefix() {
    startProgram();
    const QString ini = programFile(u"Oblivion.ini"_s);
    writeAll(ini, "[General]\r\nsLanguage=ENGLISH\r\n");
    writeAll(
        gameList(),
        readAll(gameList()).replace("sciezka=\r\n", "sciezka=" + QFile::encodeName(ini) + "\r\n"));
    m_window.reset();
    startProgram();
    QVERIFY(w().DefaultGameActive);
    QCOMPARE(w().CurrentIniPath, ini);
    QCOMPARE(w().Tree.size(), 2);
    QCOMPARE(w().LVELDRINI->text(), ini);
    QVERIFY(!w().RunGame->isEnabled());
  }

  // The install folder's Oblivion.ini tells the game not to use My Games: the start-up check
  // offers that file when the list names the one in My Games; No keeps the list's file.
  void gameReadsTheInstallFoldersIni_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
  }
  void gameReadsTheInstallFoldersIni() {
    QFETCH(bool, yes);
    const QString prefix = makePrefix();
    const QString gameIni = prefix + u"/drive_c/Games/Oblivion/Oblivion.ini"_s;
    writeAll(gameIni, "[General]\r\nbUseMyGamesDirectory=0\r\n");
    EnvironmentValue wine("WINEPREFIX", prefix);
    const QByteArray list =
        "[Oblivion]\r\nnazwa=Oblivion\r\nEXE=" + QFile::encodeName(exeIn(prefix)) +
        "\r\nproducent=\r\nsciezka=" + QFile::encodeName(iniIn(prefix)) +
        "\r\nSubDir=Oblivion\r\nikonka=\r\n";
    writeAll(gameList(), list);
    m_dialogs->expectConfirmContaining(u"bUseMyGamesDirectory"_s, yes);
    startProgram();
    QVERIFY(w().DefaultGameActive);
    QCOMPARE(w().CurrentIniPath, yes ? gameIni : iniIn(prefix));
    QCOMPARE(w().Tree.size(), yes ? 2 : 4);
    QCOMPARE(w().LVELDRINI->text(), w().CurrentIniPath);
    if (yes)
      QVERIFY(readAll(gameList()).contains("sciezka=" + QFile::encodeName(gameIni) + "\r\n"));
    else
      QCOMPARE(readAll(gameList()), list);
  }

  // The game reads its INI file when it starts: unsaved edits are asked about first. Cancel
  // starts nothing, No starts the game, Yes saves and starts only once the file was written.
  void runGameAsksAboutEdits() {
    const QString prefix = makePrefix();
    EnvironmentValue wine("WINEPREFIX", prefix);
    m_dialogs->expectConfirmContaining(kAskIni + u"\n\nW liście gier: (nic)\nZnaleziono: "_s, true);
    startProgram();
    RecordingShell shell;
    const auto edit = [this] {
      w().Tree.setText(w().Tree.last(), "iSize W=800");
      w().SetState(4);
    };
    edit();
    m_dialogs->expectConfirmOrCancel(kSave, Dialogs::Answer::Cancel);
    w().RunGame->trigger();
    QVERIFY(shell.started.isEmpty());

    // Yes saves the game's file in place; a save that writes nothing (a read-only file the user
    // does not want written) starts nothing.
    QVERIFY(QFile::setPermissions(iniIn(prefix), QFile::ReadOwner));
    m_dialogs->expectConfirmOrCancel(kSave, Dialogs::Answer::Yes)
        .expectConfirmContaining(QStringLiteral("jest tylko do odczytu"), false);
    w().RunGame->trigger();
    QVERIFY(shell.started.isEmpty());
    QVERIFY(QFile::setPermissions(iniIn(prefix), QFile::ReadOwner | QFile::WriteOwner));

    m_dialogs->expectConfirmOrCancel(kSave, Dialogs::Answer::Yes);
    w().RunGame->trigger();
    QCOMPARE(shell.started.size(), 1);
    QVERIFY(readAll(iniIn(prefix)).endsWith("iSize W=800\r\n"));
    QVERIFY(!w().IniModified);

    edit();
    m_dialogs->expectConfirmOrCancel(kSave, Dialogs::Answer::No);
    w().RunGame->trigger();
    QCOMPARE(shell.started.size(), 2);
    QVERIFY(w().IniModified);
  }

  // A start that fails (no "wine", no handler for Steam's address) says what failed.
  void failedStartIsReported() {
    VELDR_UNIX_ONLY("Games started through wine");
    const QString prefix = makePrefix();
    EnvironmentValue wine("WINEPREFIX", prefix);
    m_dialogs->expectConfirmContaining(kAskIni + u"\n\nW liście gier: (nic)\nZnaleziono: "_s, true);
    startProgram();
    RecordingShell shell;
    shell.fails = true;
    m_dialogs->expectWarningContaining(u"\"wine\""_s);
    w().RunGame->trigger();
    QCOMPARE(shell.started.size(), 1);
    // The install folder gone: nothing can start, and the user is told so.
    QVERIFY(QDir(prefix + u"/drive_c/Games"_s).removeRecursively());
    m_dialogs->expectWarningContaining(u"Oblivion.exe"_s);
    w().RunGameClick();
    QCOMPARE(shell.started.size(), 1);
  }

  // A launcher's prefix starts the game through the launcher, never with the system's wine: a
  // bottle through bottles-cli, with the bottle's name and the executable as arguments of their
  // own, and Heroic's game through its address.
  void runGameThroughItsLauncher_data() {
    QTest::addColumn<QString>("prefix"); // under $XDG_DATA_HOME or $XDG_CONFIG_HOME
    QTest::addColumn<QString>("file");   // a launcher's file there, "PREFIX" the prefix's path
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("started"); // "EXE" the executable, "DIR" its folder
    QTest::newRow("Bottles") << u"data/bottles/bottles/gry"_s
                             << u"data/bottles/bottles/gry/bottle.yml"_s
                             << QByteArray("Name: Gry GOG\n")
                             << u"bottles-cli|run -b Gry GOG -e EXE|DIR|"_s;
    QTest::newRow("Lutris") << u"data/lutris-prefix"_s
                            << u"config/lutris/games/oblivion-1700000000.yml"_s
                            << QByteArray("game:\n  exe: x\n  prefix: PREFIX\n")
                            << u"lutris|lutris:rungame/oblivion|DIR|"_s;
    QTest::newRow("Heroic") << u"data/heroic-prefix"_s
                            << u"config/heroic/GamesConfig/1458058109.json"_s
                            << QByteArray("{\"1458058109\": {\"winePrefix\": \"PREFIX\"}}")
                            << u"heroic://launch/1458058109"_s;
  }
  void runGameThroughItsLauncher() {
    VELDR_UNIX_ONLY("Games started through their Linux launchers");
    QFETCH(QString, prefix);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, started);
    // The test process's own home (see TestRegistry): $XDG_DATA_HOME and $XDG_CONFIG_HOME.
    const QString root = QFileInfo(qEnvironmentVariable("XDG_DATA_HOME")).path();
    const QString path = root + u'/' + prefix;
    struct Cleanup {
      QStringList folders;
      ~Cleanup() {
        for (const QString &folder : folders)
          QDir(folder).removeRecursively();
      }
    } cleanup{{path, QFileInfo(root + u'/' + file).absolutePath()}};
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(QDir().rename(makePrefix(), path));
    QDir().mkpath(QFileInfo(root + u'/' + file).absolutePath());
    writeAll(root + u'/' + file, QByteArray(content).replace("PREFIX", QFile::encodeName(path)));

    m_dialogs->expectConfirmContaining(kAskIni + u"\n\nW liście gier: (nic)\nZnaleziono: "_s, true);
    startProgram();
    QCOMPARE(w().CurrentIniPath, iniIn(path));
    RecordingShell shell;
    w().RunGame->trigger();
    QCOMPARE(shell.started, QStringList{QString(started)
                                            .replace(u"EXE"_s, exeIn(path))
                                            .replace(u"DIR"_s, QFileInfo(exeIn(path)).path())});
  }

  // Answered No, the list keeps its paths while the editor works on the standard ones; without
  // the INI file in My Games the user is told.
  void startWithAnswersNoAndWithoutIni() {
    const QString prefix = makePrefix(false);
    EnvironmentValue wine("WINEPREFIX", prefix);
    m_dialogs->expectWarning(kNoIni).expectConfirmContaining(kAskExe + u"\n\nW liście gier: "_s,
                                                             false);
    startProgram();
    QCOMPARE(w().CurrentIniPath, iniIn(prefix));
    QVERIFY(w().Tree.isEmpty());
    QVERIFY(readAll(gameList()).contains("EXE=C:\\Program Files\\Oblivion\\Oblivion.exe"));
  }

  // Choosing a game loads its INI file and table; edits are asked about first, and Cancel
  // changes nothing.
  void chooseAGame() {
    startProgram();
    addGameToList(QStringLiteral("Gothic"), QStringLiteral("GothicOpisy"));
    m_window.reset();
    startProgram();
    QCOMPARE(w().GameNames.size(), 2);
    // A line of the file before: the status bar forgets it with the file.
    w().StatusBarIni->setPanelText(0, QStringLiteral("7"));
    w().StatusBarIni->setPanelText(1, QStringLiteral("ISIZE W"));
    w().GameMenuItems[1]->trigger();
    QCOMPARE(w().Tree.size(), 2);
    QCOMPARE(w().StatusBarIni->panelText(0), QString());
    QCOMPARE(w().StatusBarIni->panelText(1), QString());
    QCOMPARE(w().windowTitle(), QStringLiteral("Plik konfiguracyjny gry: Gothic.ini[*]"));
    QCOMPARE(w().Descriptions.ActiveSet.filePath(),
             programFile(QStringLiteral("GothicOpisy/Gothic.dbf")));
    QVERIFY(!w().DefaultGameActive);

    w().SetState(4);
    m_dialogs->expectConfirmOrCancel(kSave, Dialogs::Answer::Cancel);
    w().GameMenuItems[1]->trigger();
    QVERIFY(w().IniModified);

    // The default game without its INI file: nothing is activated and the user is told, as for
    // any game; the default game counts as active.
    m_dialogs->expectWarning(kNoGameIni);
    w().GameMenuItems[0]->trigger();
    QVERIFY(w().DefaultGameActive);
    QCOMPARE(w().Tree.size(), 2);
    QVERIFY(w().IniModified);
  }

  // A first start that finds nothing shows, in place of the tree, where the game was looked for
  // and three ways on, each reachable by its Alt letter; the game dialog shows what was found
  // instead of a Windows path; looking again after the game appeared opens its INI file.
  void firstStartWithoutTheGame() {
    startProgram();
    QVERIFY(w().Tree.isEmpty());
    QWidget *panel = w().findChild<QWidget *>(u"PanelBrakGry"_s);
    QVERIFY(panel && panel->isVisibleTo(&w()));
    QVERIFY(!w().TreeViewINI->isVisibleTo(&w()));
    QCOMPARE(w().windowTitle(), u"Plik konfiguracyjny gry: (nie wczytano pliku)[*]"_s);
    const QString searched = w().findChild<QLabel *>(u"LBrakGrySzukano"_s)->text();
#ifdef Q_OS_WIN
    QVERIFY2(searched.contains(u"szukano w rejestrze"_s), qPrintable(searched));
#else
    QVERIFY2(searched.contains(u"Nie znaleziono żadnego prefiksu Wine"_s), qPrintable(searched));
#endif
    QStringList captions;
    for (const char *name : {"BBrakGryOtworz", "BBrakGryUstaw", "BBrakGrySzukaj"}) {
      auto *button = w().findChild<QPushButton *>(QLatin1String(name));
      QVERIFY(button && button->isVisibleTo(&w()) && button->focusPolicy() & Qt::TabFocus);
      QCOMPARE(QKeySequence::mnemonic(button->text()).count(), 1);
      captions << button->text();
    }
    QCOMPARE(captions, (QStringList{u"&Otwórz plik INI…"_s, u"Us&taw ścieżki gry…"_s,
                                    u"&Szukaj ponownie"_s}));

    // The game's paths as found so far: nothing, rather than C:\Program Files on Linux.
    m_dialogs->expectExec(u"FNowaGra"_s, TFNowaGra::CancelResult, [](QDialog *dialog) {
      QCOMPARE(dialog->findChild<QLineEdit *>(u"ENowaSciezkaEXE"_s)->text(), QString());
      QCOMPARE(dialog->findChild<QLineEdit *>(u"ENowaNAmeGame"_s)->text(), u"Oblivion"_s);
    });
    w().findChild<QPushButton *>(u"BBrakGryUstaw"_s)->click();

    // The game appears (installed, started once): looking again finds it and opens its file.
    const QString prefix = makePrefix();
    EnvironmentValue wine("WINEPREFIX", prefix);
    m_dialogs->expectConfirmContaining(kAskIni, true);
    w().findChild<QPushButton *>(u"BBrakGrySzukaj"_s)->click();
    QCOMPARE(w().CurrentIniPath, iniIn(prefix));
    QCOMPARE(w().Tree.size(), 4);
    QVERIFY(!panel->isVisibleTo(&w()));
    QVERIFY(w().TreeViewINI->isVisibleTo(&w()));
  }

  // Opening a file from the panel puts the tree back in its place.
  void openingAFileReplacesThePanel() {
    startProgram();
    const QString ini = m_dir->filePath(u"inny.ini"_s);
    writeAll(ini, "[General]\r\nk=1\r\n");
    m_dialogs->expectOpenFile(u"Odczyt pliku konfiguracyjnego"_s, ini);
    w().findChild<QPushButton *>(u"BBrakGryOtworz"_s)->click();
    QCOMPARE(w().Tree.size(), 2);
    QVERIFY(!w().findChild<QWidget *>(u"PanelBrakGry"_s)->isVisibleTo(&w()));
    QVERIFY(w().TreeViewINI->isVisibleTo(&w()));
  }

  void gameWithoutItsIniFileIsNotChosen() {
    startProgram();
    addGameToList(QStringLiteral("Gothic"), QStringLiteral("Gothic"));
    m_window.reset();
    QFile::remove(m_dir->filePath(QStringLiteral("Gothic.ini")));
    startProgram();
    m_dialogs->expectWarning(kNoGameIni);
    w().GameMenuItems[1]->trigger();
    QVERIFY(!w().Descriptions.ActiveSet.isOpen());
  }

  // A hand-edited list may name a game so that it cannot become a file name: refused.
  void unusableNameIsRefusedAtActivation() {
    startProgram();
    addGameToList(QStringLiteral("a/b"), QStringLiteral("ab"));
    m_window.reset();
    startProgram();
    m_dialogs->expectWarningContaining(QStringLiteral("\"/\""));
    w().GameMenuItems[1]->trigger();
    QVERIFY(!w().Descriptions.ActiveSet.isOpen());
    QVERIFY(!QFileInfo::exists(programFile(QStringLiteral("ab"))));
  }

  // Removing a game: asked first, its section and folder go, the items behind it move up, and
  // a folder another game also names stays.
  void removeGames() {
    startProgram();
    addGameToList(QStringLiteral("Gothic"), QStringLiteral("Gothic"));
    addGameToList(QStringLiteral("Risen"), QStringLiteral("Shared"));
    addGameToList(QStringLiteral("Risen2"), QStringLiteral("shared"));
    m_window.reset();
    startProgram();
    w().GameMenuItems[1]->trigger(); // Gothic: its folder is made
    QVERIFY(QFileInfo(programFile(QStringLiteral("Gothic"))).isDir());
    w().GameMenuItems[2]->trigger(); // Risen: "Shared" is made
    QVERIFY(QFileInfo(programFile(QStringLiteral("Shared"))).isDir());

    m_dialogs->expectWarning(QStringLiteral("Tej pozycji nie trzeba usuwać !"));
    w().GameDeleteItems[0]->trigger();
    m_dialogs->expectConfirm(QStringLiteral("Usunąć tę grę ?"), false);
    w().GameDeleteItems[1]->trigger();
    QCOMPARE(w().GameNames.size(), 4);

    m_dialogs->expectConfirm(QStringLiteral("Usunąć tę grę ?"), true);
    w().GameDeleteItems[1]->trigger();
    QCOMPARE(w().GameNames, (QStringList{QStringLiteral("Oblivion"), QStringLiteral("Risen"),
                                         QStringLiteral("Risen2")}));
    QVERIFY(!QFileInfo::exists(programFile(QStringLiteral("Gothic"))));
    QVERIFY(!readAll(gameList()).contains("[Gothic]"));
    QCOMPARE(captions(w().Delete1), w().GameNames);

    // Risen, the current game, shares its folder with Risen2: its tables go, the folder stays.
    m_dialogs->expectConfirm(QStringLiteral("Usunąć tę grę ?"), true);
    w().GameDeleteItems[1]->trigger();
    QVERIFY(!QFileInfo::exists(programFile(QStringLiteral("Shared/Risen.dbf"))));
    QVERIFY(QFileInfo(programFile(QStringLiteral("Shared"))).isDir());
    // The item behind it now stands for the game one place up.
    w().GameMenuItems[1]->trigger();
    QCOMPARE(w().windowTitle(), QStringLiteral("Plik konfiguracyjny gry: Risen2.ini[*]"));
    QCOMPARE(captions(w().Gra1).mid(3), w().GameNames);
  }

  // A folder of the user's files is never taken or deleted unasked: adding a game onto it asks
  // first, naming what it holds; removing the game deletes the game's own files only and says
  // the folder was kept.
  void folderOfOtherFiles() {
    startProgram();
    QVERIFY(QDir().mkpath(programFile(u"Mods/Saves"_s)));
    writeAll(programFile(u"Mods/readme.txt"_s), "mine");
    const auto addMods = [this](int result) {
      m_dialogs->expectExec(QStringLiteral("FNowaGra"), result, [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("ENowaNAmeGame"))->setText(u"Mods"_s);
        static_cast<TFNowaGra *>(dialog)->ENowaNAmeGameExit();
      });
    };
    addMods(TFNowaGra::AddResult);
    m_dialogs->expectConfirmContaining(kAdoptFolder, false);
    w().Add1->trigger();
    QCOMPARE(w().GameNames.size(), 1);
    QVERIFY(!readAll(gameList()).contains("Mods"));
    QVERIFY(!QFileInfo::exists(programFile(u"Mods/Mods.dbf"_s)));

    addMods(TFNowaGra::AddResult);
    m_dialogs->expectConfirmContaining(kAdoptFolder, true);
    w().Add1->trigger();
    QCOMPARE(w().GameNames.last(), u"Mods"_s);
    QVERIFY(QFileInfo(programFile(u"Mods/Mods.dbf"_s)).isFile());
    writeAll(programFile(u"Mods/cc.cdx"_s), "index");

    m_dialogs->expectConfirm(QStringLiteral("Usunąć tę grę ?"), true)
        .expectWarningContaining(u"readme.txt"_s);
    w().GameDeleteItems[1]->trigger();
    QCOMPARE(w().GameNames.size(), 1);
    QCOMPARE(
        QDir(programFile(u"Mods"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{u"Saves"_s, u"readme.txt"_s}));
    QCOMPARE(readAll(programFile(u"Mods/readme.txt"_s)), QByteArray("mine"));

    // A folder that holds the game's own table is the game's: nothing is asked. Removed, the
    // game's files go, and with them the folder they leave empty.
    const QByteArray list = readAll(gameList());
    const auto addRisen = [this] {
      m_dialogs->expectExec(QStringLiteral("FNowaGra"), TFNowaGra::AddResult, [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("ENowaNAmeGame"))->setText(u"Risen"_s);
        static_cast<TFNowaGra *>(dialog)->ENowaNAmeGameExit();
      });
      w().Add1->trigger();
    };
    addRisen();
    QVERIFY(QFileInfo(programFile(u"Risen/Risen.dbf"_s)).isFile());
    m_window.reset();
    writeAll(gameList(), list); // the game's section lost, its folder kept
    startProgram();
    addRisen();
    m_dialogs->expectConfirm(QStringLiteral("Usunąć tę grę ?"), true);
    w().GameDeleteItems[1]->trigger();
    QVERIFY(!QFileInfo::exists(programFile(u"Risen"_s)));
  }

  // A description still pending is written before the game goes: when that fails, the removal
  // stops and the game, its section and its tables stay.
  void removalPostsFirst() {
    startProgram();
    addGameToList(QStringLiteral("Gothic"), QStringLiteral("Gothic"));
    m_window.reset();
    startProgram();
    w().GameMenuItems[1]->trigger();
    DbfCursor &active = w().Descriptions.ActiveSet;
    active.insert();
    active.setFieldText(QStringLiteral("klucz"), "BKEY");
    active.setMemoText(QStringLiteral("tekst"), "opis");
    FileFaults::setHook([](FileFaults::Operation, const QString &path) {
      return path.endsWith(QLatin1String(".dbt"), Qt::CaseInsensitive) ||
             path.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive);
    });
    m_dialogs->expectConfirm(QStringLiteral("Usunąć tę grę ?"), true).expectError(u"Gothic.dbt"_s);
    w().GameDeleteItems[1]->trigger();
    FileFaults::setHook({});
    QCOMPARE(w().GameNames, (QStringList{u"Oblivion"_s, u"Gothic"_s}));
    QVERIFY(readAll(gameList()).contains("[Gothic]\r\nnazwa=Gothic\r\n"));
    QVERIFY(QFileInfo(programFile(u"Gothic/Gothic.dbf"_s)).isFile());
  }

  // Adding through the dialog: the section is written, the folder made, the game current.
  void addAGame() {
    startProgram();
    const QString ini = m_dir->filePath(QStringLiteral("morrowind.ini"));
    writeAll(ini, "[General]\r\n");
    m_dialogs->expectExec(QStringLiteral("FNowaGra"), TFNowaGra::AddResult, [&](QDialog *dialog) {
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaNAmeGame"))
          ->setText(QStringLiteral("\"Morrowind\""));
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaSubKatalog"))
          ->setText(QStringLiteral("Morrowind"));
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaSciezkaINI"))->setText(ini);
    });
    w().StatusBarIni->setPanelText(1, QStringLiteral("ISIZE W"));
    w().Add1->trigger();
    QCOMPARE(w().StatusBarIni->panelText(1), QString());
    QCOMPARE(w().GameNames.last(), QStringLiteral("Morrowind"));
    QVERIFY(readAll(gameList()).contains("[Morrowind]\r\nnazwa=Morrowind\r\nExe=\r\n"));
    QVERIFY(QFileInfo(programFile(QStringLiteral("Morrowind/Morrowind.dbf"))).isFile());
    QCOMPARE(w().CurrentIniPath, ini);
    QCOMPARE(captions(w().EditGameMnu).last(), QStringLiteral("Morrowind"));

    // Renamed while editing: the section, the items and the tables follow the new name.
    m_dialogs->expectExec(QStringLiteral("FNowaGra"), TFNowaGra::SaveResult, [](QDialog *dialog) {
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaNAmeGame"))
          ->setText(QStringLiteral("Morrowind GOTY"));
    });
    w().GameEditItems[1]->trigger();
    const QByteArray list = readAll(gameList());
    QVERIFY(!list.contains("[Morrowind]"));
    QVERIFY(list.contains("[Morrowind GOTY]\r\nnazwa=Morrowind GOTY\r\n"));
    QVERIFY(QFileInfo(programFile(QStringLiteral("Morrowind/Morrowind GOTY.dbf"))).isFile());
    QVERIFY(!QFileInfo::exists(programFile(QStringLiteral("Morrowind/Morrowind.dbf"))));
    QCOMPARE(w().Descriptions.ActiveSet.filePath(),
             programFile(QStringLiteral("Morrowind/Morrowind GOTY.dbf")));
    QCOMPARE(captions(w().Gra1).last(), QStringLiteral("Morrowind GOTY"));
  }

  // With the side list present, adding a game gives it one more line and leaves nothing else.
  void addingExtendsTheSideList() {
    startProgram();
    writeAll(programFile(QStringLiteral("gry.txt")), "Oblivion;o.exe;B;o.ini;o.bmp;\r\n");
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);
    m_dialogs->expectExec(QStringLiteral("FNowaGra"), TFNowaGra::AddResult, [](QDialog *dialog) {
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaNAmeGame"))->setText(u"Gothic"_s);
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaSciezkaEXE"))->setText(u"g.exe"_s);
      static_cast<TFNowaGra *>(dialog)->ENowaNAmeGameExit();
    });
    w().Add1->trigger();
    QCOMPARE(readAll(programFile(QStringLiteral("gry.txt"))),
             QByteArray("Oblivion;o.exe;B;o.ini;o.bmp;\r\nGothic;g.exe;;;;\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);
    QVERIFY(QFileInfo(programFile(QStringLiteral("Gothic/Gothic.dbf"))).isFile());
  }

  // A rename onto a table that already lies in the game's folder is refused inside the dialog:
  // "Zapisz" stays off and says why, and with the name put back the other edits are saved.
  void renameOntoAnExistingTableIsRefused() {
    startProgram();
    addGameToList(QStringLiteral("Gothic"), QStringLiteral("Gothic"));
    m_window.reset();
    startProgram();
    w().GameMenuItems[1]->trigger();
    QVERIFY(QDir().mkpath(programFile(QStringLiteral("Gothic"))));
    writeAll(programFile(QStringLiteral("Gothic/Gothic 2.dbf")), "other");
    m_dialogs->expectExec(QStringLiteral("FNowaGra"), TFNowaGra::SaveResult, [](QDialog *dialog) {
      auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("ENowaNAmeGame"));
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaSciezkaEXE"))->setText(u"g2.exe"_s);
      name->setText(u"Gothic 2"_s);
      QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("ENowaZapisz"))->isEnabled());
      QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("LNowaProblem"))
                  ->text()
                  .contains(u"Gothic 2.dbf"_s));
      name->setText(u"Gothic"_s);
      QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("ENowaZapisz"))->isEnabled());
    });
    w().GameEditItems[1]->trigger();
    QCOMPARE(w().GameNames[1], QStringLiteral("Gothic"));
    QCOMPARE(w().GameExePaths[1], QStringLiteral("g2.exe"));
    QVERIFY(readAll(gameList()).contains("[Gothic]\r\nnazwa=Gothic\r\nExe=g2.exe\r\n"));
    QCOMPARE(readAll(programFile(QStringLiteral("Gothic/Gothic 2.dbf"))), QByteArray("other"));
    QCOMPARE(w().Descriptions.ActiveSet.filePath(),
             programFile(QStringLiteral("Gothic/Gothic.dbf")));
  }

  // A section renamed by hand: the game is removed and saved in the section it was read from,
  // never in the section its name would have, which may hold another game.
  void sectionRenamedByHand() {
    startProgram();
    addGameToList(QStringLiteral("Full"), QStringLiteral("Full"), "Mism");
    addGameToList(QStringLiteral("Other"), QStringLiteral("Other"), "Full");
    m_window.reset();
    startProgram();
    QCOMPARE(w().GameNames, (QStringList{u"Oblivion"_s, u"Full"_s, u"Other"_s}));
    w().GameMenuItems[2]->trigger(); // Other: its folder and table are made
    QVERIFY(QFileInfo(programFile(QStringLiteral("Other/Other.dbf"))).isFile());
    m_dialogs->expectExec(QStringLiteral("FNowaGra"), TFNowaGra::SaveResult, [](QDialog *dialog) {
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaSciezkaEXE"))->setText(u"o.exe"_s);
    });
    w().GameEditItems[2]->trigger();
    m_dialogs->expectConfirm(QStringLiteral("Usunąć tę grę ?"), true);
    w().GameDeleteItems[1]->trigger(); // Full
    const QByteArray list = readAll(gameList());
    QVERIFY2(!list.contains("[Mism]") && !list.contains("nazwa=Full"), list);
    QVERIFY2(list.contains("[Full]\r\nnazwa=Other\r\nExe=o.exe\r\n"), list);
    QVERIFY(QFileInfo(programFile(QStringLiteral("Other/Other.dbf"))).isFile());
    m_window.reset();
    startProgram();
    QCOMPARE(w().GameNames, (QStringList{u"Oblivion"_s, u"Other"_s}));
  }

  // A renamed game keeps its place in the file, so in the menu of the next start too.
  void renamedGameKeepsItsPlace() {
    startProgram();
    addGameToList(QStringLiteral("Gothic"), QStringLiteral("Gothic"));
    addGameToList(QStringLiteral("Risen"), QStringLiteral("Risen"));
    m_window.reset();
    startProgram();
    m_dialogs->expectExec(QStringLiteral("FNowaGra"), TFNowaGra::SaveResult, [](QDialog *dialog) {
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaNAmeGame"))->setText(u"Gothic 2"_s);
    });
    w().GameEditItems[1]->trigger();
    m_window.reset();
    startProgram();
    QCOMPARE(w().GameNames, (QStringList{u"Oblivion"_s, u"Gothic 2"_s, u"Risen"_s}));
  }

  // Blanks typed around a name or a folder are gone before anything uses them: the table is
  // where the next start looks for it.
  void blanksAroundTypedValues() {
    startProgram();
    m_dialogs->expectExec(QStringLiteral("FNowaGra"), TFNowaGra::AddResult, [](QDialog *dialog) {
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaNAmeGame"))->setText(u" Skyrim "_s);
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaSubKatalog"))->setText(u" Skyrim "_s);
    });
    w().Add1->trigger();
    QCOMPARE(w().GameNames.last(), u"Skyrim"_s);
    QCOMPARE(w().GameSubDirs.last(), u"Skyrim"_s);
    QCOMPARE(w().Descriptions.ActiveSet.filePath(), programFile(u"Skyrim/Skyrim.dbf"_s));
    m_window.reset();
    startProgram();
    QCOMPARE(w().GameNames.last(), u"Skyrim"_s);
  }

  // A hand-edited name holding NUL: choosing it says why, another game can still be added, and
  // the game can be removed.
  void controlCharacterInAName() {
    startProgram();
    const QByteArray bad = "Bad" + QByteArray(1, '\0') + "Game";
    writeAll(m_dir->filePath(u"bad.ini"_s), "[General]\r\n");
    writeAll(gameList(), readAll(gameList()) + "[" + bad + "]\r\nnazwa=" + bad +
                             "\r\nExe=\r\nproducent=\r\nsciezka=" +
                             QFile::encodeName(m_dir->filePath(u"bad.ini"_s)) +
                             "\r\nSubDir=Bad\r\nikonka=\r\n");
    m_window.reset();
    startProgram();
    QCOMPARE(w().GameNames.size(), 2);
    m_dialogs->expectWarningContaining(u"U+0000"_s);
    w().GameMenuItems[1]->trigger();

    m_dialogs->expectExec(QStringLiteral("FNowaGra"), TFNowaGra::AddResult, [](QDialog *dialog) {
      dialog->findChild<QLineEdit *>(QStringLiteral("ENowaNAmeGame"))->setText(u"Gothic"_s);
      static_cast<TFNowaGra *>(dialog)->ENowaNAmeGameExit();
    });
    w().Add1->trigger();
    QCOMPARE(w().GameNames.last(), u"Gothic"_s);
    QVERIFY(readAll(gameList()).contains("[Gothic]\r\nnazwa=Gothic\r\n"));

    m_dialogs->expectConfirm(QStringLiteral("Usunąć tę grę ?"), true);
    w().GameDeleteItems[1]->trigger();
    QCOMPARE(w().GameNames, (QStringList{u"Oblivion"_s, u"Gothic"_s}));
    QVERIFY(!readAll(gameList()).contains("Bad"));
  }

  // A second copy of the program neither reads nor writes the game list.
  void secondCopyLeavesTheListAlone() {
    startProgram();
    QFile::remove(gameList());
    TFOblivionMain second(startupSettings());
    QVERIFY(second.SecondInstance());
    QVERIFY(!QFileInfo::exists(gameList()));
    QVERIFY(second.GameNames.isEmpty());
  }
};

VELDR_TEST(GameCommandsTest)
#include "GameCommandsTest.moc"
