/*
 * Holds the windows and controls a translation may address and decides what it may set on them.
 * buildWindows gives each control a kind and, where it is placed by coordinates, the size of its
 * area; Index adds lookups by upper-cased name, built once at the first call of index. A caller
 * finds a window and a control, then asks refusal, which joins the property's name, the rules of
 * the kind and the placement into one answer, empty when the attribute may be set. For an accepted
 * value, capped, markup and geometryNote then give the cut text or a remark to show.
 */
#include "TranslationTable.h"

#include "platform/Ascii.h"
#include "platform/ErrorText.h"

#include <QHash>
#include <QRegularExpression>
#include <QSize>

namespace {

using TranslationTable::Control;
using TranslationTable::Kind;
using TranslationTable::Property;
using TranslationTable::Window;

// Sets the name and kind and leaves the placement members at their defaults; controls that may be
// given coordinates are made by placedIn instead.
Control c(const char *name, Kind kind) {
  return Control{QLatin1String(name), kind};
}

// A control placed in an area of the given size (0: the size follows the main window's).
Control placedIn(const char *name, Kind kind, QSize area) {
  // The true is what lets allows accept Left, Top, Width and Height, if the kind takes them; the
  // area's size serves the remarks of geometryNote and refuses nothing.
  return Control{QLatin1String(name), kind, true, area.width(), area.height()};
}

// The areas controls are placed in, as the program builds them.
constexpr QSize kKeyPanel(359, 153);
constexpr QSize kMovePanel(336, 128);
// The width is 0, so only vertical values are compared with the strip: Top="102" draws a remark,
// Left="3000" none.
constexpr QSize kSearchStrip(0, 102);
constexpr QSize kGameDialog(568, 482);
// The translation editor's top panel follows its window and its splitter.
constexpr QSize kEditorTopPanel(0, 0);

// The names are what files use to reach a control, so renaming one here makes existing files lose
// it. Within a window they must differ even without regard to case, as Index would keep only the
// last of two; different windows may share a name, as FindLabel does. The kind settles which
// properties are accepted: a text the program fills in is ProgramText, so a Caption for it is
// refused. Titles of file dialogs are entered as Action and are therefore set by Caption, not
// Title. Use placedIn just for controls with coordinates of their own in one of the areas above.
QList<Window> buildWindows() {
  return {
      {QStringLiteral("FOblivionMain"),
       {
           // Main menu.
           c("MainMenuINI", Kind::MenuHolder),
           c("Plik1", Kind::Menu),
           c("Otworz1", Kind::Action),
           c("Zapisz1", Kind::Action),
           c("ZapiszJako1", Kind::Action),
           c("KopieZapasowe1", Kind::Action),
           c("Edycja1", Kind::Menu),
           c("Cofnij1", Kind::Action),
           c("Ponow1", Kind::Action),
           c("EdRozwinListe", Kind::Action),
           c("EdZwinListe", Kind::Action),
           c("EdDuplikat", Kind::Action),
           c("EdDodajLinie", Kind::Action),
           c("EdDodajSublinie", Kind::Action),
           c("EdKasujLinie", Kind::Action),
           c("EdPrzenies", Kind::Action),
           c("EdPrzywrocDomyslna", Kind::Action),
           c("PoprawkiINI1", Kind::Action),
           c("Gra1", Kind::Menu),
           c("Add1", Kind::Action),
           c("EditGameMnu", Kind::Menu),
           c("Delete1", Kind::Menu),
           c("EdycjaListyGame", Kind::Action),
           c("CompareFilesIni", Kind::Menu),
           c("Nowewyszukiwanie1", Kind::Action),
           c("Pokawyniki1", Kind::Action),
           c("PorownajDomyslny", Kind::Action),
           c("RunGame", Kind::Action),
           c("Inne1", Kind::Menu),
           c("VerLang1", Kind::Menu),
           c("VerAdd", Kind::Action),
           c("VerEdit", Kind::Menu),
           c("VerDel", Kind::Menu),
           c("Czcionka1", Kind::Action),
           c("TloTree1", Kind::Action),
           c("InfoProgram", Kind::Action),
           c("CoToJest", Kind::Action),
           c("Zakocz1", Kind::Action),
           // Tool bar. ABLng shows the active language's code, LVELDRINI the INI file's path.
           c("APTBar", Kind::Panel),
           c("BWczytajPolik", Kind::Button),
           c("BZapiszPolik", Kind::Button),
           c("BCofnij", Kind::Button),
           c("BPonow", Kind::Button),
           c("ABLng", Kind::ProgramText),
           c("PopupMenuLng", Kind::MenuHolder),
           c("lngENU", Kind::Action),
           c("lngPLK", Kind::Action),
           c("LVELDRINI", Kind::ProgramText),
           // Work area: the tree and the description memo.
           c("PG1", Kind::Panel),
           c("PG2", Kind::Panel),
           c("SplitterINI", Kind::Panel),
           c("RPG20", Kind::Panel),
           c("RPG21", Kind::Panel),
           c("RPG22", Kind::Panel),
           // The bar of a file another program changed; LZmianaPliku names the file.
           c("PanelZmianaPliku", Kind::Panel),
           c("LZmianaPliku", Kind::ProgramText),
           c("BZmianaZapisz", Kind::Button),
           c("BZmianaWczytaj", Kind::Button),
           c("BZmianaAnuluj", Kind::Button),
           // The bar of a file that begins with a UTF-8 byte-order mark.
           c("PanelZnacznikBOM", Kind::Panel),
           c("LZnacznikBOM", Kind::ProgramText),
           c("BUsunBOM", Kind::Button),
           c("BZostawBOM", Kind::Button),
           // In place of the tree while no INI file is open; LBrakGrySzukano says where the
           // game was looked for.
           c("PanelBrakGry", Kind::Panel),
           c("LBrakGry", Kind::Label),
           c("LBrakGrySzukano", Kind::ProgramText),
           c("BBrakGryOtworz", Kind::Button),
           c("BBrakGryUstaw", Kind::Button),
           c("BBrakGrySzukaj", Kind::Button),
           c("TreeViewINI", Kind::EditField),
           c("DBMText", Kind::EditField),
           // The bar of a typed description another program's change kept back; LOpisInny
           // names the key, DBMTextMoj holds the typed text.
           c("PanelOpisInny", Kind::Panel),
           c("LOpisInny", Kind::ProgramText),
           c("DBMTextMoj", Kind::EditField),
           c("BOpisIch", Kind::Button),
           c("BOpisMoj", Kind::Button),
           c("BOpisOba", Kind::Button),
           c("PopupMenutINI", Kind::MenuHolder),
           c("PowrotIDT", Kind::Action),
           c("RozwinListe", Kind::Action),
           c("ZwinListe", Kind::Action),
           c("KopiaRow", Kind::Action),
           c("DodajSINI", Kind::Action),
           c("DodajKINI", Kind::Action),
           c("KasujLinie", Kind::Action),
           c("PrzeniesWiersz", Kind::Action),
           c("PrzywrocDomyslna", Kind::Action),
           c("DrukujIDT", Kind::Action),
           c("PopupMenuOpisIni", Kind::MenuHolder),
           c("MenuItemPowrot", Kind::Action),
           c("MenuItemLoad", Kind::Action),
           c("MenuItemRestore", Kind::Action),
           c("MenuItemSave", Kind::Action),
           c("UzupelnijOpis1", Kind::Action),
           c("UzupelnijProgramu1", Kind::Action),
           // The title of the dialog that saves the shown descriptions under another name.
           c("SaveDialogOpis", Kind::Action),
           // The key edit panel. LDPlSectionE shows the line's section.
           c("DragPanelKey", Kind::Panel),
           placedIn("LDPlSection", Kind::Label, kKeyPanel),
           placedIn("LDPlSectionE", Kind::ProgramText, kKeyPanel),
           placedIn("LDPlKey", Kind::Label, kKeyPanel),
           placedIn("BLDPEditKey", Kind::EditField, kKeyPanel),
           placedIn("LDPlValue", Kind::Label, kKeyPanel),
           placedIn("BLDPEditValue", Kind::EditField, kKeyPanel),
           placedIn("LDPCharB", Kind::Label, kKeyPanel),
           placedIn("LDPCharS", Kind::Label, kKeyPanel),
           placedIn("LDPCharI", Kind::Label, kKeyPanel),
           placedIn("LDPCharF", Kind::Label, kKeyPanel),
           placedIn("BLDPZapisz", Kind::Button, kKeyPanel),
           placedIn("BLDPZamknij", Kind::Button, kKeyPanel),
           // The move panel. LDPlMove_Klucz shows the line being moved.
           c("DragPanelMove", Kind::Panel),
           placedIn("LDPlMoveKlucz", Kind::Label, kMovePanel),
           placedIn("LDPlMove_Klucz", Kind::ProgramText, kMovePanel),
           placedIn("BDPlMoveUp", Kind::Button, kMovePanel),
           placedIn("BDPlMoveDn", Kind::Button, kMovePanel),
           placedIn("BDPlMoveZamknij", Kind::Button, kMovePanel),
           // The difference list panel.
           c("DragPanelDiff", Kind::Panel),
           c("LDiff", Kind::Label),
           c("LDiffPliki", Kind::ProgramText),
           c("ListBoxDiff", Kind::EditField),
           c("APDiff", Kind::Panel),
           c("SBOKDiff", Kind::Button),
           c("PopupMenuCopyDiff", Kind::MenuHolder),
           c("Return2", Kind::Action),
           c("Kopiujwarto1", Kind::Action),
           // The search strip; the banner follows the strip's right edge.
           c("PG3", Kind::Panel),
           placedIn("LSearchText", Kind::Label, kSearchStrip),
           placedIn("SearchText", Kind::EditField, kSearchStrip),
           placedIn("ButtonINIPrev", Kind::Button, kSearchStrip),
           placedIn("ButtonININext", Kind::Button, kSearchStrip),
           placedIn("CBFragment", Kind::CheckBox, kSearchStrip),
           placedIn("CBLiterki", Kind::CheckBox, kSearchStrip),
           c("ImageCC", Kind::Picture),
           c("StatusBarIni", Kind::Panel),
           // The message table, as one text named "xxx".
           c("OpisyDialog", Kind::Strings),
           // The error texts, one item per text, named by its id.
           c("ErrorTexts", Kind::Strings),
       }},
      // The About box: the version line and the two links are the program's.
      {QStringLiteral("AboutBox"),
       {
           c("Panel1", Kind::Panel),
           c("ProgramIcon", Kind::Picture),
           c("ProductName", Kind::Label),
           c("Version", Kind::ProgramText),
           c("Copyright", Kind::Label),
           c("LMail", Kind::ProgramText),
           c("LWeb", Kind::ProgramText),
           c("OKButton", Kind::Button),
       }},
      {QStringLiteral("ZAnulujClose"),
       {
           c("Label1", Kind::Label),
           c("Label2", Kind::Label),
           c("BBtnZapisz", Kind::Button),
           c("BBtnZakoncz", Kind::Button),
           c("BBtnAnuluj", Kind::Button),
       }},
      {QStringLiteral("FNowaGra"),
       {
           placedIn("LNowaNameGame", Kind::Label, kGameDialog),
           placedIn("ENowaNAmeGame", Kind::EditField, kGameDialog),
           placedIn("LNowaSubKatalog", Kind::Label, kGameDialog),
           placedIn("ENowaSubKatalog", Kind::EditField, kGameDialog),
           placedIn("LNowaSciezkaEXE", Kind::Label, kGameDialog),
           placedIn("ENowaSciezkaEXE", Kind::EditField, kGameDialog),
           c("ENowaSciezkaEXEBrowse", Kind::Action),
           placedIn("LNowaProducent", Kind::Label, kGameDialog),
           placedIn("ENowaProducent", Kind::EditField, kGameDialog),
           placedIn("LNowaSciezkaINI", Kind::Label, kGameDialog),
           placedIn("ENowaSciezkaINI", Kind::EditField, kGameDialog),
           c("ENowaSciezkaINIBrowse", Kind::Action),
           placedIn("LNowaDomyslnyINI", Kind::Label, kGameDialog),
           placedIn("ENowaDomyslnyINI", Kind::EditField, kGameDialog),
           c("ENowaDomyslnyINIBrowse", Kind::Action),
           placedIn("LNowaSciezkaICO", Kind::Label, kGameDialog),
           placedIn("ENowaSciezkaICO", Kind::EditField, kGameDialog),
           c("ENowaSciezkaICOBrowse", Kind::Action),
           placedIn("LNowaICO", Kind::Label, kGameDialog),
           placedIn("ImageIcoGame", Kind::Picture, kGameDialog),
           // Why the game cannot be added, as the dialog finds it.
           placedIn("LNowaProblem", Kind::ProgramText, kGameDialog),
           placedIn("ENowaAnuluj", Kind::Button, kGameDialog),
           placedIn("ENowaDodaj", Kind::Button, kGameDialog),
           placedIn("ENowaZapisz", Kind::Button, kGameDialog),
           c("FNowaGraCoToJest", Kind::Action),
           // The title of the dialog that picks another icon.
           c("OpenPictureDialogICO", Kind::Action),
       }},
      // The translation file editor. Its fields follow their labels; the editor's text is the
      // file being edited, never a translation's.
      {QStringLiteral("FVerLanguage"),
       {
           c("PanelTop", Kind::Panel),
           placedIn("Label1", Kind::Label, kEditorTopPanel),
           placedIn("EVerLang", Kind::EditField, kEditorTopPanel),
           placedIn("Label2", Kind::Label, kEditorTopPanel),
           placedIn("LabEdit", Kind::EditField, kEditorTopPanel),
           placedIn("Label3", Kind::Label, kEditorTopPanel),
           placedIn("EVerXML", Kind::EditField, kEditorTopPanel),
           c("EVerXMLBrowse", Kind::Action),
           c("VerSBAdd", Kind::Button),
           c("Splitter1", Kind::Panel),
           c("PanelEdit", Kind::Panel),
           c("ToolBar1", Kind::Panel),
           c("OpenButton", Kind::Button),
           c("SaveButton", Kind::Button),
           c("UndoButton", Kind::Button),
           c("JvSpeedButton1", Kind::Button),
           c("SBFont", Kind::Button),
           c("JvSpeedButton2", Kind::Button),
           c("JvSpeedButton3", Kind::Button),
           c("VerSearchPrev", Kind::Button),
           c("VerSearchNext", Kind::Button),
           c("VerSynEdit", Kind::TextEditor),
           c("EditPopupMenu", Kind::MenuHolder),
           c("PowrotItm", Kind::Action),
           c("CutItm", Kind::Action),
           c("CopyItm", Kind::Action),
           c("PasteItm", Kind::Action),
           c("FVerLanguageCoToJest", Kind::Action),
           // The titles of the open and save dialogs.
           c("OpenDialog", Kind::Action),
           c("SaveDialog", Kind::Action),
       }},
      // The translation editor's find and replace dialogs, open beside it.
      {QStringLiteral("VerFindDialog"),
       {
           c("FindLabel", Kind::Label),
           c("FindText", Kind::EditField),
           c("MatchCase", Kind::CheckBox),
           c("WholeWord", Kind::CheckBox),
           c("Direction", Kind::Label),
           c("DirectionUp", Kind::CheckBox),
           c("DirectionDown", Kind::CheckBox),
           c("FindNextButton", Kind::Button),
           c("CancelButton", Kind::Button),
       }},
      {QStringLiteral("VerReplaceDialog"),
       {
           c("FindLabel", Kind::Label),
           c("FindText", Kind::EditField),
           c("ReplaceLabel", Kind::Label),
           c("ReplaceText", Kind::EditField),
           c("MatchCase", Kind::CheckBox),
           c("WholeWord", Kind::CheckBox),
           c("Down", Kind::CheckBox),
           c("FindNextButton", Kind::Button),
           c("ReplaceButton", Kind::Button),
           c("ReplaceAllButton", Kind::Button),
           c("CancelButton", Kind::Button),
       }},
      // The backups of the edited file. LKopieFolder names their folder.
      {QStringLiteral("FKopieZapasowe"),
       {
           c("LKopieZapasowe", Kind::Label),
           c("LKopieFolder", Kind::ProgramText),
           c("ListKopie", Kind::EditField),
           c("BKopiePorownaj", Kind::Button),
           c("BKopiePrzywroc", Kind::Button),
           c("BKopieFolder", Kind::Button),
           c("BKopieZamknij", Kind::Button),
       }},
      // The INI tweaks. LPoprawkiOpis and LPoprawkiFolder show a description and a folder.
      {QStringLiteral("FPoprawki"),
       {
           c("LPoprawki", Kind::Label),
           c("ListPoprawki", Kind::EditField),
           c("LPoprawkiOpis", Kind::ProgramText),
           c("LUstawienia", Kind::Label),
           c("ListUstawienia", Kind::EditField),
           c("LPoprawkiFolder", Kind::ProgramText),
           c("BPoprawkiZastosuj", Kind::Button),
           c("BPoprawkiCofnij", Kind::Button),
           c("BPoprawkiUtworz", Kind::Button),
           c("BPoprawkiFolder", Kind::Button),
           c("BPoprawkiZamknij", Kind::Button),
       }},
  };
}

// Lookup tables over the window list. The hashes hold pointers into windows, so the list must not
// change once the constructor has run: growing or detaching it would move the elements and leave
// the pointers dangling.
struct Index {
  QList<Window> windows = buildWindows();
  // Upper-cased window name -> window; per window, upper-cased control name -> control.
  QHash<QString, const Window *> byName;
  // Keyed by address: a copy of a Window is a different key, under which no controls are found.
  QHash<const Window *, QHash<QString, const Control *>> controls;

  Index() {
    for (const Window &window : std::as_const(windows)) {
      byName.insert(Ascii::upper(window.name), &window);
      QHash<QString, const Control *> &names = controls[&window];
      for (const Control &control : window.controls)
        names.insert(Ascii::upper(control.name), &control);
    }
  }
};

// Built on the first call, which C++ guards against two threads starting at once, and kept until
// the program ends. This is what lets callers, such as Reader's levels, hold plain pointers to
// windows and controls.
const Index &index() {
  static const Index table;
  return table;
}

// Must follow the order of the Property enumerators, because property casts an index into this
// array to a Property and propertyName does the reverse. The name at index 3, Left, has to belong
// to the enumerator with value 3.
const char *const kPropertyNames[] = {"Caption", "Hint", "Title", "Left", "Top", "Width", "Height"};

bool isGeometry(Property property) {
  return property == Property::Left || property == Property::Top || property == Property::Width ||
         property == Property::Height;
}

// The phrases carry their article because they end the sentence built in refusal: "Title is not
// set on a button".
QString kindName(Kind kind) {
  switch (kind) {
  case Kind::Window:
    return QStringLiteral("a window");
  case Kind::Label:
    return QStringLiteral("a label");
  case Kind::Button:
    return QStringLiteral("a button");
  case Kind::CheckBox:
    return QStringLiteral("a check box");
  case Kind::Menu:
    return QStringLiteral("a menu");
  case Kind::Action:
    return QStringLiteral("a menu item");
  case Kind::MenuHolder:
    return QStringLiteral("a menu bar or pop-up menu");
  case Kind::Panel:
    return QStringLiteral("a panel");
  case Kind::EditField:
    return QStringLiteral("an edit field");
  case Kind::ProgramText:
    return QStringLiteral("a text the program writes");
  case Kind::Picture:
    return QStringLiteral("a picture");
  case Kind::TextEditor:
    return QStringLiteral("the text editor");
  case Kind::Strings:
    return QStringLiteral("the texts component");
  }
  // Reached just for a value outside the enumerators; with no default in the switch, a compiler
  // can warn when a new kind is left out.
  return QString();
}

// Tells what the kind could take, without regard to placement: a panel passes for Width here even
// when its layout places it, and allows then turns it down. The split lets refusal tell the two
// cases apart and word its reason accordingly.
bool kindAllows(Kind kind, Property property) {
  switch (kind) {
  case Kind::Window:
    return property == Property::Caption || property == Property::Title ||
           property == Property::Hint;
  case Kind::Label:
  case Kind::Button:
  case Kind::CheckBox:
    return property != Property::Title;
  case Kind::Menu:
  case Kind::Action:
    return property == Property::Caption || property == Property::Hint;
  case Kind::Panel:
  case Kind::EditField:
  case Kind::ProgramText:
  case Kind::Picture:
    return property == Property::Hint || isGeometry(property);
  case Kind::MenuHolder:
  case Kind::TextEditor:
  case Kind::Strings:
    // These take no attribute at all; the texts of a Strings control come from its item elements,
    // read by Reader::readItem.
    return false;
  }
  return false;
}

// Properties a file may name but that a translation never sets, whatever the control.
QString forbiddenReason(const QString &upper) {
  // Changes only the wording: refusal comes here after the name has failed to be one of the seven
  // properties, so the attribute is turned down whatever this returns. The argument must already
  // be upper-cased, as the comparisons are exact.
  if (upper == QLatin1String("NAME"))
    return QStringLiteral("a control's name is never changed");
  if (upper == QLatin1String("TEXT") || upper == QLatin1String("LINES"))
    return QStringLiteral("an edit field's content is never set by a translation");
  if (upper == QLatin1String("ENABLED") || upper == QLatin1String("VISIBLE") ||
      upper == QLatin1String("CHECKED") || upper == QLatin1String("READONLY") ||
      upper == QLatin1String("DEFAULT") || upper == QLatin1String("CANCEL") ||
      upper == QLatin1String("MODALRESULT") || upper == QLatin1String("TABSTOP") ||
      upper == QLatin1String("TABORDER"))
    return QStringLiteral("a control's state is never set by a translation");
  if (upper == QLatin1String("SHORTCUT"))
    return QStringLiteral("a shortcut is never set by a translation");
  if (upper == QLatin1String("TAG") || upper == QLatin1String("ACTION") ||
      upper == QLatin1String("HELPCONTEXT"))
    return QStringLiteral("never set by a translation");
  // Takes in any longer name that starts with ON, such as OnClick. The size test keeps a bare "On"
  // from being called an event.
  if (upper.startsWith(QLatin1String("ON")) && upper.size() > 2)
    return QStringLiteral("an event is never set by a translation");
  if (upper == QLatin1String("FILTER") || upper == QLatin1String("INITIALDIR") ||
      upper == QLatin1String("DEFAULTEXT") || upper == QLatin1String("FILENAME"))
    return QStringLiteral("a dialog's filter or folder is never set by a translation");
  return QString();
}

} // namespace

const QList<Window> &TranslationTable::windows() {
  return index().windows;
}

// Null when no window has that name, since value gives a null pointer for a missing key. Any
// letter case finds it: fnowagra and FNowaGra both become FNOWAGRA.
const Window *TranslationTable::findWindow(QStringView name) {
  return index().byName.value(Ascii::upper(name.toString()));
}

// The window must be one the table handed out, since the first lookup goes by its address; any
// other gives an empty hash and so null. The hash returned there is a temporary, but the pointer
// taken from it refers to the static list and remains valid.
const Control *TranslationTable::findControl(const Window &window, QStringView name) {
  return index().controls.value(&window).value(Ascii::upper(name.toString()));
}

QString TranslationTable::errorTextRefusal(QStringView id, const QString &text) {
  return ErrorText::refusal(id, text);
}

// A window is no entry in its own control list, so it is dressed as a control of kind Window to
// pass through refusal and geometryNote like the rest. Being not placed, it gets no geometry
// remarks.
Control TranslationTable::windowItself(const Window &window) {
  return Control{window.name, Kind::Window, false};
}

// Compares without regard to case and returns the index found as the Property: "HINT" matches at
// index 1 and gives Hint. An unknown name gives nullopt, which refusal turns into a reason.
std::optional<Property> TranslationTable::property(QStringView name) {
  const QString upper = Ascii::upper(name.toString());
  for (int i = 0; i < int(std::size(kPropertyNames)); ++i)
    if (upper == Ascii::upper(QString::fromLatin1(kPropertyNames[i])))
      return static_cast<Property>(i);
  return std::nullopt;
}

QString TranslationTable::propertyName(Property property) {
  return QString::fromLatin1(kPropertyNames[static_cast<int>(property)]);
}

bool TranslationTable::allows(const Control &control, Property property) {
  if (!kindAllows(control.kind, property))
    return false;
  // Texts need no placement. Geometry needs a placed control as well as a fitting kind: Width
  // passes for LNowaNameGame, which placedIn made, while a panel not marked as placed is turned
  // down.
  return !isGeometry(property) || control.placed;
}

// Answers with the reason, or with an empty text when the attribute may be set. setProperties
// relies on a name unknown to property never getting the empty answer: it dereferences the
// property right afterwards. The tests run from the particular reasons to the general sentence at
// the end, so a new reason belongs before that.
QString TranslationTable::refusal(const Control &control, QStringView attribute) {
  const std::optional<Property> known = property(attribute);
  if (!known) {
    const QString reason = forbiddenReason(Ascii::upper(attribute.toString()));
    return reason.isEmpty() ? QStringLiteral("not a property a translation sets") : reason;
  }
  if (allows(control, *known))
    return QString();
  if (control.kind == Kind::EditField && *known == Property::Caption)
    return QStringLiteral("an edit field's content is never set by a translation");
  if (control.kind == Kind::ProgramText && *known == Property::Caption)
    return QStringLiteral("the program writes this control's text");
  // The kind allows geometry yet allows said no, so the control can only be one that is not
  // placed. A window's Width fails the kind test and gets the last sentence instead: "Width is not
  // set on a window".
  if (isGeometry(*known) && kindAllows(control.kind, *known))
    return QStringLiteral("this control is placed by its layout");
  return QStringLiteral("%1 is not set on %2").arg(propertyName(*known), kindName(control.kind));
}

// Counts in QString's 16-bit units. 0 stands for no limit, not for an empty text: geometry
// properties carry no text, and capped returns its input for them.
qsizetype TranslationTable::maxLength(Property property) {
  switch (property) {
  case Property::Caption:
  case Property::Title:
    return kMaxCaptionLength;
  case Property::Hint:
    return kMaxHintLength;
  default:
    return 0;
  }
}

QString TranslationTable::capped(const QString &text, Property property) {
  const qsizetype cap = maxLength(property);
  if (cap == 0 || text.size() <= cap)
    return text;
  qsizetype end = cap;
  // A character outside the 16-bit range takes two units. If the cut falls between them the first
  // is dropped too, so no half character is left: with a cap of 200 and a pair at indexes 199 and
  // 200, 199 units remain.
  if (text[end - 1].isHighSurrogate())
    --end;
  return text.left(end);
}

QString TranslationTable::markup(const QString &text) {
  // What Qt's rich text takes for a tag: "<" with a name (or "/" and a name, "!", "?") up to a
  // ">".
  static const QRegularExpression tag(QStringLiteral("<\\s*[/!?]?\\s*[A-Za-z!-][^<>]*>"));
  // Finds the first tag and no more; one example is enough for a note. A b in angle brackets
  // matches, with or without a slash or spaces, while "x < 5 and y > 3" does not, because a digit
  // cannot begin the name.
  const QRegularExpressionMatch match = tag.match(text);
  if (!match.hasMatch())
    return QString();
  QString piece = match.captured(0);
  // 37 characters and three dots make 40, the longest piece quoted whole.
  if (piece.size() > 40)
    piece = piece.left(37) + QStringLiteral("...");
  return piece;
}

namespace {

QString pixels(int count) {
  return count == 1 ? QStringLiteral("1 pixel") : QStringLiteral("%1 pixels").arg(count);
}

} // namespace

// Remarks on a value without changing it; an empty answer means that there is nothing to say. Each
// attribute is judged by itself, as a file may give any of the four alone: with Left 500 and Width
// 100 in the 568-pixel game dialog neither value passes the edge, though together they reach 600.
QString TranslationTable::geometryNote(const Control &control, Property property, int value) {
  if (!control.placed)
    return QString();
  // Left is measured along the width and Top along the height, so a position picks the same side
  // as the matching size.
  const bool width = property == Property::Width || property == Property::Left;
  const int area = width ? control.areaWidth : control.areaHeight;
  const QString areaText = pixels(area);
  switch (property) {
  case Property::Width:
  case Property::Height:
    // Tested before the area, so a value gets at most one remark, and it also applies where the
    // area's size is 0.
    if (value < kMinUsableSize)
      return QStringLiteral("%1 is too small to use the control: it keeps the size it needs")
          .arg(pixels(value));
    // A size equal to the area still fits: 568 draws no remark here in the game dialog, 569 does.
    if (area > 0 && value > area)
      return QStringLiteral("larger than the %1 it lies in (%2): it is kept inside")
          .arg(width ? QStringLiteral("width") : QStringLiteral("height"), areaText);
    return QString();
  case Property::Left:
  case Property::Top:
    // At the area's edge nothing of the control would show, hence the comparison includes
    // equality, unlike the one for sizes.
    if (area > 0 && value >= area)
      return QStringLiteral("outside the %1 it lies in (%2): it is kept inside")
          .arg(width ? QStringLiteral("width") : QStringLiteral("height"), areaText);
    return QString();
  default:
    return QString();
  }
}
