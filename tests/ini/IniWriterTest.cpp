/*
 * Checks that a tree of ini lines turns into the right bytes, in memory and on disk. Trees are
 * built from short outlines or loaded from bytes, then edited through the tree itself or through
 * LineOperations, and the result of toBytes or save is compared with bytes written out in full.
 * The later tests make a save fail or be turned down and look at what is left in the folder. They
 * share no state except the process-wide file size limit and the fault hook, which have to be
 * lifted again before the next normal save.
 */
#include "IniOutline.h"
#include "TestRegistry.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniWriter.h"
#include "ini/LineOperations.h"
#include "platform/Error.h"
#include "platform/FileState.h"
#include "platform/StagedFile.h"

#include <QBuffer>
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

// The bytes come by value because QBuffer reads through a pointer to a QByteArray it does not own;
// the copy lives until the load has returned, and callers can pass literals.
void loadBytes(IniTree &tree, QByteArray bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  IniLoader::load(buffer, QStringLiteral("test.ini"), tree);
}

// A short write counts as failure too. The file is closed when the QFile goes out of scope, so a
// caller can read or load the path straight after the call.
bool writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

#ifdef Q_OS_UNIX
// Makes every write of this process past the given size fail (EFBIG), as a full disk would.
class FileSizeLimit {
public:
  // Only the soft limit is lowered. The hard limit stays as it was, because a process without
  // privileges could not raise that one again in the destructor.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    // By default SIGXFSZ ends the process. With the signal ignored, the write call returns an
    // error instead, which the code under test can report.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  }
  // The limit goes back before the handler does, so at no moment is the low limit in force
  // together with the default, deadly signal action.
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

// Qt Test runs each private slot as a test, and a slot named like another plus "_data" fills the
// table for it: the test then runs once per row. The names and types in QFETCH must match the
// columns. As the class with Q_OBJECT stands in a .cpp file, the .moc include at the end is
// needed.
class IniWriterTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // In an outline "|" separates the lines and each leading dot puts a line one level deeper. These
  // lines were not read from a file, so they have no line ends of their own to keep and get CR LF.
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
    // After the dot is taken off, the second line is three blanks. It is a line with text, not an
    // empty line, and nothing may trim it.
    QTest::newRow("blanks and code page bytes kept")
        << QByteArray("[S]|.   |. \xB9\x9C=\t1 ") << QByteArray("[S]\r\n   \r\n \xB9\x9C=\t1 \r\n");
    // A file that began with those bytes would read as UTF-16; an empty line in front keeps it an
    // INI file with the same lines.
    QTest::newRow("first line beginning FF FE: an empty line goes first")
        << QByteArray("\xFF\xFEk=1|[A]") << QByteArray("\r\n\xFF\xFEk=1\r\n[A]\r\n");
    // The edge case of the rule above: the two bytes are the whole line and the whole document.
    QTest::newRow("first line exactly FE FF: an empty line goes first")
        << QByteArray("\xFE\xFF") << QByteArray("\r\n\xFE\xFF\r\n");
    // Only the first two bytes of the output count. Here they are FE 0D, since the line end comes
    // between FE and FF.
    QTest::newRow("a mark's bytes split over two lines or further down: nothing added")
        << QByteArray("\xFE|\xFFk|\xFF\xFE") << QByteArray("\xFE\r\n\xFFk\r\n\xFF\xFE\r\n");
  }

  // Both ways out are compared with the same bytes, so toBytes and save cannot drift apart. The
  // target does not exist before the save.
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

  // A file read and saved without an edit comes back byte for byte, whatever its line ends, its
  // empty lines and its end.
  void savedUnchangedIsTheFileRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("empty lines before, between and after")
        << QByteArray("\r\n[A]\r\n\r\nk=1\r\n\r\n[B]\r\n\r\n");
    QTest::newRow("LF only") << QByteArray("[A]\nk=1\n\n[B]\n");
    QTest::newRow("mixed line ends") << QByteArray("[A]\r\nk=1\nj=2\r\n\n\r\n[B]\n");
    QTest::newRow("last line without a line end") << QByteArray("[A]\r\nk=1");
    // The CRs directly before an LF belong to the line end, so CR CR LF after j's neighbour k=1 is
    // an empty line. The CR after j=2 has no LF behind it and must still come back.
    QTest::newRow("CRs before the LF, a CR at the very end")
        << QByteArray("[A]\r\r\nk=1\r\r\r\n\r\r\nj=2\r");
    // A CR with no LF after it does not end a line: "k=", CR, "1" is one line.
    QTest::newRow("CRs inside lines") << QByteArray("[A]\r\nk=\r1\r\n\rj=2\n[\rB]\r\n");
    QTest::newRow("only empty lines") << QByteArray("\r\n\n\r\r\n");
    QTest::newRow("a lone CR") << QByteArray("\r");
    QTest::newRow("empty lines first") << QByteArray("\n\n\r\n[A]\r\nk=1\r\n");
    // The first of the 40 line ends closes the line with text, so 39 empty lines follow it, in
    // each of the two places.
    QTest::newRow("more empty lines than one run holds")
        << "[A]" + QByteArray(40, '\n') + "k=1" + QByteArray("\r\n").repeated(40) + "[B]";
    // Runs of empty lines up to a length are held as a count: the lengths around that limit.
    for (const int run : {15, 16, 17})
      for (const QByteArray &end : {QByteArray("\n"), QByteArray("\r\n")})
        QTest::newRow(qPrintable(
            u"%1 empty lines, %2"_s.arg(run).arg(end.size() == 1 ? u"LF"_s : u"CR LF"_s)))
            << "[A]" + end + end.repeated(run) + "k=1" + end + end.repeated(run) + "[B]" + end;
    // The length is given because the data holds a NUL byte, where a QByteArray made from the bare
    // literal would end.
    QTest::newRow("0x1A ends the text, the rest stays")
        << QByteArray("[A]\r\nk=1\r\n\x1A\r\nj=2\r\n\x1A\0x", 22);
    QTest::newRow("0x1A inside a line") << QByteArray("[A]\r\nk=1\x1Aj=2\r\n");
    QTest::newRow("0x1A after empty lines") << QByteArray("[A]\n\n\r\x1A");
    QTest::newRow("0x1A first") << QByteArray("\x1A[A]\r\n");
    // The empty lines already keep FE FF away from the start of the file, so the writer must not
    // put another one in front.
    QTest::newRow("empty lines before a first line beginning FE FF")
        << QByteArray("\r\n\n\xFE\xFF=1\r\n[A]\r\n");
  }

  // Loads from a path instead of a buffer, because the stamp taken while reading is what holds()
  // later compares. The order matters: holds() is asked before the save touches the file.
  void savedUnchangedIsTheFileRead() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    QVERIFY(writeAll(path, bytes));
    IniTree tree;
    FileStamp read;
    IniLoader::load(path, tree, &read);
    QCOMPARE(IniWriter::toBytes(tree), bytes);
    // The file holds the document: a save of it without edits may write nothing.
    QVERIFY(IniWriter::holds(read, tree));
    IniWriter::save(tree, path);
    QCOMPARE(readAll(path), bytes);
    // The edit is in memory only and the file stays as it was, so holds() has to look at the tree
    // as well as at the file.
    tree.appendTopLevel("[Z]");
    QVERIFY(!IniWriter::holds(read, tree));
    // Hidden files are listed too, so a temporary file left behind would show up even under a name
    // with a leading dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("game.ini")});
  }

  // An edited line keeps its line end and the empty lines around it; only its text changes.
  void editChangesOnlyItsLine_data() {
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("LF file") << QByteArray("[A]\n\nk=1\n\n[B]\n") << 1 << QByteArray("k=22")
                             << QByteArray("[A]\n\nk=22\n\n[B]\n");
    QTest::newRow("last line without a line end")
        << QByteArray("[A]\r\nk=1") << 1 << QByteArray("k=2") << QByteArray("[A]\r\nk=2");
    QTest::newRow("CRs before the LF stay")
        << QByteArray("[A]\r\r\nk=1\r\r\n") << 0 << QByteArray("[B]")
        << QByteArray("[B]\r\r\nk=1\r\r\n");
    // The tree gives this line's text without the CR, as "k=1". Once the text changes, the bytes
    // as read no longer apply and the CR goes.
    QTest::newRow("a line read with CRs inside is written as typed")
        << QByteArray("[A]\r\nk=\r1\r\n") << 1 << QByteArray("k=2") << QByteArray("[A]\r\nk=2\r\n");
    // The new text "k=12" begins with the old "k=1", yet the line must be written anew as a whole.
    // Keeping the old bytes and adding the "2" would leave the CR in.
    QTest::newRow("a line read with a CR inside, only extended")
        << QByteArray("[A]\r\nk=\r1\r\n") << 1 << QByteArray("k=12")
        << QByteArray("[A]\r\nk=12\r\n");
    QTest::newRow("a line read with a CR first, only extended")
        << QByteArray("[A]\n\rk=1\n") << 1 << QByteArray("k=1;") << QByteArray("[A]\nk=1;\n");
    // Setting the text the line already has is no edit, so the CR inside survives.
    QTest::newRow("the same text again keeps the line as read")
        << QByteArray("[A]\r\nk=\r1\r\n") << 1 << QByteArray("k=1")
        << QByteArray("[A]\r\nk=\r1\r\n");
    // The line's text ends at 0x1A, so only "k=1" is replaced; 0x1A and what follows are the
    // file's tail and stay.
    QTest::newRow("a line cut by 0x1A") << QByteArray("[A]\nk=1\x1Ajunk\n") << 1
                                        << QByteArray("k=2") << QByteArray("[A]\nk=2\x1Ajunk\n");
  }

  void editChangesOnlyItsLine() {
    QFETCH(QByteArray, read);
    QFETCH(int, line);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    IniTree tree;
    loadBytes(tree, read);
    tree.setText(tree.nodeAtLine(line), text);
    QCOMPARE(IniWriter::toBytes(tree), written);
  }

  // Every real file saves back unchanged, and an edit of any one of its lines changes exactly
  // that line's bytes.
  void realFilesChangeOnlyTheEditedLine_data() {
    QTest::addColumn<QString>("file");
    const QString folder = TestRegistry::sharedFixtures(QStringLiteral("ini"));
    VELDR_REQUIRE_SHARED_FIXTURES(folder);
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.ini")}, QDir::Files))
      QTest::newRow(qPrintable(name)) << QDir(folder).filePath(name);
  }

  // Works out the expected bytes without the loader, so a mistake there cannot hide itself. A
  // fixture must not hold 0x1A: the loader ends the text there, while the plain split below goes
  // on and would count more lines.
  void realFilesChangeOnlyTheEditedLine() {
    QFETCH(QString, file);
    const QByteArray bytes = readAll(file);
    IniTree tree;
    IniLoader::load(file, tree);
    QCOMPARE(IniWriter::toBytes(tree), bytes);

    // Where each non-empty line's text lies in the file, found here by splitting at LF.
    QList<std::pair<qsizetype, qsizetype>> lines;
    // For "[A]\r\nk=1\r\n" this gives {0, 3} and {5, 3}: offset and length of the text without its
    // line end.
    for (qsizetype start = 0; start < bytes.size();) {
      qsizetype end = bytes.indexOf('\n', start);
      if (end < 0)
        end = bytes.size();
      qsizetype length = end - start;
      while (length > 0 && bytes[start + length - 1] == '\r')
        --length;
      // A line of nothing but CRs has length 0 by now and is left out, as the tree holds no node
      // for an empty line.
      if (length > 0)
        lines.append({start, length});
      start = end + 1;
    }
    // The loop below uses the tree's line number as an index into this list, so the counts must
    // agree first.
    QCOMPARE(tree.size(), lines.size());
    const QByteArray edited = "sEdited=by the test";
    for (int line = 0; line < tree.size(); ++line) {
      const IniNode node = tree.nodeAtLine(line);
      const QByteArray old = tree.text(node);
      tree.setText(node, edited);
      // replace() changes the array it is called on, hence the copy: bytes is needed whole for the
      // next line.
      const QByteArray expected =
          QByteArray(bytes).replace(lines[line].first, lines[line].second, edited);
      if (IniWriter::toBytes(tree) != expected)
        QFAIL(qPrintable(QStringLiteral("line %1 edited: other bytes changed").arg(line)));
      // The old text goes back in, so that each round differs from the file in one line only.
      tree.setText(node, old);
    }
    QCOMPARE(IniWriter::toBytes(tree), bytes);
  }

  // The empty lines belong to their place in the file: removing or moving lines leaves them where
  // they stood, and a line put somewhere goes right after the line before it. New lines end like
  // most lines of the file.
  void emptyLinesStayInPlace_data() {
    // Line numbers again skip empty lines: in sections, 0 is [A], 1 a=1, 2 [B], 3 b=1 and 4 [C].
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QString>("operation"); // a LineOperations edit and a line number
    QTest::addColumn<QByteArray>("written");
    const QByteArray sections = "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n[C]\r\n";
    // The empty lines before and after b=2 both stay and now stand together.
    QTest::newRow("a line between empty lines deleted")
        << QByteArray("[A]\r\na=1\r\n\r\nb=2\r\n\r\nc=3\r\n") << u"delete 2"_s
        << QByteArray("[A]\r\na=1\r\n\r\n\r\nc=3\r\n");
    QTest::newRow("a section deleted")
        << sections << u"delete 2"_s << QByteArray("[A]\r\na=1\r\n\r\n\r\n[C]\r\n");
    QTest::newRow("the last line deleted")
        << QByteArray("[A]\na=1\n\nb=2\n\n") << u"delete 2"_s << QByteArray("[A]\na=1\n\n\n");
    QTest::newRow("the first line deleted")
        << QByteArray("\r\n[A]\r\n\r\n[B]\r\n") << u"delete 0"_s << QByteArray("\r\n\r\n[B]\r\n");
    // [B] and b=1 go in front of [A] without the empty line that stood before them, so both empty
    // lines end up between a=1 and [C].
    QTest::newRow("a section moved up")
        << sections << u"up 2"_s << QByteArray("[B]\r\nb=1\r\n[A]\r\na=1\r\n\r\n\r\n[C]\r\n");
    // What stood before the first empty line has left, so that line now opens the file. The moved
    // section lands right after b=1, ahead of the empty line before [C].
    QTest::newRow("a section moved down")
        << sections << u"down 0"_s << QByteArray("\r\n[B]\r\nb=1\r\n[A]\r\na=1\r\n\r\n[C]\r\n");
    QTest::newRow("a line moved down past its neighbour")
        << QByteArray("[A]\nx=1\n\ny=2\nz=3\n") << u"down 1"_s
        << QByteArray("[A]\n\ny=2\nx=1\nz=3\n");
    // The text of an added line comes from LineOperations, so a change of its default texts must
    // be repeated in these rows.
    QTest::newRow("a line added after the last line of a section")
        << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\n") << u"add 1"_s
        << QByteArray("[A]\r\na=1\r\nNowa sekcja / klucz\r\n\r\n[B]\r\n");
    // The copy gets a ";" in front, which makes it a comment instead of a second k.
    QTest::newRow("a duplicate goes before the empty lines")
        << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\n") << u"duplicate 1"_s
        << QByteArray("[A]\r\nk=1\r\n;k=1\r\n\r\n[B]\r\n");
    QTest::newRow("a new line in an LF file ends with LF")
        << QByteArray("[A]\na=1\n\n[B]\n") << u"subline 0"_s
        << QByteArray("[A]\na=1\nNowy_klucz=warto\x9C\xE6\n\n[B]\n");
    // One line ends in LF and one in CR LF, so neither is in the majority.
    QTest::newRow("when LF and CR LF tie, CR LF")
        << QByteArray("[A]\nk=1\r\n") << u"subline 0"_s
        << QByteArray("[A]\nk=1\r\nNowy_klucz=warto\x9C\xE6\r\n");
    // a=1 was the last line and had no end; it must gain one now, or the new text would run on in
    // the same line.
    QTest::newRow("after a last line without a line end")
        << QByteArray("[A]\na=1") << u"subline 0"_s
        << QByteArray("[A]\na=1\nNowy_klucz=warto\x9C\xE6\n");
    QTest::newRow("a last line without a line end moved up")
        << QByteArray("[A]\r\na=1\r\nb=2") << u"up 2"_s << QByteArray("[A]\r\nb=2\r\na=1\r\n");
    // At the end of the file the single CR could stay, but further up it would not end the line
    // and b=2 would merge with a=1. It is replaced by the file's usual LF.
    QTest::newRow("a line ended by a CR moved up")
        << QByteArray("[A]\na=1\nb=2\r") << u"up 2"_s << QByteArray("[A]\nb=2\na=1\n");
    // The tail belongs to the end of the file, not to the line it was cut from: k=1 gets a line
    // end, the new line follows, and 0x1A comes after both.
    QTest::newRow("a new line before the bytes after 0x1A")
        << QByteArray("[A]\r\nk=1\x1Ajunk") << u"subline 0"_s
        << QByteArray("[A]\r\nk=1\r\nNowy_klucz=warto\x9C\xE6\r\n\x1Ajunk");
    // With ";x" gone the file would begin with FF FE, so the writer puts an empty line in front
    // although the file had none.
    QTest::newRow("a first line that would read as UTF-16 keeps an empty line")
        << QByteArray(";x\r\n\xFF\xFE=1\r\n[A]\r\n") << u"delete 0"_s
        << QByteArray("\r\n\xFF\xFE=1\r\n[A]\r\n");
  }

  // Splits "delete 2" into the name of the edit and a line number, runs that edit and compares the
  // whole output.
  void emptyLinesStayInPlace() {
    QFETCH(QByteArray, read);
    QFETCH(QString, operation);
    QFETCH(QByteArray, written);
    IniTree tree;
    loadBytes(tree, read);
    const QStringList words = operation.split(u' ');
    const IniNode node = tree.nodeAtLine(words[1].toInt());
    const QString &name = words[0];
    LineOperations::Outcome outcome;
    if (name == u"delete")
      outcome = LineOperations::deleteLine(tree, node);
    else if (name == u"up")
      outcome = LineOperations::moveUp(tree, node, {});
    else if (name == u"down")
      outcome = LineOperations::moveDown(tree, node, {});
    else if (name == u"add")
      outcome = LineOperations::addLine(tree, node);
    else if (name == u"duplicate")
      outcome = LineOperations::duplicate(tree, node);
    else if (name == u"subline")
      outcome = LineOperations::addSubLine(tree, node);
    // Stops here if the edit was refused, before the bytes are compared.
    QVERIFY(outcome.changed);
    QCOMPARE(IniWriter::toBytes(tree), written);
  }

  // The file has no sign for depth, so a top-level line written after a section reads back as part
  // of that section. The level is lost in the round trip, the order is not.
  void topLevelLineAfterASectionComesBackAsItsChild() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    IniTree tree;
    IniOutline::build(tree, "[A]|.k=1|added");
    IniWriter::save(tree, path);
    IniLoader::load(path, tree);
    QCOMPARE(IniOutline::of(tree), QByteArray("[A]|.k=1|.added"));
  }

  // The caller is asked once the whole new version is on the disk, just before the rename; a
  // No leaves the old file and no temporary file.
  void saveAsksBeforeItReplaces_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }

  // The callback runs inside save, and its answer becomes the result of save.
  void saveAsksBeforeItReplaces() {
    QFETCH(bool, replace);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    QVERIFY(writeAll(path, "[Old]\r\n"));
    IniTree tree;
    loadBytes(tree, "[New]\r\nk=1\r\n");
    // Stays empty if the callback is never called or does not find exactly one .tmp file, and then
    // the comparison below fails.
    QByteArray staged;
    const bool replaced = IniWriter::save(tree, path, nullptr, [&] {
      const QStringList temporary = QDir(dir.path()).entryList({u"*.tmp"_s}, QDir::Files);
      if (temporary.size() == 1)
        staged = readAll(dir.filePath(temporary.first()));
      return replace;
    });
    QCOMPARE(replaced, replace);
    QCOMPARE(staged, QByteArray("[New]\r\nk=1\r\n"));
    QCOMPARE(readAll(path), replace ? staged : QByteArray("[Old]\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"game.ini"_s});
  }

  // Runs into a real write error from the system, whereas the next test makes its failures with a
  // hook.
  void failedWriteKeepsTheOldFile() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oblivion.ini"));
    QVERIFY(writeAll(path, "[Old]\r\nkept=1\r\n"));
    IniTree tree;
    // Each line takes 45 to 48 bytes with its CR LF, some 95000 in all, far above the limit of
    // 4096.
    for (int i = 0; i < 2000; ++i)
      tree.appendTopLevel("sLine" + QByteArray::number(i) +
                          "=a value long enough to fill the disk");
    // Declared outside the block so that the checks run after the limit is lifted; they may write
    // output of their own, which the limit would hit too. If save throws nothing, the message
    // stays empty and the first check fails.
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
    // strerror gives text in the local encoding, so it is converted before the comparison.
    QVERIFY2(message.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(message));
    QCOMPARE(readAll(path), QByteArray("[Old]\r\nkept=1\r\n"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Oblivion.ini")});
#else
    QSKIP("needs a file size limit");
#endif
  }

  // Whatever step of a save fails (a write, the flush, the rename), the old file stays whole.
  // (Where no temporary file can be made, the file is written in place: see WriteFaultsTest.)
  void failedStepKeepsTheOldFile_data() {
    // The enum value travels through the table as an int, and the hook compares it in that form.
    QTest::addColumn<int>("operation");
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
    // Returning true makes the asked step fail; the other steps of the save go on as usual.
    FileFaults::setHook([operation](FileFaults::Operation asked, const QString &) {
      return int(asked) == operation;
    });
    QVERIFY_THROWS_EXCEPTION(VeldrError, IniWriter::save(tree, path));
    // The hook has to go before the second save, which uses the same path and must succeed.
    FileFaults::setHook({});
    QCOMPARE(readAll(path), QByteArray("[Old]\r\nkept=1\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Oblivion.ini")});
    // A failed save leaves nothing behind that blocks the next: the same tree can be saved to the
    // same path.
    IniWriter::save(tree, path);
    QCOMPARE(readAll(path), QByteArray("[New]\r\n"));
  }

  // A plain file stands where the path needs a folder, so nothing can be created below it,
  // whatever rights the user has.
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
      const QString prefix =
          QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(path));
      QVERIFY2(error.message().startsWith(prefix), qPrintable(error.message()));
      // The reason itself depends on the system, so the test only asks that some text follows the
      // prefix.
      QVERIFY2(error.message().size() > prefix.size(), qPrintable(error.message()));
    }
    QCOMPARE(readAll(folder), QByteArray("x"));
  }

  // The rules in short: blanks around are dropped, .ini and .cfg stay in any case, another last
  // extension is replaced by .INI, and a name without one gets it appended.
  void saveName_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("ini kept") << u"/g/Oblivion.ini"_s << u"/g/Oblivion.ini"_s;
    QTest::newRow("INI kept") << u"/g/Oblivion.INI"_s << u"/g/Oblivion.INI"_s;
    QTest::newRow("mixed case kept") << u"/g/a.iNi"_s << u"/g/a.iNi"_s;
    QTest::newRow("cfg kept") << u"/g/game.cfg"_s << u"/g/game.cfg"_s;
    QTest::newRow("CFG kept") << u"/g/game.CFG"_s << u"/g/game.CFG"_s;
    QTest::newRow("other extension replaced") << u"/g/a.txt"_s << u"/g/a.INI"_s;
    // Only ".bak" is replaced; the ".ini" before it is part of the name by then.
    QTest::newRow("last extension replaced") << u"/g/a.ini.bak"_s << u"/g/a.ini.INI"_s;
    QTest::newRow("no extension appended") << u"/g/Oblivion"_s << u"/g/Oblivion.INI"_s;
    // The extension is looked for after the last slash. A search of the whole path would cut it at
    // ".v2".
    QTest::newRow("dot in a folder is no extension")
        << u"/g.v2/Oblivion"_s << u"/g.v2/Oblivion.INI"_s;
    // The dot counts as an empty extension, so the result has one dot and not two.
    QTest::newRow("trailing dot") << u"/g/a."_s << u"/g/a.INI"_s;
    // The ending must come with its dot: "maini" ends in "ini" but has no extension.
    QTest::newRow("not just an ending") << u"/g/maini"_s << u"/g/maini.INI"_s;
    QTest::newRow("blanks around removed") << u"  /g/a.ini \t"_s << u"/g/a.ini"_s;
    QTest::newRow("blanks then no extension") << u" /g/a "_s << u"/g/a.INI"_s;
    // Nothing but blanks gives an empty name, not a file called ".INI".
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
