#include "IniOutline.h"
#include "TestRegistry.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniWriter.h"
#include "platform/Error.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

namespace {
using TestRegistry::readAll;

bool writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

#ifdef Q_OS_UNIX
// Makes every write of this process past the given size fail (EFBIG), as a full disk would.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }

private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};
#endif

} // namespace

class IniWriterTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void bytesOfTree_data() {
    QTest::addColumn<QByteArray>("outline");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty tree, empty file") << QByteArray() << QByteArray();
    QTest::newRow("every line ends in CR LF, the last too")
        << QByteArray("[A]|.k=1|[B]") << QByteArray("[A]\r\nk=1\r\n[B]\r\n");
    QTest::newRow("deeper lines right after their parent, not indented")
        << QByteArray("[A]|.k=1|..sub|...subsub|.j=2|top")
        << QByteArray("[A]\r\nk=1\r\nsub\r\nsubsub\r\nj=2\r\ntop\r\n");
    const QByteArray longLine(300 * 1024, 'v'); // longer than the pieces the writer gathers
    QTest::newRow("a very long line") << "[A]|.k=" + longLine + "|.j=2"
                                      << "[A]\r\nk=" + longLine + "\r\nj=2\r\n";
    QTest::newRow("blanks and code page bytes kept")
        << QByteArray("[S]|.   |. \xB9\x9C=\t1 ") << QByteArray("[S]\r\n   \r\n \xB9\x9C=\t1 \r\n");
    // A file that began with those bytes would read as UTF-16; an empty line in front keeps it an
    // INI file with the same lines.
    QTest::newRow("first line beginning FF FE: an empty line goes first")
        << QByteArray("\xFF\xFEk=1|[A]") << QByteArray("\r\n\xFF\xFEk=1\r\n[A]\r\n");
    QTest::newRow("first line exactly FE FF: an empty line goes first")
        << QByteArray("\xFE\xFF") << QByteArray("\r\n\xFE\xFF\r\n");
    QTest::newRow("a mark's bytes split over two lines or further down: nothing added")
        << QByteArray("\xFE|\xFFk|\xFF\xFE") << QByteArray("\xFE\r\n\xFFk\r\n\xFF\xFE\r\n");
  }

  void bytesOfTree() {
    QFETCH(QByteArray, outline);
    QFETCH(QByteArray, bytes);
    IniTree tree;
    IniOutline::build(tree, outline);
    QCOMPARE(IniWriter::toBytes(tree), bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.ini"));
    IniWriter::save(tree, path);
    QCOMPARE(readAll(path), bytes);
  }

  void loadThenSave_data() {
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("empty lines are not restored")
        << QByteArray("\r\n[A]\r\n\r\nk=1\r\n\r\n[B]\r\n\r\n")
        << QByteArray("[A]\r\nk=1\r\n[B]\r\n");
    QTest::newRow("LF file gets CR LF") << QByteArray("[A]\nk=1\n") << QByteArray("[A]\r\nk=1\r\n");
    QTest::newRow("last line without an end gets one")
        << QByteArray("[A]\r\nk=1") << QByteArray("[A]\r\nk=1\r\n");
    QTest::newRow("nothing after 0x1A")
        << QByteArray("[A]\r\nk=1\x1A\r\nj=2\r\n") << QByteArray("[A]\r\nk=1\r\n");
    QTest::newRow("empty lines before a first line beginning FE FF: one is kept")
        << QByteArray("\r\n\n\xFE\xFF=1\r\n[A]\r\n") << QByteArray("\r\n\xFE\xFF=1\r\n[A]\r\n");
  }

  void loadThenSave() {
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    QVERIFY(writeAll(path, read));
    IniTree tree;
    IniLoader::load(path, tree);
    IniWriter::save(tree, path);
    QCOMPARE(readAll(path), written);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("game.ini")});
    // The saved file opens again, to the same lines.
    IniTree again;
    IniLoader::load(path, again);
    QCOMPARE(IniOutline::of(again), IniOutline::of(tree));
  }

  void topLevelLineAfterASectionComesBackAsItsChild() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    IniTree tree;
    IniOutline::build(tree, "[A]|.k=1|added");
    IniWriter::save(tree, path);
    IniLoader::load(path, tree);
    QCOMPARE(IniOutline::of(tree), QByteArray("[A]|.k=1|.added"));
  }

  void failedWriteKeepsTheOldFile() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    QVERIFY(writeAll(path, "[Old]\r\nkept=1\r\n"));
    IniTree tree;
    for (int i = 0; i < 2000; ++i)
      tree.appendTopLevel("sLine" + QByteArray::number(i) +
                          "=a value long enough to fill the disk");
    QString message;
    {
      FileSizeLimit limit(4096);
      try {
        IniWriter::save(tree, path);
      } catch (const VeldrError &error) {
        message = error.message();
      }
    }
    QVERIFY2(message.contains(QLatin1Char('"') + path + QLatin1Char('"')), qPrintable(message));
    QVERIFY2(message.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(message));
    QCOMPARE(readAll(path), QByteArray("[Old]\r\nkept=1\r\n"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Oblivion.ini")});
#else
    QSKIP("needs a file size limit");
#endif
  }

  // Whatever step of a save fails (no temporary file can be made, a write, the flush, the
  // rename), the old file stays whole: nothing is ever written into it directly.
  void failedStepKeepsTheOldFile_data() {
    QTest::addColumn<int>("operation");
    QTest::newRow("no temporary file") << int(FileFaults::Operation::Create);
    QTest::newRow("write") << int(FileFaults::Operation::Write);
    QTest::newRow("flush") << int(FileFaults::Operation::Flush);
    QTest::newRow("rename") << int(FileFaults::Operation::Rename);
  }

  void failedStepKeepsTheOldFile() {
    QFETCH(int, operation);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    QVERIFY(writeAll(path, "[Old]\r\nkept=1\r\n"));
    IniTree tree;
    tree.appendTopLevel("[New]");
    FileFaults::setHook([operation](FileFaults::Operation asked, const QString &) {
      return int(asked) == operation;
    });
    QVERIFY_THROWS_EXCEPTION(VeldrError, IniWriter::save(tree, path));
    FileFaults::setHook({});
    QCOMPARE(readAll(path), QByteArray("[Old]\r\nkept=1\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Oblivion.ini")});
    IniWriter::save(tree, path);
    QCOMPARE(readAll(path), QByteArray("[New]\r\n"));
  }

  void uncreatableFileNamesTheFileAndTheReason() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("plain-file"));
    QVERIFY(writeAll(folder, "x"));
    const QString path = folder + QStringLiteral("/game.ini");
    IniTree tree;
    tree.appendTopLevel("[A]");
    try {
      IniWriter::save(tree, path);
      QFAIL("no error");
    } catch (const VeldrError &error) {
      const QString prefix = QStringLiteral("Cannot create file \"%1\". ").arg(path);
      QVERIFY2(error.message().startsWith(prefix), qPrintable(error.message()));
      QVERIFY2(error.message().size() > prefix.size(), qPrintable(error.message()));
    }
    QCOMPARE(readAll(folder), QByteArray("x"));
  }

  void saveName_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("ini kept") << u"/g/Oblivion.ini"_s << u"/g/Oblivion.ini"_s;
    QTest::newRow("INI kept") << u"/g/Oblivion.INI"_s << u"/g/Oblivion.INI"_s;
    QTest::newRow("mixed case kept") << u"/g/a.iNi"_s << u"/g/a.iNi"_s;
    QTest::newRow("cfg kept") << u"/g/game.cfg"_s << u"/g/game.cfg"_s;
    QTest::newRow("CFG kept") << u"/g/game.CFG"_s << u"/g/game.CFG"_s;
    QTest::newRow("other extension replaced") << u"/g/a.txt"_s << u"/g/a.INI"_s;
    QTest::newRow("last extension replaced") << u"/g/a.ini.bak"_s << u"/g/a.ini.INI"_s;
    QTest::newRow("no extension appended") << u"/g/Oblivion"_s << u"/g/Oblivion.INI"_s;
    QTest::newRow("dot in a folder is no extension")
        << u"/g.v2/Oblivion"_s << u"/g.v2/Oblivion.INI"_s;
    QTest::newRow("trailing dot") << u"/g/a."_s << u"/g/a.INI"_s;
    QTest::newRow("not just an ending") << u"/g/maini"_s << u"/g/maini.INI"_s;
    QTest::newRow("blanks around removed") << u"  /g/a.ini \t"_s << u"/g/a.ini"_s;
    QTest::newRow("blanks then no extension") << u" /g/a "_s << u"/g/a.INI"_s;
    QTest::newRow("empty") << u"  "_s << u""_s;
  }

  void saveName() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(IniWriter::saveName(chosen), written);
  }
};

VELDR_TEST(IniWriterTest)
#include "IniWriterTest.moc"
