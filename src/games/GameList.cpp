/*
 * Carries games between GameEntry text and the byte sections of the game list file. Reading goes
 * from the profile through readStored(), which picks sections and values as bytes, to read(),
 * which decodes them. Writing turns each entry into seven keyed values under one section header
 * and hands them to ProfileIni in a single call, so a value that cannot be encoded throws before
 * that call is made. The checks return a message, or an empty text when nothing is wrong; the
 * write functions do not run them, so a caller has to check first.
 */
#include "GameList.h"

#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/OwnFileText.h"
#include "platform/ProfileIni.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The executable's key is not among these because write() takes its spelling as a parameter.
const QByteArray kName("nazwa"), kProducer("producent"), kIni("sciezka"), kSubDir("SubDir"),
    kIcon("ikonka"), kDefaultIni("domyslny");

// Throws the encoder's refusal. The write functions call it while still gathering their writes, so
// the file has not been changed by then.
QByteArray bytesOf(const QString &text) {
  AnsiCodec::Encoded encoded = OwnFileText::encode(text);
  if (!encoded.ok())
    throw VeldrError(encoded.refusal);
  return encoded.bytes;
}

// Covers DEL and the range up to U+009F as well as the codes below U+0020, so U+0085 counts too.
bool isControl(QChar c) {
  return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

bool isQuote(QChar c) {
  return c == u'"' || c == u'\'';
}
bool isQuote(char c) {
  return c == '"' || c == '\'';
}

// Trimmed, and enclosing quotes dropped, as often as that changes anything: the profile reader
// drops one pair after trimming blanks, and what it gives back is trimmed again.
template <typename Text> Text stored(Text value) {
  // With "'Abc' " in double quotes, the first round leaves 'Abc' and a blank, the second trims the
  // blank and drops the single quotes, and the third returns Abc. A round that does not return
  // removes two characters, so the loop ends.
  for (;;) {
    value = Ascii::trimmed(value);
    // The size test keeps front() off an empty value and leaves a lone quote alone, which would
    // otherwise match itself as a pair. Quotes of two different kinds are kept.
    if (value.size() < 2 || !isQuote(value.front()) || value.back() != value.front())
      return value;
    value = value.mid(1, value.size() - 2);
  }
}

// The text counterpart of sectionOf(), for nameProblem() to compare with. It encodes nothing, so a
// name the file cannot hold does not throw here.
QString sectionText(const GameEntry &game) {
  return game.section.isEmpty() ? GameList::storedValue(game.name)
                                : OwnFileText::decode(game.section);
}

// The section is passed in, not taken from the game, because writeRenamed() writes under the new
// header while game.section still holds the old one.
QList<ProfileIni::Write> writesOf(const GameEntry &game, const QByteArray &section,
                                  const QString &exeKey) {
  QList<ProfileIni::Write> writes;
  const auto add = [&](const QByteArray &key, const QString &value) {
    // Going through storedValue() makes the file hold just what a later read gives back.
    writes.append({section, key, bytesOf(GameList::storedValue(value))});
  };
  add(kName, game.name);
  add(bytesOf(exeKey), game.exe);
  add(kProducer, game.producer);
  add(kIni, game.ini);
  add(kSubDir, game.subDir);
  add(kIcon, game.icon);
  add(kDefaultIni, game.defaultIni);
  return writes;
}

} // namespace

bool GameList::isDefaultGame(const QString &name) {
  // The whole name must match, blanks included: "Oblivion 2" is not the default game, though
  // namesDefaultGame() accepts it.
  return Ascii::upper(name) == QLatin1String("OBLIVION");
}

bool GameList::namesDefaultGame(const QString &name) {
  return Ascii::upper(name).contains(QLatin1String("OBLIVION"));
}

QList<GameEntry> GameList::read(const QString &path) {
  return read(ProfileIni(path));
}

QList<GameList::StoredGame> GameList::readStored(const ProfileIni &ini) {
  // The position of a key here is its index in StoredGame::values and, in read(), its place in
  // GameEntry. Index 0 must stay the name, which decides below whether a section is a game.
  static const std::array<QByteArray, 7> keys = {kName,   "Exe", kProducer,  kIni,
                                                 kSubDir, kIcon, kDefaultIni};
  QList<StoredGame> games;
  QSet<QByteArray> seen;
  for (const ProfileIni::Section &section : ini.readSections()) {
    const QByteArray upper = Ascii::upper(section.name);
    if (seen.contains(upper))
      continue;
    // Marked before the name value is looked at: a first section without one still hides a later
    // section of the same header.
    seen.insert(upper);
    StoredGame game;
    game.section = section.name;
    // Kept apart from the values because a first line may be empty: "Exe=" followed by "Exe=a.exe"
    // reads as empty.
    std::array<bool, 7> found{};
    for (const ProfileIni::Entry &entry : section.entries)
      for (size_t k = 0; k < keys.size(); ++k)
        // The first line of a key counts, as a read of that key finds it.
        if (!found[k] && Ascii::equalsIgnoreCase(entry.key, keys[k])) {
          found[k] = true;
          game.values[k] = stored(entry.value);
        }
    // Tested after stored(), so a name made of nothing but a pair of quotes counts as missing too.
    if (!game.values[0].isEmpty())
      games.append(game);
  }
  return games;
}

QList<GameEntry> GameList::read(const ProfileIni &ini) {
  QList<GameEntry> games;
  for (const StoredGame &stored : readStored(ini)) {
    const auto value = [&](size_t k) { return OwnFileText::decode(stored.values[k]); };
    // Filled by position. Seven of the members are plain QStrings, so reordering them in GameEntry
    // would mix up values without a compile error. The header stays in its original bytes so that
    // later writes address it exactly.
    games.append(
        {value(0), value(1), value(2), value(3), value(4), value(5), value(6), stored.section});
  }
  return games;
}

GameEntry GameList::defaultEntry(const QString &programDir, const QString &currentIniPath) {
  GameEntry game;
  game.name = defaultGameName();
  game.exe = QStringLiteral("C:\\Program Files\\Oblivion\\Oblivion.exe");
  game.producer = QStringLiteral("Bethesda SoftWorks");
  game.ini = currentIniPath;
  game.subDir = defaultGameName();
  // Joined without a separator, so programDir must already end in one.
  game.icon = programDir + QStringLiteral("Oblivion.bmp");
  return game;
}

QString GameList::storedValue(const QString &value) {
  return stored(value);
}

QByteArray GameList::sectionOf(const GameEntry &game) {
  return game.section.isEmpty() ? bytesOf(storedValue(game.name)) : game.section;
}

void GameList::write(const QString &path, const QList<GameEntry> &games, const QString &exeKey) {
  QList<ProfileIni::Write> writes;
  // A changed name alters only the name value here; the header a game was read from stays. Moving
  // the header is the work of writeRenamed().
  for (const GameEntry &game : games)
    writes += writesOf(game, sectionOf(game), exeKey);
  ProfileIni(path).writeStrings(writes);
}

void GameList::writeRenamed(const QString &path, const GameEntry &game) {
  const QByteArray section = bytesOf(storedValue(game.name));
  const QByteArray old = sectionOf(game);
  ProfileIni ini(path);
  QList<ProfileIni::Rename> renames;
  // Compared byte by byte, so a change of letter case alone, "Fallout" to "FALLOUT", is a rename
  // too. A game without a section yet has both equal and skips the clash check.
  if (section != old) {
    // Another section of the new name (but another letter case of the game's own) would take
    // the game's writes, or hide it at the next start.
    for (const QByteArray &other : ini.sections())
      if (Ascii::equalsIgnoreCase(other, section) && !Ascii::equalsIgnoreCase(other, old))
        throw VeldrError(ErrorText::text("The game list file already contains a section named "
                                         "\"%1\"; the game keeps its name.")
                             .arg(OwnFileText::decode(other)));
    renames.append({old, section});
  }
  // The writes address the new header and so depend on the rename passed in the same call. The
  // caller's entry is const and keeps the old header in its section field.
  ini.writeStrings(writesOf(game, section, QStringLiteral("Exe")), renames);
}

void GameList::eraseSection(const QString &path, const GameEntry &game) {
  // The list shows a name once, though a hand-edited file may hold it twice: all of them go, or
  // the other would come back at the next start as a game the user never saw.
  ProfileIni(path).eraseEverySection(sectionOf(game));
}

bool GameList::isDeviceName(const QString &name) {
  // The part before the first dot, blanks at its end dropped, as Windows reads it.
  QString base = name.section(u'.', 0, 0);
  // "nul.txt" gives "nul" and "con .a" gives "con", both devices once in upper case.
  while (base.endsWith(u' '))
    base.chop(1);
  base = Ascii::upper(base);
  static const QStringList devices = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                      QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
  if (devices.contains(base))
    return true;
  // Exactly one character must follow the prefix: "COM" and "COM10" are ordinary names.
  if (base.size() != 4 ||
      !(base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))))
    return false;
  // Windows takes the superscripts 1, 2 and 3 as digits in these names.
  const QChar digit = base[3];
  return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
         digit == u'\u00B3';
}

bool GameList::sameName(const QString &a, const QString &b, Folding folding) {
  const QString left = Ascii::trimmed(a), right = Ascii::trimmed(b);
  return folding == Folding::Unicode ? left.toCaseFolded() == right.toCaseFolded()
                                     : Ascii::upper(left) == Ascii::upper(right);
}

QString GameList::nameProblem(const QString &name, const QList<GameEntry> &games, qsizetype self) {
  const QString trimmed = Ascii::trimmed(name);
  if (trimmed.isEmpty())
    return ErrorText::text("A game needs a name.");
  if (trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
    return ErrorText::text("\"%1\" cannot be the name of a game: it names a folder.").arg(trimmed);
  for (const QChar c : trimmed) {
    // A "]" would end the section header early. Control characters are shown by code, a tab as
    // U+0009, since they would be invisible in the message.
    if (c == u'/' || c == u'\\' || c == u']' || isControl(c))
      return ErrorText::text("The name of a game cannot contain the character %1: it becomes the "
                             "name of the game's section and of its description file.")
          .arg(isControl(c) ? QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                            : QStringLiteral("\"%1\"").arg(c));
  }
  // The name is also the table's file name (name + ".dbf").
  if (isDeviceName(trimmed))
    return ErrorText::text(
               "\"%1\" cannot be the name of a game: Windows reserves that name for a device.")
        .arg(trimmed);
  if (const QString problem = valueProblem(trimmed); !problem.isEmpty())
    return problem;
  for (qsizetype i = 0; i < games.size(); ++i) {
    // Skipping the game itself lets it keep its name or change its letter case. The default self
    // of -1 matches no index, so a new game is compared with all.
    if (i == self)
      continue;
    const QString other = Ascii::trimmed(games[i].name);
    if (sameName(other, trimmed))
      return ErrorText::text("The game list already contains a game named \"%1\"; two games of one "
                             "name would share one section of the game list file.")
          .arg(other);
    // A header can differ from the name: a game named "Morrowind" kept in the section "Fallout"
    // also blocks the name "Fallout".
    if (const QString section = sectionText(games[i]); sameName(section, trimmed))
      return ErrorText::text("The game \"%1\" is kept in the section \"%2\" of the game list "
                             "file; two games would share it.")
          .arg(other, section);
  }
  // Nor may the table's file name hold what Windows refuses in one ("Fallout: New Vegas.dbf"
  // would be a stream of the file "Fallout").
  for (const QChar c : trimmed)
    if (QStringView(u":?*<>|\"").contains(c))
      return ErrorText::text("The name of a game \"%1\" cannot contain the character %2: Windows "
                             "cannot give that name to the game's description file.")
          .arg(trimmed, QStringLiteral("\"%1\"").arg(c));
  return QString();
}

QString GameList::subDirProblem(const QString &subDir) {
  const QString trimmed = Ascii::trimmed(subDir);
  if (trimmed.isEmpty())
    return ErrorText::text("A game needs a description folder.");
  const bool plain = trimmed != QLatin1String(".") && trimmed != QLatin1String("..") &&
                     !trimmed.contains(u'/') && !trimmed.contains(u'\\') &&
                     !trimmed.contains(u':') &&
                     std::none_of(trimmed.begin(), trimmed.end(), isControl);
  if (!plain)
    return ErrorText::text("The description folder must be a plain folder name inside the "
                           "program's folder: \"%1\" is not.")
        .arg(trimmed);
  // Windows drops the dots (and blanks) a folder name ends in: "History." is the program's
  // "History" there, and "Mods." someone else's "Mods".
  QString windowsName = trimmed;
  // Dots and blanks may alternate: "Mods. ." becomes "Mods". A name such as "..." ends up empty,
  // which the loop's first test allows for, and is refused below as differing from what was typed.
  while (!windowsName.isEmpty() && (windowsName.back() == u'.' || windowsName.back() == u' '))
    windowsName.chop(1);
  // Folded as Unicode on every system, so the answer does not depend on the platform. It comes
  // before the check for a final dot so that "History." is reported as the program's own folder.
  for (const char *own : {"HISTORY", "LANGUAGE"})
    if (sameName(windowsName, QLatin1String(own), Folding::Unicode))
      return ErrorText::text(
                 "The folder \"%1\" is the program's own and cannot contain a game's descriptions.")
          .arg(trimmed);
  if (windowsName != trimmed)
    return ErrorText::text("A description folder cannot end in a dot: Windows drops it, and "
                           "\"%1\" would be the folder \"%2\" there.")
        .arg(trimmed, windowsName);
  if (isDeviceName(trimmed))
    return ErrorText::text(
               "\"%1\" cannot be a description folder: Windows reserves that name for a device.")
        .arg(trimmed);
  return valueProblem(trimmed);
}

QString GameList::iniFileProblem(const QString &path) {
  const QFileInfo info(path);
  // An empty path and a file that does not exist yet both pass; what remains exists but is not a
  // regular file.
  if (path.isEmpty() || !info.exists() || info.isFile())
    return QString();
  return ErrorText::text("Cannot open file \"%1\". %2")
      .arg(QDir::toNativeSeparators(path),
           ErrorText::text(info.isDir() ? "It is a folder." : "It is not a regular file."));
}

QString GameList::valueProblem(const QString &value) {
  return OwnFileText::encode(Ascii::trimmed(value)).refusal;
}

void GameList::appendToSideList(const QString &sideListPath, const GameEntry &game) {
  // A missing side list is no error: it is not created, and the game is simply not added.
  if (!QFileInfo(sideListPath).isFile())
    return;
  QFile file(sideListPath);
  if (!file.open(QIODevice::ReadOnly))
    throw VeldrError(ErrorText::text("Cannot open file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(sideListPath), file.errorString()));
  QByteArray bytes = file.readAll();
  // readAll() returns what it got even after a failure. Without this check, a partial read would
  // be written back as the whole list and the rest lost.
  if (file.error() != QFileDevice::NoError)
    throw VeldrError(ErrorText::text("Cannot read file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(sideListPath), file.errorString()));
  // Closed before the file is replaced, since Windows generally refuses to replace one that is
  // open.
  file.close();
  // Without a line end after the last entry, the new game would be joined to that line.
  if (!bytes.isEmpty() && !bytes.endsWith('\n'))
    bytes += "\r\n";
  // The side list is other tools' file and stays in the code page.
  for (const QString &value : {game.name, game.exe, game.producer, game.ini, game.icon}) {
    AnsiCodec::Encoded encoded = AnsiCodec::encode(value);
    // A refused value throws before writeWhole() is reached, so the list keeps its old content.
    if (!encoded.ok())
      throw VeldrError(encoded.refusal);
    bytes += encoded.bytes + ';';
  }
  bytes += "\r\n";
  StagedFile::writeWhole(sideListPath, bytes);
}
