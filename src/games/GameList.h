#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class ProfileIni;

// One game of the game list: what its section of the game list file holds.
struct GameEntry {
  QString name;     // nazwa: the menu caption, the section name, the base of its table's name
  QString exe;      // Exe: the game's executable
  QString producer; // producent
  QString ini;      // sciezka: the INI or CFG file the game reads
  QString subDir;   // SubDir: the description folder's name under the program folder
  QString icon;     // ikonka: a picture for the menu items; may be empty
  // domyslny: the game's own default INI file, as shipped with it; empty for none.
  QString defaultIni = {};
  // The header of the game's section as the file spells it: every write and erase of the game
  // addresses it, whatever the name says (a header may have been renamed by hand). Empty for a
  // game the file does not hold yet.
  QByteArray section = {};

  friend bool operator==(const GameEntry &, const GameEntry &) = default;
};

// The game list file: one section per game, keys nazwa, Exe, producent, sciezka, SubDir, ikonka
// and domyslny (absent from lists written before it: such a game has no default INI), read and
// written through the profile-INI layer; its text is the program's own
// (OwnFileText: UTF-8 here, the code page on Windows).
namespace GameList {

// The name of the default game, recognised by its name in any ASCII letter case.
inline QString defaultGameName() {
  return QStringLiteral("Oblivion");
}
bool isDefaultGame(const QString &name);
// True when the name holds "OBLIVION" in any ASCII letter case: what the start-up check takes.
bool namesDefaultGame(const QString &name);

// A game's section as the file holds it: its header and the bytes of its seven values, in the
// order nazwa, Exe, producent, sciezka, SubDir, ikonka, domyslny.
struct StoredGame {
  QByteArray section = {};
  std::array<QByteArray, 7> values;
};

// The games in file order, read with one pass over the file. Each section is one game; a key it
// lacks reads as empty, a section without a nazwa value is passed over, and a section whose name
// repeats an earlier one's (in any letter case) is passed over too, since every read and write of
// that name reaches the first. Values are trimmed and lose one pair of enclosing quotes.
QList<StoredGame> readStored(const ProfileIni &ini);
QList<GameEntry> read(const QString &path);
// The same over a profile (one in memory, say).
QList<GameEntry> read(const ProfileIni &ini);

// What a typed value becomes once it is written to the file and read back: blanks and control
// characters around it removed, and enclosing quotes dropped, as the file's reader drops them.
// The reader gives every value so, and the game dialog takes its fields so.
QString storedValue(const QString &value);

// The section a game is written in: the one it was read from, else one named after it.
QByteArray sectionOf(const GameEntry &game);

// The entry a missing game list file is created with.
GameEntry defaultEntry(const QString &programDir, const QString &currentIniPath);

// Writes each game's values (as storedValue() gives them) into its section (sectionOf()), in one
// replace of the file; a section the file lacks is added at its end. exeKey is the executable's
// key as written ("EXE" when one game is written alone, "Exe" otherwise). A value the file cannot
// hold throws VeldrError and nothing is written.
void write(const QString &path, const QList<GameEntry> &games,
           const QString &exeKey = QStringLiteral("Exe"));
// Writes an edited game whose name may have changed: its section's header is renamed where it
// stands to the new name, so the game keeps its place in the file and in the menu, and its
// values are written, all in one replace of the file. Throws VeldrError, writing nothing, when
// another section of the file already has the new name.
void writeRenamed(const QString &path, const GameEntry &game);
// Removes the game's section (sectionOf()), when present, and every other section of that name.
void eraseSection(const QString &path, const GameEntry &game);

// How names of games and folders compare: on Windows as its file system does, every letter
// folded; elsewhere by the program's own rule, ASCII letters only. Blanks around do not count.
enum class Folding { Ascii, Unicode };
constexpr Folding systemFolding() {
#ifdef Q_OS_WIN
  return Folding::Unicode;
#else
  return Folding::Ascii;
#endif
}
bool sameName(const QString &a, const QString &b, Folding folding = systemFolding());
// True for the names Windows keeps for devices (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$,
// CONOUT$), with any extension: no file or folder can have them there.
bool isDeviceName(const QString &name);

// Why a name cannot be a game's, or an empty text when it can. A game's name becomes a section
// header and a file name (name + ".dbf"): no "/", "\", "]", no control character, not "." or ".."
// alone, no device name, not empty; and no other game of `games` (all but the one at `self`) may
// have it, as its name or as its section's, in any letter case (sameName()), or both would share
// one section; last, none of the characters Windows refuses in a file name (: ? * < > | ").
QString nameProblem(const QString &name, const QList<GameEntry> &games, qsizetype self = -1);
// Why a text cannot be a game's description folder, or an empty text: it must be a plain,
// non-empty folder name inside the program folder (no separators, not "." or "..", not a drive,
// not the program's own "History" or "LANGUAGE" folder in any letter case, no dot at its end,
// which Windows drops, and no device name).
QString subDirProblem(const QString &subDir);

// Why a value cannot be written to the game list file, or an empty text when it can.
QString valueProblem(const QString &value);
// Why a path cannot be a game's INI file, or an empty text when it can: it names a folder, a
// FIFO or a device (which would hang or never end when read). A file not there yet may be named.
QString iniFileProblem(const QString &path);

// Appends the game's line (name, executable, producer, INI path and icon, each followed by ";")
// to the side list file when it exists; the file is replaced through a temporary file, never
// deleted first. Throws VeldrError when it cannot be written.
void appendToSideList(const QString &sideListPath, const GameEntry &game);

} // namespace GameList
