/*
 * Tests where the program keeps its files and how its start-up settings are loaded, repaired and
 * written. Each test works in an emptied temporary folder: it writes a settings file byte by byte,
 * or leaves it out, calls StartupSettings::Load, and compares both the loaded values and the bytes
 * left on disk. Functions ending in _data supply the rows for the test of the same name, which Qt
 * Test runs once for each row.
 */
#include "TestRegistry.h"

#include "app/PathFunc.h"
#include "app/StartupSettings.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;

} // namespace

class StartupSettingsTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Worked out anew by init(), so a test that needs other paths changes a copy.
  ProgramPaths m_paths;

  // Expected paths are written with '/' and converted here, so that the same checks hold on
  // Windows too.
  static QString native(const QString &path) { return QDir::toNativeSeparators(path); }

private Q_SLOTS:
  // Qt Test calls this before each test function and before each data row. Emptying the folder
  // keeps a settings file written by one row from turning the next row's first run into a later
  // one.
  void init() {
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
    // Only the path matters: no executable of this name is created.
    m_paths = ResolveProgramPaths(m_dir.filePath(QStringLiteral("veldr-ini")));
  }

  void programPaths() {
    // The program's folder ends in the system's separator, and the files in it follow.
    QCOMPARE(m_paths.ProgramDir, native(m_dir.path() + u'/'));
    // Both file names come from the executable's: veldr-ini gives veldr-ini_Src.INI for the
    // settings and veldr-ini.INI for the game list.
    QCOMPARE(m_paths.SettingsFileName, native(m_dir.path() + QStringLiteral("/veldr-ini_Src.INI")));
    QCOMPARE(m_paths.GameListFileName, native(m_dir.path() + QStringLiteral("/veldr-ini.INI")));
    QCOMPARE(m_paths.LanguageDir, native(m_dir.path() + QStringLiteral("/LANGUAGE")));

    // Only the extension is replaced; a read-only program folder sends the files to the user's
    // data folder under the same names.
    const QString userData = m_dir.filePath(QStringLiteral("user-data"));
    // The second argument answers whether a folder can be written to. Answering false stands in
    // for a read-only folder, so the test needs neither special rights nor a real /opt/veldr.
    const ProgramPaths moved = ResolveProgramPaths(
        QStringLiteral("/opt/veldr/editor.v2.exe"), [](const QString &) { return false; },
        userData);
    QCOMPARE(moved.ProgramDir, native(userData + u'/'));
    // Only ".exe" goes: editor.v2.exe keeps its inner dot and gives editor.v2_Src.INI, not
    // editor_Src.INI.
    QCOMPARE(moved.SettingsFileName, native(userData + QStringLiteral("/editor.v2_Src.INI")));
    QCOMPARE(moved.GameListFileName, native(userData + QStringLiteral("/editor.v2.INI")));
  }

  // An executable in the bin folder of an installation (share/veldr-ini beside it) keeps its
  // files in the user's data folder even where it may write into bin (run as root, or an
  // installation into the user's own folder); a bin folder of another kind stays portable.
  void installedProgramKeepsItsFilesPerUser_data() {
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("shared"); // a folder made beside; empty: none
    QTest::addColumn<bool>("perUser");
    // The two other rows each lack one half of this layout, which shows that both the bin folder
    // and share/veldr-ini are required.
    QTest::newRow("installed") << QStringLiteral("prefix/bin/veldr-ini")
                               << QStringLiteral("prefix/share/veldr-ini") << true;
    // share exists here but has no veldr-ini in it, so the presence of share alone must not count
    // as an installation.
    QTest::newRow("bin without share/veldr-ini")
        << QStringLiteral("portable/bin/veldr-ini") << QStringLiteral("portable/share") << false;
    QTest::newRow("share/veldr-ini, but not in bin")
        << QStringLiteral("other/tools/veldr-ini") << QStringLiteral("other/share/veldr-ini")
        << false;
  }

  void installedProgramKeepsItsFilesPerUser() {
    QFETCH(QString, exe);
    QFETCH(QString, shared);
    QFETCH(bool, perUser);
    // The folders are really made, since the layout is looked up on disk; the executable itself is
    // not needed.
    QVERIFY(QDir().mkpath(QFileInfo(m_dir.filePath(exe)).absolutePath()));
    QVERIFY(QDir().mkpath(m_dir.filePath(shared)));
    const QString userData = m_dir.filePath(QStringLiteral("user-data"));
    // Every folder is reported as writable, so only the layout can send the files to the user's
    // folder.
    const ProgramPaths paths = ResolveProgramPaths(
        m_dir.filePath(exe), [](const QString &) { return true; }, userData);
    QCOMPARE(
        paths.ProgramDir,
        native(perUser ? userData + u'/' : QFileInfo(m_dir.filePath(exe)).absolutePath() + u'/'));
    QCOMPARE(paths.SettingsFileName, paths.ProgramDir + QStringLiteral("veldr-ini_Src.INI"));
  }

  // A path gets a separator only if it has none at its end, and either slash counts as one
  // whatever the platform.
  void addBackslash_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString sep = QDir::separator();
    // An empty path stays empty; a separator added to it would turn "no folder" into the root.
    QTest::newRow("empty") << QString() << QString();
    // The added separator is the platform's own, so this gives "C:\Gry\" on Windows and "C:\Gry/"
    // elsewhere.
    QTest::newRow("no separator") << QStringLiteral("C:\\Gry") << QStringLiteral("C:\\Gry") + sep;
    QTest::newRow("backslash") << QStringLiteral("C:\\Gry\\") << QStringLiteral("C:\\Gry\\");
    QTest::newRow("slash") << QStringLiteral("C:/Gry/") << QStringLiteral("C:/Gry/");
  }

  void addBackslash() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(AddBackslash(path), expected);
  }

  // With no settings file, Load must write one and return the same values that it wrote.
  void firstRunWritesTheDefaults() {
    const StartupSettings settings = StartupSettings::Load(m_paths);
    // The whole file is compared, which fixes the order of sections and keys and the CRLF line
    // ends as well as the values.
    QCOMPARE(readAll(m_paths.SettingsFileName), QByteArray("[Main]\r\n"
                                                           "VerLangActive=0\r\n"
                                                           "LangActive=0\r\n"
                                                           "[Language]\r\n"
                                                           "Language_0=PLK;polski;polish.xml\r\n"));
    // Load also creates the language folder; nothing in this test does.
    QVERIFY(QFileInfo(m_paths.LanguageDir).isDir());
    QCOMPARE(settings.LangActive, 0);
    QCOMPARE(settings.VerLangActive, 0);
    QCOMPARE(settings.LanguageKeys, QStringList{QStringLiteral("Language_0")});
    QCOMPARE(settings.LanguageCodes, QStringList{QStringLiteral("PLK")});
    QCOMPARE(settings.LanguageNames, QStringList{QStringLiteral("polski")});
    QCOMPARE(settings.ActiveLanguageFile, QStringLiteral("polish.xml"));
  }

  // Each row gives a settings file, the values expected from it, and the file expected afterwards.
  // Most rows expect no change on disk: a bad index is corrected in memory and the user's file is
  // left alone.
  void languageSettings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("langActive");
    QTest::addColumn<int>("verLangActive");
    QTest::addColumn<QString>("activeFile");
    QTest::addColumn<QByteArray>("fileAfter"); // empty: unchanged

    // Two languages, so the valid indexes are 0 and 1. Rows put their own [Main] section before
    // this text.
    const QByteArray two = "[Language]\r\nLanguage_0=PLK;polski;polish.xml\r\n"
                           "Language_1=ENU;angielski;english.xml\r\n";
    // 5 is past the last index 1, so the first language is used.
    QTest::newRow("index beyond the list")
        << "[Main]\r\nVerLangActive=0\r\nLangActive=5\r\n" + two << 0 << 0
        << QStringLiteral("polish.xml") << QByteArray();
    // 256 modulo 256 is 0. This row alone would also pass if large numbers were simply refused;
    // the next one tells the two apart.
    QTest::newRow("256 is 0 in eight bits")
        << "[Main]\r\nVerLangActive=0\r\nLangActive=256\r\n" + two << 0 << 0
        << QStringLiteral("polish.xml") << QByteArray();
    // 257 modulo 256 is 1, a valid index, so English is chosen. Refusing the number would give 0
    // and polish.xml.
    QTest::newRow("257 is 1 in eight bits")
        << "[Main]\r\nVerLangActive=0\r\nLangActive=257\r\n" + two << 1 << 0
        << QStringLiteral("english.xml") << QByteArray();
    // As an unsigned byte -1 is 255, which is past the list and so falls back to 0.
    QTest::newRow("-1 is 255, beyond the list")
        << "[Main]\r\nVerLangActive=0\r\nLangActive=-1\r\n" + two << 0 << 0
        << QStringLiteral("polish.xml") << QByteArray();
    QTest::newRow("hex index") << "[Main]\r\nVerLangActive=1\r\nLangActive=0x1\r\n" + two << 1 << 1
                               << QStringLiteral("english.xml") << QByteArray();
    QTest::newRow("not a number gives 0")
        << "[Main]\r\nVerLangActive=yes\r\nLangActive=one\r\n" + two << 0 << 0
        << QStringLiteral("polish.xml") << QByteArray();
    // The missing key goes to the end of [Main], behind LangActive, and the rest of the file keeps
    // its bytes.
    QTest::newRow("VerLangActive missing: only it is added")
        << "[Main]\r\nLangActive=1\r\n" + two << 1 << 0 << QStringLiteral("english.xml")
        << "[Main]\r\nLangActive=1\r\nVerLangActive=0\r\n" + two;
    // VerLangActive is not held to the language list: 2 stays 2 though the list ends at 1.
    QTest::newRow("VerLangActive 2 is kept")
        << "[Main]\r\nVerLangActive=2\r\nLangActive=0\r\n" + two << 0 << 2
        << QStringLiteral("polish.xml") << QByteArray();
    // A missing LangActive brings the default language back as well: Language_0 changes from ENU
    // to PLK, while Language_1 is kept.
    QTest::newRow("LangActive missing: Language_0 overwritten")
        << QByteArray("[Main]\r\nVerLangActive=0\r\n[Language]\r\nLanguage_0=ENU;angielski;"
                      "english.xml\r\nLanguage_1=DEU;niemiecki;german.xml\r\n")
        << 0 << 0 << QStringLiteral("polish.xml")
        << QByteArray("[Main]\r\nVerLangActive=0\r\nLangActive=0\r\n[Language]\r\nLanguage_0=PLK;"
                      "polski;polish.xml\r\nLanguage_1=DEU;niemiecki;german.xml\r\n");
    // The index 3 falls back to 0 even though no entry 0 exists. The active file is then empty,
    // and no default language is written.
    QTest::newRow("empty language section: no entry, no file")
        << QByteArray("[Main]\r\nVerLangActive=0\r\nLangActive=3\r\n[Language]\r\n") << 0 << 0
        << QString() << QByteArray();
    // mid(12) cuts off "[Language]" and its line end, 10 + 2 bytes, so that the stray line stands
    // between the header and the entries.
    QTest::newRow("a stray line is no language")
        << "[Main]\r\nVerLangActive=0\r\nLangActive=0\r\n[Language]\r\nstray\r\n" + two.mid(12) << 0
        << 0 << QStringLiteral("polish.xml") << QByteArray();
  }

  void languageSettings() {
    QFETCH(QByteArray, file);
    QFETCH(int, langActive);
    QFETCH(int, verLangActive);
    QFETCH(QString, activeFile);
    QFETCH(QByteArray, fileAfter);
    writeAll(m_paths.SettingsFileName, file);
    const StartupSettings settings = StartupSettings::Load(m_paths);
    QCOMPARE(settings.LangActive, langActive);
    QCOMPARE(settings.VerLangActive, verLangActive);
    QCOMPARE(settings.ActiveLanguageFile, activeFile);
    // The lists are read by a common index, so an entry must add to each of them.
    QCOMPARE(settings.LanguageCodes.size(), settings.LanguageFiles.size());
    // An empty fileAfter means that the file must still hold exactly the bytes written above.
    QCOMPARE(readAll(m_paths.SettingsFileName), fileAfter.isEmpty() ? file : fileAfter);
  }

  // A value is split at its first two ';' and the rest is the file name. With fewer separators the
  // last part still goes to the file and the missing fields stay empty.
  void languageValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("three fields") << QStringLiteral("PLK;polski;polish.xml")
                                  << QStringLiteral("PLK") << QStringLiteral("polski")
                                  << QStringLiteral("polish.xml");
    // Only two cuts are made, so the third ';' stays in the name en;b.xml.
    QTest::newRow("file keeps later ';'")
        << QStringLiteral("ENU;angielski;en;b.xml") << QStringLiteral("ENU")
        << QStringLiteral("angielski") << QStringLiteral("en;b.xml");
    QTest::newRow("no ';'") << QStringLiteral("PLK") << QString() << QString()
                            << QStringLiteral("PLK");
    // One cut gives the code and the file: "polski" lands in the file, not in the name.
    QTest::newRow("one ';'") << QStringLiteral("PLK;polski") << QStringLiteral("PLK") << QString()
                             << QStringLiteral("polski");
  }

  void languageValue() {
    QFETCH(QString, value);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, file);
    const LanguageEntry entry = SplitLanguageValue(value);
    QCOMPARE(entry.code, code);
    QCOMPARE(entry.name, name);
    QCOMPARE(entry.file, file);
  }

  void languageListReadFromTheFile() {
    // The numbers are out of order on purpose, to show that the list follows the file. The literal
    // is split after \xE8 because the 'e' that follows would be read as another hex digit.
    writeAll(m_paths.SettingsFileName, "[Main]\r\nVerLangActive=0\r\nLangActive=0\r\n[Language]\r\n"
                                       "Language_0=PLK;polski;polish.xml\r\n"
                                       "Language_3=\r\n"
                                       "Language_2=\"CZE;\xE8"
                                       "esky;czech.xml\"\r\n");
    const StartupSettings settings = StartupSettings::Load(m_paths);
    QCOMPARE(settings.LanguageKeys,
             (QStringList{QStringLiteral("Language_0"), QStringLiteral("Language_3"),
                          QStringLiteral("Language_2")}));
    // The default "PLK" stands only for a missing key, so an empty value gives an empty entry;
    // a quoted value loses its quotes, and names are windows-1250 text.
    QCOMPARE(settings.LanguageFiles,
             (QStringList{QStringLiteral("polish.xml"), QString(), QStringLiteral("czech.xml")}));
    // The byte E8 is "č" in windows-1250. Followed by a plain 'e' it is not valid UTF-8, so the
    // value cannot be taken for that.
    QCOMPARE(settings.LanguageNames.at(2), QStringLiteral("česky"));
  }

  // Written here in UTF-8, the file's values read as UTF-8 where they are valid UTF-8.
  void utf8LanguageEntries() {
    // Each Cyrillic letter takes two bytes here: D1 80 is "р". Both the name and the file name are
    // checked, so the decoding must cover the whole value.
    writeAll(m_paths.SettingsFileName,
             "[Main]\r\nVerLangActive=0\r\nLangActive=1\r\n[Language]\r\n"
             "Language_0=PLK;polski;polish.xml\r\n"
             "Language_1=RUS;\xD1\x80\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9;"
             "\xD1\x80\xD1\x83\xD1\x81.xml\r\n");
    const StartupSettings settings = StartupSettings::Load(m_paths);
    QCOMPARE(settings.LanguageNames.at(1), QStringLiteral("русский"));
    QCOMPARE(settings.ActiveLanguageFile, QStringLiteral("рус.xml"));
  }

  // Load must raise an error if it cannot write the settings, not go on with defaults that were
  // never stored.
  void unwritableSettingsStopTheStart() {
    ProgramPaths paths = m_paths;
    // A plain file stands where the settings path needs a folder. Creating anything below it fails
    // for every user, root included, which a read-only folder would not ensure.
    writeAll(m_dir.filePath(QStringLiteral("file")), "x");
    paths.SettingsFileName = m_dir.filePath(QStringLiteral("file/veldr-ini_Src.INI"));
    try {
      StartupSettings::Load(paths);
      // Without this line the test would pass when Load raises nothing.
      QFAIL("no error raised");
    } catch (const VeldrError &error) {
      // The message must name the path that failed, as it is what the user has to go by.
      QCOMPARE(error.message(), QStringLiteral("Cannot write to %1.").arg(paths.SettingsFileName));
    }
  }
};

VELDR_TEST(StartupSettingsTest)
#include "StartupSettingsTest.moc"
