/*
 * Tests the search at three levels: the matching of one line, the walk from line to line through a
 * tree, and the search command with its exit codes and output. Whole-name patterns are checked
 * against a plain reference function as well as against expected results. The walks repeat a
 * search from its own last hit, as pressing the button does, and the command's listing is compared
 * with what such walks find. Lines are counted from 0 throughout. The last test looks up a key
 * within one section.
 */
#include "IniOutline.h"
#include "TestRegistry.h"

#include "ini/IniLoader.h"
#include "ini/Search.h"
#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
using Run = TestRegistry::CliRun;
using TestRegistry::runCli;

// A short write counts as a failure too. The file is closed when the function returns, so the
// command can read the complete content afterwards.
bool writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What pressing the search button again and again finds, from the given line on, as line
// numbers; -1 starts from no line.
QList<int> hits(const IniTree &tree, int startLine, bool down, const QByteArray &pattern,
                IniSearch::Options options) {
  QList<int> lines;
  IniNode node = tree.nodeAtLine(startLine);
  // Each hit is the start of the next search, so a search must not return the line it starts from.
  // Only a null node ends the loop: a search that wrapped round to an earlier hit would keep it
  // running for ever.
  for (;;) {
    node = down ? IniSearch::findNext(tree, node, pattern, options)
                : IniSearch::findPrevious(tree, node, pattern, options);
    if (node.isNull())
      return lines;
    lines << tree.lineOf(node);
  }
}

// The CLI's answer in the same form as hits().
QByteArray listing(const IniTree &tree, const QList<int> &lines) {
  QByteArray out;
  for (int line : lines)
    out += QByteArray::number(line) + '\t' + tree.text(tree.nodeAtLine(line)) + '\n';
  return out;
}

// Lines 0..8; the Polish letters are windows-1250 (0xB9 "ą", 0xA5 "Ą").
const QByteArray kDocument = "[General]|.sLanguage=POL|.bFull Screen=0|..;bfull screen=1|"
                             "[Display]|.iSize=100|.bFull Screen=1|.sName=\xB9|general=1";

} // namespace

class SearchTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Positions count from 1 and 0 means not found. In "a*b*" the stars are at 2 and 4, so a search
  // from 3 gives 4, and one from 5, past the end, gives 0.
  void findCharFrom_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("position");
    QTest::newRow("first") << QByteArray("a*b*") << 1 << 2;
    QTest::newRow("at start") << QByteArray("a*b*") << 2 << 2;
    QTest::newRow("after start") << QByteArray("a*b*") << 3 << 4;
    QTest::newRow("the last position") << QByteArray("a*b*") << 4 << 4;
    QTest::newRow("start beyond the end") << QByteArray("a*b*") << 5 << 0;
    QTest::newRow("none") << QByteArray("abc") << 1 << 0;
    QTest::newRow("empty text") << QByteArray() << 1 << 0;
  }

  void findCharFrom() {
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, position);
    QCOMPARE(FindCharFrom(text, '*', start), qsizetype(position));
  }

  // The text before the first star must begin the line. Each later segment is taken at its first
  // occurrence in what is left, and the last one must end the line there. No other occurrence is
  // tried, so some lines that usual wildcard rules would accept are refused.
  void matchWildcard_data() {
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("match");

    const QByteArray full = "bFull Screen=0";
    QTest::newRow("no star: the whole line") << full << full << true;
    QTest::newRow("no star: a part is not enough") << full << QByteArray("bFull Screen") << false;
    QTest::newRow("XXX*: beginning") << full << QByteArray("bFull*") << true;
    QTest::newRow("XXX*: not the beginning") << full << QByteArray("Full*") << false;
    QTest::newRow("XXX*: longer than the line")
        << QByteArray("bF") << QByteArray("bFull*") << false;
    QTest::newRow("*XXX: end") << full << QByteArray("*=0") << true;
    // The first 0 of "iSize=100" is at index 7 and the line ends at index 8, so "*0" fails. "*00"
    // also starts at index 7 but reaches the end.
    QTest::newRow("*XXX: the first 0 is not at the end")
        << QByteArray("iSize=100") << QByteArray("*0") << false;
    QTest::newRow("*XXX: the first 00 is") << QByteArray("iSize=100") << QByteArray("*00") << true;
    QTest::newRow("*XXX*: anywhere") << full << QByteArray("*Scr*") << true;
    QTest::newRow("*XXX*: absent") << full << QByteArray("*scr*") << false;
    QTest::newRow("star in the middle")
        << QByteArray("key=value") << QByteArray("key*value") << true;
    // Once "a" is cut off, "bcab" is left. Its first b is at the start and not at the end, and the
    // b that does end the line is not tried.
    QTest::newRow("no backtracking: the first b must end the line")
        << QByteArray("abcab") << QByteArray("a*b") << false;
    QTest::newRow("no backtracking: the first ab must end the line")
        << QByteArray("abxab") << QByteArray("*ab") << false;
    QTest::newRow("segments in order") << QByteArray("abcbd") << QByteArray("a*b*d") << true;
    QTest::newRow("segments out of order") << QByteArray("adcb") << QByteArray("*b*d*") << false;
    QTest::newRow("* alone") << full << QByteArray("*") << true;
    QTest::newRow("* alone, empty line") << QByteArray() << QByteArray("*") << true;
    QTest::newRow("two stars") << full << QByteArray("**") << true;
    QTest::newRow("empty pattern") << full << QByteArray() << false;
    QTest::newRow("? is an ordinary character") << QByteArray("abc") << QByteArray("a?c") << false;
    QTest::newRow("? matches itself") << QByteArray("a?c") << QByteArray("a?c") << true;
    QTest::newRow("letter case counts here") << full << QByteArray("BFULL*") << false;
    // With letter case the first "ab" is the one at the end, a match. In upper case "AB" already
    // occurs at index 1 of "XABAB", which is not the end. So ignoring case can lose a hit, and the
    // test body below relies on this row to show it.
    QTest::newRow("the first ab in any case comes earlier")
        << QByteArray("xAbab") << QByteArray("*ab") << true;
    // Each step of the rule on its own.
    QTest::newRow("the text before the star is cut off before the next segment")
        << QByteArray("a") << QByteArray("a*a") << false;
    // "a" takes index 0 and leaves "bab", whose first b does not end the line. Taking the second a
    // would have matched.
    QTest::newRow("a middle segment is taken at its first occurrence")
        << QByteArray("abab") << QByteArray("*a*b") << false;
    QTest::newRow("what a middle segment matched is cut off")
        << QByteArray("ab") << QByteArray("a*b*b") << false;
    QTest::newRow("each segment after the one before")
        << QByteArray("ab") << QByteArray("a*b*") << true;
    QTest::newRow("a trailing star also takes nothing")
        << QByteArray("bFull") << QByteArray("bFull*") << true;
    QTest::newRow("two stars between segments") << QByteArray("ab") << QByteArray("a**b") << true;
    // The plain function accepts this pair, but the search's matcher does not, as an empty pattern
    // hits nothing there. The test body allows for the difference.
    QTest::newRow("empty pattern, empty line") << QByteArray() << QByteArray() << true;
  }

  void matchWildcard() {
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, match);
    QCOMPARE(MatchWildcard(subject, pattern), match);
    // The search's own whole-name matching gives the same (but an empty pattern hits nothing
    // there), and without letter case what upper-casing both texts first gives.
    QCOMPARE(IniSearch::Matcher(pattern, {true, true}).matches(subject),
             match && !pattern.isEmpty());
    // Both texts are put in upper case before matching, so the expected result is computed and not
    // read from the match column, which holds for exact case only.
    QCOMPARE(IniSearch::Matcher(pattern, {true, false}).matches(subject),
             MatchWildcard(Ascii::upper(subject), Ascii::upper(pattern)) && !pattern.isEmpty());
  }

  void matcher_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("wholeNames");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("hit");

    const QByteArray full = "bFull Screen=0";
    QTest::newRow("substring, any case") << full << QByteArray("bfull") << false << false << true;
    QTest::newRow("substring, case counts")
        << full << QByteArray("bfull") << false << true << false;
    QTest::newRow("substring, same case") << full << QByteArray("bFull") << false << true << true;
    QTest::newRow("section line") << QByteArray("[Display]") << QByteArray("DISP") << false << false
                                  << true;
    // The pattern is not trimmed: the line has no blank before "bFull", so the leading blank
    // prevents the hit.
    QTest::newRow("blanks count") << full << QByteArray(" bfull") << false << false << false;
    QTest::newRow("empty substring") << full << QByteArray() << false << false << false;
    QTest::newRow("empty whole name") << full << QByteArray() << true << false << false;
    QTest::newRow("whole name, any case") << full << QByteArray("BFULL*") << true << false << true;
    QTest::newRow("whole name, case counts")
        << full << QByteArray("BFULL*") << true << true << false;
    QTest::newRow("whole name without a star")
        << full << QByteArray("bFull Screen") << true << false << false;
    // 0xB9 and 0xA5 are the small and capital form of one Polish letter, but only a to z are
    // folded, so they stay different.
    QTest::newRow("Polish letters keep their case")
        << QByteArray("sName=\xB9") << QByteArray("\xA5") << false << false << false;
    QTest::newRow("Polish letter, same case")
        << QByteArray("sName=\xB9") << QByteArray("NAME=\xB9") << false << false << true;
    // 0xE1 and 0xC1 differ by 0x20, just as a and A do. Folding that clears this bit without
    // checking the range would make them equal.
    QTest::newRow("bytes above 127 are not letters a to z")
        << QByteArray("x=\xE1") << QByteArray("X=\xC1") << false << false << false;
    // Repeats the check with 20 bytes, so that the folding in blocks has to respect the range as
    // well.
    QTest::newRow("bytes above 127 in a long line")
        << QByteArray(20, '\xE1') << QByteArray("\xC1") << false << false << false;
    // A search that has matched part of the pattern and then fails goes on from the right place.
    QTest::newRow("the hit begins inside a failed attempt")
        << QByteArray("xaaab") << QByteArray("aab") << false << true << true;
    // The attempt at index 0 matches "aba" and fails on the fourth letter. The hit begins at index
    // 2, inside the part already matched, so the search must not go on behind it.
    QTest::newRow("the hit overlaps a failed attempt")
        << QByteArray("ababac") << QByteArray("abac") << false << true << true;
    QTest::newRow("the same without letter case")
        << QByteArray("AbAbAc") << QByteArray("aBaC") << false << false << true;
    QTest::newRow("the hit ends the line")
        << QByteArray("abc") << QByteArray("bc") << false << true << true;
    QTest::newRow("pattern longer than the line")
        << QByteArray("ab") << QByteArray("abc") << false << false << false;
    QTest::newRow("whole names: a segment begins inside a failed attempt")
        << QByteArray("k=xaaab;") << QByteArray("k=*AAB*") << true << false << true;
    // Lines longer than a few bytes are upper-cased in blocks; what follows the last one too.
    QTest::newRow("any case across the end of a block")
        << QByteArray("0123456789ABCDEFghij") << QByteArray("efGH") << false << false << true;
    // The hit is at index 17 to 19. Blocks of 16 bytes would leave "ghij" over, and these bytes
    // need folding too.
    QTest::newRow("any case after the last block")
        << QByteArray("0123456789ABCDEFghij") << QByteArray("*hiJ") << true << false << true;
  }

  void matcher() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, wholeNames);
    QFETCH(bool, matchCase);
    QFETCH(bool, hit);
    QCOMPARE(IniSearch::Matcher(pattern, {wholeNames, matchCase}).matches(line), hit);
  }

  // One matcher serves a whole search: nothing of a longer line shows in a shorter one after it.
  void oneMatcherForManyLines() {
    // Both lines begin with "sKey=a need". If the matcher kept bytes of the longer line, the "le"
    // left behind the shorter one would complete the pattern.
    const IniSearch::Matcher substring("needle", {});
    QVERIFY(substring.matches("sKey=a needle at the end"));
    QVERIFY(!substring.matches("sKey=a need"));
    QVERIFY(substring.matches("NEEDLE"));
    const IniSearch::Matcher wholeName("*needle", {true, false});
    QVERIFY(wholeName.matches("sKey=a long line that ends in a Needle"));
    QVERIFY(!wholeName.matches("needl"));
    QVERIFY(wholeName.matches("NEEDLE"));
  }

  void walks_data() {
    QTest::addColumn<int>("start"); // line number
    QTest::addColumn<bool>("down");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("wholeNames");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QList<int>>("lines"); // the hits of repeated presses, then nothing

    QTest::newRow("down from the first line, a sub-line included")
        << 0 << true << QByteArray("bFull") << false << false << QList<int>{2, 3, 6};
    QTest::newRow("down, case counts")
        << 0 << true << QByteArray("bFull") << false << true << QList<int>{2, 6};
    QTest::newRow("the first line is not found from itself")
        << 0 << true << QByteArray("[GENERAL]") << false << false << QList<int>{};
    QTest::newRow("down from a middle line: no wrap-around")
        << 4 << true << QByteArray("GENERAL") << false << false << QList<int>{8};
    QTest::newRow("down from the last line")
        << 8 << true << QByteArray("*") << true << false << QList<int>{};
    QTest::newRow("up from the last line")
        << 8 << false << QByteArray("full s") << false << false << QList<int>{6, 3, 2};
    QTest::newRow("up: no wrap-around")
        << 4 << false << QByteArray("SIZE") << false << false << QList<int>{};
    QTest::newRow("up from the first line")
        << 0 << false << QByteArray("*") << true << false << QList<int>{};
    QTest::newRow("whole names down")
        << 0 << true << QByteArray("*=1") << true << false << QList<int>{3, 6, 8};
    QTest::newRow("empty pattern") << 0 << true << QByteArray() << false << false << QList<int>{};
    // "*" matches any line, so an empty result shows that a search without a start line finds
    // nothing at all.
    QTest::newRow("no start") << -1 << true << QByteArray("*") << true << false << QList<int>{};
  }

  void walks() {
    QFETCH(int, start);
    QFETCH(bool, down);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, wholeNames);
    QFETCH(bool, matchCase);
    QFETCH(QList<int>, lines);
    IniTree tree;
    IniOutline::build(tree, kDocument);
    QCOMPARE(hits(tree, start, down, pattern, {wholeNames, matchCase}), lines);
  }

  // Lines added or changed after loading keep their text apart from the loaded bytes; the
  // search sees them like the others, and never sees a removed line.
  void editedLinesAreSearched() {
    IniTree tree;
    IniOutline::build(tree, "[A]|.a1=1|[B]|.b1=needle");
    tree.setText(tree.nodeAtLine(1), "a1=needle");
    tree.appendChild(tree.nodeAtLine(2), "b2=needle");
    tree.remove(tree.nodeAtLine(3));
    QCOMPARE(hits(tree, 0, true, "NEEDLE", {}), (QList<int>{1, 3}));
  }

  // Exit code 0 means hits, 3 none, 1 a file that cannot be read and 2 wrong usage. A search
  // without hits is kept apart from an error, so scripts can tell them from each other.
  void cliExitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");

    const QString doc = u"%D/doc.ini"_s;
    QTest::newRow("hits") << QStringList{u"search"_s, doc, u"bfull"_s} << 0
                          << QByteArray("2\tbFull Screen=0\n4\tbFull Screen=1\n");
    QTest::newRow("flags after the operands")
        << QStringList{u"search"_s, doc, u"bFull*"_s, u"--whole-names"_s, u"--match-case"_s} << 0
        << QByteArray("2\tbFull Screen=0\n4\tbFull Screen=1\n");
    // Code 3 rather than 2 shows that the flag was not taken for an operand, and that it took
    // effect: without it "bfull" finds two lines.
    QTest::newRow("flags before the operands")
        << QStringList{u"search"_s, u"--match-case"_s, doc, u"bfull"_s} << 3 << QByteArray();
    QTest::newRow("whole names") << QStringList{u"search"_s, doc, u"*0"_s, u"--whole-names"_s} << 0
                                 << QByteArray("2\tbFull Screen=0\n");
    QTest::newRow("a hit on the first line is listed")
        << QStringList{u"search"_s, doc, u"gener"_s} << 0 << QByteArray("0\t[General]\n");
    QTest::newRow("the first line among others")
        << QStringList{u"search"_s, doc, u"[*]"_s, u"--whole-names"_s} << 0
        << QByteArray("0\t[General]\n3\t[Display]\n");
    QTest::newRow("no hit") << QStringList{u"search"_s, doc, u"needle"_s} << 3 << QByteArray();
    QTest::newRow("empty pattern") << QStringList{u"search"_s, doc, u""_s} << 3 << QByteArray();
    // The pattern arrives as Unicode and is converted to the code page before matching. The output
    // keeps the file's bytes and is not converted back.
    QTest::newRow("pattern in the code page") << QStringList{u"search"_s, doc, u"=zażółć"_s} << 0
                                              << QByteArray("5\tsName=za\xBF\xF3\xB3\xE6\n");
    QTest::newRow("Polish capitals are not folded")
        << QStringList{u"search"_s, doc, u"ZAŻÓŁĆ"_s} << 3 << QByteArray();
    QTest::newRow("missing file") << QStringList{u"search"_s, u"%D/none.ini"_s, u"x"_s} << 1
                                  << QByteArray();
    QTest::newRow("a folder") << QStringList{u"search"_s, u"%D"_s, u"x"_s} << 1 << QByteArray();
    QTest::newRow("no pattern") << QStringList{u"search"_s, doc} << 2 << QByteArray();
    QTest::newRow("three operands")
        << QStringList{u"search"_s, doc, u"a"_s, u"b"_s} << 2 << QByteArray();
  }

  void cliExitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeAll(dir.filePath(u"doc.ini"_s), "[General]\r\nsLanguage=POL\r\nbFull Screen=0\r\n"
                                                 "\r\n[Display]\r\nbFull Screen=1\r\n"
                                                 "sName=za\xBF\xF3\xB3\xE6\r\n"));
    for (QString &arg : args)
      arg.replace(QLatin1String("%D"), dir.path());
    const Run run = runCli(args);
    QCOMPARE(run.code, code);
    QCOMPARE(run.out, out);
    // A file error is told in a single line, wrong usage shows the syntax, and a search without
    // hits (code 3) stays silent on stderr like a successful one.
    if (code == 1)
      QCOMPARE(run.err.count('\n'), 1);
    else if (code == 2)
      QVERIFY(run.err.contains("search FILE PATTERN [--whole-names] [--match-case]"));
    else
      QVERIFY(run.err.isEmpty());
  }

  // A pattern the code page cannot hold is a usage error, told before the file is read.
  void cliRefusesPatternBeforeReading_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pattern");
    // windows-1250 has no ñ. Converting it to some similar letter would search for a text the user
    // did not type.
    QTest::newRow("an existing file") << u"doc.ini"_s << u"ñ"_s;
    QTest::newRow("a missing file") << u"none.ini"_s << u"sName=ñ*"_s;
  }

  void cliRefusesPatternBeforeReading() {
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeAll(dir.filePath(u"doc.ini"_s), "[General]\r\nsName=\xF1\r\n"));
    const Run run = runCli({u"search"_s, dir.filePath(file), pattern, u"--whole-names"_s});
    // For the missing file, code 2 instead of 1 proves the order: the pattern is refused before
    // the file is opened.
    QCOMPARE(run.code, 2);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.count('\n'), 1);
    // The message has to quote the offending character alone, also when it stands inside a longer
    // pattern such as "sName=ñ*".
    QVERIFY2(run.err.contains(u"\"ñ\""_s.toUtf8()), run.err.constData());
  }

  // The command lists exactly what the editor reaches from the first line: the first line itself
  // by an upward search from the second, the others by repeated downward searches.
  void cliListsWhatTheEditorFinds_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("wholeNames");
    QTest::addColumn<bool>("matchCase");
    const QString user = u"oblivion-user-crlf.ini"_s;
    const QString russian = u"oblivion-russian-cp1251.ini"_s;
    QTest::newRow("substring") << user << u"fade"_s << false << false;
    QTest::newRow("substring, case counts") << user << u"Shadow"_s << false << true;
    QTest::newRow("whole names") << user << u"b*=1"_s << true << false;
    QTest::newRow("every line") << russian << u"*"_s << true << false;
    QTest::newRow("section lines") << russian << u"[*]"_s << true << false;
  }

  void cliListsWhatTheEditorFinds() {
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    QFETCH(bool, wholeNames);
    QFETCH(bool, matchCase);
    const QString path = TestRegistry::sharedFixtures(u"ini/"_s + file);
    VELDR_REQUIRE_SHARED_FIXTURES(path);
    IniTree tree;
    IniLoader::load(path, tree);
    const QByteArray bytes = AnsiCodec::encode(pattern).bytes;
    const IniSearch::Options options{wholeNames, matchCase};
    QList<int> lines;
    if (IniSearch::findPrevious(tree, tree.nodeAtLine(1), bytes, options) == tree.nodeAtLine(0))
      lines << 0;
    lines += hits(tree, 0, true, bytes, options);
    // Without this, a pattern that finds nothing would compare two empty listings and prove
    // nothing.
    QVERIFY(!lines.isEmpty());

    QStringList args{u"search"_s, path, pattern};
    if (wholeNames)
      args << u"--whole-names"_s;
    if (matchCase)
      args << u"--match-case"_s;
    const Run run = runCli(args);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, listing(tree, lines));
  }

  // A finding of a comparison leads to its key in its own section, whatever else holds the name.
  void keyInSection_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("line"); // -1: none
    // The tree of keyInSection(), lines 0 to 6: [General], iSize W2=1, iSize W=800,
    // [ display ], sX=iSize W, ISIZE W = 1024, ;iSize W=0.
    QTest::newRow("second section, any case")
        << QByteArray("Display") << QByteArray("isize w") << 5;
    QTest::newRow("first section, not the longer key")
        << QByteArray("GENERAL") << QByteArray("iSize W") << 2;
    QTest::newRow("no such section") << QByteArray("Controls") << QByteArray("iSize W") << -1;
    QTest::newRow("a commented key is another key")
        << QByteArray("Display") << QByteArray(";iSize W") << 6;
    QTest::newRow("empty key") << QByteArray("General") << QByteArray("") << -1;
  }

  void keyInSection() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(int, line);
    IniTree tree;
    IniOutline::build(tree, "[General]|.iSize W2=1|.iSize W=800|[ display ]|.sX=iSize W|"
                            ".ISIZE W = 1024|.;iSize W=0");
    const IniNode found = IniSearch::findKeyInSection(tree, section, key);
    // -1 stands for a null node, which has no line number; real lines start at 0.
    QCOMPARE(found ? tree.lineOf(found) : -1, line);
  }
};

VELDR_TEST(SearchTest)
#include "SearchTest.moc"
