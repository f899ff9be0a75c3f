/*
 * Checks the comparison of two INI files, its findings as well as the printed list, against fixed
 * text, against a second answer worked out key by key, and against the lines of the editor's tree.
 * Fixed rows hand byte strings straight to the comparison, while missing, refused, real and random
 * files go through paths on disk. For real and random files expectedFindings() puts the same
 * questions to ProfileIni, and agreesWithTheProfileReader() compares the two answers, then swaps
 * the files and checks the other direction. The tests share one temporary folder, where each uses
 * file names of its own, and initTestCase() must find it usable first.
 */
#include "TestRegistry.h"

#include "compare/IniCompare.h"
#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ProfileIni.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;
using Kind = IniCompare::Finding::Kind;

// The frame of the list, spelled out here so that a change of a single blank shows.
#define SEP "-------------------------------------\n"
// Three rows: separator, title, separator. HEAD2 has a fourth row of 26 blanks, so the two frames
// differ in length as well as in title. Both are plain literals and join with the literals beside
// them.
#define HEAD1 SEP "*   Plik 1 -> Plik 2    * \n" SEP
#define HEAD2 SEP "*   Plik 2 -> Plik 1    * \n" SEP "                          \n"

namespace {

// The list's rows, each ended by LF, as the command line prints them.
QByteArray listing(const IniCompare::Result &result) {
  // Stays empty when the result has no lines, which is how the rows below state that two files are
  // equal.
  QByteArray out;
  for (const IniCompare::Line &line : result.lines)
    out += line.text + '\n';
  return out;
}

// Latin-1 turns each byte into one character, so two different windows-1250 values can't end up as
// the same text. The five strings go into a single arg() call, which fills their places at once: a
// value that holds "%5" is shown as it is and not filled in again.
QString describe(const IniCompare::Finding &f) {
  return QStringLiteral("pass %1 %2 [%3] %4 = '%5' / '%6'")
      .arg(f.pass)
      .arg(f.kind == Kind::Missing ? u"missing"_s : u"differs"_s, QString::fromLatin1(f.section),
           QString::fromLatin1(f.key), QString::fromLatin1(f.value1),
           QString::fromLatin1(f.value2));
}

// What the list must say about two files, asked through the profile reader, which opens the file
// for every query: the four questions of the comparison, answered one by one. Section and key
// names are visited once each, in their first place.
QStringList expectedFindings(const QString &path1, const QString &path2) {
  QStringList out;
  // One direction of the comparison: walks the keys of "mine" and looks each up in "theirs". Names
  // are compared in upper case but reported as "mine" spells them.
  const auto pass = [&](int number, const ProfileIni &mine, const ProfileIni &theirs) {
    QSet<QByteArray> sectionsSeen;
    for (const QByteArray &section : mine.sections()) {
      if (sectionsSeen.contains(Ascii::upper(section)))
        continue;
      sectionsSeen.insert(Ascii::upper(section));
      // Starts empty for each section, so k under [A] and k under [B] are two separate questions.
      QSet<QByteArray> keysSeen;
      for (const QByteArray &key : mine.keys(section)) {
        if (keysSeen.contains(Ascii::upper(key)))
          continue;
        keysSeen.insert(Ascii::upper(key));
        IniCompare::Finding f;
        f.pass = number;
        f.section = section;
        f.key = key;
        // Asked by name, not by place: for a repeated key the profile reader gives one answer, and
        // the loop asks just once.
        const QByteArray value = mine.readString(section, key);
        if (!theirs.valueExists(section, key)) {
          // value1 belongs to file 1 and value2 to file 2 in both passes. A key missing in pass 2
          // therefore has its value in value2, and value1 stays empty.
          f.kind = Kind::Missing;
          (number == 1 ? f.value1 : f.value2) = value;
          out << describe(f);
        } else if (number == 1) {
          // Differences are looked for in pass 1 only; in pass 2 the same pair would turn up a
          // second time with the files swapped.
          f.kind = Kind::Differs;
          f.value1 = value;
          f.value2 = theirs.readString(section, key);
          if (!IniCompare::valuesEqual(f.value1, f.value2))
            out << describe(f);
        }
      }
    }
  };
  const ProfileIni file1(path1), file2(path2);
  // Pass 1 comes first because the findings are compared as an ordered list.
  pass(1, file1, file2);
  pass(2, file2, file1);
  return out;
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a test from the slot of the same
// name ending in _data.
class IniCompareTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // When this fails, Qt Test runs none of the other tests, so they can use m_dir without asking
  // again.
  void initTestCase() { QVERIFY2(m_dir.isValid(), "no temporary folder"); }

  // Two files as raw bytes and the exact list expected for them, where an empty list means no
  // finding at all. Raw bytes let a row hold CR, 0x1A and windows-1250 letters as they are.
  void listLines_data() {
    QTest::addColumn<QByteArray>("file1");
    QTest::addColumn<QByteArray>("file2");
    QTest::addColumn<QByteArray>("list");

    const QByteArray game = "[General]\r\nsLanguage=POL\r\nbFull Screen=0\r\n"
                            "[Display]\r\niSize W=1024\r\nfGamma=1.0000\r\n";
    QTest::newRow("a file against itself") << game << game << QByteArray();
    QTest::newRow("two empty files") << QByteArray() << QByteArray() << QByteArray();

    // A pass without findings prints no frame: bBar is in both files, so pass 2 has nothing to say
    // and HEAD2 is absent.
    QTest::newRow("a key only in file 1")
        << QByteArray("[S]\nbFoo=1\nbBar=2\n") << QByteArray("[S]\nbBar=2\n")
        << QByteArray(HEAD1 "bFoo;  1 * \n" SEP);
    QTest::newRow("values that differ")
        << QByteArray("[S]\nbFoo=1\n") << QByteArray("[S]\nbFoo=0\n")
        << QByteArray(HEAD1 "bFoo;  1\nbFoo;  0\n" SEP);
    QTest::newRow("a key only in file 2")
        << QByteArray("[S]\nbBar=2\n") << QByteArray("[S]\nbBar=2\nbNew=5\n")
        << QByteArray(HEAD2 "bNew;  5 * \n" SEP);
    // Pass 1 follows file 1: a1 is missing, a2 is equal, b1 is x against z. Pass 2 follows file 2,
    // so b2 of [B] comes before a3 of [A], then c1; b1 is not listed again.
    QTest::newRow("both passes, each in file order")
        << QByteArray("[A]\na1=1\na2=2\n[B]\nb1=x\n")
        << QByteArray("[B]\nb2=y\nb1=z\n[A]\na2=2\na3=3\n[C]\nc1=c\n")
        << QByteArray(HEAD1 "a1;  1 * \n" SEP "b1;  x\nb1;  z\n" SEP HEAD2 "b2;  y * \n" SEP
                            "a3;  3 * \n" SEP "c1;  c * \n" SEP);
    QTest::newRow("against an empty file every key is missing")
        << game << QByteArray()
        << QByteArray(HEAD1 "sLanguage;  POL * \n" SEP "bFull Screen;  0 * \n" SEP
                            "iSize W;  1024 * \n" SEP "fGamma;  1.0000 * \n" SEP);
    // Names of every length up to a few words match in any letter case, however the names are
    // hashed; bytes beside the letters ("`" and "@", "{" and "[", windows-1250 letters) are no
    // letters.
    QByteArray lower = "[Section]\n", upper = "[SECTION]\n";
    // The values change case too, v1 against V1, so an empty list needs both the names and the
    // values to match without regard to case.
    for (int length = 1; length <= 26; ++length) {
      const QByteArray name = QByteArray("abcdefghijklmnopqrstuvwxyz").left(length);
      lower += name + "=v" + QByteArray::number(length) + '\n';
      upper += name.toUpper() + "=V" + QByteArray::number(length) + '\n';
    }
    QTest::newRow("names of any length in any case") << lower << upper << QByteArray();
    // The bytes of each pair lie 0x20 apart, just like a letter and its capital: "`" is 0x60 and
    // "@" is 0x40. Folding case by that one bit, without checking for a letter first, would match
    // them and leave the list empty.
    QTest::newRow("bytes beside the letters")
        << QByteArray("[S]\nk`=1\nk{=2\nk\xE1=3\n") << QByteArray("[S]\nk@=1\nk[=2\nk\xC1=3\n")
        << QByteArray(HEAD1 "k`;  1 * \n" SEP "k{;  2 * \n" SEP "k\xE1;  3 * \n" SEP HEAD2
                            "k@;  1 * \n" SEP "k[;  2 * \n" SEP "k\xC1;  3 * \n" SEP);
    QTest::newRow("a section only in file 1")
        << QByteArray("[S]\nk=1\n[Only]\nx=1\n") << QByteArray("[S]\nk=1\n")
        << QByteArray(HEAD1 "x;  1 * \n" SEP);

    // Equality: letter case never counts, the text always does.
    QTest::newRow("True and TRUE")
        << QByteArray("[S]\nb=True\n") << QByteArray("[S]\nb=TRUE\n") << QByteArray();
    QTest::newRow("1 and 1.0000") << QByteArray("[S]\nf=1\n") << QByteArray("[S]\nf=1.0000\n")
                                  << QByteArray(HEAD1 "f;  1\nf;  1.0000\n" SEP);
    // Values fold windows-1250 letters, which names do not: \xE1 and \xC1 above are two different
    // keys. The distance is not the same for all letters: \xA3 and \xB3 are 0x10 apart, \xC6 and
    // \xE6 are 0x20 apart.
    QTest::newRow("Polish letters in either case")
        << QByteArray("[S]\ns=\xA3uk \x8C\xC6\xAF\n") << QByteArray("[S]\ns=\xB3UK \x9C\xE6\xBF\n")
        << QByteArray();
    QTest::newRow("a Polish letter is not its base letter")
        << QByteArray("[S]\ns=\xA3uk\n") << QByteArray("[S]\ns=Luk\n")
        << QByteArray(HEAD1 "s;  \xA3uk\ns;  Luk\n" SEP);

    // Names.
    QTest::newRow("key and section names in another case")
        << QByteArray("[general]\nBFULL SCREEN=1\nsName=a\n")
        << QByteArray("[GENERAL]\nbFull Screen=1\nSNAME=b\n")
        << QByteArray(HEAD1 "sName;  a\nsName;  b\n" SEP);
    QTest::newRow("keys in another order")
        << QByteArray("[S]\na=1\nb=2\nc=3\n") << QByteArray("[S]\nc=3\na=1\nb=2\n") << QByteArray();
    // k of [A] is 1 against 2 and is listed; k of [B] is equal. A lookup by key name alone,
    // without its section, would mix the two.
    QTest::newRow("equal key names in different sections")
        << QByteArray("[A]\nk=1\n[B]\nk=1\n") << QByteArray("[B]\nk=1\n[A]\nk=2\n")
        << QByteArray(HEAD1 "k;  1\nk;  2\n" SEP);
    QTest::newRow("a header of two brackets against itself")
        << QByteArray("[[Foo]\nk=1\n") << QByteArray("[[Foo]\nk=1\n") << QByteArray();
    // The name runs from after the first bracket to the closing one, here "[Foo", so neither file
    // has the other's section and k is missing both ways.
    QTest::newRow("a header of two brackets is another section")
        << QByteArray("[[Foo]\nk=1\n") << QByteArray("[Foo]\nk=1\n")
        << QByteArray(HEAD1 "k;  1 * \n" SEP HEAD2 "k;  1 * \n" SEP);
    QTest::newRow("header blanks and text after the bracket")
        << QByteArray("[ S ] ; video\nk=1\n") << QByteArray("[S]\nk=1\n") << QByteArray();

    // The lines are those of the editor's tree.
    QTest::newRow("a line with blanks before its bracket is no header, as in the tree")
        << QByteArray("[A]\na=1\n  [B]\nb=1\n") << QByteArray("[A]\na=1\nb=1\n[B]\nb=2\n")
        << QByteArray(HEAD2 "b;  2 * \n" SEP);
    // The 0x1A also ends the value, so a is plain 1, and neither b nor [C] exists for the
    // comparison.
    QTest::newRow("nothing after 0x1A, as in the tree")
        << QByteArray("[A]\na=1\x1A\nb=1\n[C]\nc=1\n") << QByteArray("[A]\na=1\n") << QByteArray();
    QTest::newRow("a CR inside a line is dropped, as in the tree")
        << QByteArray("[\rA]\na\r=1\nb=\r2\r\r\n") << QByteArray("[A]\na=1\nb=2\n") << QByteArray();

    // The reading rules of the profile functions.
    QTest::newRow("blanks and quotes around names and values")
        << QByteArray("[S]\n \tk \t= \t\"a b\" \t\r\nq='x'\nr=\"\"\n")
        << QByteArray("[S]\r\nk=a b\r\nq=x\r\nr=\r\n") << QByteArray();
    // Blanks outside the quotes go, those inside stay: the value is " v ". The row then has three
    // blanks before v, two from the frame and one from the value.
    QTest::newRow("values are shown without their blanks and quotes")
        << QByteArray("[S]\n k = \" v \" \n") << QByteArray("[S]\n")
        << QByteArray(HEAD1 "k;   v  * \n" SEP);
    // Quotes go only as a pair of the same kind at both ends. A lone quote is one character and
    // can't be its own pair, so b keeps it and differs from an empty value.
    QTest::newRow("quotes that do not pair stay")
        << QByteArray("[S]\na=\"x'\nb=\"\nc='y\n") << QByteArray("[S]\na=x'\nb=\nc=y\n")
        << QByteArray(HEAD1 "a;  \"x'\na;  x'\n" SEP "b;  \"\nb;  \n" SEP "c;  'y\nc;  y\n" SEP);
    // File 1 loses its outer pair and still holds "v" in quotes; file 2 loses its only pair and
    // holds v.
    QTest::newRow("only one pair of quotes goes")
        << QByteArray("[S]\nk=\"\"v\"\"\n") << QByteArray("[S]\nk=\"v\"\n")
        << QByteArray(HEAD1 "k;  \"v\"\nk;  v\n" SEP);
    // A semicolon starts a comment only at the head of a line, after any blanks; inside a value it
    // is text, so k is 1;2 in both files.
    QTest::newRow("comments, bare words and lines before the first section")
        << QByteArray("top=1\n[S]\n;c=1\n  ;d=2\nbare words\n=empty name\nk=1;2\n")
        << QByteArray("[S]\nk=1;2\n") << QByteArray();
    QTest::newRow("the value is all after the first equals sign")
        << QByteArray("[S]\nk=a=b\n") << QByteArray("[S]\nk=a\n")
        << QByteArray(HEAD1 "k;  a=b\nk;  a\n" SEP);
    // The last line of file 2 ends in a single CR, which must not become part of the value 2.
    QTest::newRow("CR LF and LF ends, no end on the last line")
        << QByteArray("[S]\r\na=1\r\nb=2") << QByteArray("[S]\na=1\nb=2\r") << QByteArray();
    // The values differ in their last byte only, so a reader that cut them at a fixed size would
    // find them equal.
    QTest::newRow("long values are kept whole")
        << QByteArray("[S]\nk=" + QByteArray(3000, 'x') + "1\n")
        << QByteArray("[S]\nk=" + QByteArray(3000, 'x') + "2\n")
        << QByteArray(HEAD1 "k;  " + QByteArray(3000, 'x') + "1\nk;  " + QByteArray(3000, 'x') +
                      "2\n" SEP);

    // Repeats count in their first place only, and are never listed twice.
    QTest::newRow("a repeated key: the first value counts")
        << QByteArray("[S]\nk=1\nK=2\n") << QByteArray("[S]\nk=1\n") << QByteArray();
    // Just the first places meet, 1 against 2. That a later k=1 of file 2 would match changes
    // nothing.
    QTest::newRow("a repeated key differs once")
        << QByteArray("[S]\nk=1\nk=1\n") << QByteArray("[S]\nk=2\nk=1\nk=1\n")
        << QByteArray(HEAD1 "k;  1\nk;  2\n" SEP);
    QTest::newRow("a repeated key missing once")
        << QByteArray("[S]\nk=1\nk=2\n") << QByteArray("[S]\n")
        << QByteArray(HEAD1 "k;  1 * \n" SEP);
    // [s] is [S] again, so neither c nor a=9 is seen, and pass 1 finds nothing missing or
    // different.
    QTest::newRow("keys under a repeated header are out of reach")
        << QByteArray("[S]\na=1\n[T]\nb=1\n[s]\nc=1\na=9\n") << QByteArray("[S]\na=1\n[T]\nb=1\n")
        << QByteArray();
    // The same rule on the other side: c stands in file 2, but under the second [S], where a
    // lookup by section and key does not reach it.
    QTest::newRow("a key under file 2's repeated header is missing")
        << QByteArray("[S]\na=1\nc=1\n") << QByteArray("[S]\na=1\n[T]\n[S]\nc=1\n")
        << QByteArray(HEAD1 "c;  1 * \n" SEP);
  }

  // Runs each row through the structured result and through the ready-made text, which must agree
  // to the byte; isEmpty() must hold exactly when nothing is printed.
  void listLines() {
    QFETCH(QByteArray, file1);
    QFETCH(QByteArray, file2);
    QFETCH(QByteArray, list);
    const IniCompare::Result result = IniCompare::compareBytes(file1, file2);
    QCOMPARE(listing(result), list);
    QCOMPARE(result.isEmpty(), list.isEmpty());
    QCOMPARE(IniCompare::listTextOfBytes(file1, file2), list);
  }

  // Every row of a finding knows its finding and which file's value it shows; that value, not
  // the row's text, is what the editor carries over.
  void linesKnowTheirFindings() {
    // Yields four findings: one difference, two keys missing in file 2 and one missing in file 1.
    // Names in another case and quoted values make the row's text differ from the source lines.
    const IniCompare::Result result =
        IniCompare::compareBytes("[General]\nbFoo=1\nsName=\" A \"\n[Display]\nk=\"x\"\n",
                                 "[GENERAL]\nbfoo=0\n[Extra]\nnew='n'\n");
    QCOMPARE(listing(result), QByteArray(HEAD1 "bFoo;  1\nbFoo;  0\n" SEP "sName;   A  * \n" SEP
                                               "k;  x * \n" SEP HEAD2 "new;  n * \n" SEP));

    QCOMPARE(result.findings.size(), 4);
    QStringList found;
    for (const IniCompare::Finding &f : result.findings)
      found << describe(f);
    // The inner parentheses are needed: the preprocessor would take the commas between the braces
    // as further arguments of QCOMPARE.
    QCOMPARE(found, (QStringList{u"pass 1 differs [General] bFoo = '1' / '0'"_s,
                                 u"pass 1 missing [General] sName = ' A ' / ''"_s,
                                 u"pass 1 missing [Display] k = 'x' / ''"_s,
                                 u"pass 2 missing [Extra] new = '' / 'n'"_s}));

    // finding index and second value of each row, -1 for the frame.
    const QList<std::pair<int, bool>> links = {{-1, false}, {-1, false}, {-1, false}, {0, false},
                                               {0, true},   {-1, false}, {1, false},  {-1, false},
                                               {2, false},  {-1, false}, {-1, false}, {-1, false},
                                               {-1, false}, {-1, false}, {3, true},   {-1, false}};
    // Must come before the loop, which indexes both lists by the same i. QCOMPARE leaves the
    // function on a mismatch, so neither list is read past its end.
    QCOMPARE(result.lines.size(), links.size());
    for (qsizetype i = 0; i < links.size(); ++i) {
      const IniCompare::Line &line = result.lines[i];
      QCOMPARE(std::pair(line.finding, line.showsSecondValue), links[i]);
      if (line.finding < 0)
        continue;
      const IniCompare::Finding &f = result.findings[line.finding];
      // Tests the beginning only, since the row of a missing key goes on with the " * " marker.
      QVERIFY(line.text.startsWith(f.key + ";  " + f.shownValue(line.showsSecondValue)));
    }
  }

  void valuesEqual_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("empty") << QByteArray() << QByteArray() << true;
    QTest::newRow("empty and blank") << QByteArray() << QByteArray(" ") << false;
    QTest::newRow("ASCII case") << QByteArray("Data\\Music") << QByteArray("DATA\\music") << true;
    QTest::newRow("not numbers") << QByteArray("1") << QByteArray("1.0") << false;
    // \xA3 and \xB3 are one letter in two cases, and so are \xB9 and \xA5, where the lower case
    // has the higher byte in one pair and in the other alike.
    QTest::newRow("Polish case") << QByteArray("\xA3\xB9k") << QByteArray("\xB3\xA5K") << true;
    QTest::newRow("Polish and ASCII") << QByteArray("\xB9") << QByteArray("a") << false;
    // 0x81 stands for no character in windows-1250, yet equal bytes must still count as equal.
    QTest::newRow("the same bytes") << QByteArray("\x81\xFF") << QByteArray("\x81\xFF") << true;
    // Equal up to the end of the shorter value; a comparison that stopped there would accept them.
    QTest::newRow("ASCII letter against its prefix")
        << QByteArray("ab") << QByteArray("A") << false;
  }

  // Asked both ways round, as the answer must not depend on which file a value came from.
  void valuesEqual() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(IniCompare::valuesEqual(a, b), equal);
    QCOMPARE(IniCompare::valuesEqual(b, a), equal);
  }

  // The editor compares the edited file with a file that is gone: every key of the edited file is
  // missing there. A missing edited file has no keys of its own.
  void missingFileHasNoSections() {
    // The missing file is never written, by this test or another, so its name must stay unused in
    // the shared folder.
    const QString file = m_dir.filePath(u"present.ini"_s);
    const QString gone = m_dir.filePath(u"gone.ini"_s);
    TestRegistry::writeAll(file, "[S]\r\na=1\r\n[T]\r\nb=2\r\n");
    // The same two keys are listed in both calls; the frame alone tells which file lacks them.
    QCOMPARE(listing(IniCompare::compare(file, gone)),
             QByteArray(HEAD1 "a;  1 * \n" SEP "b;  2 * \n" SEP));
    QCOMPARE(listing(IniCompare::compare(gone, file)),
             QByteArray(HEAD2 "a;  1 * \n" SEP "b;  2 * \n" SEP));
    QVERIFY(IniCompare::compare(gone, gone).isEmpty());
    QVERIFY(IniCompare::compare(file, file).isEmpty());
  }

  // Each row pairs a path with a piece of the message expected for it. The files are made here
  // because their paths are part of the rows.
  void refusedFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << m_dir.path() << u"folder"_s;
    const QString le = m_dir.filePath(u"le.ini"_s), be = m_dir.filePath(u"be.ini"_s);
    // The length is given because the bytes hold zeros: without it QByteArray would end at the
    // first one and keep "\xFF\xFE[" only.
    TestRegistry::writeAll(le, QByteArray("\xFF\xFE[\0S\0]\0", 8));
    TestRegistry::writeAll(be, QByteArray("\xFE\xFF\0[\0S\0]", 8));
    QTest::newRow("UTF-16 LE") << le << u"UTF-16"_s;
    QTest::newRow("UTF-16 BE") << be << u"UTF-16"_s;
#ifdef Q_OS_UNIX
    const QString fifo = m_dir.filePath(u"fifo.ini"_s);
    // mkfifo() fails on a name that exists, so the pipe is made once per folder.
    if (!QFileInfo::exists(fifo))
      QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a pipe to read it waits for a writer, and here none ever comes: the kind of file has
    // to be checked before the open, or the test hangs.
    QTest::newRow("FIFO") << fifo << u"not a regular file"_s;
    // A read of this device gives zero bytes at once, so without the check it would pass for an
    // empty file.
    QTest::newRow("device") << u"/dev/null"_s << u"not a regular file"_s;
#endif
#ifdef Q_OS_LINUX
    // A regular file whose read fails for everyone, root included.
    QTest::newRow("read error") << u"/proc/self/mem"_s << u"Cannot read file"_s;
#endif
  }

  // Refused as either file, with the file named; nothing comes back.
  void refusedFiles() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const QString good = m_dir.filePath(u"good.ini"_s);
    TestRegistry::writeAll(good, "[S]\nk=1\n");
    // The refused file stands first in one round and second in the other, so both reads are
    // checked.
    for (const auto &[file1, file2] : {std::pair(path, good), std::pair(good, path)}) {
      try {
        IniCompare::compare(file1, file2);
        // Reached only when compare() returns. An exception of another type is not caught below
        // and fails the test as well.
        QFAIL("no error");
      } catch (const VeldrError &error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
      }
    }
  }

  // Two pairs come in both orders, or share one file with different partners, so that a file is
  // read as file 1 and as file 2.
  void realFiles_data() {
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QString>("name2");
    QTest::newRow("near vanilla, user")
        << u"oblivion-near-vanilla.ini"_s << u"oblivion-user-crlf.ini"_s;
    QTest::newRow("user, near vanilla")
        << u"oblivion-user-crlf.ini"_s << u"oblivion-near-vanilla.ini"_s;
    QTest::newRow("Fallout 3, Oblivion")
        << u"fallout3-duplicate-keys.ini"_s << u"oblivion-default-template-lf.ini"_s;
    QTest::newRow("Skyrim, Fallout 3")
        << u"skyrim-small-lf.ini"_s << u"fallout3-duplicate-keys.ini"_s;
    QTest::newRow("Russian, user")
        << u"oblivion-russian-cp1251.ini"_s << u"oblivion-user-crlf.ini"_s;
  }

  // Real game files, read in place.
  void realFiles() {
    QFETCH(QString, name1);
    QFETCH(QString, name2);
    const QString path1 = TestRegistry::sharedFixtures(u"ini/"_s + name1);
    const QString path2 = TestRegistry::sharedFixtures(u"ini/"_s + name2);
    VELDR_REQUIRE_SHARED_FIXTURES(path1);
    VELDR_REQUIRE_SHARED_FIXTURES(path2);
    // The files of each pair are known to differ. Without this check two empty answers would agree
    // and the test would prove nothing.
    QVERIFY(!IniCompare::compare(path1, path2).isEmpty());
    agreesWithTheProfileReader(path1, path2);
  }

  // Small files drawn at random from a few names in several cases, repeated headers and keys,
  // quotes, blanks and comments: where hash tables and repeats go wrong, real files rarely look.
  void randomFiles() {
    // The fixed seed gives the same sequence of numbers on each run, so a failing round can be met
    // again.
    QRandomGenerator random(20240611);
    // bounded(n) draws from 0 to n - 1, so the list must not be empty.
    const auto pick = [&](std::initializer_list<const char *> items) {
      return QByteArray(items.begin()[random.bounded(int(items.size()))]);
    };
    const auto file = [&] {
      QByteArray text;
      // From 0 to 15 lines, so an empty file is among the cases.
      const int lines = random.bounded(16);
      for (int i = 0; i < lines; ++i) {
        // One line in six is a header on average, one in six is no key line, and the other four
        // are keys. With so few names, repeats and matches between the two files are frequent.
        switch (random.bounded(6)) {
        case 0:
          // The first three are one section in different spellings; others have two brackets, an
          // empty name or no closing bracket.
          text += pick({"[S]", "[s]", "[ S ] x", "[T]", "[t]", "[[S]", "[]", "[U"});
          break;
        case 1:
          text += pick({";a=1", "  ;b=2", "bare", "=1", ""});
          break;
        default:
          text += pick({"a", "A", " a ", "b", "B\t", "k", "K", "[k"}) + '=' +
                  pick({"1", "01", "\"1\"", "'1'", " 1 ", "True", "TRUE", "\xA3uk", "\xB3UK", "",
                        "\"", "x=y"});
        }
        text += pick({"\n", "\r\n"});
      }
      return text;
    };
    const QString path1 = m_dir.filePath(u"random1.ini"_s);
    const QString path2 = m_dir.filePath(u"random2.ini"_s);
    for (int round = 0; round < 300; ++round) {
      const QByteArray bytes1 = file(), bytes2 = file();
      TestRegistry::writeAll(path1, bytes1);
      TestRegistry::writeAll(path2, bytes2);
      agreesWithTheProfileReader(path1, path2);
      // A failed check in the helper returns from the helper only, so the loop has to ask. It
      // stops at the first bad round and prints both files, which the next round would overwrite.
      if (QTest::currentTestFailed()) {
        qInfo("file 1:\n%s\nfile 2:\n%s", bytes1.constData(), bytes2.constData());
        return;
      }
    }
  }

  // The comparison and the editor's tree read the same lines: every key the list names for a file
  // is a key line of a section of the tree loaded from that file, and every key line of the tree
  // (in the first section of its name, in its first place) is in the list. So the jump to a key
  // and "Kopiuj wartość" find what the list shows.
  void keysListedAreLinesOfTheTree_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Four keys are left: a, b and [C] under A, and d under D. The lines with blanks before the
    // bracket open no section, so b and [C] stay in A; A=2 repeats a, [a] repeats [A], and 0x1A
    // ends the text before e.
    QTest::newRow("odd lines") << QByteArray("top=1\n[A]\r\na=1\r\n  [B]\r\nb=1\n [C]=3\n"
                                             ";c=1\n  ;d=2\nA=2\n\r[D]\r\nd=\r1\r\r\n[a]\nx=1\n"
                                             "[E\x1A]\ne=1\n");
    const QString folder = TestRegistry::sharedFixtures(u"ini"_s);
    if (folder.isEmpty())
      return;
    // One row per file of the folder, so a new fixture is tested without a change here. Without
    // the folder the row above still runs.
    for (const QString &name : QDir(folder).entryList({u"*.ini"_s}, QDir::Files))
      QTest::newRow(qPrintable(name)) << TestRegistry::readAll(QDir(folder).filePath(name));
  }

  void keysListedAreLinesOfTheTree() {
    QFETCH(QByteArray, bytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    IniTree tree;
    IniLoader::load(buffer, u"file1.ini"_s, tree);
    QStringList inTree;
    QSet<QByteArray> sections;
    // An empty IniNode stands for the root, whose children are the top rows. Those that are no
    // section lines, such as keys before the first header, are passed over.
    for (int row = 0; row < tree.childCount(IniNode()); ++row) {
      const QByteArray section = tree.text(tree.child(IniNode(), row));
      if (!IniLoader::isSectionLine(section))
        continue;
      // For "[ S ] x" the closing bracket is at 4, so three bytes from 1 are taken, " S ", and
      // trimmed to "S".
      const QByteArray name = section.mid(1, section.indexOf(']') - 1).trimmed();
      // Skips the repeated section together with its lines, as the comparison does.
      if (sections.contains(Ascii::upper(name)))
        continue;
      sections.insert(Ascii::upper(name));
      QSet<QByteArray> keys;
      for (int line = 0; line < tree.childCount(tree.child(IniNode(), row)); ++line) {
        const QByteArray text = tree.text(tree.child(tree.child(IniNode(), row), line));
        const QByteArray key = text.left(text.indexOf('=')).trimmed();
        // The tree keeps comments, bare words and repeats as lines, so they are left out here by
        // the rules the comparison follows. Loosening one side alone makes the lists differ.
        if (!text.contains('=') || text.trimmed().startsWith(';') || key.isEmpty() ||
            keys.contains(Ascii::upper(key)))
          continue;
        keys.insert(Ascii::upper(key));
        inTree << QString::fromLatin1(name + " / " + key);
      }
    }
    QStringList listed;
    // Against an empty file every key that can be reached is missing, so the findings name them
    // all in file order. The loop takes a data member of the temporary result, which keeps that
    // result alive until the loop ends; a function returning a reference would not.
    for (const IniCompare::Finding &f : IniCompare::compareBytes(bytes, {}).findings)
      listed << QString::fromLatin1(f.section + " / " + f.key);
    QCOMPARE(listed, inTree);
  }

  // The Fallout 3 file holds STestFile1 twice in [General], first with a plugin and then empty:
  // its first value is the one compared, once.
  void repeatedKeyOfARealFile() {
    const QString fallout = TestRegistry::sharedFixtures(u"ini/fallout3-duplicate-keys.ini"_s);
    const QString oblivion = TestRegistry::sharedFixtures(u"ini/oblivion-near-vanilla.ini"_s);
    VELDR_REQUIRE_SHARED_FIXTURES(fallout);
    VELDR_REQUIRE_SHARED_FIXTURES(oblivion);
    const IniCompare::Result result = IniCompare::compare(fallout, oblivion);
    QStringList testFile1;
    // The name is matched in any case, so a second finding under another spelling would show up
    // too.
    for (const IniCompare::Finding &f : result.findings)
      if (Ascii::upper(f.key) == "STESTFILE1")
        testFile1 << describe(f);
    QCOMPARE(testFile1,
             QStringList{u"pass 1 differs [General] STestFile1 = 'Fallout3.esm' / ''"_s});
  }

private:
  // The findings are exactly what the profile reader answers query by query, each once; both
  // directions agree; every row of a finding shows its key and the value it carries over.
  void agreesWithTheProfileReader(const QString &path1, const QString &path2) {
    // Not a slot, so Qt Test does not run it as a test. Its checks leave only this function when
    // they fail, and a caller that goes on afterwards must look at QTest::currentTestFailed().
    const IniCompare::Result forth = IniCompare::compare(path1, path2);
    QCOMPARE(IniCompare::listText(path1, path2), listing(forth));
    QStringList found;
    for (const IniCompare::Finding &f : forth.findings)
      found << describe(f);
    // Compares order as well as content, so a finding that is repeated, lost or out of place
    // fails.
    QCOMPARE(found, expectedFindings(path1, path2));
    for (const IniCompare::Line &line : forth.lines) {
      if (line.finding < 0)
        continue;
      const IniCompare::Finding &f = forth.findings[line.finding];
      QVERIFY(line.text.startsWith(f.key + ";  " + f.shownValue(line.showsSecondValue)));
    }

    // The keys file 1 lacks are the keys the other direction finds missing in its first pass.
    const IniCompare::Result back = IniCompare::compare(path2, path1);
    // Joins both values because a missing key has one of them empty: bFoo=1 gives "1" + "" in pass
    // 1 and "" + "1" in pass 2 of the swapped call, the same text.
    const auto keysOf = [](const IniCompare::Result &r, int pass, Kind kind) {
      QList<QByteArray> keys;
      for (const IniCompare::Finding &f : r.findings)
        if (f.pass == pass && f.kind == kind)
          keys << f.section + '\n' + f.key + '\n' + f.value1 + f.value2;
      return keys;
    };
    QCOMPARE(keysOf(forth, 1, Kind::Missing), keysOf(back, 2, Kind::Missing));
    QCOMPARE(keysOf(forth, 2, Kind::Missing), keysOf(back, 1, Kind::Missing));
    // Only the number can be compared: with the files swapped the two values change places, and
    // names and order follow the other file.
    QCOMPARE(keysOf(forth, 1, Kind::Differs).size(), keysOf(back, 1, Kind::Differs).size());
  }

  // Removed with its contents when the test object is destroyed.
  QTemporaryDir m_dir;
};

VELDR_TEST(IniCompareTest)
#include "IniCompareTest.moc"
