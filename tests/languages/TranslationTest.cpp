#include "TestRegistry.h"

#include "languages/Translation.h"
#include "platform/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using TranslationTable::Property;

namespace {

// A file in UTF-8 with its declaration, the given elements inside the application's element.
QByteArray file(const QByteArray &windows) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Lang Code=\"ENU\" Name=\"English\">\n" +
         windows + "\n</Lang>\n";
}

// The assignments as "Window/Control.Property=value" lines, the easiest form to compare.
QStringList shown(const TranslationFile &read) {
  // A window's own property has an empty control, which shows as "FOblivionMain/.Caption=...".
  QStringList lines;
  for (const TranslationAssignment &a : read.assignments) {
    // Only these three properties carry text; the others are numbers, shown as the reader left
    // them, after any change to fit the range.
    const QString value = a.property == Property::Caption || a.property == Property::Hint ||
                                  a.property == Property::Title
                              ? a.text
                              : QString::number(a.number);
    // All four values go into one arg() call, which replaces the markers in a single pass: a "%1"
    // inside a translated text stays as it is.
    lines << QStringLiteral("%1/%2.%3=%4")
                 .arg(a.window, a.control, TranslationTable::propertyName(a.property), value);
  }
  return lines;
}

// Gives the refusals as "Window/Control.Attribute" lines. Reason and line number are left out, so
// tests that care about them look at the entries themselves. A refused element has no attribute
// and ends in a bare dot.
QStringList refused(const TranslationFile &read) {
  QStringList lines;
  for (const TranslationRefusal &r : read.refusals)
    lines << QStringLiteral("%1/%2.%3").arg(r.window, r.control, r.attribute);
  return lines;
}

// The notes as "Window/Control.Attribute" lines.
QStringList noted(const TranslationFile &read) {
  QStringList lines;
  // Notes have the same type as refusals; what tells them apart is the list they are in, and that
  // a noted value is still applied.
  for (const TranslationRefusal &n : read.notes)
    lines << QStringLiteral("%1/%2.%3").arg(n.window, n.control, n.attribute);
  return lines;
}

} // namespace

class TranslationTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Windows, controls and properties are matched in any letter case and take the table's names;
  // a control's element may stand inside another's, and is still a control of the window.
  void matchesByName() {
    // The numbers show three rules: -5 is raised to 0, 99999 is lowered to 4000, and " 21 " is
    // read as 21 with its blanks ignored. These changes are not refusals, so the refusal list
    // stays empty.
    const TranslationFile read = Translation::read(
        file("<foblivionmain CAPTION=\"Game file: \" hint=\"Help|Long [B]help\">\n"
             "  <Gra1 Caption=\"&amp;Game\"><ADD1 Caption=\"Add\"/>\n"
             "    <editgamemnu Caption=\"Edit\"><Delete1 Caption=\"Remove\"/></editgamemnu>\n"
             "  </Gra1>\n"
             "  <LSearchText Left=\"20\" Top=\"-5\" Width=\"99999\" Height=\" 21 \"/>\n"
             "</foblivionmain>\n"
             "<ZANULUJCLOSE Title=\"Unsaved?\"><BBtnAnuluj Caption=\"Cancel\"/></ZANULUJCLOSE>"));
    QVERIFY(read.complete);
    QCOMPARE(read.refusals.size(), 0);
    QCOMPARE(shown(read), (QStringList{
                              QStringLiteral("FOblivionMain/.Caption=Game file: "),
                              QStringLiteral("FOblivionMain/.Hint=Help|Long [B]help"),
                              QStringLiteral("FOblivionMain/Gra1.Caption=&Game"),
                              QStringLiteral("FOblivionMain/Add1.Caption=Add"),
                              QStringLiteral("FOblivionMain/EditGameMnu.Caption=Edit"),
                              QStringLiteral("FOblivionMain/Delete1.Caption=Remove"),
                              QStringLiteral("FOblivionMain/LSearchText.Left=20"),
                              QStringLiteral("FOblivionMain/LSearchText.Top=0"),
                              QStringLiteral("FOblivionMain/LSearchText.Width=4000"),
                              QStringLiteral("FOblivionMain/LSearchText.Height=21"),
                              QStringLiteral("ZAnulujClose/.Title=Unsaved?"),
                              QStringLiteral("ZAnulujClose/BBtnAnuluj.Caption=Cancel"),
                          }));
    QCOMPARE(read.assignments[0].line, 3);
    QCOMPARE(read.assignments[3].line, 4);
  }

  // A text property turns only its first "\n" into a line break; the message table's text turns
  // every one.
  void lineBreaks() {
    const TranslationFile read = Translation::read(
        file("<FOblivionMain><ButtonININext Caption=\"a\\nb\\nc\" Hint=\"x|\\n\\n\"/>"
             "<OpisyDialog><Item Name=\"xxx\" Value=\"xxx\\nFile not saved !\\n?\\n\"/>"
             "</OpisyDialog></FOblivionMain>"));
    QVERIFY(read.complete);
    // The first \n becomes a carriage return and line feed, and the second stays as two
    // characters. The Item is absent here because its text goes to messagesText.
    QCOMPARE(shown(read),
             (QStringList{QStringLiteral("FOblivionMain/ButtonININext.Caption=a\r\nb\\nc"),
                          QStringLiteral("FOblivionMain/ButtonININext.Hint=x|\r\n\\n")}));
    QCOMPARE(read.messagesText, QStringLiteral("xxx\r\nFile not saved !\r\n?\r\n"));
    QCOMPARE(read.messagesLine, 3);
  }

  // Only the item "xxx" is a text the program has; the others, and items without a name or a
  // value, are listed and change nothing.
  void messageTableItems() {
    // The item "xxx" stands here three times: without a value it is refused, "first" is read, and
    // "second" then replaces it, so the last valid one counts. The attribute names match in any
    // letter case too.
    const TranslationFile read = Translation::read(
        file("<FOblivionMain><opisydialog Caption=\"x\">"
             "<Item Name=\"yyy\" Value=\"a\"/><Item Value=\"b\"/><Item Name=\"xxx\"/>"
             "<Item Name=\"xxx\" Value=\"first\" Extra=\"1\"><Inner/></Item>"
             "<Item name=\"xxx\" VALUE=\"second\"/>"
             "</opisydialog></FOblivionMain>"));
    QVERIFY(read.complete);
    QCOMPARE(read.messagesText, QStringLiteral("second"));
    // In document order: the dialog's own attribute, the unknown name, the item without a name,
    // the one without a value, the extra attribute, and the element inside an item, which is
    // listed without a name.
    QCOMPARE(refused(read), (QStringList{QStringLiteral("FOblivionMain/OpisyDialog.Caption"),
                                         QStringLiteral("FOblivionMain/OpisyDialog.yyy"),
                                         QStringLiteral("FOblivionMain/OpisyDialog."),
                                         QStringLiteral("FOblivionMain/OpisyDialog.xxx"),
                                         QStringLiteral("FOblivionMain/OpisyDialog.Extra"),
                                         QStringLiteral("FOblivionMain/OpisyDialog.")}));
  }

  // Error texts are named by their ids and keep their placeholders; an unknown id, a text that
  // loses or adds a placeholder, an item without a value and the message table's name are listed
  // and replace nothing.
  void errorTextItems() {
    // FileRead is refused because its text lacks %2, and the first GameNeedsName because it brings
    // in a %1 that its own text does not have. The later GameNeedsName is accepted: a refusal does
    // not block the same id further down.
    const TranslationFile read = Translation::read(
        file("<FOblivionMain><errortexts>"
             "<Item Name=\"FileOpen\" Value=\"Datei %1:\\n%2\"/>"
             "<Item Name=\"NoSuchText\" Value=\"a\"/><Item Name=\"FileRead\" Value=\"%1\"/>"
             "<Item Name=\"GameNeedsName\" Value=\"%1\"/><Item Name=\"TableFull\"/>"
             "<Item Name=\"xxx\" Value=\"a\\n?\\n\"/>"
             "<Item Name=\"GameNeedsName\" Value=\"Name!\"/>"
             "</errortexts></FOblivionMain>"));
    QVERIFY(read.complete);
    // The item "xxx" belongs to the message table. Under errortexts it is refused and must not
    // reach messagesText.
    QVERIFY(!read.messagesText);
    QCOMPARE(read.errorTexts.size(), 2);
    QCOMPARE(read.errorTexts[0].id, QStringLiteral("FileOpen"));
    QCOMPARE(read.errorTexts[0].text, QStringLiteral("Datei %1:\r\n%2"));
    QCOMPARE(read.errorTexts[1].id, QStringLiteral("GameNeedsName"));
    QCOMPARE(read.errorTexts[1].text, QStringLiteral("Name!"));
    QCOMPARE(refused(read), (QStringList{QStringLiteral("FOblivionMain/ErrorTexts.NoSuchText"),
                                         QStringLiteral("FOblivionMain/ErrorTexts.FileRead"),
                                         QStringLiteral("FOblivionMain/ErrorTexts.GameNeedsName"),
                                         QStringLiteral("FOblivionMain/ErrorTexts.TableFull"),
                                         QStringLiteral("FOblivionMain/ErrorTexts.xxx")}));
  }

  // What would be applied changed, or shown otherwise than its author may think, is applied and
  // noted: a number out of range is kept in it, a size too small to use or reaching outside the
  // control's panel is kept usable and inside it when the file is applied, a text past its
  // length is cut, and mark-up is shown as the characters it is made of.
  void adjustedValuesAreNoted_data() {
    // Each row gives the elements, the assignments expected from them and the notes expected
    // beside them. Both lists are compared in order, so a note too many fails as surely as a
    // missing one.
    QTest::addColumn<QByteArray>("elements");
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<QStringList>("notes");
    // A lone "<" between blanks is no mark-up, so the caption passes without a note.
    QTest::newRow("plain values: nothing noted")
        << QByteArray("<FOblivionMain><LSearchText Left=\"20\" Width=\"56\" Caption=\"a &lt; b\"/>"
                      "</FOblivionMain>")
        << QStringList{QStringLiteral("FOblivionMain/LSearchText.Left=20"),
                       QStringLiteral("FOblivionMain/LSearchText.Width=56"),
                       QStringLiteral("FOblivionMain/LSearchText.Caption=a < b")}
        << QStringList();
    // Out-of-range numbers are changed while reading, so the assignments already hold 0 and 4000.
    QTest::newRow("coordinates out of range")
        << QByteArray("<FOblivionMain><LSearchText Left=\"-5\" Width=\"99999\"/></FOblivionMain>")
        << QStringList{QStringLiteral("FOblivionMain/LSearchText.Left=0"),
                       QStringLiteral("FOblivionMain/LSearchText.Width=4000")}
        << QStringList{QStringLiteral("FOblivionMain/LSearchText.Left"),
                       QStringLiteral("FOblivionMain/LSearchText.Width")};
    // Unlike the row before, 0 is within the range and stays in the assignment; the note says that
    // applying it will keep the control larger.
    QTest::newRow("search box made 0 by 0")
        << QByteArray("<FOblivionMain><SearchText Width=\"0\" Height=\"0\"/></FOblivionMain>")
        << QStringList{QStringLiteral("FOblivionMain/SearchText.Width=0"),
                       QStringLiteral("FOblivionMain/SearchText.Height=0")}
        << QStringList{QStringLiteral("FOblivionMain/SearchText.Width"),
                       QStringLiteral("FOblivionMain/SearchText.Height")};
    // The strip is 102 pixels high, so Top=102 puts the button just below its lower edge and
    // Height=4000 reaches past it. Width=4000 is applied without a note: here only the vertical
    // fit is checked.
    QTest::newRow("button grown past the search strip")
        << QByteArray("<FOblivionMain><ButtonINIPrev Width=\"4000\" Height=\"4000\" "
                      "Top=\"102\"/></FOblivionMain>")
        << QStringList{QStringLiteral("FOblivionMain/ButtonINIPrev.Width=4000"),
                       QStringLiteral("FOblivionMain/ButtonINIPrev.Height=4000"),
                       QStringLiteral("FOblivionMain/ButtonINIPrev.Top=102")}
        << QStringList{QStringLiteral("FOblivionMain/ButtonINIPrev.Height"),
                       QStringLiteral("FOblivionMain/ButtonINIPrev.Top")};
    // The button is noted for its left edge and its width, the field for being too small. The
    // controls stand inside DragPanelKey, yet the assignments name only window and control.
    QTest::newRow("key panel's field and button shrunk or moved away")
        << QByteArray("<FOblivionMain><DragPanelKey><BLDPEditValue Width=\"1\" Height=\"7\"/>"
                      "<BLDPZapisz Left=\"359\" Width=\"360\"/></DragPanelKey></FOblivionMain>")
        << QStringList{QStringLiteral("FOblivionMain/BLDPEditValue.Width=1"),
                       QStringLiteral("FOblivionMain/BLDPEditValue.Height=7"),
                       QStringLiteral("FOblivionMain/BLDPZapisz.Left=359"),
                       QStringLiteral("FOblivionMain/BLDPZapisz.Width=360")}
        << QStringList{QStringLiteral("FOblivionMain/BLDPEditValue.Width"),
                       QStringLiteral("FOblivionMain/BLDPEditValue.Height"),
                       QStringLiteral("FOblivionMain/BLDPZapisz.Left"),
                       QStringLiteral("FOblivionMain/BLDPZapisz.Width")};
    // The same check of position and size against the surrounding area, in a dialog instead of the
    // main window.
    QTest::newRow("game dialog's button moved out")
        << QByteArray("<FNowaGra><ENowaDodaj Top=\"482\" Height=\"483\"/></FNowaGra>")
        << QStringList{QStringLiteral("FNowaGra/ENowaDodaj.Top=482"),
                       QStringLiteral("FNowaGra/ENowaDodaj.Height=483")}
        << QStringList{QStringLiteral("FNowaGra/ENowaDodaj.Top"),
                       QStringLiteral("FNowaGra/ENowaDodaj.Height")};
    // The limits depend on the property: a caption is cut to 200 characters, a hint to 4000. The
    // assignment holds the text already cut.
    QTest::newRow("caption and hint past their lengths")
        << "<FOblivionMain><Add1 Caption=\"" + QByteArray(500000, 'A') + "\"/><Gra1 Hint=\"" +
               QByteArray(5000, 'h') + "\"/></FOblivionMain>"
        << QStringList{QStringLiteral("FOblivionMain/Add1.Caption=") + QString(200, u'A'),
                       QStringLiteral("FOblivionMain/Gra1.Hint=") + QString(4000, u'h')}
        << QStringList{QStringLiteral("FOblivionMain/Add1.Caption"),
                       QStringLiteral("FOblivionMain/Gra1.Hint")};
    // The entities are decoded first, so the reader sees real angle brackets. The text is kept
    // unchanged, and the note is the only trace of the mark-up.
    QTest::newRow("mark-up in a caption, a hint and a title")
        << QByteArray("<FOblivionMain><Add1 Caption=\"&lt;img src=&quot;probe.png&quot;&gt;\" "
                      "Hint=\"x|&lt;a href=x&gt;y&lt;/a&gt;\"/></FOblivionMain>"
                      "<AboutBox Title=\"&lt;b&gt;About\"/>")
        << QStringList{QStringLiteral("FOblivionMain/Add1.Caption=<img src=\"probe.png\">"),
                       QStringLiteral("FOblivionMain/Add1.Hint=x|<a href=x>y</a>"),
                       QStringLiteral("AboutBox/.Title=<b>About")}
        << QStringList{QStringLiteral("FOblivionMain/Add1.Caption"),
                       QStringLiteral("FOblivionMain/Add1.Hint"),
                       QStringLiteral("AboutBox/.Title")};
    // These texts are not assignments, hence the empty list, and their notes carry the item's name
    // in place of an attribute. The error text keeps both %1 and %2, without which it would be
    // refused and not noted.
    QTest::newRow("mark-up in the message table and an error text")
        << QByteArray("<FOblivionMain><OpisyDialog><Item Name=\"xxx\" "
                      "Value=\"xxx\\n&lt;h1&gt;Saved?&lt;/h1&gt;\\n?\\n\"/></OpisyDialog>"
                      "<ErrorTexts><Item Name=\"FileRead\" Value=\"&lt;img src=x&gt; %1 %2\"/>"
                      "</ErrorTexts></FOblivionMain>")
        << QStringList()
        << QStringList{QStringLiteral("FOblivionMain/OpisyDialog.xxx"),
                       QStringLiteral("FOblivionMain/ErrorTexts.FileRead")};
  }

  void adjustedValuesAreNoted() {
    QFETCH(QByteArray, elements);
    QFETCH(QStringList, assignments);
    QFETCH(QStringList, notes);
    const TranslationFile read = Translation::read(file(elements));
    // If the reading fails, the message shows the reader's own fault text.
    QVERIFY2(read.complete, qPrintable(read.fault));
    QCOMPARE(shown(read), assignments);
    QCOMPARE(noted(read), notes);
    // A note is listed for the user with its line and reason, so neither may be missing.
    for (const TranslationRefusal &note : read.notes) {
      QVERIFY(!note.reason.isEmpty());
      QVERIFY(note.line > 0);
    }
  }

  // What matches nothing is passed over and listed, each once: an unknown window with all it
  // holds, an unknown control (whose own elements are still looked for), an unknown attribute.
  // The application element's attributes describe the file and are not listed.
  void unmatchedPassedOver() {
    // FMissing gives one entry although a caption and a control stand in it. Panel9 also gives
    // one, its own caption not counted, but LNowaICO inside it is found and applied.
    const TranslationFile read = Translation::read(
        file("<FMissing Caption=\"x\"><Gra1 Caption=\"not here\"/></FMissing>"
             "<FNowaGra><Panel9 Caption=\"x\"><LNowaICO Caption=\"Icon\"/></Panel9>"
             "<LNowaICO Font=\"Arial\"/></FNowaGra>"));
    QVERIFY(read.complete);
    QCOMPARE(shown(read), QStringList{QStringLiteral("FNowaGra/LNowaICO.Caption=Icon")});
    QCOMPARE(refused(read),
             (QStringList{QStringLiteral("FMissing/."), QStringLiteral("FNowaGra/Panel9."),
                          QStringLiteral("FNowaGra/LNowaICO.Font")}));
    QCOMPARE(read.refusals[0].line, 3);
  }

  // Only texts, hints and the geometry of controls placed by coordinates are set: a name, a
  // state, a shortcut, an event, an edit field's content, a dialog's folder are refused, as is
  // geometry of a control its layout places and a caption the program writes.
  void refusesWhatIsNotText_data() {
    // Each row has exactly one attribute to refuse, because the test expects a single refusal and
    // no assignment. The reasons are compared word for word, so a change of wording has to be made
    // here too.
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("reason");
    QTest::newRow("name") << QByteArray("<FOblivionMain><Add1 Name=\"Zakocz1\"/></FOblivionMain>")
                          << QStringLiteral("a control's name is never changed");
    // The window element follows the same rule as a control, with the attribute in capitals.
    QTest::newRow("window's name") << QByteArray("<FOblivionMain NAME=\"X\"/>")
                                   << QStringLiteral("a control's name is never changed");
    QTest::newRow("enabled") << QByteArray(
                                    "<FOblivionMain><RunGame Enabled=\"True\"/></FOblivionMain>")
                             << QStringLiteral("a control's state is never set by a translation");
    QTest::newRow("visible") << QByteArray(
                                    "<FOblivionMain><VerLang1 Visible=\"1\"/></FOblivionMain>")
                             << QStringLiteral("a control's state is never set by a translation");
    QTest::newRow("shortcut")
        << QByteArray("<FOblivionMain><CoToJest ShortCut=\"Ctrl+Q\"/></FOblivionMain>")
        << QStringLiteral("a shortcut is never set by a translation");
    QTest::newRow("tag") << QByteArray("<FNowaGra><ENowaDodaj Tag=\"6\"/></FNowaGra>")
                         << QStringLiteral("never set by a translation");
    // A translation must not be able to tie a menu item to another command, here the one that
    // deletes a line.
    QTest::newRow("event")
        << QByteArray("<FOblivionMain><Zakocz1 OnClick=\"KasujLinieClick\"/></FOblivionMain>")
        << QStringLiteral("an event is never set by a translation");
    QTest::newRow("memo text") << QByteArray("<FOblivionMain><DBMText Text=\"x\"/></FOblivionMain>")
                               << QStringLiteral(
                                      "an edit field's content is never set by a translation");
    QTest::newRow("memo lines")
        << QByteArray("<FOblivionMain><DBMText Lines=\"x\"/></FOblivionMain>")
        << QStringLiteral("an edit field's content is never set by a translation");
    // For an edit field the Caption is its content, so it is refused for the same reason as Text
    // and Lines.
    QTest::newRow("search field caption")
        << QByteArray("<FOblivionMain><SearchText Caption=\"x\"/></FOblivionMain>")
        << QStringLiteral("an edit field's content is never set by a translation");
    QTest::newRow("game dialog field")
        << QByteArray("<FNowaGra><ENowaSciezkaINI Text=\"C:\\x.ini\"/></FNowaGra>")
        << QStringLiteral("an edit field's content is never set by a translation");
    QTest::newRow("dialog folder")
        << QByteArray("<FVerLanguage><EVerXML InitialDir=\"/etc\"/></FVerLanguage>")
        << QStringLiteral("a dialog's filter or folder is never set by a translation");
    QTest::newRow("dialog filter")
        << QByteArray("<FVerLanguage><EVerXML Filter=\"*.*\"/></FVerLanguage>")
        << QStringLiteral("a dialog's filter or folder is never set by a translation");
    QTest::newRow("editor") << QByteArray("<FVerLanguage><VerSynEdit Hint=\"x\"/></FVerLanguage>")
                            << QStringLiteral("Hint is not set on the text editor");
    // The program sets this caption itself, so a translated one could show a false path.
    QTest::newRow("path bar caption")
        << QByteArray("<FOblivionMain><LVELDRINI Caption=\"/etc/passwd\"/></FOblivionMain>")
        << QStringLiteral("the program writes this control's text");
    QTest::newRow("layout geometry")
        << QByteArray("<ZAnulujClose><BBtnZapisz Width=\"10\"/></ZAnulujClose>")
        << QStringLiteral("this control is placed by its layout");
    // Caption, Hint and Title are accepted on a window, its size is not.
    QTest::newRow("window geometry") << QByteArray("<FOblivionMain Height=\"10\"/>")
                                     << QStringLiteral("Height is not set on a window");
    QTest::newRow("title of a button")
        << QByteArray("<FNowaGra><ENowaZapisz Title=\"x\"/></FNowaGra>")
        << QStringLiteral("Title is not set on a button");
    // The number is not read up to the first letter: "12px" is refused as a whole and does not
    // become 12.
    QTest::newRow("not a number") << QByteArray("<FNowaGra><LNowaICO Left=\"12px\"/></FNowaGra>")
                                  << QStringLiteral("not a whole number");
    QTest::newRow("unknown property")
        << QByteArray("<FNowaGra><LNowaICO Color=\"clRed\"/></FNowaGra>")
        << QStringLiteral("not a property a translation sets");
  }

  void refusesWhatIsNotText() {
    QFETCH(QByteArray, element);
    QFETCH(QString, reason);
    const TranslationFile read = Translation::read(file(element));
    QVERIFY(read.complete);
    QVERIFY(read.assignments.isEmpty());
    QCOMPARE(read.refusals.size(), 1);
    QCOMPARE(read.refusals[0].reason, reason);
  }

  // A fault part way stops the reading; what came before it is kept, marked incomplete.
  void faultKeepsWhatCameBefore() {
    // Zakocz1 is never closed, so the fault appears only at the window's end tag. Its caption was
    // taken when its start tag was read and is therefore kept, while FNowaGra after the fault is
    // never reached.
    const TranslationFile read = Translation::read(
        file("<FOblivionMain><Add1 Caption=\"Add\"/>\n<Zakocz1 Caption=\"Exit\">\n"
             "</FOblivionMain><FNowaGra Caption=\"never\"/>"));
    QVERIFY(!read.complete);
    QCOMPARE(shown(read), (QStringList{QStringLiteral("FOblivionMain/Add1.Caption=Add"),
                                       QStringLiteral("FOblivionMain/Zakocz1.Caption=Exit")}));
    QCOMPARE(read.faultLine, 5);
    QVERIFY(!read.fault.isEmpty());
  }

  // Nothing but XML, and XML that would read more than the file, never gets past the reader.
  void hostileDocuments_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("Language_1=ENU;English;english.xml\r\n");
    // The length is given because the data starts with a zero byte, at which a plain string
    // constructor would stop and leave an empty array.
    QTest::newRow("binary") << QByteArray("\x00\x01\xFF\xFE\x00", 5);
    // Entity a is ten characters, and each of the eight entities b to i repeats the one before ten
    // times, so &i; would grow to 1,000,000,000 characters.
    QTest::newRow("billion laughs")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE l [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
                      "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
                      "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
                      "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n]>\n"
                      "<l><FOblivionMain Caption=\"&i;\"/></l>\n");
    // The entity is used in a window's attribute, in a control's attribute and as content, so no
    // place may let the named file's text in.
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?>\n"
                      "<!DOCTYPE l [<!ENTITY p SYSTEM \"file:///etc/passwd\">]>\n"
                      "<l><FOblivionMain Caption=\"&p;\"><Add1 Caption=\"x&p;\"/>&p;"
                      "</FOblivionMain></l>\n");
    // The elements themselves are valid and use no entity; the external document type alone has to
    // stop the reading.
    QTest::newRow("external document type")
        << QByteArray("<!DOCTYPE l SYSTEM \"file:///etc/passwd\"><l><FOblivionMain "
                      "Caption=\"x\"/></l>");
    QTest::newRow("undeclared entity") << QByteArray("<l><FOblivionMain Caption=\"&p;\"/></l>");
  }

  void hostileDocuments() {
    QFETCH(QByteArray, bytes);
    const TranslationFile read = Translation::read(bytes);
    QVERIFY(!read.complete);
    QVERIFY(!read.fault.isEmpty());
    // Here the fault comes before any value is taken, so unlike in faultKeepsWhatCameBefore
    // nothing at all may be left over.
    QVERIFY(read.assignments.isEmpty());
    QVERIFY(!read.messagesText);
  }

  // Elements nest 64 deep at most, the application's element counted: the 64th level is read,
  // the 65th stops the reading, with what came before it kept.
  void nesting_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("complete");
    QTest::newRow("64 levels") << 64 << true;
    QTest::newRow("65 levels") << 65 << false;
    QTest::newRow("far past any real file") << 10000 << false;
  }

  void nesting() {
    QFETCH(int, depth);
    QFETCH(bool, complete);
    // The application's, the window's and the Add1 element's levels, then Gra1 elements down to
    // the depth; the innermost sets a caption.
    QByteArray bytes = "<l><FOblivionMain><Add1 Caption=\"Add\"/>";
    // Two levels are used up by the application's and the window's element. For a depth of 64, 62
    // remain: the loop opens 61 and the element with the caption is the last. Add1 is closed at
    // once and does not deepen what follows.
    const int nested = depth - 2;
    for (int i = 0; i < nested - 1; ++i)
      bytes += "<Gra1>";
    bytes += "<Gra1 Caption=\"Deep\"/>";
    for (int i = 0; i < nested - 1; ++i)
      bytes += "</Gra1>";
    bytes += "</FOblivionMain></l>";
    const TranslationFile read = Translation::read(bytes);
    QCOMPARE(read.complete, complete);
    // Add1 stands before the deep part, so its caption is expected whether or not the limit is
    // reached. The outer Gra1 elements have no attributes and add nothing.
    QStringList expected{QStringLiteral("FOblivionMain/Add1.Caption=Add")};
    if (complete) {
      expected << QStringLiteral("FOblivionMain/Gra1.Caption=Deep");
    } else {
      QVERIFY(read.fault.contains(QStringLiteral("64")));
      QCOMPARE(read.faultLine, 1);
    }
    QCOMPARE(shown(read), expected);
  }

  // The text is decoded in the encoding the file names: a byte-order mark, the declaration,
  // else windows-1250 (never taken for UTF-8).
  void decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString polish = QStringLiteral("Zapisz zmianę i zakończ – ąśżźćłó");
    // %1 is filled in by replace() on a copy each time, since replace() changes the array it is
    // called on.
    const QByteArray element = "<l><ZAnulujClose><BBtnZapisz Caption=\"%1\"/></ZAnulujClose></l>";
    // The bytes spell the same Polish sentence in windows-1250, for example EA for ę and F1 for ń.
    // The literal is broken before "cz" because "c" is a hex digit and would be read into the
    // escape.
    QTest::newRow("undeclared windows-1250")
        << QByteArray(element).replace("%1", "Zapisz zmian\xEA i zako\xF1"
                                             "cz \x96 \xB9\x9C\xBF\x9F\xE6\xB3\xF3");
    QTest::newRow("declared windows-1250")
        << ("<?xml version=\"1.0\" encoding=\"windows-1250\"?>" +
            QByteArray(element).replace("%1", "Zapisz zmian\xEA i zako\xF1"
                                              "cz \x96 \xB9\x9C\xBF\x9F\xE6\xB3\xF3"));
    QTest::newRow("UTF-8 with declaration") << ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                                                QByteArray(element).replace("%1", polish.toUtf8()));
    // There is no declaration here: the mark alone has to win over the windows-1250 default.
    QTest::newRow("UTF-8 with byte-order mark")
        << ("\xEF\xBB\xBF" + QByteArray(element).replace("%1", polish.toUtf8()));
    const QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") +
                          QString::fromLatin1(element).replace(QStringLiteral("%1"), polish);
    const QByteArray le(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    // The big-endian form is built by hand, high byte first, while the one above copies the units
    // as the host stores them, which the names of the rows take to be little-endian.
    QByteArray be;
    for (const QChar c : utf16)
      be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    QTest::newRow("UTF-16 LE with byte-order mark") << (QByteArray("\xFF\xFE") + le);
    // Without a mark the byte order has to come from the text itself: its first character "<" is
    // 3C 00 here and 00 3C in the next row.
    QTest::newRow("UTF-16 LE declared, without a mark") << le;
    QTest::newRow("UTF-16 BE declared, without a mark") << be;
  }

  void decoding() {
    QFETCH(QByteArray, bytes);
    const TranslationFile read = Translation::read(bytes);
    QVERIFY2(read.complete, qPrintable(read.fault));
    QCOMPARE(read.assignments.size(), 1);
    QCOMPARE(read.assignments[0].text, QStringLiteral("Zapisz zmianę i zakończ – ąśżźćłó"));
  }

  void undecodableIsAFault() {
    // In UTF-8 the byte B9 can only continue a character, so alone it is invalid. In windows-1250
    // it would be ą, but a declared encoding is not exchanged for the default when decoding fails.
    const TranslationFile read = Translation::read(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><l><FOblivionMain Caption=\"\xB9\"/></l>");
    QVERIFY(!read.complete);
    QVERIFY(read.assignments.isEmpty());
  }

  // Only a regular file of at most 4 MB is read, and a FIFO is refused without being opened.
  void readFileRefuses_data() {
    // The rows carry only a word for the kind, because the temporary folder is made anew for each
    // row in the test itself. "missing" creates nothing and keeps the unused path.
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("device") << QStringLiteral("device");
    QTest::newRow("10 MB") << QStringLiteral("large");
  }

  void readFileRefuses() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("t.xml"));
    if (kind == QLatin1String("folder")) {
      path = dir.path();
    } else if (kind == QLatin1String("fifo")) {
      VELDR_UNIX_ONLY("FIFOs");
#ifdef Q_OS_UNIX
      QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    } else if (kind == QLatin1String("device")) {
      VELDR_UNIX_ONLY("Devices under /dev");
      path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("large")) {
      TestRegistry::writeAll(path, file("<FOblivionMain Caption=\"x\"/>") +
                                       QByteArray(10 * 1024 * 1024, ' '));
    }
    QVERIFY_THROWS_EXCEPTION(VeldrError, Translation::readFile(path));
  }

  void readFileReads() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("english.xml"));
    TestRegistry::writeAll(path, file("<FOblivionMain Caption=\"Game file: \"/>"));
    QCOMPARE(shown(Translation::readFile(path)),
             QStringList{QStringLiteral("FOblivionMain/.Caption=Game file: ")});
  }
};

VELDR_TEST(TranslationTest)
#include "TranslationTest.moc"
