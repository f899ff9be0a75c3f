/*
 * Checks ProfileIni against small INI files kept in a temporary folder: lookups, integer parsing,
 * edits, listings and the error of a failed write. The data-driven tests put a row's bytes at one
 * shared path, make a call and compare the returned value or the whole file. That file is deleted
 * before each test function and each data row, so a test starts with none and writes what it
 * needs. Expected files are compared byte for byte, so line ends, blanks and the spelling of names
 * count as results too.
 */
#include "TestRegistry.h"

#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/ProfileIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;

} // namespace

class ProfileIniTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Set again by init before each test; the file it names exists only once a test or ProfileIni
  // writes it.
  QString m_path;

private Q_SLOTS:
  // Qt Test calls this before each test function and each data row. The folder outlives them, so
  // without the removal a row that expects no file would read the bytes left by the previous one.
  void init() {
    m_path = m_dir.filePath(QStringLiteral("test_Src.INI"));
    QFile::remove(m_path);
  }

  void readString_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    // One file shared by most rows. It mixes CRLF and LF line ends, repeats a key and a section in
    // another case, and ends without a line end.
    const QByteArray file = "top=level\r\n"
                            "[Main]\r\n"
                            "  LangActive =  3  \r\n"
                            "Quoted='  a b '\r\n"
                            "Double=\"x\"\r\n"
                            "Mixed='x\"\r\n"
                            "Eq=a=b\r\n"
                            ";Hidden=1\r\n"
                            "Twice=first\r\n"
                            "twice=second\r\n"
                            "[main]\r\n"
                            "Later=1\n"
                            "[Other]\n"
                            "LangActive=9";
    QTest::newRow("names ignore case, value trimmed")
        << file << QByteArray("MAIN") << QByteArray("langactive") << QByteArray("3");
    // Blanks around the value go first, then one matching pair of quotes, so '  a b ' keeps its
    // inner blanks.
    QTest::newRow("single quotes dropped, inside kept")
        << file << QByteArray("Main") << QByteArray("Quoted") << QByteArray("  a b ");
    QTest::newRow("double quotes dropped")
        << file << QByteArray("Main") << QByteArray("Double") << QByteArray("x");
    QTest::newRow("unmatched quotes kept")
        << file << QByteArray("Main") << QByteArray("Mixed") << QByteArray("'x\"");
    QTest::newRow("value keeps later '='")
        << file << QByteArray("Main") << QByteArray("Eq") << QByteArray("a=b");
    // The semicolon stays part of the key: the line holds ";Hidden", so asking for "Hidden" yields
    // the default.
    QTest::newRow("commented key is another name")
        << file << QByteArray("Main") << QByteArray("Hidden") << QByteArray("<def>");
    QTest::newRow("first of two keys")
        << file << QByteArray("Main") << QByteArray("TWICE") << QByteArray("first");
    // Later stands under the second header, [main]. A lookup stops at the first section whose name
    // matches, so the key is not found.
    QTest::newRow("first of two sections")
        << file << QByteArray("Main") << QByteArray("Later") << QByteArray("<def>");
    QTest::newRow("lines before any section belong to none")
        << file << QByteArray("") << QByteArray("top") << QByteArray("<def>");
    QTest::newRow("last line without line end")
        << file << QByteArray("Other") << QByteArray("LangActive") << QByteArray("9");
    QTest::newRow("missing section")
        << file << QByteArray("Nope") << QByteArray("LangActive") << QByteArray("<def>");
    QTest::newRow("missing file") << QByteArray() << QByteArray("Main") << QByteArray("LangActive")
                                  << QByteArray("<def>");
    QTest::newRow("names given with blanks are trimmed")
        << file << QByteArray(" Main\t") << QByteArray("  Double ") << QByteArray("x");
    QTest::newRow("a line without '=' is no key")
        << QByteArray("[Main]\r\nBare\r\nBare=1\r\n") << QByteArray("Main") << QByteArray("Bare")
        << QByteArray("1");
    // Notepad begins a UTF-8 file with a byte-order mark; the first section is still a section.
    QTest::newRow("UTF-8 byte-order mark before the first section")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nK=1\r\n") << QByteArray("Main") << QByteArray("K")
        << QByteArray("1");
    // Here the mark sits in front of the second header, so that line does not open a section and
    // Main does not exist.
    QTest::newRow("byte-order mark only at the start counts")
        << QByteArray("[A]\r\nx=1\r\n\xEF\xBB\xBF[Main]\r\nK=1\r\n") << QByteArray("Main")
        << QByteArray("K") << QByteArray("<def>");
  }

  void readString() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    // A null array means that no file is written, as in the "missing file" row; an empty but
    // non-null one would create an empty file.
    if (!file.isNull())
      writeAll(m_path, file);
    QCOMPARE(ProfileIni(m_path).readString(section, key, "<def>"), expected);
  }

  // A value is cut to 2047 bytes when read: of the 3000 written here, the last 953 are dropped.
  void readStringCutsLongValues() {
    writeAll(m_path, "[S]\r\nK=" + QByteArray(3000, 'v') + "\r\n");
    QCOMPARE(ProfileIni(m_path).readString("S", "K").size(), 2047);
  }

  // The expected -7 is the default the test passes in, so those rows mean "not a number"; no valid
  // row has that value.
  void readInteger_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("257") << 257;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    QTest::newRow("plus sign") << QByteArray("+4") << 4;
    QTest::newRow("0x hex") << QByteArray("0x1F") << 31;
    QTest::newRow("$ hex") << QByteArray("$ff") << 255;
    // Hex may fill all 32 bits and is taken as a signed pattern, so $FFFFFFFF gives -1, while the
    // decimal 2147483648, one above the int32 maximum, gives the default.
    QTest::newRow("hex all ones") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("quoted") << QByteArray("'12'") << 12;
    QTest::newRow("int32 max") << QByteArray("2147483647") << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not be an int expression.
    QTest::newRow("int32 min") << QByteArray("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("over int32") << QByteArray("2147483648") << -7;
    QTest::newRow("nine hex digits") << QByteArray("$100000000") << -7;
    QTest::newRow("text") << QByteArray("abc") << -7;
    QTest::newRow("trailing text") << QByteArray("12a") << -7;
    QTest::newRow("prefix only") << QByteArray("0x") << -7;
    QTest::newRow("empty") << QByteArray("") << -7;
  }

  void readInteger() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    writeAll(m_path, "[Main]\r\nN=" + value + "\r\n");
    QCOMPARE(ProfileIni(m_path).readInteger("Main", "N", -7), expected);
  }

  // Each row writes the value "v". A null "before" stands for a file that does not exist yet.
  void write_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("creates the file")
        << QByteArray() << QByteArray("Main") << QByteArray("K") << QByteArray("[Main]\r\nK=v\r\n");
    // Only the key's line changes: "  k = old " becomes "k=v", with the file's own spelling of the
    // key and its LF kept and the blanks dropped.
    QTest::newRow("replaces in place, keeps the file's own bytes")
        << QByteArray("; note\n[MAIN]\n  k = old \nZ=1\n") << QByteArray("Main") << QByteArray("K")
        << QByteArray("; note\n[MAIN]\nk=v\nZ=1\n");
    // The new line goes right after x=1, ahead of the blank lines, so the gap before [B] stays
    // where it was.
    QTest::newRow("missing key after the section's last line")
        << QByteArray("[A]\r\nx=1\r\n\r\n\r\n[B]\r\ny=2\r\n") << QByteArray("a") << QByteArray("K")
        << QByteArray("[A]\r\nx=1\r\nK=v\r\n\r\n\r\n[B]\r\ny=2\r\n");
    QTest::newRow("missing key in an empty last section")
        << QByteArray("[A]\r\n") << QByteArray("A") << QByteArray("K")
        << QByteArray("[A]\r\nK=v\r\n");
    // The unterminated x=1 first gets a line end; otherwise the new header would be glued to it as
    // "x=1[B]".
    QTest::newRow("missing section at the end, unterminated last line")
        << QByteArray("[A]\r\nx=1") << QByteArray("B") << QByteArray("K")
        << QByteArray("[A]\r\nx=1\r\n[B]\r\nK=v\r\n");
    QTest::newRow("names given with blanks are written trimmed")
        << QByteArray("[A]\r\nK=1\r\n") << QByteArray(" A ") << QByteArray(" K ")
        << QByteArray("[A]\r\nK=v\r\n");
    QTest::newRow("a line without '=' is not replaced")
        << QByteArray("[A]\r\nK\r\n") << QByteArray("A") << QByteArray("K")
        << QByteArray("[A]\r\nK\r\nK=v\r\n");
    QTest::newRow("commented key is not replaced")
        << QByteArray("[A]\r\n;K=1\r\n") << QByteArray("A") << QByteArray("K")
        << QByteArray("[A]\r\n;K=1\r\nK=v\r\n");
    QTest::newRow("a key twice: the first line is written, as it is read")
        << QByteArray("[A]\r\nK=1\r\nk=2\r\n") << QByteArray("A") << QByteArray("K")
        << QByteArray("[A]\r\nK=v\r\nk=2\r\n");
    QTest::newRow("byte-order mark: the first section written in place, the mark kept")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nK=1\r\n") << QByteArray("main") << QByteArray("K")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nK=v\r\n");
    QTest::newRow("byte-order mark kept when a section is added")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nK=1\r\n") << QByteArray("B") << QByteArray("K")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nK=1\r\n[B]\r\nK=v\r\n");
  }

  void write() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, after);
    if (!before.isNull())
      writeAll(m_path, before);
    ProfileIni(m_path).writeString(section, key, "v");
    QCOMPARE(readAll(m_path), after);
    // The same bytes held in memory change the same way.
    ProfileIni memory = ProfileIni::inMemory(before);
    memory.writeString(section, key, "v");
    QCOMPARE(memory.memoryBytes(), after);
    // Reading back with the row's own names shows that reads and writes trim and match names
    // alike.
    QCOMPARE(memory.readString(section, key), QByteArray("v"));
  }

  // Names match in any case, erasing something missing changes nothing, and a section goes with
  // its lines up to the next header. The file is read while the object is still alive, so the
  // erasures must already be on disk.
  void erase() {
    writeAll(m_path, "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\nw=4\r\n");
    ProfileIni ini(m_path);
    ini.eraseKey("a", "X");
    ini.eraseKey("A", "missing");
    ini.eraseSection("b");
    ini.eraseSection("missing");
    QCOMPARE(readAll(m_path), QByteArray("[A]\r\ny=2\r\n[C]\r\nw=4\r\n"));
  }

  // A renamed section keeps its place and its lines; the writes then reach it by its new name.
  void renameSectionInPlace() {
    writeAll(m_path, "[A]\r\nx=1\r\n[ b ] ; note\nz=3\n[C]\r\nw=4");
    ProfileIni ini(m_path);
    // The entries use the new name Bee, so the renames have to take effect before the values are
    // written. Renaming a missing section is ignored: no [M] appears.
    ini.writeStrings({{"Bee", "z", "5"}, {"Bee", "n", "6"}}, {{"B", "Bee"}, {"missing", "M"}});
    // The header is rewritten whole, losing its inner blanks and the note but keeping its LF. The
    // added n=6 ends in CRLF, and the last line stays unterminated.
    QCOMPARE(readAll(m_path), QByteArray("[A]\r\nx=1\r\n[Bee]\nz=5\nn=6\r\n[C]\r\nw=4"));
    QCOMPARE(ini.readSections().size(), 3);
    QCOMPARE(ini.readSections()[1].entries.size(), 2);
  }

  void listsInFileOrder() {
    writeAll(m_path, "[Language]\r\nLanguage_2=c\r\n\r\n;comment\r\nstray line\r\nLanguage_0=a\r\n"
                     "[Empty]\r\nno key here\r\n[Main]\r\nx=1\r\n");
    ProfileIni ini(m_path);
    // Listings follow the file, not the alphabet, so Language_2 comes before Language_0. Empty is
    // listed here although sectionExists denies it below.
    QCOMPARE(ini.sections(), (QList<QByteArray>{"Language", "Empty", "Main"}));
    QCOMPARE(ini.keys("LANGUAGE"), (QList<QByteArray>{"Language_2", "Language_0"}));
    QVERIFY(ini.valueExists("language", "LANGUAGE_0"));
    QVERIFY(!ini.valueExists("Language", "comment"));
    QVERIFY(!ini.valueExists("Language", "stray line"));
    QCOMPARE(ini.keys(" Language "), ini.keys("LANGUAGE"));
    // A section without keys counts as missing.
    QVERIFY(!ini.sectionExists("Empty"));
    QVERIFY(ini.sectionExists("main"));
  }

  void failedWriteNamesTheFile() {
    // A folder that is a file: no write can succeed, also for root.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    writeAll(blocker, "x");
    const QString path = blocker + QStringLiteral("/settings.ini");
    try {
      // The write has to throw; returning normally leads to the QFAIL below.
      ProfileIni(path).writeString("Main", "K", "v");
      QFAIL("no error raised");
    } catch (const VeldrError &error) {
      // The message carries the full path of the INI file, not that of the blocking file.
      QCOMPARE(error.message(), QStringLiteral("Cannot write to %1.").arg(path));
    }
  }
};

VELDR_TEST(ProfileIniTest)
#include "ProfileIniTest.moc"
