#include "OpenCounter.h"
#include "TestRegistry.h"

#include "games/GameList.h"
#include "platform/Error.h"
#include "platform/OwnFileText.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {
// A game as "name|exe|producer|ini|subDir|icon", and "|default" when it has a default INI.
QString outline(const GameEntry &game) {
  // Empty fields keep their place, so an entry with only the name A and the sub-folder a gives
  // "A||||a|". The section is not part of the text, so the rows of read() say nothing about it.
  QStringList values{game.name, game.exe, game.producer, game.ini, game.subDir, game.icon};
  if (!game.defaultIni.isEmpty())
    values << game.defaultIni;
  return values.join(u'|');
}
} // namespace

class GameListTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // The list file under test, set by init().
  QString m_path;

private Q_SLOTS:
  // Qt Test calls this before each test function and before each data row. Writing a list keeps
  // the sections already in the file, so a file left by the row before would add its games to the
  // next result.
  void init() {
    m_path = m_dir.filePath(QStringLiteral("veldr-ini.INI"));
    QFile::remove(m_path);
  }

  // Each section is one game, whatever the other sections hold: a missing key never shifts
  // another game's values.
  void read_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("games");
    QTest::newRow("as the program writes it")
        << QByteArray("[Oblivion]\r\nnazwa=Oblivion\r\nEXE=C:\\O\\Oblivion.exe\r\nproducent=B\r\n"
                      "sciezka=C:\\My.ini\r\nSubDir=Oblivion\r\nikonka=o.bmp\r\n")
        << QStringList{QStringLiteral("Oblivion|C:\\O\\Oblivion.exe|B|C:\\My.ini|Oblivion|o.bmp")};
    // Game B has no such key and so shows no seventh part; the value of A must not carry over to
    // it.
    QTest::newRow("the default INI, in any letter case of its key")
        << QByteArray("[A]\r\nnazwa=A\r\nDOMYSLNY= /g/A_default.ini \r\n[B]\r\nnazwa=B\r\n")
        << QStringList{QStringLiteral("A||||||/g/A_default.ini"), QStringLiteral("B|||||")};
    // Were the values collected key by key over the whole file, the only Exe would land on the
    // first game: A would get b.exe.
    QTest::newRow("a missing key reads empty, the next game keeps its own")
        << QByteArray("[A]\r\nnazwa=A\r\nSubDir=a\r\n[B]\r\nnazwa=B\r\nExe=b.exe\r\nSubDir=b\r\n")
        << QStringList{QStringLiteral("A||||a|"), QStringLiteral("B|b.exe|||b|")};
    QTest::newRow("no nazwa: passed over") << QByteArray("[A]\r\nExe=a.exe\r\n[B]\r\nnazwa=B\r\n")
                                           << QStringList{QStringLiteral("B|||||")};
    // [a] and [A] are one section, as case does not count. The second is dropped whole: its
    // nazwa=A2 makes no game of its own.
    QTest::newRow("a repeated section: the first counts")
        << QByteArray("[A]\r\nnazwa=A\r\nExe=1\r\n[a]\r\nnazwa=A2\r\nExe=2\r\n")
        << QStringList{QStringLiteral("A|1||||")};
    // Only the first '=' parts key from value, so "NaZwA = A=B" gives the name "A=B".
    QTest::newRow("names and values trimmed, quotes dropped, keys in any case")
        << QByteArray("[ A ]\r\n  NaZwA = A=B \r\nexe=\"C:\\a b.exe\"\r\n")
        << QStringList{QStringLiteral("A=B|C:\\a b.exe||||")};
    // top=1 stands before any section and belongs to no game. The commented nazwa=X comes ahead of
    // the real one, so it would show up as the name if it were read.
    QTest::newRow("comments and lines without '=' ignored")
        << QByteArray("top=1\r\n[A]\r\n;nazwa=X\r\nbare\r\n\r\nnazwa=A\r\n")
        << QStringList{QStringLiteral("A|||||")};
    QTest::newRow("an empty file lists no game") << QByteArray("") << QStringList{};
  }

  void read() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, games);
    writeAll(m_path, file);
    QStringList read;
    for (const GameEntry &game : GameList::read(m_path))
      read << outline(game);
    QCOMPARE(read, games);
  }

  // However many games and values, the file is read once.
  void readOpensTheFileOnce() {
    VELDR_UNIX_ONLY("Inotify counters");
    QByteArray file;
    for (int i = 0; i < 5; ++i)
      file += "[G" + QByteArray::number(i) + "]\r\nnazwa=G" + QByteArray::number(i) +
              "\r\nExe=g.exe\r\nproducent=P\r\nsciezka=g.ini\r\nSubDir=G\r\nikonka=\r\n";
    writeAll(m_path, file);
    OpenCounter counter;
    counter.watch(m_path);
    QCOMPARE(GameList::read(m_path).size(), 5);
    QCOMPARE(counter.opens(), 1);
  }

  void writeThenRead() {
    const GameEntry oblivion =
        GameList::defaultEntry(QStringLiteral("/prog/"), QStringLiteral("/docs/Oblivion.ini"));
    GameEntry other{QStringLiteral(" Gothic "),    QStringLiteral("g.exe"),  QString(),
                    QStringLiteral("G\u0105.ini"), QStringLiteral("Gothic"), QString()};
    GameList::write(m_path, {oblivion}, QStringLiteral("EXE"));
    QCOMPARE(
        readAll(m_path),
        QByteArray("[Oblivion]\r\nnazwa=Oblivion\r\nEXE=C:\\Program Files\\Oblivion\\Oblivion.exe"
                   "\r\nproducent=Bethesda SoftWorks\r\nsciezka=/docs/Oblivion.ini\r\n"
                   "SubDir=Oblivion\r\nikonka=/prog/Oblivion.bmp\r\ndomyslny=\r\n"));
    // Written again with all games: the first section in place, the new one at the end.
    GameEntry changed = oblivion;
    changed.ini = QStringLiteral("/other.ini");
    changed.defaultIni = QStringLiteral(" /gry/Oblivion_default.ini ");
    GameList::write(m_path, {changed, other});
    const QByteArray bytes = readAll(m_path);
    QVERIFY(bytes.contains("EXE=C:\\Program Files") && bytes.contains("sciezka=/other.ini\r\n"));
    QVERIFY(bytes.contains("\r\ndomyslny=/gry/Oblivion_default.ini\r\n[Gothic]"));
    // "ą" in UTF-8 where the list is UTF-8, else in the code page, where it fits.
    const QByteArray a = OwnFileText::systemEncoding() == OwnFileText::Encoding::Utf8
                             ? QByteArray("\xC4\x85")
                             : QByteArray("\xB9");
    QVERIFY(bytes.endsWith("[Gothic]\r\nnazwa=Gothic\r\nExe=g.exe\r\nproducent=\r\nsciezka=G" + a +
                           ".ini\r\nSubDir=Gothic\r\nikonka=\r\ndomyslny=\r\n"));
    other.name = QStringLiteral("Gothic");
    changed.defaultIni = QStringLiteral("/gry/Oblivion_default.ini");
    changed.section = "Oblivion";
    other.section = "Gothic";
    QCOMPARE(GameList::read(m_path), (QList<GameEntry>{changed, other}));

    GameList::eraseSection(m_path, changed);
    QCOMPARE(GameList::read(m_path), QList<GameEntry>{other});
  }

  // A hand-edited list with a game's section twice: the list shows the game once, and removing
  // it erases every section of that name, so no game the user never saw comes back at the next
  // start. A key twice in a section: the first line counts, as for every read and write of it.
  void sectionTwice() {
    writeAll(m_path, "[morrowind]\r\nnazwa=Morrowind\r\nExe=a.exe\r\nexe=b.exe\r\n"
                     "[Gothic]\r\nnazwa=Gothic\r\n"
                     "[Morrowind]\r\nnazwa=Morrowind 2\r\nExe=c.exe\r\n");
    const QList<GameEntry> games = GameList::read(m_path);
    QCOMPARE(games.size(), 2);
    QCOMPARE(games[0].name, QStringLiteral("Morrowind"));
    QCOMPARE(games[0].exe, QStringLiteral("a.exe"));
    GameList::eraseSection(m_path, games[0]);
    QCOMPARE(readAll(m_path), QByteArray("[Gothic]\r\nnazwa=Gothic\r\n"));
  }

  // A game is written and erased in the section it was read from, whatever its name says (a
  // section renamed by hand); a game new to the file gets a section named after it.
  void eachGameKeepsItsSection() {
    // The names are crossed on purpose: the game called Full sits in [Mism], while [Full] belongs
    // to another game. Finding a section by the game's name would hit the wrong one.
    writeAll(m_path, "[Mism]\r\nnazwa=Full\r\nExe=f.exe\r\n[Full]\r\nnazwa=Other\r\nExe=o.exe\r\n");
    QList<GameEntry> games = GameList::read(m_path);
    QCOMPARE(games.size(), 2);
    QCOMPARE(games[0].section, QByteArray("Mism"));
    QCOMPARE(games[1].section, QByteArray("Full"));
    games[0].exe = QStringLiteral("f2.exe");
    // Only one game is passed. The section left out of the list stays as it was, and the keys that
    // [Mism] lacked are added empty.
    GameList::write(m_path, {games[0]});
    QCOMPARE(
        readAll(m_path),
        QByteArray("[Mism]\r\nnazwa=Full\r\nExe=f2.exe\r\nproducent=\r\nsciezka=\r\nSubDir=\r\n"
                   "ikonka=\r\ndomyslny=\r\n[Full]\r\nnazwa=Other\r\nExe=o.exe\r\n"));
    // Erasing by name would have removed [Full] and left [Mism].
    GameList::eraseSection(m_path, games[0]);
    QCOMPARE(readAll(m_path), QByteArray("[Full]\r\nnazwa=Other\r\nExe=o.exe\r\n"));
    GameEntry added;
    added.name = QStringLiteral("New");
    GameList::write(m_path, {added});
    QVERIFY(readAll(m_path).endsWith("[New]\r\nnazwa=New\r\nExe=\r\nproducent=\r\nsciezka=\r\n"
                                     "SubDir=\r\nikonka=\r\ndomyslny=\r\n"));
    // An entry that was never read has no section of its own, so its name stands in for it;
    // games[1] keeps the one it was read from, although its name is Other.
    QCOMPARE(GameList::sectionOf(added), QByteArray("New"));
    QCOMPARE(GameList::sectionOf(games[1]), QByteArray("Full"));
  }

  // A renamed game's section is renamed where it stands: the game keeps its place in the file
  // and so in the menu. A name another section has is refused, and the file stays as it was.
  void renameKeepsThePlace() {
    writeAll(m_path, "[A]\r\nnazwa=A\r\n[B]\r\nnazwa=B\r\nExe=b.exe\r\n[C]\r\nnazwa=C\r\n");
    // The middle game is taken, so that a move to either end would show. Its section is still "B"
    // after the name changes, which tells writeRenamed what to rename.
    GameEntry b = GameList::read(m_path).at(1);
    b.name = QStringLiteral("Bee");
    GameList::writeRenamed(m_path, b);
    QCOMPARE(readAll(m_path), QByteArray("[A]\r\nnazwa=A\r\n[Bee]\r\nnazwa=Bee\r\nExe=b.exe\r\n"
                                         "producent=\r\nsciezka=\r\nSubDir=\r\nikonka=\r\n"
                                         "domyslny=\r\n[C]\r\nnazwa=C\r\n"));
    QStringList names;
    for (const GameEntry &game : GameList::read(m_path))
      names << game.name;
    QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("Bee"), QStringLiteral("C")}));

    const QByteArray before = readAll(m_path);
    // Read afresh, because b still carries the section "B", which the file no longer has.
    GameEntry bee = GameList::read(m_path).at(1);
    // Differs from the section [C] only in case, which is enough for a clash.
    bee.name = QStringLiteral("c");
    QVERIFY_THROWS_EXCEPTION(VeldrError, GameList::writeRenamed(m_path, bee));
    QCOMPARE(readAll(m_path), before);
    // Another letter case of its own name is the same section, renamed in place.
    bee.name = QStringLiteral("BEE");
    // "BEE" equals the entry's own section when case is ignored, so the check for a clash must
    // leave that section out.
    GameList::writeRenamed(m_path, bee);
    QVERIFY(readAll(m_path).startsWith("[A]\r\nnazwa=A\r\n[BEE]\r\nnazwa=BEE\r\n"));
  }

  // A typed value becomes what the file gives back once it is written and read again.
  void storedValue_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << QStringLiteral("Skyrim") << QStringLiteral("Skyrim");
    QTest::newRow("blanks") << QStringLiteral(" Skyrim ") << QStringLiteral("Skyrim");
    // The tab and the control character at the ends go, the blank inside stays.
    QTest::newRow("tab and control")
        << QStringLiteral("\tSky rim\u0001") << QStringLiteral("Sky rim");
    QTest::newRow("single quotes") << QStringLiteral("'Skyrim'") << QStringLiteral("Skyrim");
    // Blanks are trimmed outside the quotes and again inside them: " ' Skyrim ' " becomes "'
    // Skyrim '", then " Skyrim ", then "Skyrim".
    QTest::newRow("quotes with blanks inside")
        << QStringLiteral(" ' Skyrim ' ") << QStringLiteral("Skyrim");
    // Quotes come off pair by pair until none is left; after one pass 'Skyrim' would still be
    // quoted, and reading it back would change it again.
    QTest::newRow("quotes twice") << QStringLiteral("''Skyrim''") << QStringLiteral("Skyrim");
    QTest::newRow("one quote") << QStringLiteral("Baldur's Gate")
                               << QStringLiteral("Baldur's Gate");
    // Only two equal quotes make a pair.
    QTest::newRow("unmatched quotes") << QStringLiteral("'Skyrim\"") << QStringLiteral("'Skyrim\"");
  }
  // Checks storedValue against a real round trip, so that the predicted value and what write() and
  // read() do cannot drift apart. The typed text serves as name and as path, since the name also
  // becomes the section's header.
  void storedValue() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(GameList::storedValue(typed), stored);
    GameEntry game;
    game.name = typed;
    game.ini = typed;
    GameList::write(m_path, {game});
    const QList<GameEntry> read = GameList::read(m_path);
    // Must hold before read[0] is touched.
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].name, stored);
    QCOMPARE(read[0].ini, stored);
  }

  // Paths are file names, which here are UTF-8: the list holds any of them. A value no line can
  // hold is refused, and the file stays as it was.
  void valuesOutsideTheCodePage() {
    // The icon's path is built from the program folder given here, so that folder's letters end up
    // in the file too.
    GameEntry game = GameList::defaultEntry(QStringLiteral("/p/\u00F1and\u00FA/"), QString());
    game.ini = QStringLiteral("/home/\u041A\u0438\u043D\u043E/Oblivion.ini");
    GameList::write(m_path, {game});
    // The literal is broken after \xB1 because a hex escape takes in every hex digit that follows,
    // and the "a" of "and" is one.
    QVERIFY(
        readAll(m_path).contains("sciezka=/home/\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE/Oblivion.ini\r\n"
                                 "SubDir=Oblivion\r\nikonka=/p/\xC3\xB1"
                                 "and\xC3\xBA/Oblivion.bmp\r\n"));
    game.section = "Oblivion";
    QCOMPARE(GameList::read(m_path), QList<GameEntry>{game});

    const QByteArray before = readAll(m_path);
    // A NUL character is the value that no line can hold.
    game.ini = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QVERIFY_THROWS_EXCEPTION(VeldrError, GameList::write(m_path, {game}));
    QCOMPARE(readAll(m_path), before);
  }

  // A list written in the code page still reads, also when newer lines are UTF-8.
  void codePageAndUtf8Lines() {
    // The two paths spell the same name in different encodings. The byte A3 cannot begin a UTF-8
    // character, so the sciezka line is read in the code page; the ikonka line is valid UTF-8 and
    // read as such. The choice is thus made for less than the whole file. The d is written \x64
    // because a plain d would be taken into the escape before it.
    writeAll(m_path, "[Gothic]\r\nnazwa=Gothic\r\nsciezka=/gry/\xA3\xF3\x64\x9F.ini\r\n"
                     "ikonka=/gry/\xC5\x81\xC3\xB3\x64\xC5\xBA.bmp\r\n");
    const QList<GameEntry> games = GameList::read(m_path);
    QCOMPARE(games.size(), 1);
    QCOMPARE(games[0].ini, QStringLiteral("/gry/Łódź.ini"));
    QCOMPARE(games[0].icon, QStringLiteral("/gry/Łódź.bmp"));
  }

  void nameProblem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringLiteral("Gothic 3") << true;
    QTest::newRow("Polish letters") << QStringLiteral("Wied\u017Amin") << true;
    QTest::newRow("empty") << QStringLiteral("  ") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("closing bracket") << QStringLiteral("a]b") << false;
    QTest::newRow("control character") << QStringLiteral("a\tb") << false;
    // Windows holds none of these in a file name ("Fallout: New Vegas.dbf" would be a stream).
    for (const char *c : {":", "?", "*", "<", ">", "|", "\""})
      QTest::addRow("Windows refuses %s", c)
          << QStringLiteral("Fallout") + QLatin1String(c) + QStringLiteral(" New Vegas") << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("two dots") << QStringLiteral(" .. ") << false;
    QTest::newRow("another game's name in another case") << QStringLiteral("OBLIVION") << false;
    QTest::newRow("the game's own name") << QStringLiteral("Morrowind") << true;
    QTest::newRow("another game's section") << QStringLiteral("MISM") << false;
    // Windows keeps these names for devices, with any extension: the table would be no file.
    QTest::newRow("device CON") << QStringLiteral("CON") << false;
    QTest::newRow("device nul, other case") << QStringLiteral("nul") << false;
    QTest::newRow("device COM1 with an extension") << QStringLiteral("com1.old") << false;
    QTest::newRow("device LPT9") << QStringLiteral("LPT9") << false;
    QTest::newRow("device COM superscript one") << QStringLiteral("COM\u00B9") << false;
    QTest::newRow("device CONIN$") << QStringLiteral("conin$") << false;
    QTest::newRow("not a device: COM10") << QStringLiteral("COM10") << true;
    QTest::newRow("not a device: CONSOLE") << QStringLiteral("Console") << true;
    QTest::newRow("another game's name, its section elsewhere") << QStringLiteral("full") << false;
    // A name the list file can hold: any unless it is in the code page alone.
    QTest::newRow("outside the code page")
        << QStringLiteral("Espa\u00F1a")
        << (OwnFileText::systemEncoding() != OwnFileText::Encoding::CodePage);
  }

  void nameProblem() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    GameEntry oblivion, morrowind, renamed;
    oblivion.name = QStringLiteral("Oblivion");
    morrowind.name = QStringLiteral("morrowind");
    // A game whose section was renamed by hand: its section's name is taken too.
    renamed.name = QStringLiteral("Full");
    renamed.section = "Mism";
    // Index 1 is the game being named, left out of the comparison with the others. An empty text
    // means that the name is accepted.
    QCOMPARE(GameList::nameProblem(name, {oblivion, morrowind, renamed}, 1).isEmpty(), accepted);
  }

  void subDirProblem_data() {
    QTest::addColumn<QString>("subDir");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << QStringLiteral("Oblivion") << true;
    // The blanks at the ends do not count against it, and the one inside is allowed.
    QTest::newRow("with blanks") << QStringLiteral(" Gothic 3 ") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("absolute") << QStringLiteral("/home") << false;
    // The folder must lie directly in the program folder, so both kinds of separator are refused,
    // on each platform.
    QTest::newRow("nested") << QStringLiteral("a/b") << false;
    QTest::newRow("Windows separator") << QStringLiteral("..\\x") << false;
    QTest::newRow("drive") << QStringLiteral("C:") << false;
    QTest::newRow("the backup folder") << QStringLiteral("history") << false;
    // Windows drops trailing dots: "History." is the backup folder there, "Mods." is "Mods".
    QTest::newRow("the backup folder with a dot") << QStringLiteral("History.") << false;
    // Dots and blanks at the end are dropped in any mix: "LANGUAGE. ." comes down to "LANGUAGE".
    QTest::newRow("the language folder with dots") << QStringLiteral("LANGUAGE. .") << false;
    QTest::newRow("trailing dot") << QStringLiteral("Mods.") << false;
    // Only dots at the end are a problem.
    QTest::newRow("a dot inside") << QStringLiteral("Mods.old") << true;
    QTest::newRow("device") << QStringLiteral("aux") << false;
    QTest::newRow("device with an extension") << QStringLiteral("PRN.txt") << false;
    QTest::newRow("the language folder") << QStringLiteral("Language") << false;
  }

  void subDirProblem() {
    QFETCH(QString, subDir);
    QFETCH(bool, accepted);
    // Only whether there is a message is checked, so its wording is free to change.
    QCOMPARE(GameList::subDirProblem(subDir).isEmpty(), accepted);
  }

  // Names compare as the file system of the game list's home does: on Windows every letter folds
  // ("Łódź" and "łódź" are one folder there), elsewhere the program's own ASCII rule holds.
  void sameName_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<bool>("unicode");
    QTest::newRow("ASCII letters")
        << QStringLiteral("Gothic") << QStringLiteral("GOTHIC") << true << true;
    // The d folds under both rules, but Ł, ó and ź are outside ASCII and match only under the
    // Unicode one.
    QTest::newRow("Polish letters")
        << QStringLiteral("Łódź") << QStringLiteral("łÓDŹ") << false << true;
    QTest::newRow("Cyrillic") << QStringLiteral("Игра") << QStringLiteral("ИГРА") << false << true;
    QTest::newRow("blanks around")
        << QStringLiteral(" Gra ") << QStringLiteral("gra") << true << true;
    QTest::newRow("other names") << QStringLiteral("Gra") << QStringLiteral("Gra2") << false
                                 << false;
  }
  // Both foldings are asked for by name, so each rule is tested on every platform and not just the
  // one in force there.
  void sameName() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, ascii);
    QFETCH(bool, unicode);
    QCOMPARE(GameList::sameName(a, b, GameList::Folding::Ascii), ascii);
    QCOMPARE(GameList::sameName(a, b, GameList::Folding::Unicode), unicode);
  }

  // The side list gets one more line, replaced as a whole; it is never created.
  void sideList() {
    const QString side = m_dir.filePath(QStringLiteral("gry.txt"));
    // init() removes only the game list, so this file has to be cleared here.
    QFile::remove(side);
    const GameEntry game{QStringLiteral("Gothic"), QStringLiteral("g.exe"),
                         QStringLiteral("PB"),     QStringLiteral("g.ini"),
                         QStringLiteral("Gothic"), QStringLiteral("g.bmp")};
    // With no side list present the call does nothing, and does so without an error.
    GameList::appendToSideList(side, game);
    QVERIFY(!QFile::exists(side));
    // The last line has no line end, so one must be added before the new game, or both would run
    // together. The line has no place for the sub-folder: after g.ini comes g.bmp.
    writeAll(side, "Oblivion;o.exe;B;o.ini;o.bmp;");
    GameList::appendToSideList(side, game);
    QCOMPARE(readAll(side), QByteArray("Oblivion;o.exe;B;o.ini;o.bmp;\r\n"
                                       "Gothic;g.exe;PB;g.ini;g.bmp;\r\n"));
    // Hidden files are listed too, so a temporary file left over from the replacing would show.
    // The game list is absent because init() removed it.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("gry.txt")});
  }
};

// The class with Q_OBJECT is defined in this source file, so the code moc makes for it has to be
// included after it.
VELDR_TEST(GameListTest)
#include "GameListTest.moc"
