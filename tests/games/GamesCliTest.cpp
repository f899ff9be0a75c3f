#include "TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

class GamesCliTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The game list as the editor reads it: one line per game, seven fields (the last the game's
  // default INI file), escapes inside values.
  void listsTheGames() {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("games.INI"));
    TestRegistry::writeAll(list, "[Oblivion]\r\nnazwa=Oblivion\r\nEXE=C:\\O\\Oblivion.exe\r\n"
                                 "producent=B\tS\r\nsciezka=\r\nSubDir=Oblivion\r\nikonka=\r\n"
                                 "domyslny=C:\\O\\Oblivion_default.ini\r\n"
                                 "[Gothic]\r\nnazwa=Gothic\r\nsciezka=/g/G\xB9.ini\r\n");
    const TestRegistry::CliRun run = TestRegistry::runCli({QStringLiteral("games"), list});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QByteArray("Oblivion\tC:\\\\O\\\\Oblivion.exe\tB\\tS\t\tOblivion\t\t"
                                 "C:\\\\O\\\\Oblivion_default.ini\n"
                                 "Gothic\t\t\t/g/G\xB9.ini\t\t\t\n"));
  }

  // Values are printed as the bytes the file holds: NUL and Ctrl+Z in a hand-edited list too, and
  // a list's UTF-8 next to its code-page lines.
  void valuesAsTheFileHoldsThem() {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("games.INI"));
    const QByteArray nul(1, '\0');
    TestRegistry::writeAll(list, "[Gothic]\r\nnazwa=Got\x1Ahic\r\nExe=a" + nul +
                                     "b.exe\r\nsciezka=/gry/\xC5\x81\xC3\xB3\x64\xC5\xBA.ini\r\n"
                                     "ikonka=/gry/\xA3\xF3\x64\x9F.bmp\r\n");
    const TestRegistry::CliRun run = TestRegistry::runCli({QStringLiteral("games"), list});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out,
             "Got\x1Ahic\ta" + nul +
                 "b.exe\t\t/gry/\xC5\x81\xC3\xB3\x64\xC5\xBA.ini\t\t/gry/\xA3\xF3\x64\x9F.bmp\t\n");
  }

  void missingListIsAFileError() {
    QTemporaryDir dir;
    const TestRegistry::CliRun run =
        TestRegistry::runCli({QStringLiteral("games"), dir.filePath(QStringLiteral("none.INI"))});
    QCOMPARE(run.code, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.count('\n'), 1);
  }
};

VELDR_TEST(GamesCliTest)
#include "GamesCliTest.moc"
