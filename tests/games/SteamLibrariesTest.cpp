/*
 * Checks how the text of Steam's library list becomes a list of paths, and how a set of Steam
 * roots becomes a list of library folders. The table pairs VDF text with the paths expected from
 * it; the slot of the same name parses each row whole, then cut at each shorter length. The last
 * slot builds folders, a link and two list files under a FakeHome, and so covers what text alone
 * cannot: where the list files lie, which folders exist and which are one folder under two names.
 */
#include "GameFixture.h"

#include "games/SteamLibraries.h"

#include <cstring>
#include <memory>

class SteamLibrariesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void parseLibraryFolders_data() {
    QTest::addColumn<QByteArray>("vdf");
    QTest::addColumn<QStringList>("paths");
    // The "apps" blocks hold numbered keys with text values too, such as "22330", two levels below
    // the numbered libraries. They must not be taken for the numbered paths of the older format.
    QTest::newRow("current format") << QByteArray(R"("libraryfolders"
{
	"0"
	{
		"path"		"/home/u/.local/share/Steam"
		"label"		""
		"contentid"		"5571384738957374"
		"apps"
		{
			"22330"		"4617388520"
			"228980"		"183254118"
		}
	}
	"1"
	{
		"path"		"/mnt/Gry Steam/SteamLibrary"
		"apps"
		{
			"900883"		"5030000000"
		}
	}
}
)")
                                    << QStringList{QStringLiteral("/home/u/.local/share/Steam"),
                                                   QStringLiteral("/mnt/Gry Steam/SteamLibrary")};
    // Here the numbered key holds the path itself. The two statistics entries stand at the same
    // level, so it is their names, not being numbers, that keep their values out.
    QTest::newRow("older format with numbered paths")
        << QByteArray(R"("LibraryFolders"
{
	"TimeNextStatsReport"		"1614111111"
	"ContentStatsID"		"-1234567890"
	"1"		"/mnt/games/SteamLibrary"
	"2"		"/media/u/disk/Steam"
}
)")
        << QStringList{QStringLiteral("/mnt/games/SteamLibrary"),
                       QStringLiteral("/media/u/disk/Steam")};
    QTest::newRow("escapes, comments, bare words and conditions")
        << QByteArray("// written by Steam\n\"libraryfolders\" {\n"
                      "  \"1\" { path \"D:\\\\Steam \\\"Library\\\"\" [$WIN32] }\n"
                      "  \"2\" \"/x\" // the older kind\n}\n")
        << QStringList{QStringLiteral("D:\\Steam \"Library\""), QStringLiteral("/x")};
    // The entry has the shape of the older format, so the root's name alone makes the result
    // empty.
    QTest::newRow("other root") << QByteArray("\"config\" { \"1\" \"/x\" }") << QStringList();
    QTest::newRow("unterminated string")
        << QByteArray("\"libraryfolders\" { \"1\" \"/a\" \"2\" \"/b")
        << QStringList{QStringLiteral("/a")};
    // The second closing brace has nothing to close and ends the reading: the well-formed block
    // after it adds no "/b".
    QTest::newRow("unbalanced braces")
        << QByteArray("\"libraryfolders\" { \"1\" \"/a\" } } \"libraryfolders\" { \"2\" \"/b\" }")
        << QStringList{QStringLiteral("/a")};
    // Real files nest three deep; blocks far deeper are damage, and what follows them is not read.
    QTest::newRow("nesting as deep as real files")
        << QByteArray("\"libraryfolders\" { \"1\" { \"path\" \"/a\" \"apps\" { \"22330\" \"1\" } } "
                      "\"2\" { \"path\" \"/b\" } }")
        << QStringList{QStringLiteral("/a"), QStringLiteral("/b")};
    // The 64 opening braces have their 64 closing ones, so the text is balanced and depth is what
    // stops the reading. "/a", read before it, is kept.
    QTest::newRow("nesting too deep")
        << "\"libraryfolders\" { \"1\" { \"path\" \"/a\" } \"x\" " + QByteArray(64, '{') +
               QByteArray(64, '}') + " \"2\" { \"path\" \"/b\" } }"
        << QStringList{QStringLiteral("/a")};
    QTest::newRow("UTF-8 path") << QByteArray("\"libraryfolders\" { \"1\" \"/mnt/gry/\xC5\xBC\" }")
                                << QStringList{QStringLiteral("/mnt/gry/ż")};
  }
  void parseLibraryFolders() {
    QFETCH(QByteArray, vdf);
    QFETCH(QStringList, paths);
    QCOMPARE(SteamLibraries::parseLibraryFolders(vdf), paths);
    // Every cut of the text stays within its bytes.
    for (qsizetype size = 0; size < vdf.size(); ++size) {
      // A QByteArray keeps a NUL after its data, which would hide a read one byte too far; this
      // buffer ends where the cut does. For size 0 one byte is allocated, but the view is still
      // empty.
      const std::unique_ptr<char[]> exact(new char[size > 0 ? size : 1]);
      std::memcpy(exact.get(), vdf.constData(), size);
      SteamLibraries::parseLibraryFolders(QByteArrayView(exact.get(), size));
    }
  }

  // Each root is a library; the listed ones follow; a folder reached twice (a link, a root listed
  // in its own file) comes once, and folders that do not exist are left out.
  void librariesOfRoots() {
    FakeHome home;
    home.mkdir(QStringLiteral("data/Steam/steamapps"));
    home.mkdir(QStringLiteral("disk/SteamLibrary"));
    home.mkdir(QStringLiteral("flatpak/Steam/config"));
    home.link(QStringLiteral("dot-steam/steam"), home.path(QStringLiteral("data/Steam")));
    // This root lists itself under "0", so it is reached as a root, through its own list and
    // through the link.
    home.write(QStringLiteral("data/Steam/steamapps/libraryfolders.vdf"),
               "\"libraryfolders\" { \"0\" { \"path\" \"" +
                   QFile::encodeName(home.path(QStringLiteral("data/Steam"))) +
                   "\" } \"1\" { \"path\" \"" +
                   QFile::encodeName(home.path(QStringLiteral("disk/SteamLibrary"))) +
                   "\" } \"2\" { \"path\" \"/nonexistent/library\" } }");
    // This list lies in config/ instead of steamapps/, is in the older format, and names the disk
    // library with a slash at the end, which must still match the one listed above.
    home.write(QStringLiteral("flatpak/Steam/config/libraryfolders.vdf"),
               "\"LibraryFolders\" { \"1\" \"" +
                   QFile::encodeName(home.path(QStringLiteral("disk/SteamLibrary/"))) + "\" }");
    const QStringList roots{
        home.path(QStringLiteral("missing/Steam")), home.path(QStringLiteral("data/Steam")),
        home.path(QStringLiteral("dot-steam/steam")), home.path(QStringLiteral("flatpak/Steam"))};
    // The order is part of the result: the disk library stands right after the first root whose
    // list names it, before the flatpak root.
    QCOMPARE(SteamLibraries::libraries(roots),
             (QStringList{home.path(QStringLiteral("data/Steam")),
                          home.path(QStringLiteral("disk/SteamLibrary")),
                          home.path(QStringLiteral("flatpak/Steam"))}));
  }
};

// Looking for the game in Wine prefixes and Steam libraries is what the program does on Unix;
// Windows has the registry itself.
VELDR_UNIX_TEST(SteamLibrariesTest)
#include "SteamLibrariesTest.moc"
