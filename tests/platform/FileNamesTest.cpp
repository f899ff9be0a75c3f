/*
 * Checks how a file name is matched against the files really on disk. Each test works in a
 * temporary folder filled with just the files it needs, so nothing else can affect the match.
 * Where no file fits, openChoice gives back the typed path, while locate gives an empty string.
 */
#include "TestRegistry.h"

#include "platform/FileNames.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class FileNamesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // What the open dialog opens for a typed name: the file itself, else the name with the default
  // extension in any letter case, else the name as typed (a new file).
  void openChoice_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    // Both files exist, so the exact name must win over the one with the extension added.
    QTest::newRow("existing file without extension")
        << QStringList{QStringLiteral("Oblivion"), QStringLiteral("Oblivion.ini")}
        << QStringLiteral("Oblivion") << QStringLiteral("Oblivion");
    QTest::newRow("extension left out")
        << QStringList{QStringLiteral("Oblivion.ini")} << QStringLiteral("Oblivion")
        << QStringLiteral("Oblivion.ini");
    // The result carries the spelling on disk, .INI, although the extension is passed as "ini".
    QTest::newRow("extension in another case")
        << QStringList{QStringLiteral("Oblivion.INI")} << QStringLiteral("Oblivion")
        << QStringLiteral("Oblivion.INI");
    QTest::newRow("a new name stays as typed")
        << QStringList{} << QStringLiteral("Nowy") << QStringLiteral("Nowy");
    QTest::newRow("a typed extension is kept")
        << QStringList{QStringLiteral("game.cfg")} << QStringLiteral("game.cfg")
        << QStringLiteral("game.cfg");
  }

  void openChoice() {
    QFETCH(QStringList, files);
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    for (const QString &name : files)
      TestRegistry::writeAll(dir.filePath(name), "[A]\r\n");
    // The default extension is passed without its dot.
    QCOMPARE(FileNames::openChoice(dir.filePath(typed), QStringLiteral("ini")),
             dir.filePath(opened));
  }

  void locateIgnoresLetterCase() {
    QTemporaryDir dir;
    TestRegistry::writeAll(dir.filePath(QStringLiteral("Oblivion.DBF")), "x");
    QCOMPARE(FileNames::locate(dir.filePath(QStringLiteral("oblivion.dbf"))),
             dir.filePath(QStringLiteral("Oblivion.DBF")));
    QCOMPARE(FileNames::locate(dir.filePath(QStringLiteral("other.dbf"))), QString());
    // A folder is no file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // Apart from letter case the name does match "sub", so the empty result comes from its being a
    // folder.
    QCOMPARE(FileNames::locate(dir.filePath(QStringLiteral("SUB"))), QString());
  }
};

VELDR_TEST(FileNamesTest)
#include "FileNamesTest.moc"
