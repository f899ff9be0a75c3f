// veldr-ini-cli get, set and backups.
#include "TestRegistry.h"

#include "ini/IniBackups.h"
#include "platform/AnsiCodec.h"
#include "platform/FileLock.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;
using Run = TestRegistry::CliRun;

// One file with the awkward cases together: blanks around values, a section line with blanks
// before it, a CR inside a key, a doubled key, a repeated section and a line cut by 0x1A. Before
// that byte 11 lines end in CR LF and 5 in LF, which decides how added lines end. The get and set
// rows rely on these exact bytes.
const QByteArray kFile = "; lead=0\r\n"
                         "[General]\r\n"
                         "sLanguage = ENGLISH  \r\n"
                         "\r\n"
                         "sEmpty=\r\n"
                         "bQuoted=\"a b\"\r\n"
                         "  [Fake]\r\n"
                         "sAfterFake=1\r\n"
                         "[Display]\n"
                         "fGa\rmma=1.0\n"
                         "iSize W=1024\n"
                         "iSize W=800\n"
                         "\n"
                         "[General]\r\n"
                         "sRepeated=1\r\n"
                         "[Grass]\r\n"
                         "fGrassEndDistance=6000.0000\x1A\r\n"
                         "sPastTheEnd=1\r\n";

} // namespace

class KeyCliTest : public QObject {
  Q_OBJECT

  QString path(const QString &name) const { return m_dir.filePath(name); }

  // The command as installed beside a program folder of its own: the backups go into
  // <folder>/History/INI there, not into the build folder.
  Run run(const QStringList &args) { return TestRegistry::runCli(m_cli, args); }

  QStringList backups(const QString &name) const {
    return IniBackups::list(path(name), m_program.filePath(u"History/INI"_s));
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid() && m_program.isValid());
    m_cli = m_program.filePath(QStringLiteral("veldr-ini-cli" VELDR_EXE_SUFFIX));
    QVERIFY(QFile::copy(QStringLiteral(VELDR_BIN_DIR "/veldr-ini-cli" VELDR_EXE_SUFFIX), m_cli));
    writeAll(path(u"Oblivion.ini"_s), kFile);
    writeAll(path(u"utf16.ini"_s), QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x31\0", 16));
  }

  // Qt Test calls this before each row, not just each test. Without it the copies of earlier rows
  // would pile up, and the checks for exactly one backup or for no History folder would fail.
  void init() { QDir(m_program.filePath(u"History"_s)).removeRecursively(); }

  void get_data() {
    QTest::addColumn<QStringList>("args"); // after FILE
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("value without the blanks around it")
        << QStringList{u"General"_s, u"sLanguage"_s} << 0 << QByteArray("ENGLISH\n");
    QTest::newRow("names in another case, blanks around them")
        << QStringList{u" general "_s, u"SLANGUAGE\t"_s} << 0 << QByteArray("ENGLISH\n");
    QTest::newRow("an empty value")
        << QStringList{u"General"_s, u"sEmpty"_s} << 0 << QByteArray("\n");
    QTest::newRow("quotes are bytes of the value")
        << QStringList{u"General"_s, u"bQuoted"_s} << 0 << QByteArray("\"a b\"\n");
    // "  [Fake]" is an ordinary line inside the first [General], so the section goes on and
    // sAfterFake is found there. A row below asks for the section Fake and gets nothing.
    QTest::newRow("a line with blanks before \"[\" is no section, as in the tree")
        << QStringList{u"General"_s, u"sAfterFake"_s} << 0 << QByteArray("1\n");
    QTest::newRow("a CR inside a line is dropped, as in the tree")
        << QStringList{u"Display"_s, u"fGamma"_s} << 0 << QByteArray("1.0\n");
    QTest::newRow("the first of two keys")
        << QStringList{u"Display"_s, u"iSize W"_s} << 0 << QByteArray("1024\n");
    QTest::newRow("the key before 0x1A")
        << QStringList{u"Grass"_s, u"fGrassEndDistance"_s} << 0 << QByteArray("6000.0000\n");
    QTest::newRow("missing key") << QStringList{u"General"_s, u"sNone"_s} << 3 << QByteArray();
    QTest::newRow("missing section") << QStringList{u"None"_s, u"sLanguage"_s} << 3 << QByteArray();
    QTest::newRow("the section line with blanks before it is no section")
        << QStringList{u"Fake"_s, u"sAfterFake"_s} << 3 << QByteArray();
    // Only the first [General] is searched. sRepeated stands under the second one, so the key
    // counts as missing.
    QTest::newRow("under a repeated section line")
        << QStringList{u"General"_s, u"sRepeated"_s} << 3 << QByteArray();
    // "; lead=0" stands above the first section line. An empty section name does not reach it.
    QTest::newRow("before the first section")
        << QStringList{u""_s, u"; lead"_s} << 3 << QByteArray();
    QTest::newRow("after 0x1A") << QStringList{u"Grass"_s, u"sPastTheEnd"_s} << 3 << QByteArray();
    // A name that cannot be encoded is a wrong argument, code 2, and is kept apart from a name
    // that is merely absent, code 3.
    QTest::newRow("a name the code page cannot hold")
        << QStringList{u"General"_s, u"s\u2603"_s} << 2 << QByteArray();
    QTest::newRow("no key") << QStringList{u"General"_s} << 2 << QByteArray();
  }

  // The output is the value's bytes and one LF, whatever line end the file has. So an empty value
  // prints "\n", while a missing key prints nothing and is told apart by its code as well.
  void get() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    const Run result = run(QStringList{u"get"_s, path(u"Oblivion.ini"_s)} + args);
    QCOMPARE(result.code, code);
    QCOMPARE(result.out, out);
  }

  void getOfFilesThatCannotBeRead_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << u"none.ini"_s;
    QTest::newRow("a folder") << u"."_s;
    QTest::newRow("UTF-16") << u"utf16.ini"_s;
    // Reading this device never comes to an end, so the program has to refuse it; trying to read
    // it whole would run into the time limit of run.
    QTest::newRow("a device") << u"/dev/zero"_s;
  }

  void getOfFilesThatCannotBeRead() {
    QFETCH(QString, file);
    // A name that begins with "/" is passed as it stands, the others are taken inside the test
    // folder, where "." is the folder itself.
    const Run result = run({u"get"_s, file.startsWith(u'/') ? file : path(file), u"S"_s, u"k"_s});
    QCOMPARE(result.code, 1);
    // Exactly one line of error text, so neither silence nor a longer report passes.
    QCOMPARE(result.err.count('\n'), 1);
  }

  // A value far into a file, after a line longer than the pieces the file is read in.
  void getReadsPastALongLine() {
    const QString file = path(u"long.ini"_s);
    // The first value alone takes 3145728 bytes, so the line with [B] can be found only if the
    // reader keeps track of where lines begin from piece to piece.
    writeAll(file, "[A]\r\nsLong=" + QByteArray(3 * 1024 * 1024, 'x') + "\r\n[B]\r\nk=found\r\n");
    const Run result = run({u"get"_s, file, u"B"_s, u"k"_s});
    QCOMPARE(result.code, 0);
    QCOMPARE(result.out, QByteArray("found\n"));
  }

  void set_data() {
    QTest::addColumn<QStringList>("args"); // SECTION KEY VALUE
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("only the value's bytes change")
        << QStringList{u"general"_s, u"SLANGUAGE"_s, u"POLISH"_s}
        << QByteArray(kFile).replace("sLanguage = ENGLISH  \r\n", "sLanguage = POLISH  \r\n");
    QTest::newRow("an empty value gets one")
        << QStringList{u"General"_s, u"sEmpty"_s, u"x"_s}
        << QByteArray(kFile).replace("sEmpty=\r\n", "sEmpty=x\r\n");
    QTest::newRow("a line of an LF section, read with a CR inside")
        << QStringList{u"Display"_s, u"fGamma"_s, u"1.2"_s}
        << QByteArray(kFile).replace("fGa\rmma=1.0\n", "fGamma=1.2\n");
    QTest::newRow("the first of two keys")
        << QStringList{u"Display"_s, u"iSize W"_s, u"1280"_s}
        << QByteArray(kFile).replace("iSize W=1024\n", "iSize W=1280\n");
    QTest::newRow("a missing key after the last line of its section")
        << QStringList{u"Display"_s, u"bNew"_s, u"1"_s}
        << QByteArray(kFile).replace("iSize W=800\n", "iSize W=800\nbNew=1\r\n");
    QTest::newRow("a missing section at the end, before the bytes after 0x1A")
        << QStringList{u"Water"_s, u"bUseWaterShader"_s, u"0"_s}
        << QByteArray(kFile).replace("6000.0000\x1A",
                                     "6000.0000\r\n[Water]\r\nbUseWaterShader=0\r\n\x1A");
    QTest::newRow("a value in the code page")
        << QStringList{u"General"_s, u"sEmpty"_s, u"Łuk"_s}
        << QByteArray(kFile).replace("sEmpty=\r\n", "sEmpty=\xA3uk\r\n");
  }

  // Checks the written bytes, the backup and the way back through get. The second run uses the
  // section and key exactly as the row spells them, other case and blanks included.
  void set() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, written);
    const QString file = path(u"set.ini"_s);
    writeAll(file, kFile);
    const Run result = run(QStringList{u"set"_s, file} + args);
    QCOMPARE(result.code, 0);
    QVERIFY2(result.err.isEmpty(), result.err.constData());
    QCOMPARE(readAll(file), written);
    // The file as it was went into the editor's backup folder first.
    const QStringList copies = backups(u"set.ini"_s);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readAll(copies.front()), kFile);
    // What was set is what get reads.
    const Run read = run({u"get"_s, file, args[0], args[1]});
    QCOMPARE(read.code, 0);
    // get prints code page bytes, not UTF-8, so the value from the row has to be encoded before it
    // can be compared.
    QCOMPARE(read.out, AnsiCodec::encode(args[2], AnsiCodec::Purpose::Line).bytes + '\n');
  }

  void setWritesNothingItNeedNot_data() {
    QTest::addColumn<QStringList>("args"); // after FILE
    QTest::addColumn<int>("code");
    // Setting the value that is already there succeeds, yet it must leave the file and the backup
    // folder alone.
    QTest::newRow("the same value") << QStringList{u"General"_s, u"sLanguage"_s, u"ENGLISH"_s} << 0;
    QTest::newRow("a character the code page cannot hold")
        << QStringList{u"General"_s, u"sLanguage"_s, u"\u2603"_s} << 2;
    QTest::newRow("a line end in the value")
        << QStringList{u"General"_s, u"sLanguage"_s, u"a\nb"_s} << 2;
    // All that the command needs is present, but the unknown option still stops it before anything
    // is written.
    QTest::newRow("an unknown option")
        << QStringList{u"General"_s, u"sLanguage"_s, u"x"_s, u"--frobnicate"_s} << 2;
    QTest::newRow("no value") << QStringList{u"General"_s, u"sLanguage"_s} << 2;
  }

  void setWritesNothingItNeedNot() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    const QString file = path(u"same.ini"_s);
    writeAll(file, kFile);
    // Taken before the run, because equal bytes alone would not show whether the file had been
    // written again with the same content.
    const QDateTime modified = QFileInfo(file).lastModified();
    QCOMPARE(run(QStringList{u"set"_s, file} + args).code, code);
    QCOMPARE(readAll(file), kFile);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
    QVERIFY(backups(u"same.ini"_s).isEmpty());
  }

  // A name that set could not find again once written (so every run would add its line once
  // more), or that would write a line of another kind, is refused before the file is read.
  void setRefusesNamesItCouldNotFindAgain_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("named"); // which name the message blames
    QTest::newRow("key with \"=\"") << u"General"_s << u"x=y"_s << QByteArray("key");
    QTest::newRow("key read as a section line") << u"General"_s << u"[X]"_s << QByteArray("key");
    QTest::newRow("key read as a comment") << u"General"_s << u";sLanguage"_s << QByteArray("key");
    QTest::newRow("empty key") << u"General"_s << u""_s << QByteArray("key");
    QTest::newRow("key of blanks") << u"General"_s << u"  "_s << QByteArray("key");
    QTest::newRow("blank before the key") << u"General"_s << u" sLanguage"_s << QByteArray("key");
    QTest::newRow("tab after the key") << u"General"_s << u"sLanguage\t"_s << QByteArray("key");
    QTest::newRow("section with \"]\"") << u"a]b"_s << u"k"_s << QByteArray("section");
    QTest::newRow("empty section") << u""_s << u"k"_s << QByteArray("section");
    QTest::newRow("blank after the section")
        << u"General "_s << u"sLanguage"_s << QByteArray("section");
  }

  void setRefusesNamesItCouldNotFindAgain() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, named);
    const QString file = path(u"names.ini"_s);
    writeAll(file, kFile);
    const Run result = run({u"set"_s, file, section, key, u"5"_s});
    QCOMPARE(result.code, 2);
    QCOMPARE(result.err.count('\n'), 1);
    QVERIFY2(result.err.contains(named), result.err.constData());
    QCOMPARE(readAll(file), kFile);
    QVERIFY(backups(u"names.ini"_s).isEmpty());
  }

  // A file whose last line has no line end keeps that shape when set adds a line after it.
  void setKeepsAFileWithoutAFinalLineEnd_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("args"); // SECTION KEY VALUE
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("a key after the last line")
        << QByteArray("[A]\r\nk=1") << QStringList{u"A"_s, u"j"_s, u"2"_s}
        << QByteArray("[A]\r\nk=1\r\nj=2");
    QTest::newRow("a section at the end")
        << QByteArray("[A]\nk=1") << QStringList{u"B"_s, u"j"_s, u"2"_s}
        << QByteArray("[A]\nk=1\n[B]\nj=2");
    QTest::newRow("a key in an earlier section")
        << QByteArray("[A]\r\nk=1\r\n[B]\r\nj=2") << QStringList{u"A"_s, u"i"_s, u"3"_s}
        << QByteArray("[A]\r\nk=1\r\ni=3\r\n[B]\r\nj=2");
    QTest::newRow("a file with its final line end")
        << QByteArray("[A]\r\nk=1\r\n") << QStringList{u"A"_s, u"j"_s, u"2"_s}
        << QByteArray("[A]\r\nk=1\r\nj=2\r\n");
  }

  void setKeepsAFileWithoutAFinalLineEnd() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, written);
    const QString target = path(u"unended.ini"_s);
    writeAll(target, file);
    QCOMPARE(run(QStringList{u"set"_s, target, u"--no-backup"_s} + args).code, 0);
    QCOMPARE(readAll(target), written);
  }

  // First without --force: refused with code 1, and no backup made for a change that does not
  // happen. Then with it: the file is changed, backed up once, and still read-only afterwards.
  void setOfAReadOnlyFile() {
    const QString file = path(u"readonly.ini"_s);
    writeAll(file, kFile);
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(file, readOnly));
    const QStringList args{u"set"_s, file, u"General"_s, u"sLanguage"_s, u"POLISH"_s};
    const Run refused = run(args);
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains("read-only"), refused.err.constData());
    QCOMPARE(readAll(file), kFile);
    QVERIFY(backups(u"readonly.ini"_s).isEmpty());

    QCOMPARE(run(args + QStringList{u"--force"_s}).code, 0);
    QCOMPARE(readAll(file), QByteArray(kFile).replace("sLanguage = ENGLISH", "sLanguage = POLISH"));
    // Besides these bits QFile::permissions also reports what the current user may do, which
    // depends on who runs the test. The mask leaves only owner, group and others to compare.
    const auto modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(file) & modeBits, readOnly);
    QCOMPARE(backups(u"readonly.ini"_s).size(), 1);
  }

  void setWithoutBackup() {
    const QString file = path(u"nobackup.ini"_s);
    writeAll(file, kFile);
    QCOMPARE(
        run({u"set"_s, file, u"General"_s, u"sLanguage"_s, u"POLISH"_s, u"--no-backup"_s}).code, 0);
    QCOMPARE(readAll(file), QByteArray(kFile).replace("sLanguage = ENGLISH", "sLanguage = POLISH"));
    // init removed the folder before this test, so its absence shows that the option keeps even an
    // empty History from being made.
    QVERIFY(!QFileInfo::exists(m_program.filePath(u"History"_s)));
  }

  // set changes files that exist. A wrong path must end in an error and not in a new file holding
  // a single key.
  void setOfAMissingFile() {
    const Run result = run({u"set"_s, path(u"none.ini"_s), u"A"_s, u"k"_s, u"1"_s});
    QCOMPARE(result.code, 1);
    QVERIFY(!QFileInfo::exists(path(u"none.ini"_s)));
  }

  // backups lists what set kept, newest first, with time and size; none is exit 3.
  void backupsListsTheCopies() {
    const QString file = path(u"listed.ini"_s);
    writeAll(file, "[A]\r\nk=1\r\n");
    QCOMPARE(run({u"backups"_s, file}).code, 3);
    // The two runs follow each other closely and may fall within the same second. Both copies must
    // still be kept, and in the right order.
    QCOMPARE(run({u"set"_s, file, u"A"_s, u"k"_s, u"22"_s}).code, 0);
    QCOMPARE(run({u"set"_s, file, u"A"_s, u"k"_s, u"333"_s}).code, 0);
    const Run listed = run({u"backups"_s, file});
    QCOMPARE(listed.code, 0);
    QVERIFY2(listed.err.isEmpty(), listed.err.constData());
    const QList<QByteArray> lines = listed.out.split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the end of the last
    const QStringList copies = backups(u"listed.ini"_s);
    const QRegularExpression time(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s);
    for (int i = 0; i < 2; ++i) {
      // A line holds the path, the time and the size, with tabs between them. The sizes are 11
      // bytes for the newer copy with "k=22" and 10 for the older one with "k=1".
      const QList<QByteArray> fields = lines[i].split('\t');
      QCOMPARE(fields.size(), 3);
      QCOMPARE(QString::fromLocal8Bit(fields[0]), QDir::toNativeSeparators(copies[i]));
      QVERIFY2(time.match(QString::fromLatin1(fields[1])).hasMatch(), fields[1].constData());
      QCOMPARE(fields[2], QByteArray::number(QFileInfo(copies[i]).size()));
    }
    // The newest copy is the file as the second set found it.
    QCOMPARE(readAll(copies[0]), QByteArray("[A]\r\nk=22\r\n"));
    // The file itself need not exist any more.
    QVERIFY(QFile::remove(file));
    QCOMPARE(run({u"backups"_s, file}).code, 0);
    // Without a file name the call itself is wrong, code 2, unlike a file that has no copies, code
    // 3.
    QCOMPARE(run({u"backups"_s}).code, 2);
  }

  // Every file a save writes reaches the disk before the rename that puts it in place, or a
  // crash right after the rename could leave an empty file where the old one stood; and the
  // backup is complete before the INI file's new version is begun. Watched in the real system
  // calls of set, under strace.
  void eachFileIsFlushedBeforeItsRename() {
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
      QSKIP("strace is not installed (scripts/deps.sh installs it): the system calls of a save "
            "are not watched");
    const QString file = path(u"traced.ini"_s);
    writeAll(file, kFile);
    const QString trace = path(u"trace.txt"_s);
    QProcess process;
    process.start(strace, {u"-f"_s, u"-y"_s, u"-qq"_s, u"-o"_s, trace, u"-e"_s,
                           u"trace=openat,open,creat,fsync,fdatasync,rename,renameat,renameat2"_s,
                           m_cli, u"set"_s, file, u"General"_s, u"sLanguage"_s, u"POLISH"_s});
    QVERIFY(process.waitForFinished(60000));
    if (process.exitCode() != 0 && !QFileInfo::exists(trace))
      QSKIP(qPrintable(u"strace cannot trace here: "_s +
                       QString::fromLocal8Bit(process.readAllStandardError())));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(readAll(file), QByteArray(kFile).replace("sLanguage = ENGLISH", "sLanguage = POLISH"));

    // renameat2(AT_FDCWD, "<temporary>", AT_FDCWD, "<target>", ...) or rename("<t>", "<t>").
    const QRegularExpression renameCall(
        u"\\brename(?:at2?)?\\((?:[^\"]*)\"([^\"]+)\",[^\"]*\"([^\"]+)\""_s);
    const QList<QByteArray> calls = readAll(trace).split('\n');
    QStringList renamed;
    qsizetype backupRenamedAt = -1, iniTemporaryOpenedAt = -1;
    for (qsizetype at = 0; at < calls.size(); ++at) {
      const QString call = QString::fromLocal8Bit(calls[at]);
      const QRegularExpressionMatch rename = renameCall.match(call);
      if (!rename.hasMatch()) {
        if (call.contains(u"openat("_s) && call.contains(file + u"."_s) &&
            call.contains(u".tmp\""_s) && iniTemporaryOpenedAt < 0)
          iniTemporaryOpenedAt = at;
        continue;
      }
      const QString temporary = rename.captured(1), target = rename.captured(2);
      bool flushed = false;
      for (qsizetype before = 0; before < at && !flushed; ++before) {
        const QString earlier = QString::fromLocal8Bit(calls[before]);
        flushed = (earlier.contains(u"fsync("_s) || earlier.contains(u"fdatasync("_s)) &&
                  earlier.contains(u"<"_s + temporary + u">"_s) && earlier.contains(u") = 0"_s);
      }
      QVERIFY2(flushed, qPrintable(u"not flushed before it became "_s + target));
      renamed << target;
      if (target.endsWith(u".bak"_s))
        backupRenamedAt = at;
    }
    // Besides the copy and the file, the first copy of a file writes the note of whose copies
    // its folder holds.
    renamed.removeIf([](const QString &target) { return target.endsWith(u"/file.txt"_s); });
    QCOMPARE(renamed.size(), 2);
    QVERIFY(renamed.contains(file));
    QVERIFY(backupRenamedAt >= 0 && iniTemporaryOpenedAt > backupRenamedAt);
  }

  // Two sets of two keys started at the same moment: each reads the file only once it holds the
  // lock, so both changes land, round after round.
  void setsAtTheSameMomentKeepEachOthersChange() {
#ifdef Q_OS_WIN
    // There no open handle may be renamed over, so a writer gives up the lock just before its
    // rename, and a second set can meet that rename and stop with exit 1 (nothing is lost).
    QSKIP("two set at once may refuse one with exit 1 on Windows");
#endif
    const QString file = path(u"race.ini"_s);
    for (int round = 0; round < 20; ++round) {
      writeAll(file, "[A]\r\nk1=0\r\nk2=0\r\n");
      QProcess first, second;
      first.start(m_cli, {u"set"_s, file, u"A"_s, u"k1"_s, u"1"_s, u"--no-backup"_s});
      second.start(m_cli, {u"set"_s, file, u"A"_s, u"k2"_s, u"2"_s, u"--no-backup"_s});
      QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
      QCOMPARE(first.exitCode(), 0);
      QCOMPARE(second.exitCode(), 0);
      QCOMPARE(readAll(file), QByteArray("[A]\r\nk1=1\r\nk2=2\r\n"));
    }
  }

  // Another writer holds the lock and puts a new file in place by a rename while set waits: set
  // then locks and reads that new file, not the old one it first opened.
  void setThatWaitedReadsTheFileWrittenMeanwhile() {
    // Windows renames no file over one that a handle holds open; its writers let go first.
    VELDR_UNIX_ONLY("A rename over a file held open");
    const QString file = path(u"waited.ini"_s);
    writeAll(file, "[A]\r\nk1=0\r\nk2=0\r\n");
    QFile held(file);
    QVERIFY(held.open(QIODevice::ReadOnly));
    QVERIFY(FileLock::lockExclusive(held, 0));
    QProcess waiting;
    waiting.start(m_cli, {u"set"_s, file, u"A"_s, u"k2"_s, u"2"_s, u"--no-backup"_s});
    QVERIFY(waiting.waitForStarted());
    QTest::qWait(300);
    StagedFile::writeWhole(file, "[A]\r\nk1=1\r\nk2=0\r\n");
    FileLock::unlock(held);
    QVERIFY(waiting.state() == QProcess::NotRunning || waiting.waitForFinished(60000));
    QCOMPARE(waiting.exitCode(), 0);
    QCOMPARE(readAll(file), QByteArray("[A]\r\nk1=1\r\nk2=2\r\n"));
  }

  // A lock held past the time set waits: exit 1 with a message, nothing written, no backup.
  void setGivesUpOnALockHeldTooLong() {
    const QString file = path(u"held.ini"_s);
    writeAll(file, kFile);
    QFile held(file);
    QVERIFY(held.open(QIODevice::ReadOnly));
    QVERIFY(FileLock::lockExclusive(held, 0));
    const Run result = run({u"set"_s, file, u"General"_s, u"sLanguage"_s, u"POLISH"_s});
    QCOMPARE(result.code, 1);
    QVERIFY2(result.err.contains("another program"), result.err.constData());
    QCOMPARE(readAll(file), kFile);
    QVERIFY(backups(u"held.ini"_s).isEmpty());
  }

  // A program that takes no lock writes the file while set writes its new version (its flush
  // held back by strace): the check just before the rename sees it; exit 1, their bytes stay.
  void setStopsWhenTheFileChangesWhileItWrites() {
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
      QSKIP("strace is not installed (scripts/deps.sh installs it): no write can be slowed down");
    QTemporaryDir folder;
    const QString file = folder.filePath(u"slow.ini"_s);
    writeAll(file, kFile);
    QProcess process;
    process.start(strace, {u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s,
                           u"inject=fsync,fdatasync:delay_enter=1000000"_s, m_cli, u"set"_s, file,
                           u"General"_s, u"sLanguage"_s, u"POLISH"_s, u"--no-backup"_s});
    QVERIFY(process.waitForStarted());
    // The temporary file appears before its flush; then the other program writes.
    const auto staged = [&] { return QDir(folder.path()).entryList({u"*.tmp"_s}).size() == 1; };
    QTRY_VERIFY_WITH_TIMEOUT(staged() || process.state() == QProcess::NotRunning, 30000);
    if (!staged())
      QSKIP(qPrintable(u"strace cannot trace here: "_s +
                       QString::fromLocal8Bit(process.readAllStandardError())));
    const QByteArray theirs = QByteArray(kFile).replace("ENGLISH", "GERMAN ");
    writeAll(file, theirs);
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(process.readAllStandardError().contains("Another program changed the file"),
             "no message");
    QCOMPARE(readAll(file), theirs);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"slow.ini"_s});
  }

private:
  // Holds the INI files the tests write. The program and its History folder live in the second
  // one, so backups never appear among the files under test.
  QTemporaryDir m_dir;
  QTemporaryDir m_program;
  QString m_cli;
};

VELDR_TEST(KeyCliTest)
#include "KeyCliTest.moc"
