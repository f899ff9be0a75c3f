// INI tweaks: reading one, its state against a document, applying it as one step and taking it
// back, the record kept of it, the difference list it would give.
#include "TestRegistry.h"

#include "ini/IniEdits.h"
#include "ini/IniKeys.h"
#include "ini/IniLoader.h"
#include "ini/IniWriter.h"
#include "platform/Error.h"
#include "tweaks/AppliedTweaks.h"
#include "tweaks/IniTweaks.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using IniTweaks::State;

namespace {

// The buffer works on `bytes` itself and not on a copy, so the parameter, taken by value, keeps
// the data alive until the loader is done.
void load(IniTree &tree, QByteArray bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  IniLoader::load(buffer, u"Oblivion.ini"_s, tree);
}

// Empty lines, LF and CR LF ends, a key given twice, a repeated section line, a last line without
// a line end: applying and taking back must keep every byte of these.
const QByteArray kDocument = "; my settings\r\n"
                             "[General]\r\n"
                             "bBorderRegionsEnabled = 1  \r\n"
                             "\r\n"
                             "SIntroSequence=BethesdaLogo\r\n"
                             "[Display]\n"
                             "iSize W=1024\n"
                             "iSize W=800\n"
                             "bFull Screen=1\n"
                             "\n"
                             "[General]\r\n"
                             "sOutOfReach=1\r\n"
                             "[Grass]\r\n"
                             "fGrassEndDistance=6000.0000";

} // namespace

// The tests write a tweak as INI text: a `key=value` line sets a key and a `;-key` line removes
// one, both under a section line. Those that need a document load a tree of their own, so no test
// depends on what another did to it.
class IniTweaksTest : public QObject {
  Q_OBJECT

  static IniTweaks::Tweak tweak(const QByteArray &bytes, const QString &name = u"t.ini"_s) {
    // The default name has no bracket, so such a tweak is not tied to one INI file.
    return IniTweaks::parse(bytes, name);
  }

private Q_SLOTS:
  // Line ends are mixed and blanks stand around names and values on purpose: the expected names
  // and values come out without them.
  void readsTheFormat() {
    const IniTweaks::Tweak t = tweak("; pl: Bez filmów na początku\r\n"
                                     "; en: No intro movies\n"
                                     "[ General ]\r\n"
                                     "  SIntroSequence =  \r\n"
                                     "; a comment\n"
                                     ";- sMainMenuMovieIntro \n"
                                     "sintrosequence=second\n"
                                     "\n"
                                     "[Display]\r\n"
                                     "fGamma = 1.2 \r\n",
                                     u"/x/No intro [Oblivion].ini"_s);
    // The name is given as a full path. The folder is dropped, the bracket before the extension
    // becomes the target, and what stands before the bracket is the title.
    QCOMPARE(t.fileName, u"No intro [Oblivion].ini"_s);
    QCOMPARE(t.title, u"No intro"_s);
    QCOMPARE(t.target, u"Oblivion"_s);
    // The argument picks the language: false gives the "; pl:" line, true the "; en:" line.
    QCOMPARE(t.description(false), u"Bez filmów na początku"_s);
    QCOMPARE(t.description(true), u"No intro movies"_s);
    // Four lines name a key, but sintrosequence=second repeats SIntroSequence in another case, so
    // its value is dropped. The plain comment gives no setting, unlike the line starting with
    // ";-".
    QCOMPARE(t.settings.size(), 3); // the key given twice counts in its first place
    QCOMPARE(t.settings[0].section, "General");
    QCOMPARE(t.settings[0].key, "SIntroSequence");
    // An empty value is a value to set, not a removal; the `remove` flag tells the two apart.
    QCOMPARE(t.settings[0].value, "");
    QVERIFY(!t.settings[0].remove);
    QCOMPARE(t.settings[1].key, "sMainMenuMovieIntro");
    QVERIFY(t.settings[1].remove);
    QCOMPARE(t.settings[2].section, "Display");
    QCOMPARE(t.settings[2].value, "1.2");
  }

  void target_data() {
    QTest::addColumn<QString>("tweakName");
    QTest::addColumn<QString>("iniPath");
    QTest::addColumn<bool>("fits");
    QTest::newRow("no bracket fits any file") << u"Grass.ini"_s << u"/a/Whatever.ini"_s << true;
    QTest::newRow("the file's name, other case")
        << u"Grass, Fade 4k-5k [oblivion].ini"_s << u"/a/Oblivion.ini"_s << true;
    QTest::newRow("with its extension")
        << u"Grass [Oblivion.ini].INI"_s << u"/a/Oblivion.ini"_s << true;
    // The whole name has to agree; sharing the beginning "Oblivion" is not enough.
    QTest::newRow("another file") << u"Grass [OblivionPrefs].ini"_s << u"/a/Oblivion.ini"_s
                                  << false;
    // A bracket at the start is part of the title and names no target, so this tweak fits even
    // Skyrim.ini.
    QTest::newRow("the bracket must end the name")
        << u"[Oblivion] Grass.ini"_s << u"/a/Skyrim.ini"_s << true;
  }

  void target() {
    QFETCH(QString, tweakName);
    QFETCH(QString, iniPath);
    QFETCH(bool, fits);
    // The text holds one setting because parse() refuses a tweak without any; only the names
    // matter here.
    QCOMPARE(IniTweaks::fitsFile(tweak("[A]\nb=1\n", tweakName), iniPath), fits);
  }

  // The messages are fragments, looked for inside the full error text.
  void refusesWhatIsNoTweak_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("a setting before any section")
        << QByteArray("bFoo=1\r\n[A]\r\nb=1\r\n") << u"the line \"bFoo=1\" stands before"_s;
    QTest::newRow("a line that is no setting")
        << QByteArray("[A]\r\nb=1\r\njust words\r\n") << u"\"just words\" is no setting"_s;
    // After the marker only blanks are left, which count as no name; the section "[ ]" below is
    // refused for the same reason.
    QTest::newRow("a removal without a key") << QByteArray("[A]\r\n;-  \r\n") << u"needs a name"_s;
    QTest::newRow("an empty key") << QByteArray("[A]\r\n=1\r\n") << u"needs a name"_s;
    QTest::newRow("an empty section") << QByteArray("[ ]\r\nb=1\r\n") << u"needs a name"_s;
    QTest::newRow("nothing to set") << QByteArray("; only words\r\n[A]\r\n") << u"no setting"_s;
    // The length is given because the bytes contain zeros: built from the literal alone, the array
    // would end after the "[" and hold 3 bytes instead of 8.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0A\0]\0", 8) << u"UTF-16"_s;
  }

  void refusesWhatIsNoTweak() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
      tweak(bytes, u"bad.ini"_s);
      // Reached only when parse() accepted the text without throwing.
      QFAIL("read");
    } catch (const VeldrError &error) {
      QVERIFY2(error.message().contains(message), qPrintable(error.message()));
      // The message must also name the tweak's file, so the user can tell which one was refused.
      QVERIFY2(error.message().contains(u"bad.ini"_s), qPrintable(error.message()));
    }
  }

  // The `current` column is the value the document holds now, without the blanks around it, and is
  // empty when the key cannot be found.
  void states_data() {
    QTest::addColumn<QByteArray>("setting"); // under its section line
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("current");
    QTest::newRow("same value, names in another case and with blanks")
        << QByteArray("[general]\n bborderregionsenabled=1\n") << int(State::Applied)
        << QByteArray("1");
    QTest::newRow("another value")
        << QByteArray("[Display]\nbFull Screen=0\n") << int(State::Differs) << QByteArray("1");
    QTest::newRow("a value in another case is another value")
        << QByteArray("[General]\nSIntroSequence=bethesdalogo\n") << int(State::Differs)
        << QByteArray("BethesdaLogo");
    QTest::newRow("duplicate keys: the first counts")
        << QByteArray("[Display]\niSize W=1024\n") << int(State::Applied) << QByteArray("1024");
    QTest::newRow("duplicate keys: the second does not")
        << QByteArray("[Display]\niSize W=800\n") << int(State::Differs) << QByteArray("1024");
    // kDocument has two [General] lines, and sOutOfReach stands under the second. Keys are looked
    // up under the first, so the key counts as missing although the line exists.
    QTest::newRow("under a repeated section line the key is out of reach")
        << QByteArray("[General]\nsOutOfReach=1\n") << int(State::Missing) << QByteArray();
    QTest::newRow("key absent") << QByteArray("[Grass]\niMinGrassSize=120\n") << int(State::Missing)
                                << QByteArray();
    QTest::newRow("section absent")
        << QByteArray("[Water]\nbUseWaterShader=1\n") << int(State::SectionMissing) << QByteArray();
    // For a removal the states turn round: a key that is present differs, and an absent key means
    // the tweak is applied.
    QTest::newRow("a removal of a key that is there")
        << QByteArray("[Display]\n;-bFull Screen\n") << int(State::Differs) << QByteArray("1");
    QTest::newRow("a removal of a key that is not")
        << QByteArray("[Display]\n;-bNone\n") << int(State::Applied) << QByteArray();
    // A missing section also satisfies a removal, so this is Applied and not SectionMissing.
    QTest::newRow("a removal in a section that is not")
        << QByteArray("[Water]\n;-bNone\n") << int(State::Applied) << QByteArray();
  }

  void states() {
    QFETCH(QByteArray, setting);
    QFETCH(int, state);
    QFETCH(QByteArray, current);
    IniTree document;
    load(document, kDocument);
    const IniTweaks::Status status = IniTweaks::status(document, tweak(setting));
    QCOMPARE(int(status.settings.at(0).state), state);
    QCOMPARE(status.settings.at(0).current, current);
    // With a single setting in each row, the tweak as a whole is either applied or not; a partly
    // applied one needs several settings, as in the next test.
    QCOMPARE(status.overall, state == int(State::Applied) ? IniTweaks::Overall::Applied
                                                          : IniTweaks::Overall::NotApplied);
  }

  // The four settings meet four states: iSize W is applied, bFull Screen differs, iMinGrassSize is
  // missing and [Water] has no section. One of four applied makes the whole Partly.
  void overallAndMissingKeys() {
    IniTree document;
    load(document, kDocument);
    const IniTweaks::Status status = IniTweaks::status(
        document,
        tweak(
            "[Display]\niSize W=1024\nbFull Screen=0\n[Grass]\niMinGrassSize=120\n[Water]\nb=1\n"));
    QCOMPARE(status.overall, IniTweaks::Overall::Partly);
    QCOMPARE(status.applied, 1);
    // Keys of an absent section are listed as well, but bFull Screen is not, since it exists with
    // another value.
    QCOMPARE(status.missingKeys, (QStringList{u"Grass/iMinGrassSize"_s, u"Water/b"_s}));
  }

  // One step over the tree's operations: undone and made again, the file's bytes are exactly those
  // before and after; applying again changes nothing.
  void applyUndoRedoByteExact() {
    IniTree document;
    load(document, kDocument);
    const QByteArray before = IniWriter::toBytes(document);
    const IniTweaks::Tweak t = tweak("[General]\n"
                                     "bBorderRegionsEnabled=0\n" // in place, the blanks kept
                                     "SIntroSequence=\n"
                                     "[Display]\n"
                                     ";-iSize W\n" // both lines of the key go
                                     "[Grass]\n"
                                     "iMinGrassSize=120\n" // after the last line, no line end
                                     "[Water]\n"
                                     "bUseWaterShader=1\n");
    IniEdits edits;
    QList<IniTweaks::Change> changes;
    {
      // The recording lasts as long as this block. It has to end before undo() below, which then
      // takes back everything apply() did as one step.
      IniEdits::Recording recording(document, edits);
      changes = IniTweaks::apply(document, t);
    }
    const QByteArray after = IniWriter::toBytes(document);
    // New lines get CR LF although [Display] uses LF. The former last line gains a line end, and
    // the new last line has none, as the old one had.
    QCOMPARE(after, QByteArray("; my settings\r\n"
                               "[General]\r\n"
                               "bBorderRegionsEnabled = 0  \r\n"
                               "\r\n"
                               "SIntroSequence=\r\n"
                               "[Display]\n"
                               "bFull Screen=1\n"
                               "\n"
                               "[General]\r\n"
                               "sOutOfReach=1\r\n"
                               "[Grass]\r\n"
                               "fGrassEndDistance=6000.0000\r\n"
                               "iMinGrassSize=120\r\n"
                               "[Water]\r\n"
                               "bUseWaterShader=1"));
    QCOMPARE(IniTweaks::status(document, t).overall, IniTweaks::Overall::Applied);
    // Five settings touch seven lines: two values change, both iSize W lines go, and
    // iMinGrassSize, [Water] and bUseWaterShader are added.
    QCOMPARE(changes.size(), 7);
    edits.undo(document);
    QCOMPARE(IniWriter::toBytes(document), before);
    edits.redo(document);
    QCOMPARE(IniWriter::toBytes(document), after);
    // An empty list means nothing had to change, so a second apply leaves nothing to record or
    // take back.
    QVERIFY(IniTweaks::apply(document, t).isEmpty());
    QCOMPARE(IniWriter::toBytes(document), after);

    // Taken back from the record after a save and a restart: the values, the lines and the
    // places from before.
    QTemporaryDir dir;
    const QString record = AppliedTweaks::recordPath(dir.path(), u"/a/Oblivion.ini"_s, u"t.ini"_s);
    AppliedTweaks::write(record, AppliedTweaks::Record{u"/a/Oblivion.ini"_s, u"t.ini"_s, changes});
    const std::optional<AppliedTweaks::Record> read = AppliedTweaks::read(record);
    QVERIFY(read);
    QCOMPARE(read->changes, changes);
    IniTree reloaded;
    // A fresh tree read from the saved bytes has no undo steps, so the way back rests on the
    // record alone.
    load(reloaded, after);
    QVERIFY(IniTweaks::isShown(reloaded, read->changes));
    // The result counts the changes that could not be taken back; the next test has a case where
    // it is 1.
    QCOMPARE(IniTweaks::revert(reloaded, read->changes), 0);
    // A line put back ends with the file's line end, as any new line does; the file read after the
    // save no longer knows that its last line had none.
    QCOMPARE(IniWriter::toBytes(reloaded),
             QByteArray(before)
                 .replace("iSize W=1024\niSize W=800\n", "iSize W=1024\r\niSize W=800\r\n")
                 .append("\r\n"));
    QVERIFY(!IniTweaks::isShown(reloaded, read->changes));
    // Writing nullopt drops the record, and reading it afterwards gives an empty result instead of
    // an error.
    AppliedTweaks::write(record, std::nullopt);
    QVERIFY(!AppliedTweaks::read(record));
  }

  // A key the user changed after the tweak keeps the user's value; the rest goes back.
  void revertKeepsLaterEdits() {
    IniTree document;
    load(document, "[A]\r\na=1\r\nb=1\r\n");
    // a and b get new values, while c, the section [B] and d are added.
    const QList<IniTweaks::Change> changes =
        IniTweaks::apply(document, tweak("[A]\na=2\nb=2\nc=2\n[B]\nd=2\n"));
    // Two later edits by the user: b no longer holds the tweak's 2, and the section the tweak
    // added gets a key of the user's own.
    IniKeys::setValue(document, "A", "b", "5");
    IniKeys::setValue(document, "B", "e", "5");
    // Only b is counted as kept. a returns to 1, c and d go, but [B] stays because removing it
    // would take the user's e with it.
    QCOMPARE(IniTweaks::revert(document, changes), 1);
    QCOMPARE(IniWriter::toBytes(document), QByteArray("[A]\r\na=1\r\nb=5\r\n[B]\r\ne=5\r\n"));
  }

  void previewListsWhatWouldChange() {
    IniTree document;
    load(document, kDocument);
    // iSize W already has the value asked for and gives no row. The tweak's names are in lower
    // case to show that the list takes its spelling from the document.
    const IniCompare::Result list = IniTweaks::preview(
        document, tweak("[display]\nisize w=1024\nbfull screen=0\n[general]\n;-sintrosequence\n"
                        "[Grass]\niMinGrassSize=120\n"));
    QStringList rows;
    for (const IniCompare::Line &line : list.lines)
      rows << QString::fromLatin1(line.text);
    const QString sep(37, u'-');
    // The first part lists bFull Screen with the document's value and then the tweak's, and
    // SIntroSequence, which the tweak removes. The second part holds what only the tweak has,
    // iMinGrassSize.
    QCOMPARE(rows, (QStringList{sep, u"*   Plik 1 -> Plik 2    * "_s, sep, u"bFull Screen;  1"_s,
                                u"bFull Screen;  0"_s, sep, u"SIntroSequence;  BethesdaLogo * "_s,
                                sep, sep, u"*   Plik 2 -> Plik 1    * "_s, sep, QString(26, u' '),
                                u"iMinGrassSize;  120 * "_s, sep}));
    // The rows lead to their findings, in the document's spelling, for "Kopiuj wartość".
    const IniCompare::Finding &changed = list.findings[list.lines[4].finding];
    QCOMPARE(changed.section, "Display");
    QCOMPARE(changed.key, "bFull Screen");
    QVERIFY(list.lines[4].showsSecondValue);
    QCOMPARE(changed.value2, "0");
    QCOMPARE(list.findings[list.lines[12].finding].pass, 2);
    // An applied tweak gives an empty list.
    QVERIFY(IniTweaks::preview(document, tweak("[Display]\niSize W=1024\n")).isEmpty());
  }

  void writesSettingsOfLines() {
    IniTree document;
    load(document, kDocument);
    QList<IniNode> lines;
    // Picks a section line, a single setting and a comment, to show what each of them contributes.
    document.walk([&](IniNode node, int) {
      const QByteArray text = document.text(node);
      if (text == "[Display]" || text == "SIntroSequence=BethesdaLogo" || text == "; my settings")
        lines << node;
    });
    // The section line stands for its settings, with iSize W taken once at its first value, 1024,
    // the one that counts. The comment adds nothing, and the second argument becomes the heading
    // line.
    const QByteArray file =
        IniTweaks::write(IniTweaks::settingsOf(document, lines), "Moje ustawienia");
    QCOMPARE(file,
             QByteArray("; Moje ustawienia\r\n\r\n[General]\r\nSIntroSequence=BethesdaLogo\r\n"
                        "\r\n[Display]\r\niSize W=1024\r\nbFull Screen=1\r\n"));
    // Read back, it is the document's own settings: applied.
    QCOMPARE(IniTweaks::status(document, tweak(file)).overall, IniTweaks::Overall::Applied);
  }

  // A damaged record must throw and not look like an absent one, for which read() returns an empty
  // result. Here the `value` line carries a single field and nothing follows it.
  void damagedRecordIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"r.applied"_s);
    TestRegistry::writeAll(path, "VELDR_INI applied tweak 1\nvalue\tA\n");
    QVERIFY_THROWS_EXCEPTION(VeldrError, AppliedTweaks::read(path));
  }
};

// Adds the class to the registry during static initialisation, before main() asks for the tests to
// run. The .moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
VELDR_TEST(IniTweaksTest)
#include "IniTweaksTest.moc"
