#include "TestRegistry.h"

#include "app/StartupSettings.h"
#include "descriptions/DescriptionFiles.h"
#include "descriptions/DescriptionTables.h"
#include "games/GameList.h"
#include "ini/IniTree.h"
#include "ini/IniWriter.h"
#include "platform/DbfCursor.h"
#include "platform/Error.h"
#include "platform/ProfileIni.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Every command that writes files, failed at each of its file operations in turn (the first, the
// second, ... up to the last one it makes): what is on the disk afterwards is either all as it was
// or all as the command meant it, the caller learns of every failure, and nothing is left behind.

namespace {

using FileFaults::Operation;
using TestRegistry::readAll;
using TestRegistry::writeAll;
using TestRegistry::writeDescriptionTable;
using Files = QMap<QString, QByteArray>;

// Every file under the folder, by relative path, with its bytes. Folders themselves do not count:
// a command may make its folder before the write that fails.
Files filesIn(const QString &folder) {
  Files files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(QDir(folder).relativeFilePath(path), readAll(path));
  }
  return files;
}

QString namesOf(const Files &files) {
  return QStringList(files.keys()).join(QLatin1String(", "));
}

struct Attempt {
  int operations = 0; // the file operations the command asked the seam about
  bool threw = false;
};

// Runs the command with the seam failing its failAt-th file operation (counted from 1; 0 fails
// none).
Attempt runFailing(int failAt, const std::function<void()> &command) {
  Attempt attempt;
  FileFaults::setHook([&](Operation, const QString &) { return ++attempt.operations == failAt; });
  try {
    command();
  } catch (const VeldrError &) {
    attempt.threw = true;
  }
  FileFaults::setHook({});
  return attempt;
}

const QString kKey = DescriptionTable::keyField();
const QString kText = DescriptionTable::textField();
using Rows = QList<std::pair<QByteArray, QByteArray>>;

// The records a cursor shows, in record order.
Rows rowsOf(DbfCursor &cursor) {
  Rows rows;
  cursor.clearIndexFiles();
  for (cursor.first(); !cursor.eof(); cursor.next())
    rows.append({cursor.fieldText(kKey), cursor.memoText(kText)});
  return rows;
}

Rows readTable(const QString &path) {
  DbfCursor cursor;
  cursor.setTableName(path);
  cursor.open();
  return rowsOf(cursor);
}

const Rows kOldRows = {{"ALPHA", "old alpha"}, {"BETA", QByteArray(700, 'b')}, {"GAMMA", ""}};

GameEntry game(const QString &name) {
  return {name,
          QStringLiteral("C:/Games/%1/%1.exe").arg(name),
          QStringLiteral("Someone"),
          QStringLiteral("C:/Games/%1/%1.ini").arg(name),
          name,
          QString()};
}

// A second name for the file (a hard link).
bool linkFile(const QString &file, const QString &name) {
  std::error_code error;
  std::filesystem::create_hard_link(QFile::encodeName(file).toStdString(),
                                    QFile::encodeName(name).toStdString(), error);
  return !error;
}

// Saves a small new content over the file.
void saveNewIni(const QString &path) {
  IniTree tree;
  tree.appendChild(tree.appendTopLevel("[General]"), "sLanguage=POLISH");
  IniWriter::save(tree, path);
}

// The file's identity on its disk (its inode); 0 where it cannot be told.
quint64 inodeOf(const QString &path) {
#ifdef Q_OS_UNIX
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) == 0)
    return quint64(info.st_ino);
#endif
  Q_UNUSED(path);
  return 0;
}

// A command that replaces whole files: how its folder looks before, and the command itself.
struct WholeFileCommand {
  std::function<void(const QString &folder)> prepare;
  std::function<void(const QString &folder)> run;
};

WholeFileCommand wholeFileCommand(const QString &name) {
  const auto at = [](const QString &folder, const char *file) {
    return QDir(folder).filePath(QLatin1String(file));
  };
  if (name.startsWith(QLatin1String("INI save")))
    return {[=](const QString &folder) {
              if (!name.endsWith(QLatin1String("new file")))
                writeAll(at(folder, "Oblivion.ini"), "[General]\r\nold=1\r\n");
              if (name.endsWith(QLatin1String("hard-linked file")))
                QVERIFY(linkFile(at(folder, "Oblivion.ini"), at(folder, "Oblivion (2).ini")));
            },
            [=](const QString &folder) {
              IniTree tree;
              const IniNode general = tree.appendTopLevel("[General]");
              tree.appendChild(general, "sLanguage=ENGLISH");
              // A line longer than the writer's pieces makes a save of several writes.
              tree.appendChild(general, "sLong=" + QByteArray(600 * 1024, 'x'));
              tree.appendTopLevel("[Display]");
              IniWriter::save(tree, at(folder, "Oblivion.ini"));
            }};
  if (name.startsWith(QLatin1String("table copy")) ||
      name == QLatin1String("save-as of descriptions"))
    return {[=](const QString &folder) {
              writeDescriptionTable(at(folder, "source.dbf"), kOldRows);
              if (!name.endsWith(QLatin1String("new pair")))
                writeDescriptionTable(at(folder, "copy.dbf"), {{"OLD", "old text"}});
            },
            [=](const QString &folder) {
              DbfCursor cursor;
              cursor.setTableName(at(folder, "source.dbf"));
              cursor.open();
              if (name.startsWith(QLatin1String("save-as")))
                SaveDescriptionsAs(cursor, at(folder, "copy.dbf"), {at(folder, "source.dbf")});
              else
                cursor.copyTo(at(folder, "copy.dbf"));
            }};
  if (name == QLatin1String("description backup"))
    return {[=](const QString &folder) { writeDescriptionTable(at(folder, "Gra.dbf"), kOldRows); },
            [=](const QString &folder) {
              BackupDescriptionTable(at(folder, "Gra.dbf"), at(folder, "History"));
            }};
  if (name.startsWith(QLatin1String("game list")))
    return {[=](const QString &folder) {
              GameList::write(at(folder, "veldr.INI"), {game(QStringLiteral("Oblivion")),
                                                        game(QStringLiteral("Morrowind"))});
            },
            [=](const QString &folder) {
              if (name.endsWith(QLatin1String("write")))
                GameList::write(at(folder, "veldr.INI"), {game(QStringLiteral("Oblivion")),
                                                          game(QStringLiteral("Fallout"))});
              else
                GameList::eraseSection(at(folder, "veldr.INI"), game(QStringLiteral("Morrowind")));
            }};
  if (name == QLatin1String("side list"))
    return {[=](const QString &folder) {
              writeAll(at(folder, "gry.txt"), "Oblivion;a.exe;Bethesda;a.ini;;\r\n");
            },
            [=](const QString &folder) {
              GameList::appendToSideList(at(folder, "gry.txt"), game(QStringLiteral("Fallout")));
            }};
  if (name == QLatin1String("settings, first start"))
    return {[](const QString &) {},
            [=](const QString &folder) {
              ProgramPaths paths;
              paths.ProgramDir = folder + QLatin1Char('/');
              paths.SettingsFileName = at(folder, "veldr_Src.INI");
              paths.GameListFileName = at(folder, "veldr.INI");
              paths.LanguageDir = at(folder, "LANGUAGE");
              StartupSettings::Load(paths);
            }};
  if (name == QLatin1String("settings, several keys"))
    return {[=](const QString &folder) {
              writeAll(at(folder, "veldr_Src.INI"), "[Main]\r\nLangActive=0\r\n");
            },
            [=](const QString &folder) {
              ProfileIni(at(folder, "veldr_Src.INI"))
                  .writeStrings({{"Main", "LangActive", "1"},
                                 {"Language", "Language_1", "ENG;English;english.xml"}});
            }};
  qFatal("unknown command");
}

#ifdef Q_OS_UNIX
// The superuser writes any file, so permissions are at work only for another user: run by the
// superuser, the save is made by a child process as "nobody", who is given the files named
// first; run by anyone else, by that user. The error text, empty when the save went through;
// kUnreachable when "nobody" cannot reach the file.
// What a save as "nobody" gives when the temporary folder is closed to that user.
constexpr char kUnreachable[] = "the test's folder is closed to other users";

QString saveAsAnUnprivilegedUser(const QString &path, const QStringList &given = {}) {
  if (::geteuid() != 0) {
    try {
      saveNewIni(path);
    } catch (const VeldrError &error) {
      return error.message();
    }
    return {};
  }
  constexpr uid_t kNobody = 65534;
  for (const QString &file : given)
    if (::lchown(QFile::encodeName(file).constData(), kNobody, kNobody) != 0)
      return QStringLiteral("cannot give %1 away").arg(file);
  int channel[2];
  if (::pipe(channel) != 0)
    return QStringLiteral("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    QByteArray message = "cannot become nobody";
    if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
      message.clear();
      if (::access(QFile::encodeName(path).constData(), F_OK) != 0)
        message = kUnreachable;
      else
        try {
          saveNewIni(path);
        } catch (const VeldrError &error) {
          message = error.message().toUtf8();
        }
    }
    if (!message.isEmpty() && ::write(channel[1], message.constData(), size_t(message.size())) < 0)
      ::_exit(1);
    ::_exit(0);
  }
  ::close(channel[1]);
  QByteArray message;
  char piece[512];
  for (ssize_t got; (got = ::read(channel[0], piece, sizeof piece)) > 0;)
    message.append(piece, qsizetype(got));
  ::close(channel[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return QStringLiteral("the child did not finish");
  return QString::fromUtf8(message);
}
#endif

} // namespace

class WriteFaultsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void cleanup() { FileFaults::setHook({}); }

  void wholeFilesAreReplacedAllOrNothing_data() {
    QTest::addColumn<QString>("command");
    for (const char *command :
         {"INI save over a file", "INI save, new file", "INI save over a hard-linked file",
          "table copy over a pair", "table copy, new pair", "save-as of descriptions",
          "description backup", "game list write", "game list erase", "side list",
          "settings, first start", "settings, several keys"})
      QTest::newRow(command) << QString::fromLatin1(command);
  }
  void wholeFilesAreReplacedAllOrNothing() {
    QFETCH(QString, command);
    const WholeFileCommand c = wholeFileCommand(command);

    // One run without faults counts the operations and shows what the command writes.
    QTemporaryDir reference;
    c.prepare(reference.path());
    const Files before = filesIn(reference.path());
    const Attempt clean = runFailing(0, [&] { c.run(reference.path()); });
    QVERIFY(!clean.threw);
    const Files after = filesIn(reference.path());
    QVERIFY(after != before);
    QVERIFY(clean.operations > 0);

    for (int failAt = 1; failAt <= clean.operations; ++failAt) {
      QTemporaryDir dir;
      c.prepare(dir.path());
      const Attempt attempt = runFailing(failAt, [&] { c.run(dir.path()); });
      const Files files = filesIn(dir.path());
      // A failure the command got round (a backup by copy where no link can be made) must leave
      // the finished result; every other one is reported and leaves the old files.
      const Files &expected = attempt.threw ? before : after;
      QVERIFY2(files == expected,
               qPrintable(QStringLiteral("operation %1 of %2 failed%3: found %4, expected %5")
                              .arg(failAt)
                              .arg(clean.operations)
                              .arg(attempt.threw ? QStringLiteral(" (reported)") : QString())
                              .arg(namesOf(files), namesOf(expected))));
    }
  }

  // A rename would split a hard-linked INI file from its other names, and cannot be made in a
  // folder that refuses new files: the file is written in place, and every name sees the save.
  void iniFileIsWrittenInPlaceWhereARenameCannotServe_data() {
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("folderRefuses");
    QTest::newRow("hard-linked file") << true << false;
    QTest::newRow("folder that refuses new files") << false << true;
    QTest::newRow("both") << true << true;
  }
  void iniFileIsWrittenInPlaceWhereARenameCannotServe() {
    QFETCH(bool, linked);
    QFETCH(bool, folderRefuses);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    const QString other = dir.filePath(QStringLiteral("Oblivion (2).ini"));
    writeAll(path, "[General]\r\nsLanguage=ENGLISH\r\nsOld=a longer old line\r\n");
    if (linked)
      QVERIFY(linkFile(path, other));
    const quint64 before = inodeOf(path);
    FileFaults::setHook([&](Operation operation, const QString &) {
      return folderRefuses && operation == Operation::Create;
    });
    saveNewIni(path);
    FileFaults::setHook({});
    QCOMPARE(readAll(path), QByteArray("[General]\r\nsLanguage=POLISH\r\n"));
    QCOMPARE(inodeOf(path), before);
    if (linked)
      QCOMPARE(readAll(other), readAll(path));
    QCOMPARE(filesIn(dir.path()).size(), linked ? 2 : 1);
  }

  // Until its new content is complete, a file written in place is not touched; a new file in a
  // folder that refuses new files cannot be made, and says so.
  void failedWriteInPlaceLeavesTheFile_data() {
    QTest::addColumn<int>("operation");
    QTest::newRow("write") << int(Operation::Write);
    QTest::newRow("flush") << int(Operation::Flush);
  }
  void failedWriteInPlaceLeavesTheFile() {
    QFETCH(int, operation);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    const QString other = dir.filePath(QStringLiteral("Oblivion (2).ini"));
    writeAll(path, "[General]\r\nold=1\r\n");
    QVERIFY(linkFile(path, other));
    FileFaults::setHook([&](Operation asked, const QString &) { return int(asked) == operation; });
    QVERIFY_THROWS_EXCEPTION(VeldrError, saveNewIni(path));
    FileFaults::setHook({});
    QCOMPARE(readAll(path), QByteArray("[General]\r\nold=1\r\n"));
    QCOMPARE(readAll(other), QByteArray("[General]\r\nold=1\r\n"));
    QCOMPARE(filesIn(dir.path()).size(), 2);
  }

  void newIniInAFolderThatRefusesNewFiles() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    FileFaults::setHook(
        [](Operation asked, const QString &) { return asked == Operation::Create; });
    try {
      saveNewIni(path);
      QFAIL("no error");
    } catch (const VeldrError &error) {
      QVERIFY2(error.message().startsWith(
                   QStringLiteral("Cannot create file \"%1\"").arg(QDir::toNativeSeparators(path))),
               qPrintable(error.message()));
    }
    QVERIFY(filesIn(dir.path()).isEmpty());
  }

#ifdef Q_OS_UNIX
  // The real thing, where permissions count (not for the superuser, who may write anywhere).
  void iniInAReadOnlyFolder() {
    if (::geteuid() == 0)
      QSKIP("the superuser writes into any folder");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("game"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("game")));
    const QString path = folder + QStringLiteral("/Oblivion.ini");
    writeAll(path, "[General]\r\nold=1\r\n");
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QString failure;
    try {
      saveNewIni(path);
    } catch (const VeldrError &error) {
      failure = error.message();
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(readAll(path), QByteArray("[General]\r\nsLanguage=POLISH\r\n"));
  }

  // Another user's file in a sticky folder (a shared game folder, /tmp): a rename may not replace
  // it, so a user who may write the file saves it in place. Run by the superuser, who sets the
  // scene and saves as another user.
  void otherUsersFileInAStickyFolder() {
    if (::geteuid() != 0)
      QSKIP("only the superuser can make another user's file");
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeGroup |
                                                  QFile::ExeOther));
    const QString folder = dir.filePath(QStringLiteral("game"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("game")));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const QString path = folder + QStringLiteral("/Oblivion.ini");
    writeAll(path, "[General]\r\nold=1\r\n");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const quint64 before = inodeOf(path);
    const QString failure = saveAsAnUnprivilegedUser(path);
    if (failure == QLatin1String(kUnreachable))
      QSKIP(kUnreachable);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(readAll(path), QByteArray("[General]\r\nsLanguage=POLISH\r\n"));
    QCOMPARE(inodeOf(path), before);
    QCOMPARE(filesIn(folder).size(), 1);
  }

  // A read-only file the user agreed to save (its caller asks) is written in place where a
  // rename would split its names or cannot be made, and stays read-only.
  void readOnlyIniWrittenInPlace_data() {
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("folderReadOnly");
    QTest::newRow("hard-linked") << true << false;
    QTest::newRow("in a read-only folder") << false << true;
  }
  void readOnlyIniWrittenInPlace() {
    QFETCH(bool, linked);
    QFETCH(bool, folderReadOnly);
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeOther));
    const QString folder = dir.filePath(QStringLiteral("game"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("game")));
    const QString path = folder + QStringLiteral("/Oblivion.ini");
    const QString other = folder + QStringLiteral("/Oblivion (2).ini");
    writeAll(path, "[General]\r\nold=1\r\n");
    if (linked)
      QVERIFY(linkFile(path, other));
    const quint64 before = inodeOf(path);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    if (folderReadOnly)
      QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString failure = saveAsAnUnprivilegedUser(path, linked ? QStringList{folder, path, other}
                                                                  : QStringList{folder, path});
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (failure == QLatin1String(kUnreachable))
      QSKIP(kUnreachable);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(readAll(path), QByteArray("[General]\r\nsLanguage=POLISH\r\n"));
    QCOMPARE(inodeOf(path), before);
    if (linked)
      QCOMPARE(readAll(other), readAll(path));
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::ReadGroup);
  }
#endif

  void postLeavesTheOldOrTheNewRecord_data() {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("edit: a longer text") << false << QByteArray("ALPHA") << QByteArray(900, 'n');
    QTest::newRow("edit: the key only") << false << QByteArray("ALEPH") << QByteArray("old alpha");
    QTest::newRow("edit: the text emptied") << false << QByteArray("ALPHA") << QByteArray();
    QTest::newRow("insert with a text") << true << QByteArray("DELTA") << QByteArray("new delta");
  }
  void postLeavesTheOldOrTheNewRecord() {
    QFETCH(bool, insert);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, text);
    Rows changed = kOldRows;
    if (insert)
      changed.append({key, text});
    else
      changed[0] = {key, text};
    const auto post = [&](DbfCursor &cursor) {
      if (insert)
        cursor.insert();
      else
        cursor.edit(); // the first record in record order
      cursor.setFieldText(kKey, key);
      cursor.setMemoText(kText, text);
      cursor.post();
    };

    int operations = 0;
    {
      QTemporaryDir dir;
      const QString path = dir.filePath(QStringLiteral("Gra.dbf"));
      writeDescriptionTable(path, kOldRows);
      DbfCursor cursor;
      cursor.setTableName(path);
      cursor.open();
      const Attempt clean = runFailing(0, [&] { post(cursor); });
      QVERIFY(!clean.threw);
      QCOMPARE(rowsOf(cursor), changed);
      operations = clean.operations;
    }
    QVERIFY(operations > 0);

    for (int failAt = 1; failAt <= operations; ++failAt) {
      const QString context = QStringLiteral("write %1 of %2 failed").arg(failAt).arg(operations);
      QTemporaryDir dir;
      const QString path = dir.filePath(QStringLiteral("Gra.dbf"));
      writeDescriptionTable(path, kOldRows);
      DbfCursor cursor;
      cursor.setTableName(path);
      cursor.open();
      const Attempt attempt = runFailing(failAt, [&] { post(cursor); });
      QVERIFY2(attempt.threw, qPrintable(context));
      // The edit stays pending; dropped, the cursor shows what the program holds of the table,
      // which must be what the files hold.
      QVERIFY2(cursor.isEditing(), qPrintable(context));
      cursor.cancel();
      const Rows shown = rowsOf(cursor);
      cursor.close();
      Rows onDisk;
      try {
        onDisk = readTable(path);
      } catch (const VeldrError &error) {
        QFAIL(qPrintable(context + QStringLiteral(": the table no longer opens: ") +
                         error.message()));
      }
      QVERIFY2(onDisk == kOldRows || onDisk == changed, qPrintable(context));
      QVERIFY2(shown == onDisk, qPrintable(context + QStringLiteral(": the program shows "
                                                                    "another record")));

      // The table takes the same post again.
      cursor.open();
      post(cursor);
      cursor.close();
      QVERIFY2(readTable(path) == changed, qPrintable(context));
    }
  }
};

VELDR_TEST(WriteFaultsTest)
#include "WriteFaultsTest.moc"
