#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Where the default game (Oblivion) lives on this machine, as its registry values name it: the
// install folder ("Installed Path" under HKEY_LOCAL_MACHINE\SOFTWARE\Bethesda Softworks\Oblivion)
// and the documents folder ("Personal" under HKEY_CURRENT_USER\...\Explorer\Shell Folders).
//
// On Windows the values come from the registry itself. Elsewhere the game runs in a Wine or Steam
// Proton prefix, and the values come from that prefix's system.reg and user.reg, with the Windows
// paths they hold turned into local ones. Everything here only reads: no key, file or folder is
// ever created.

// What the lookup reads from the process; tests give their own.
struct LocatorEnvironment {
  QString home;               // $HOME
  QString xdgDataHome;        // $XDG_DATA_HOME (may be empty)
  QString winePrefix;         // $WINEPREFIX (may be empty)
  QString xdgConfigHome = {}; // $XDG_CONFIG_HOME (may be empty)
  static LocatorEnvironment fromProcess();
};

// The launcher that made a prefix, and what it knows the game by: the game is started through it,
// so that it runs with the launcher's own Wine or Proton build and settings.
struct GameLauncher {
  enum class Kind {
    None,    // a plain Wine prefix ($WINEPREFIX, ~/.wine), or no prefix at all
    Steam,   // id: the Steam app
    Heroic,  // id: the game's appName; runner: gog, legendary, nile or sideload when known
    Lutris,  // id: the game's slug
    Bottles, // id: the bottle's name
  };
  Kind kind = Kind::None;
  bool flatpak = false; // Lutris and Bottles installed as Flatpaks are started through flatpak
  QString id;
  QString runner;

  friend bool operator==(const GameLauncher &, const GameLauncher &) = default;
};

struct DefaultGameLocation {
  QString prefix;      // the Wine/Proton prefix the values came from; empty on Windows or when none
  QString steamAppId;  // "22330" or "900883" when the prefix is a Steam Proton prefix; else empty
  QString installDir;  // the install folder as a local path; empty when not found
  QString personalDir; // the documents folder as a local path; empty when not found
  GameLauncher launcher = {};
  // Every prefix folder that was looked in, in the order of WinePrefixes(); empty on Windows.
  QStringList searched = {};

  friend bool operator==(const DefaultGameLocation &, const DefaultGameLocation &) = default;
};

// Read-only; every call reads afresh.
class GameRegistry {
public:
  virtual ~GameRegistry() = default;
  virtual DefaultGameLocation locate() const = 0;

  // The registry of this system: Windows' own, elsewhere the Wine prefixes'.
  static std::unique_ptr<GameRegistry>
  forSystem(const LocatorEnvironment &env = LocatorEnvironment::fromProcess());

  // The registries of the Wine prefixes `env` leads to, tried in the order of WinePrefixes():
  // the first whose system.reg names the game's install folder (under Software\Bethesda
  // Softworks\Oblivion, else under Software\Wow6432Node\..., where a 64-bit prefix keeps a
  // 32-bit game's key), and that folder exists, wins and also gives the documents folder (a
  // prefix Steam left behind after an uninstall names a folder that is gone). A Steam prefix of
  // the game whose registry lacks the value has its install folder named by Steam's
  // appmanifest_<app>.acf in its library. When none wins, the first prefix that holds the game
  // (its key, or the Steam app) gives the documents folder, else the first prefix that has a
  // system.reg or user.reg: a $WINEPREFIX exported for another program does not hide the game.
  static std::unique_ptr<GameRegistry> forWinePrefixes(const LocatorEnvironment &env);

  // Puts `factory` in place of the system's registry for every later forSystem() (tests give
  // theirs, so that a machine's real registry never decides what they see); an empty one
  // restores the system's.
  using Factory = std::function<std::unique_ptr<GameRegistry>(const LocatorEnvironment &)>;
  static void replaceSystem(Factory factory);
};

// Steam's installation folders, in the order they are tried, existing or not:
// $XDG_DATA_HOME/Steam, ~/.local/share/Steam, ~/.steam/steam, ~/.steam/debian-installation, the
// Flatpak's and the Snap's.
QStringList SteamRoots(const LocatorEnvironment &env);

// The existing prefix folders where the game may be, each once, in order: $WINEPREFIX; the Proton
// prefixes steamapps/compatdata/22330/pfx and .../900883/pfx of every Steam library; the prefixes
// of the launchers that run GOG's and Epic's games: Heroic's (each folder of
// ~/Games/Heroic/Prefixes/default, then the "winePrefix" of each game's settings in
// ~/.config/heroic/GamesConfig/*.json, then in the Flatpak's), Bottles' (each bottle in
// ~/.local/share/bottles/bottles, then in the Flatpak's data folder) and Lutris' (the "prefix:"
// of each game's ~/.config/lutris/games/*.yml, then ~/.local/share/lutris/games/*.yml, then the
// Flatpak's; ~/Games/<slug> for a game without one, where Lutris puts it); and ~/.wine. A
// launcher's folder that holds a Proton prefix in "pfx" stands for that. "~/" in a launcher's
// file is the home folder. $XDG_CONFIG_HOME and $XDG_DATA_HOME are looked in before ~/.config
// and ~/.local/share.
QStringList WinePrefixes(const LocatorEnvironment &env);

// The Steam app of a Proton prefix ".../steamapps/compatdata/<app>/pfx" of the game; else empty.
QString SteamAppOfPrefix(const QString &prefix);

// `components` appended to `folder`, each existing one found in any letter case, as Windows finds
// it; from the first missing component on, the names stay as given.
QString PathInAnyCase(const QString &folder, const QStringList &components);

// A Windows path of the prefix ("C:\users\steamuser\Documents") as a local path: the drive through
// the prefix's dosdevices/<letter>: link (C: is the prefix's drive_c when the link is missing),
// each existing component found in any letter case, a trailing separator kept. Empty for a drive
// the prefix does not map, a UNC path or a path without drive.
QString LocalPathInPrefix(const QString &prefix, const QString &windowsPath);

// The INI file the game reads: when installDir holds an Oblivion.ini (any letter case) whose
// [General] bUseMyGamesDirectory is 0, that file, since the game then ignores My Games; otherwise
// personalDir/My Games/Oblivion/Oblivion.ini, existing components found in any letter case. Empty
// when personalDir is empty and the first rule does not apply.
QString StandardIniPath(const DefaultGameLocation &location);

// When `listed` names one of the two files the game may read (the install folder's Oblivion.ini,
// or the one in My Games) while the game reads the other (StandardIniPath), and that one exists:
// the file the game reads. Empty otherwise, and for any other listed file, which the user chose.
QString IniTheGameReadsInstead(const DefaultGameLocation &location, const QString &listed);

// AddBackslash(installDir) + "Oblivion.exe", the file found in any letter case when it exists;
// "Oblivion.exe" alone for an empty installDir.
QString ExpectedExePath(const QString &installDir);

// How "Uruchom grę" starts the installed game.
struct GameLaunch {
  enum class Kind {
    None,      // the install folder or its Oblivion.EXE is missing, or (refusal set) the game's
               // launcher cannot be asked safely: nothing runs
    Url,       // open `url` (a Proton prefix: Steam runs the game with its own Proton)
    ShellOpen, // Windows: open `program` through the shell in `workingDir`
    Process,   // start `program` with `arguments` (no shell) in `workingDir`, WINEPREFIX=winePrefix
  };
  Kind kind = Kind::None;
  QString url;
  QString program;
  QStringList arguments;
  QString workingDir;
  QString winePrefix;
  // With Kind::None: why the game is not started, as an English text of ErrorText with "%1"
  // standing for refusalValue; empty when there is nothing to start.
  QString refusal;
  QString refusalValue;
};

// Windows: the shell opens install folder + Oblivion.EXE. Elsewhere the game is started as its
// launcher starts it, never with the system's wine in a launcher's prefix (that could upgrade a
// Proton prefix and would skip the launcher's runner and settings):
// - Steam: the URL steam://rungameid/<app>;
// - Heroic: the URL heroic://launch/<runner>/<appName> (heroic://launch/<appName> when the
//   runner is not known; Heroic then looks in each of its stores);
// - Lutris: "lutris lutris:rungame/<slug>", or for the Flatpak
//   "flatpak run net.lutris.Lutris lutris:rungame/<slug>";
// - Bottles: "bottles-cli run -b <bottle> -e <executable>", or for the Flatpak
//   "flatpak run --command=bottles-cli com.usebottles.bottles run -b <bottle> -e <executable>";
// - a plain Wine prefix: "wine" with the executable's local path, in that prefix.
// Processes start in the install folder with their arguments as a list, never through a shell.
// A value read from a launcher's files that would change what the command does (one that begins
// with "-", holds a control character, or for a URL anything but letters, digits, ".", "_" and
// "-"), or a launcher's prefix whose game is not known to it, is refused: Kind::None with the
// reason in `refusal`.
GameLaunch LaunchFor(const DefaultGameLocation &location);

// The launch as a line to read: the URL, or the command with each argument quoted as a POSIX
// shell would need it (WINEPREFIX=... before it when set); empty for Kind::None.
QString LaunchCommandLine(const GameLaunch &launch);
