#include "IniOutline.h"
#include "TestRegistry.h"

#include "ini/IniKeys.h"
#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/FileState.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A byte string that may hold NUL bytes.
template <size_t N> QByteArray bytesOf(const char (&text)[N]) {
  // The length is passed because QByteArray would otherwise stop at the first NUL. N counts the
  // literal's closing NUL, so N - 1 leaves it out: "a\0b" has N = 4 and gives 3 bytes.
  return QByteArray(text, N - 1);
}

// The name is fixed, so a second call with the same folder overwrites the first file. The file is
// closed when the function returns, so the bytes are on disk before the caller loads the path.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes) {
  const QString path = dir.filePath(QStringLiteral("game.ini"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write the test file");
  return path;
}

// A device of unknown size, as a pipe is, that gives its bytes `step` at a time.
class PipeDevice : public QIODevice {
public:
  PipeDevice(QByteArray bytes, qsizetype step) : m_bytes(std::move(bytes)), m_step(step) {
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, which would hide the
    // short reads from the loader.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return true; }

protected:
  qint64 readData(char *data, qint64 max) override {
    // The smallest of the room asked for, the step and what is left. With 5 bytes and a step of 2
    // the reads give 2, 2 and 1, then 0 at the end; a reader that waited for -1 would never stop.
    const qint64 n = std::min({max, qint64(m_step), qint64(m_bytes.size() - m_pos)});
    std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
    m_pos += qsizetype(n);
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  QByteArray m_bytes;
  qsizetype m_step;
  // Stays between 0 and the size of m_bytes, so the count worked out in readData() is never
  // negative.
  qsizetype m_pos = 0;
};

} // namespace

class IniLoaderTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void linesBecomeNodes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("outline");

    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("sections and their lines")
        << QByteArray("[General]\r\nsA=1\r\nbB=0\r\n[Display]\r\niC=2\r\n")
        << QByteArray("[General]|.sA=1|.bB=0|[Display]|.iC=2");
    QTest::newRow("comments before the first section stay top-level")
        << QByteArray(";one\r\n//two\r\n[S]\r\nk=v\r\n") << QByteArray(";one|//two|[S]|.k=v");
    // The blank before "[General]" matters: the bracket has to be the very first byte. All three
    // lines therefore stay inside [S].
    QTest::newRow("not a section: no ] or a blank first")
        << QByteArray("[S]\r\n[General\r\n [General]\r\n]x[\r\n")
        << QByteArray("[S]|.[General|. [General]|.]x[");
    QTest::newRow("section: ] anywhere after [")
        << QByteArray("[]\r\n[Display] ;comment\r\n[a]b=c\r\n")
        << QByteArray("[]|[Display] ;comment|[a]b=c");
    QTest::newRow("section right after a section has no lines")
        << QByteArray("[A]\r\n[B]\r\nk=1\r\n") << QByteArray("[A]|[B]|.k=1");
    // Only a line with no bytes left is dropped. Spaces or a tab are text and make a node.
    QTest::newRow("empty lines go, blank ones stay")
        << QByteArray("\r\n[S]\r\n\r\n\r\n   \r\n\t\r\nk=1\r\n\r\n")
        << QByteArray("[S]|.   |.\t|.k=1");
    QTest::newRow("LF ends load as CR LF ones")
        << QByteArray("[S]\nk=1\n\nj=2\n") << QByteArray("[S]|.k=1|.j=2");
    QTest::newRow("last line without a line end")
        << QByteArray("[S]\r\nk=1") << QByteArray("[S]|.k=1");
    // Only LF ends a line. "[S]\rk=1" is therefore one line, "[S]k=1", and still a section because
    // a ] follows the [. The final "c=3\r" loses its CR though no LF comes after it.
    QTest::newRow("a lone CR is dropped")
        << QByteArray("[S]\rk=1\r\na\rb=2\r\r\n\r\rc=3\r") << QByteArray("[S]k=1|.ab=2|.c=3");
    QTest::newRow("a line of CRs only is empty")
        << QByteArray("[S]\r\n\r\r\n\r\nk=1\n") << QByteArray("[S]|.k=1");
    // The text before the byte counts even without a line end, so j=2 is kept, while the rest of
    // that line and all later ones are not read as lines.
    QTest::newRow("0x1A ends the text")
        << QByteArray("[S]\r\nk=1\r\nj=2\x1A\r\nlost=1\r\n[Lost]\r\n")
        << QByteArray("[S]|.k=1|.j=2");
    QTest::newRow("0x1A at the start gives nothing") << QByteArray("\x1A[S]\r\n") << QByteArray();
    // Quotes, a trailing tab, bytes above 0x7F and a NUL must come through unchanged. bytesOf is
    // needed on both sides, or the data would end at "z=".
    QTest::newRow("bytes stay as they are")
        << bytesOf("[Controls]\r\n\xC2\xEF\xE5\xF0\xE5\xE4=0011\r\nq=\"a;b\" ;c\t\r\nz=\0x\r\n")
        << bytesOf("[Controls]|.\xC2\xEF\xE5\xF0\xE5\xE4=0011|.q=\"a;b\" ;c\t|.z=\0x");
  }

  void linesBecomeNodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, outline);
    QTemporaryDir dir;
    const QString path = writeFile(dir, bytes);
    IniTree tree;
    // The tree starts with other lines, so a load that added to them instead of replacing them
    // would fail the comparison.
    IniOutline::build(tree, "[old]|.x");
    QCOMPARE(IniLoader::load(path, tree), IniLoader::Result::Loaded);
    QCOMPARE(IniOutline::of(tree), outline);
    // A device that gives a few bytes at a time splits CR LF pairs and lines between reads.
    for (const qsizetype step : {1, 2, 3}) {
      PipeDevice pipe(bytes, step);
      IniTree piped;
      IniLoader::load(pipe, u"pipe"_s, piped);
      QCOMPARE(IniOutline::of(piped), outline);
    }
  }

  void fileWithoutAKnownSizeLoadsWhole() {
#ifdef Q_OS_LINUX
    // Files of /proc report a size of 0 and are read until they end.
    const QString path = QStringLiteral("/proc/self/mountinfo");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Makes sure of the case under test: with a real size here the test would prove nothing about
    // reading to the end.
    QCOMPARE(file.size(), 0);
    const QByteArrayList lines = file.readAll().split('\n');
    IniTree tree;
    IniLoader::load(path, tree);
    // The text ends with LF, so split() gives one empty piece at the end: "a\nb\n" gives 3 pieces
    // for 2 nodes, and the last line is the piece before the last.
    QCOMPARE(tree.size(), lines.size() - 1);
    QCOMPARE(tree.text(tree.last()), lines[lines.size() - 2]);
#else
    QSKIP("needs /proc");
#endif
  }

  // A large file is read in pieces: lines, CR LF pairs and the 0x1A byte fall across their ends.
  // The loader must agree with the rules applied to the whole text at once.
  void largeFileReadInPieces_data() {
    QTest::addColumn<int>("shift");
    // Where a 0x1A byte goes: counted from the start, or from the end when negative; 0 for none.
    QTest::addColumn<int>("endOfText");
    // The header takes 8 bytes, so the first CR after the h's is at 262144 - shift. With shift 0
    // the pair starts just past 256 KiB, with 1 it is split by that boundary, with 2 it ends right
    // at it, and with 3 one byte lies between.
    for (int shift = 0; shift < 4; ++shift)
      QTest::addRow("shift %d", shift) << shift << 0;
    QTest::newRow("0x1A late in the file") << 1 << -1000;
    // This offset falls inside the long run of h's, so the text ends in the middle of the second
    // line.
    QTest::newRow("0x1A in the first piece") << 2 << 100 * 1024;
    QTest::newRow("0x1A in the second piece") << 3 << 300 * 1024;
  }

  void largeFileReadInPieces() {
    QFETCH(int, shift);
    QFETCH(int, endOfText);
    // A fixed seed per shift makes every run build the same bytes, so a failure can be repeated.
    QRandomGenerator random(7 + quint32(shift));
    // A first line that puts a CR LF pair on every possible place around the first piece's end.
    QByteArray bytes = "[Head]\r\n" + QByteArray(256 * 1024 - 8 - shift, 'h') + "\r\n";
    // Holds neither LF nor 0x1A, so lines end only where the loop below ends them and the text
    // only where 0x1A is inserted. CR is listed twice to come up more often.
    static const char kBytes[] = "ab[]= \r\r\t;\xB9";
    while (bytes.size() < 3 * 1024 * 1024) {
      QByteArray line;
      if (random.bounded(2000) == 0)
        line = QByteArray(300 * 1024, 'L'); // longer than a piece
      if (random.bounded(20) == 0)
        line += '[';
      // Zero rounds are possible, which gives empty lines for the loader to drop.
      for (int i = random.bounded(60); i > 0; --i)
        line += kBytes[random.bounded(int(sizeof kBytes) - 1)];
      bytes += line + (random.bounded(3) == 0 ? "\n" : "\r\n");
    }
    // A negative value is added to the size: -1000 puts the byte 1000 bytes before the end.
    if (endOfText != 0)
      bytes.insert(endOfText > 0 ? endOfText : bytes.size() + endOfText, '\x1A');

    // Holds the section that takes the next lines. "[Head]" comes first in the data, so it is set
    // before any child is added.
    IniNode section;
    IniTree reference;
    const qsizetype end = bytes.indexOf('\x1A');
    for (QByteArray line : (end < 0 ? bytes : bytes.left(end)).split('\n')) {
      // Removing every CR covers both the CR of a CR LF pair and the lone ones, since the split
      // has already taken the LFs.
      line.replace('\r', "");
      if (line.isEmpty())
        continue;
      // The rule is spelled out instead of calling IniLoader::isSectionLine(), so a mistake there
      // cannot hide on both sides. indexOf() gives -1 when there is no ].
      if (line.startsWith('[') && line.indexOf(']', 1) > 0)
        section = reference.appendTopLevel(line);
      else
        reference.appendChild(section, line);
    }
    QTemporaryDir dir;
    IniTree tree;
    IniLoader::load(writeFile(dir, bytes), tree);
    QCOMPARE(tree.size(), reference.size());
    QVERIFY(IniOutline::of(tree) == IniOutline::of(reference));
  }

  // A missing file is an answer and not an error: nothing is thrown and the old lines go, unlike
  // the unreadable file below, which throws and keeps them.
  void missingFileGivesAnEmptyTree() {
    QTemporaryDir dir;
    IniTree tree;
    IniOutline::build(tree, "[old]|.x");
    QCOMPARE(IniLoader::load(dir.filePath(QStringLiteral("none.ini")), tree),
             IniLoader::Result::Missing);
    QVERIFY(tree.isEmpty());
  }

  void unreadableFileThrowsWithItsName() {
    // A folder where the file should be: the open fails whoever runs the test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    QVERIFY(QDir().mkdir(path));
    IniTree tree;
    IniOutline::build(tree, "[old]|.x");
    try {
      IniLoader::load(path, tree);
      QFAIL("no error");
    } catch (const VeldrError &error) {
      QVERIFY2(error.message().contains(QLatin1Char('"') + QDir::toNativeSeparators(path) +
                                        QLatin1Char('"')),
               qPrintable(error.message()));
      QVERIFY2(error.message().size() > path.size() + 20, qPrintable(error.message()));
    }
    // A failed read leaves the document as it was.
    QCOMPARE(IniOutline::of(tree), QByteArray("[old]|.x"));
  }

  // A UTF-16 file is no INI file of 8-bit lines: loaded and saved it would be ruined. It is
  // refused and the document stays as it was; a UTF-8 mark is kept as the bytes of the first line.
  void byteOrderMarks_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("outline"); // empty: refused
    QTest::newRow("UTF-16 LE") << bytesOf("\xFF\xFE[\0A\0]\0\r\0\n\0") << QByteArray();
    QTest::newRow("UTF-16 BE") << bytesOf("\xFE\xFF\0[\0A\0]\0\r\0\n") << QByteArray();
    QTest::newRow("UTF-16 LE mark alone") << bytesOf("\xFF\xFE") << QByteArray();
    // The mark stands before the [, so the first line is no section and k=1 stays at the top
    // level, hence no dot.
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\n")
                           << QByteArray("\xEF\xBB\xBF[A]|k=1");
    // One byte is not a mark: it takes two to tell UTF-16, so this loads as a plain line.
    QTest::newRow("0xFF alone") << QByteArray("\xFF") << QByteArray("\xFF");
  }

  void byteOrderMarks() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, outline);
    QTemporaryDir dir;
    IniTree tree;
    IniOutline::build(tree, "[old]|.x");
    const QString path = writeFile(dir, bytes);
    try {
      IniLoader::load(path, tree);
      QVERIFY2(!outline.isEmpty(), "a UTF-16 file was loaded");
      QCOMPARE(IniOutline::of(tree), outline);
    } catch (const VeldrError &error) {
      QVERIFY2(outline.isEmpty(), qPrintable(error.message()));
      QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)) &&
                   error.message().contains(u"UTF-16"_s),
               qPrintable(error.message()));
      QCOMPARE(IniOutline::of(tree), QByteArray("[old]|.x"));
    }
    // A device whose first read gives one byte must not let the mark through.
    PipeDevice pipe(bytes, 1);
    try {
      IniLoader::load(pipe, u"pipe"_s, tree);
      QVERIFY2(!outline.isEmpty(), "a UTF-16 file read a byte at a time was loaded");
      QCOMPARE(IniOutline::of(tree), outline);
    } catch (const VeldrError &error) {
      QVERIFY2(outline.isEmpty(), qPrintable(error.message()));
    }
  }

  void sectionLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("section");
    QTest::newRow("plain") << QByteArray("[General]") << true;
    QTest::newRow("empty name") << QByteArray("[]") << true;
    QTest::newRow("text after ]") << QByteArray("[Display] ;c") << true;
    QTest::newRow("no ]") << QByteArray("[General") << false;
    // Together with the next row this guards the search for ], which must start after the [ and
    // cope with a line of one byte.
    QTest::newRow("lone [") << QByteArray("[") << false;
    QTest::newRow("] before [") << QByteArray("][") << false;
    QTest::newRow("blank first") << QByteArray(" [General]") << false;
    QTest::newRow("empty") << QByteArray() << false;
  }

  void sectionLine() {
    QFETCH(QByteArray, line);
    QFETCH(bool, section);
    QCOMPARE(IniLoader::isSectionLine(line), section);
  }

  // The node counts include the section lines but not the empty lines, which make no nodes.
  void realFilesLoad_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("sections");
    QTest::addColumn<QByteArray>("lastSection");
    QTest::newRow("user, CR LF") << u"oblivion-user-crlf.ini"_s << 706 << 37
                                 << QByteArray("[CopyProtectionStrings]");
    QTest::newRow("near vanilla") << u"oblivion-near-vanilla.ini"_s << 701 << 37
                                  << QByteArray("[CopyProtectionStrings]");
    QTest::newRow("cp1251") << u"oblivion-russian-cp1251.ini"_s << 736 << 37
                            << QByteArray("[CopyProtectionStrings]");
    QTest::newRow("template, LF") << u"oblivion-default-template-lf.ini"_s << 531 << 37
                                  << QByteArray("[CopyProtectionStrings]");
    QTest::newRow("Fallout 3") << u"fallout3-duplicate-keys.ini"_s << 784 << 45
                               << QByteArray("[Launcher]");
    QTest::newRow("Skyrim, LF") << u"skyrim-small-lf.ini"_s << 59 << 12 << QByteArray("[Papyrus]");
  }

  void realFilesLoad() {
    QFETCH(QString, file);
    QFETCH(int, nodes);
    QFETCH(int, sections);
    QFETCH(QByteArray, lastSection);
    const QString path = TestRegistry::sharedFixtures(QStringLiteral("ini/") + file);
    VELDR_REQUIRE_SHARED_FIXTURES(path);
    IniTree tree;
    QCOMPARE(IniLoader::load(path, tree), IniLoader::Result::Loaded);
    QCOMPARE(tree.size(), nodes);
    // None of these files has lines before its first section: the top level is the sections.
    QCOMPARE(tree.childCount(IniNode()), sections);
    for (int i = 0; i < sections; ++i)
      QVERIFY(IniLoader::isSectionLine(tree.text(tree.child(IniNode(), i))));
    QCOMPARE(tree.text(tree.first()), QByteArray("[General]"));
    QCOMPARE(tree.text(tree.child(IniNode(), sections - 1)), lastSection);
    tree.walk([&](IniNode node, int) {
      QVERIFY(!tree.text(node).isEmpty());
      QVERIFY(!tree.text(node).contains('\r'));
    });
  }

#ifdef Q_OS_UNIX
  // Another program puts a FIFO in the file's place and takes it away again, over and over: no
  // reader of the file (the load, the stamp, the lock, get's lookup) opens it between its look
  // at the path and its open, where the open would wait for a writer for ever.
  void fifoSwappedInIsNeverWaitedOn() {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("Oblivion.ini")));
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    const QByteArray regular = QFile::encodeName(dir.filePath(QStringLiteral("regular")));
    const QByteArray staged = QFile::encodeName(dir.filePath(QStringLiteral("staged")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QVERIFY(QFile::rename(writeFile(dir, "[General]\r\nsLanguage=ENGLISH\r\n"),
                          QFile::decodeName(regular)));
    std::atomic<bool> stop{false};
    std::atomic<int> rescued{0};
    std::thread swapper([&] {
      while (!stop) {
        for (const QByteArray &next : {fifo, regular}) {
          ::unlink(staged.constData());
          if (::link(next.constData(), staged.constData()) == 0)
            ::rename(staged.constData(), path.constData());
        }
      }
    });
    // A reader caught waiting on the FIFO (a call that has not returned for half a second) is
    // freed by a writer, and counted.
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> callStarted{0};
    std::thread rescuer([&] {
      while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Clock::rep started = callStarted;
        if (started == 0 || Clock::now() - Clock::time_point(Clock::duration(started)) <
                                std::chrono::milliseconds(500))
          continue;
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          ++rescued;
          ::close(fd);
        }
      }
    });
    const auto timed = [&](const std::function<void()> &call) {
      callStarted = Clock::now().time_since_epoch().count();
      try {
        call();
      } catch (const VeldrError &) {
      }
      callStarted = 0;
    };
    const auto end = Clock::now() + std::chrono::milliseconds(400);
    const QString name = QFile::decodeName(path);
    while (Clock::now() < end) {
      timed([&] {
        IniTree tree;
        FileStamp stamp;
        IniLoader::load(name, tree, &stamp);
      });
      timed([&] { FileStamp::read(name); });
      timed([&] {
        FileLock::PathLock lock;
        lock.lock(name, 100);
      });
      timed([&] { IniKeys::value(name, "General", "sLanguage"); });
    }
    stop = true;
    swapper.join();
    rescuer.join();
    QCOMPARE(rescued.load(), 0);
  }
#endif

  void realFileKeepsContinuationLinesInTheirSection() {
    // A value that runs on over lines without "=" stays with its section, as do repeated keys.
    const QString path = TestRegistry::sharedFixtures(QStringLiteral("ini/oblivion-user-crlf.ini"));
    VELDR_REQUIRE_SHARED_FIXTURES(path);
    IniTree tree;
    IniLoader::load(path, tree);
    int repeated = 0;
    tree.walk([&](IniNode node, int) {
      const QByteArray &text = tree.text(node);
      if (text == "but not necessarily fix any errors.")
        QCOMPARE(tree.text(tree.parent(node)), QByteArray("[GeneralWarnings]"));
      // Compares the whole line, so only a key with nothing after the = is counted. Two hits show
      // that repeated keys stay separate nodes and are not merged.
      if (text == "STestFile1=") {
        QCOMPARE(tree.text(tree.parent(node)), QByteArray("[General]"));
        ++repeated;
      }
    });
    QCOMPARE(repeated, 2);
  }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
VELDR_TEST(IniLoaderTest)
#include "IniLoaderTest.moc"
