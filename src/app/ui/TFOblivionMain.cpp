/*
 * Builds the main window's widgets in code and takes them apart again. The constructor runs the
 * build steps, which store each control in a member, then the connect steps, which rely on those
 * members, then FormCreate, which gives the window its size and loads settings and games. Mouse,
 * key, resize and move events of the tree, its panel, the search strip and the banner come back
 * through the window's own eventFilter, installed here. The destructor undoes the parts that refer
 * to Tree before the members and child widgets go.
 */
#include "TFOblivionMain.h"

#include "TAboutBox.h"
#include "TStatusBarIni.h"
#include "TZAnulujClose.h"
#include "games/ui/TFNowaGra.h"
#include "ini/IniTreeModel.h"
#include "ini/ui/TFKopieZapasowe.h"
#include "languages/ui/TFVerLanguage.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Mnemonics.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// The text has a short part, a "|", and then a long part with inline marks such as [B] and []; an
// edit has to keep both the bar and the marks.
const QString kWindowHint = QStringLiteral(
    "Pomoc pod F1|Ten program  - [B]VELDR_INI []służy do modyfikacji dowolnego pliku "
    "konfiguracyjnego  [B](.INI lub .CFG)[],  jednak ze względu na oferowane możliwości, "
    "sugerowane jest modyfikowanie pliku .ini gry [B]TES IV Oblivion \r\n\r\nNie wymaga opłat czy "
    "rejestracji[], mile widziane komentarze, uwagi oraz propozycje zmian i "
    "udoskonaleń.\r\n\r\n[B]Jak działa:\r\n[]Jeżeli masz zainstalowaną grę [B]TES IV Oblivion[] "
    "program szuka katalogu w którym przechowywany jest plik [B]Oblivion.ini []i wczytuje go do "
    "listy, tworząc drzewo kluczy i podkluczy.\r\n[B]LPM []- zaznacza sekcję  lub klucz. W oknie "
    "pod drzewem kluczy wyświetlany jest dodatkowy opis klucza, który można dowolnie edytować i "
    "zapisywać z podręcznego menu ([B]PPM)\r\nPPM []- na zaznaczonym kluczu lub podkluczu - "
    "podręczne menu oferujące dodatkowe możliwości modyfikacji.\r\n\r\nW dolnej części okna "
    "programu wyświetlany jest numer i nazwa klucza.");

const QString kTreeHint = QStringLiteral(
    "Drzewo sekcji i kluczy pliku INI|Lista sekcji i kluczy pliku INI\r\n\r\nDla aktywnej linii "
    "wyświetlana jest nazwa sekcji / klucza.\r\n\r\nJeżeli nie jest dostępna informacja o "
    "właściwościach tego klucza, nazwa ta wyświetlana jest w kolorze czerwonym.\r\n\r\nMożna "
    "przejść do okna opisu klucza i uzupełnić informacje.\r\n\r\nPPM - podręczne menu zawiera "
    "opcje: \r\n          zwiń / rozwiń drzewo pliku INI\r\n          dodaj/duplikuj sekcję/ klucz "
    "\r\n          kasuj zaznaczony klucz \r\n          przesuń klucz\r\n\r\nPodwójny klik - "
    "edycja klucza i jego wartości");

const QString kDescriptionHint = QStringLiteral(
    "Dodatkowy opis i uwagi do wybranego klucza sekcji|Dodatkowy opis i uwagi do wybranego "
    "klucza sekcji\r\n\r\n[B][NAVY]PPM - []Podręczne menu wyboru innych opisów kluczy pliku INI "
    "gry.");

// States the same rule about "*" as kFragmentHint below, so the two texts have to change together.
const QString kSearchTextHint = QStringLiteral(
    "Szukaj tekstu w liniach pliku|Szukanie linii (sekcji albo klucza z wartością), w której "
    "występuje wpisany tekst. Wyszukiwanie zaczyna się od zaznaczonej linii i kończy na ostatniej "
    "(lub pierwszej) linii pliku. Znak * zastępuje dowolne znaki tylko przy zaznaczonym polu "
    "„Uwzględnij tylko całe nazwy”.");

// Without "whole names" the text is looked for anywhere in a line and "*" is a plain character;
// with it the whole line, value included, must match the pattern (MatchWildcard).
const QString kFragmentHint = QStringLiteral(
    "Zaznaczone: cała linia musi pasować do wzorca, a * zastępuje dowolne znaki. Niezaznaczone: "
    "szukany jest fragment linii, a * to zwykły znak.|[BU]Uwzględnij tylko całe nazwy\r\n\r\n"
    "[]Bez zaznaczenia szukany jest wpisany tekst w dowolnym miejscu linii; znak * jest wtedy "
    "zwykłym znakiem.\r\n\r\nPo zaznaczeniu cała linia, razem z wartością klucza, musi pasować "
    "do wzorca, w którym * zastępuje dowolny ciąg znaków:\r\n[B][RED]XXX[][BLACK] - linia to "
    "dokładnie XXX,\r\n[B][RED]XXX*[][BLACK] - linia zaczyna się od XXX,\r\n[B][RED]*XXX[][BLACK] "
    "- linia kończy się na XXX,\r\n[B][RED]*XXX*[][BLACK] - XXX występuje w dowolnym miejscu "
    "linii.\r\n\r\nNa przykład [B]uGrid*[] znajduje linię uGridsToLoad=5, a [B]*ToLoad[] jej nie "
    "znajduje, bo linia kończy się wartością =5; [B]*ToLoad*[] ją znajduje.");

const QString kKeyPanelHint =
    QStringLiteral("Okno edycji klucza  i jego wartości|Okno edycji klucza  i jego wartości");
const QString kMovePanelHint =
    QStringLiteral("Okno zmiany położenia sekcji lub klucza.|Okno zmiany położenia sekcji lub "
                   "klucza.\r\nOkno można przesuwać.");
const QString kDiffPanelHint = QStringLiteral(
    "Naciśnij F1|[BU]Lista znalezionych różnic w plikach INI\r\n\r\n[]Kliknij dwukrotnie na "
    "pozycji listy - klucz zostanie znaleziony w pliku INI,  sterowanie przeniesione do okna  "
    "listy kluczy INI.\r\nAby przenieść wartość klucza naciśnij [B][NAVY]PPM[][BLACK] i wybierz "
    "Kopiuj wartość .\r\n\r\nMożna przesunąć okno.");

// Sizes are in pixels, not points, so that text keeps its proportion to the fixed pixel sizes of
// the tool bar and the search strip whatever the font DPI is.
QFont makeFont(const char *family, int pixelSize, bool bold = false) {
  QFont font{QLatin1String(family)};
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Sets both roles because labels paint with WindowText and entry fields with Text. Given without a
// colour group, each role changes for the active, inactive and disabled states alike, so the
// colour also stays on a disabled widget.
void setTextColour(QWidget *widget, const QColor &colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

// Hands back the same pointer with its own type, so a control can be created, named and stored in
// its member in one expression. Names have to be Latin-1.
template <typename T> T *named(T *object, const char *name) {
  object->setObjectName(QLatin1String(name));
  return object;
}

// The menu owns the new action; the member that receives the pointer must not delete it. A "&" in
// the caption marks the access letter.
QAction *addItem(QMenu *menu, const char *name, const QString &caption) {
  return named(menu->addAction(caption), name);
}

QMenu *addSubMenu(QMenu *menu, const char *name, const QString &caption) {
  return named(menu->addMenu(caption), name);
}

// The tool bar's row has spacing 0 and uses these blanks instead, so each gap can have its own
// width, or none.
QWidget *spacer(QWidget *parent, int width) {
  auto *blank = new QWidget(parent);
  blank->setFixedWidth(width);
  return blank;
}

// The banner at the right end of the search strip.
QPixmap banner() {
  // A new QPixmap holds undefined pixels; the gradient fill covers the whole rectangle, so none of
  // them show. The size has to agree with the resize of ImageCC in buildSearchPanel.
  QPixmap pixmap(204, 100);
  QPainter painter(&pixmap);
  // The colour runs from the top left corner to the bottom right one. Halfway, at (102, 50), green
  // has risen from 0 to 64 while blue stays at 128.
  QLinearGradient gradient(0, 0, 204, 100);
  gradient.setColorAt(0, QColor(0, 0, 128));
  gradient.setColorAt(1, QColor(0, 128, 128));
  painter.fillRect(pixmap.rect(), gradient);
  painter.setPen(Qt::white);
  painter.setFont(makeFont("Times New Roman", 28, true));
  // The two lines of text have bands of their own: this one covers rows 8 to 57, the next one rows
  // 58 to 87.
  painter.drawText(QRect(0, 8, 204, 50), Qt::AlignCenter, QStringLiteral("VELDR_INI"));
  painter.setFont(makeFont("Tahoma", 12));
  painter.drawText(QRect(0, 58, 204, 30), Qt::AlignCenter, QStringLiteral("TES IV Oblivion"));
  return pixmap;
}

} // namespace

// m_instance is constructed from m_instanceTitle, so the class has to declare the title first:
// members are initialised in declaration order, not in the order written here. The same title
// names the channel on which a second copy hands over a file, so both copies must arrive at the
// same application name, which has to be set before the window is made.
TFOblivionMain::TFOblivionMain(const StartupSettings &settings, QWidget *parent)
    : QMainWindow(parent), Settings(settings),
      m_instanceTitle(QApplication::applicationName().isEmpty() ? QStringLiteral("VELDR_INI")
                                                                : QApplication::applicationName()),
      m_instance(m_instanceTitle) {
  setObjectName(QStringLiteral("FOblivionMain"));
  setWindowTitle(QStringLiteral("Plik konfiguracyjny gry: "));
  setFont(makeFont("Tahoma", 11));
  Hints::set(this, kWindowHint);

  auto *central = named(new QWidget(this), "PG1");
  auto *column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(central);

  // The order matters: a step uses members that earlier ones assigned. connectKeyboard, for
  // example, needs Zakocz1 and PorownajDomyslny from buildMenus, TreeViewINI and KasujLinie from
  // buildWorkArea, and SearchText from buildSearchPanel.
  buildMenus();
  buildToolBar(central);
  buildWorkArea(central);
  buildSearchPanel(central);
  column->addWidget(APTBar);
  // Only PG2 has a stretch factor. APTBar and PG3 are fixed at 27 and 102 pixels, so a change of
  // the window's height goes to the tree and the description.
  column->addWidget(PG2, 1);
  column->addWidget(PG3);

  StatusBarIni = new TStatusBarIni(this);
  setStatusBar(StatusBarIni);
  buildKeyPanel();
  buildMovePanel();
  buildDescriptionPanel();
  connectLineCommands();
  connectSearchCommands();
  connectGameCommands();
  buildDifferencePanel();
  buildTweakCommands();

  connectAppearanceCommands();
  connectLanguageCommands();
  connectKeyboard();

  // Runs after everything is built and connected, since it sets texts, sizes and visibility on the
  // controls and may load a game. In a second copy it returns early, but the constructor still
  // goes on to the dialogs below.
  FormCreate();

  // These dialogs do not exist while FormCreate runs, so nothing it reaches may use them. They are
  // in place by the first showing, when showEvent applies the saved language.
  AboutBox = new TAboutBox(this);
  ZAnulujClose = new TZAnulujClose(this);
  FNowaGra = new TFNowaGra(this);
  FVerLanguage = new TFVerLanguage(this);
  FKopieZapasowe = new TFKopieZapasowe(this);
}

// Work that needs live widgets has to be done in this body: after it the members are destroyed,
// and then the base class deletes the remaining children. saveWindowState sets m_stateSaved, so a
// window that was closed normally is not saved a second time, and one that was never shown, as in
// a second copy, leaves the stored place alone. Unlike closeEvent, a description that cannot be
// written no longer stops the end.
TFOblivionMain::~TFOblivionMain() {
  // The window state is kept also when the program ends without a close, as long as the window
  // was ever shown.
  if (m_shownOnce && !m_stateSaved)
    saveWindowState();
  // A description still being typed is written while the window is whole.
  Guarded(this, [this] { postPendingDescription(); });
  // Off the screen first, so that the window is not seen while its history and model are taken
  // away.
  hide();
  // The undo history goes quietly: its steps name lines of Tree, and the buttons it updates may
  // be gone before it.
  UndoStack->disconnect(this);
  delete UndoStack;
  // The model listens to Tree, which goes before the window's children do.
  TreeViewINI->setModel(nullptr);
  // The view does not own its model. Deleting it here also takes it off the window's list of
  // children, so it is not deleted again with them.
  delete TreeModel;
}

// Makes the menu bar and its items. Of the plain commands only Zakocz1 gets its handler here;
// Czcionka1, TloTree1 and InfoProgram get theirs in connectAppearanceCommands.
void TFOblivionMain::buildMenus() {
  MainMenuINI = named(new QMenuBar(this), "MainMenuINI");
  setMenuBar(MainMenuINI);

  Gra1 = named(MainMenuINI->addMenu(QStringLiteral("&Gra")), "Gra1");
  const QString gameHint = QStringLiteral("Wybór gry dla której będziemy edytować plik INI");
  // The hint is set twice because the title in the bar is the menu's action, a separate object
  // from the menu that drops down.
  Hints::set(Gra1, gameHint, false);
  Hints::set(Gra1->menuAction(), gameHint);
  Add1 = addItem(Gra1, "Add1", QStringLiteral("&Dodaj"));
  EditGameMnu = addSubMenu(Gra1, "EditGameMnu", QStringLiteral("&Edytuj"));
  Delete1 = addSubMenu(Gra1, "Delete1", QStringLiteral("&Usuń"));
  EdycjaListyGame = addItem(Gra1, "EdycjaListyGame", QStringLiteral("Edycja &listy gier"));
  Hints::set(EdycjaListyGame,
             QStringLiteral("Edycja pliku INI zawierającego Twoją listę gier w menu Gra "));
  EdycjaListyGame->setVisible(false);
  EdycjaListyGame->setEnabled(false);

  CompareFilesIni = named(MainMenuINI->addMenu(QStringLiteral("P&orównaj INI")), "CompareFilesIni");
  Nowewyszukiwanie1 =
      addItem(CompareFilesIni, "Nowewyszukiwanie1", QStringLiteral("&Nowe wyszukiwanie"));
  Pokawyniki1 = addItem(CompareFilesIni, "Pokawyniki1", QStringLiteral("&Pokaż wyniki"));
  PorownajDomyslny =
      addItem(CompareFilesIni, "PorownajDomyslny", QStringLiteral("Porównaj z &domyślnym"));

  // An action placed directly in the bar, without a menu: a click triggers it at once. SetState(6)
  // enables it only while GameExeExists and DefaultGameActive both hold.
  RunGame = named(MainMenuINI->addAction(QStringLiteral("&Uruchom grę")), "RunGame");

  Inne1 = named(MainMenuINI->addMenu(QStringLiteral("&Inne")), "Inne1");
  // FormCreate shows this submenu only when VerLangActive is 1 in the settings; with any other
  // value the title stays hidden.
  VerLang1 = addSubMenu(Inne1, "VerLang1", QStringLiteral("&Wersje językowe"));
  VerAdd = addItem(VerLang1, "VerAdd", QStringLiteral("&Dodaj"));
  VerEdit = addSubMenu(VerLang1, "VerEdit", QStringLiteral("&Edytuj"));
  VerDel = addSubMenu(VerLang1, "VerDel", QStringLiteral("&Usuń"));
  Czcionka1 = addItem(Inne1, "Czcionka1", QStringLiteral("C&zcionka"));
  TloTree1 = addItem(Inne1, "TloTree1", QStringLiteral("&Kolor tła"));
  InfoProgram = addItem(Inne1, "InfoProgram", QStringLiteral("&O programie"));
  Inne1->addSeparator();
  CoToJest = Hints::createWhatsThisAction(this);
  Inne1->addAction(CoToJest);
  addAction(CoToJest); // F1 works wherever the focus is

  Zakocz1 = named(MainMenuINI->addAction(QStringLiteral("&Wyjście")), "Zakocz1");
  // Leads to close(), and so through closeEvent, which writes a pending description and asks about
  // unsaved changes before the window may go.
  connect(Zakocz1, &QAction::triggered, this, &TFOblivionMain::Zakocz1Click);

  // Every title has its letter in its caption; the items made from names get theirs as their
  // menu opens.
  for (QMenu *menu : {Gra1, CompareFilesIni, Inne1})
    Mnemonics::keepComplete(menu);
  buildDocumentMenus();
}

void TFOblivionMain::buildToolBar(QWidget *central) {
  APTBar = named(new QWidget(central), "APTBar");
  // The 25 pixels of a button plus the row's margin of 1 above and below.
  APTBar->setFixedHeight(27);
  auto *row = new QHBoxLayout(APTBar);
  row->setContentsMargins(0, 1, 0, 1);
  row->setSpacing(0);

  auto toolButton = [this](const char *name, QStyle::StandardPixmap icon, const QString &hint) {
    auto *button = named(new QToolButton(APTBar), name);
    button->setIcon(style()->standardIcon(icon));
    button->setFixedSize(27, 25);
    button->setAutoRaise(true);
    Hints::set(button, hint);
    return button;
  };
  BWczytajPolik =
      toolButton("BWczytajPolik", QStyle::SP_DialogOpenButton,
                 QStringLiteral("Wczytaj plik konfiguracyjny|Wczytaj plik konfiguracyjny"));
  BZapiszPolik =
      toolButton("BZapiszPolik", QStyle::SP_DialogSaveButton,
                 QStringLiteral("Zapisz plik konfiguracyjny|Zapisz plik konfiguracyjny"));
  connect(BWczytajPolik, &QToolButton::clicked, this, &TFOblivionMain::CzytajVELDRIniExecute);
  // The lambda drops the bool that clicked carries, so it cannot arrive as an argument of
  // Zapisz_INIExecute.
  connect(BZapiszPolik, &QToolButton::clicked, this, [this] { Zapisz_INIExecute(); });
  buildUndoButtons();

  PopupMenuLng = named(new QMenu(this), "PopupMenuLng");
  lngENU = addItem(PopupMenuLng, "lngENU", QStringLiteral("Angielski"));
  lngPLK = addItem(PopupMenuLng, "lngPLK", QStringLiteral("Polski"));
  ABLng = named(new QToolButton(APTBar), "ABLng");
  // Only a starting text: FormCreate replaces it with the code of the active language when
  // LangActive lies within the language list, and leaves it when the list is empty.
  ABLng->setText(QStringLiteral("PLK"));
  ABLng->setFixedSize(45, 25);
  ABLng->setFont(makeFont("Times New Roman", 11, true));
  ABLng->setMenu(PopupMenuLng);
  ABLng->setPopupMode(QToolButton::InstantPopup);
  Hints::set(ABLng, QStringLiteral("Zmień język"));

  LVELDRINI = named(new QLabel(QStringLiteral("   Oblivion.Ini"), APTBar), "LVELDRINI");
  // The path of the file, whatever its folders are named.
  LVELDRINI->setTextFormat(Qt::PlainText);
  LVELDRINI->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  LVELDRINI->setFont(makeFont("Times New Roman", 16, true));
  LVELDRINI->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setTextColour(LVELDRINI, QColor(255, 0, 0));

  row->addWidget(spacer(APTBar, 6));
  row->addWidget(BWczytajPolik);
  row->addWidget(spacer(APTBar, 4));
  row->addWidget(BZapiszPolik);
  row->addWidget(spacer(APTBar, 4));
  // BCofnij and BPonow have to exist by now, which is why buildUndoButtons runs before the row is
  // filled. No spacer stands between them, so they sit together as a pair.
  row->addWidget(BCofnij);
  row->addWidget(BPonow);
  row->addWidget(spacer(APTBar, 4));
  row->addWidget(ABLng);
  row->addWidget(spacer(APTBar, 4));
  // The one stretching entry: the label takes all the width that the fixed-size buttons and
  // spacers leave.
  row->addWidget(LVELDRINI, 1);
}

// Nests the work area as PG2, then SplitterINI, then RPG20 with the tree above RPG22 with the
// description. The pop-up menu and the floating panels are made last.
void TFOblivionMain::buildWorkArea(QWidget *central) {
  PG2 = named(new QWidget(central), "PG2");
  auto *fill = new QVBoxLayout(PG2);
  fill->setContentsMargins(0, 0, 0, 0);

  SplitterINI = named(new QSplitter(Qt::Vertical, PG2), "SplitterINI");
  SplitterINI->setHandleWidth(9);
  // Dragging the handle cannot fold either part away: the description keeps at least its minimum
  // height, which FormCreate sets to 16 for DBMText.
  SplitterINI->setChildrenCollapsible(false);
  SplitterINI->setStyleSheet(QStringLiteral("QSplitter::handle { background: teal; }"));
  fill->addWidget(SplitterINI);

  // A widget created with the splitter as parent joins it at once, in order of creation: RPG20
  // becomes index 0 and RPG22 index 1. The stretch factors below, the setSizes calls and
  // descriptionAreaHeight, which reads index 1, depend on that order.
  RPG20 = named(new QWidget(SplitterINI), "RPG20");
  auto *upper = new QVBoxLayout(RPG20);
  upper->setContentsMargins(0, 0, 0, 0);
  RPG21 = named(new QWidget(RPG20), "RPG21");
  upper->addWidget(RPG21);
  auto *treeFill = new QVBoxLayout(RPG21);
  treeFill->setContentsMargins(0, 0, 0, 0);

  TreeViewINI = named(new QTreeView(RPG21), "TreeViewINI");
  TreeViewINI->setHeaderHidden(true);
  TreeViewINI->setIndentation(19);
  // No editing inside the tree: a double click goes through eventFilter to TreeViewINIDblClick
  // instead.
  TreeViewINI->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Lets the view measure one row and use its height for all, which is quick for long files but
  // holds only while every line is equally tall.
  TreeViewINI->setUniformRowHeights(true);
  TreeViewINI->setMouseTracking(true);
  TreeViewINI->setAttribute(Qt::WA_Hover);
  TreeViewINI->setFont(makeFont("Times New Roman", 16));
  TreeViewINI->setContextMenuPolicy(Qt::CustomContextMenu);
  QPalette treePalette = TreeViewINI->palette();
  // The starting background. TloTree1Click changes the same role, and its colour dialog opens with
  // the value found there.
  treePalette.setColor(QPalette::Base, QColor(240, 251, 255));
  TreeViewINI->setPalette(treePalette);
  Hints::set(TreeViewINI, kTreeHint);
  TreeModel = new IniTreeModel(Tree, this);
  // Has to come before the connection below: setModel gives the view a new selection model, and a
  // connection made to the previous one would no longer report the highlight.
  TreeViewINI->setModel(TreeModel);
  // The memo edits the description of the line the status bar names: while the highlight stands
  // on another line than the last selection step's, it takes no typing until a step runs.
  connect(TreeViewINI->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (treeSelectedNode() != SelectedNode)
      DBMText->setReadOnly(true);
  });
  // Mouse events reach the viewport and key events the tree itself, so both are watched and
  // eventFilter tells them apart. connectKeyboard later adds TreeKeys to the tree; Qt asks the
  // filter installed last first, so a plain Enter is taken there.
  TreeViewINI->viewport()->installEventFilter(this);
  TreeViewINI->installEventFilter(this);
  treeFill->addWidget(TreeViewINI);
  buildChangedFileBar();
  buildByteOrderMarkBar();
  buildNoGamePanel();
  // Dragging the splitter resizes RPG21 but not the window, so resizeEvent does not see it.
  // Through this filter FormResize still fits DragPanelDiff to the tree area.
  RPG21->installEventFilter(this);

  RPG22 = named(new QWidget(SplitterINI), "RPG22");
  auto *lower = new QVBoxLayout(RPG22);
  lower->setContentsMargins(0, 0, 0, 0);
  DBMText = named(new QPlainTextEdit(RPG22), "DBMText");
  Hints::set(DBMText, kDescriptionHint, false);
  lower->addWidget(DBMText);
  // When the splitter's height changes, the tree takes the difference and the description keeps
  // the height the user gave it.
  SplitterINI->setStretchFactor(0, 1);
  SplitterINI->setStretchFactor(1, 0);

  PopupMenutINI = named(new QMenu(TreeViewINI), "PopupMenutINI");
  PopupMenutINI->setCursor(Qt::PointingHandCursor);
  PowrotIDT = addItem(PopupMenutINI, "PowrotIDT", QStringLiteral("Powrót"));
  PopupMenutINI->setDefaultAction(PowrotIDT);
  RozwinListe = addItem(PopupMenutINI, "RozwinListe", QStringLiteral("Rozwiń listę"));
  ZwinListe = addItem(PopupMenutINI, "ZwinListe", QStringLiteral("Zwiń listę"));
  KopiaRow = addItem(PopupMenutINI, "KopiaRow", QStringLiteral("Duplikat"));
  DodajSINI = addItem(PopupMenutINI, "DodajSINI", QStringLiteral("Dodaj linię"));
  DodajKINI = addItem(PopupMenutINI, "DodajKINI", QStringLiteral("Dodaj sublinię"));
  KasujLinie = addItem(PopupMenutINI, "KasujLinie", QStringLiteral("Kasuj linię"));
  PrzeniesWiersz = addItem(PopupMenutINI, "PrzeniesWiersz", QStringLiteral("Przenieś"));
  PrzywrocDomyslna =
      addItem(PopupMenutINI, "PrzywrocDomyslna", QStringLiteral("Przywróć wartość domyślną"));
  DrukujIDT = addItem(PopupMenutINI, "DrukujIDT", QStringLiteral("Drukuj"));
  DrukujIDT->setVisible(false);
  connect(TreeViewINI, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    // For a scroll area the requested position is in viewport coordinates, so it is the viewport
    // that maps it; mapping from the tree itself would be off by its frame.
    PopupMenutINI->popup(TreeViewINI->viewport()->mapToGlobal(at));
  });

  // The movable panels float over the tree area.
  auto floating = [this](const char *name, QSize size, const QString &hint) {
    // The parent is PG2 but no layout holds the panel, so it can be moved freely. Being created
    // after the splitter, it is stacked above it. Without the hide it would appear together with
    // the window.
    auto *panel = named(new DragPanel(PG2), name);
    panel->resize(size);
    Hints::set(panel, hint);
    panel->hide();
    return panel;
  };
  DragPanelKey = floating("DragPanelKey", QSize(359, 153), kKeyPanelHint);
  DragPanelMove = floating("DragPanelMove", QSize(336, 128), kMovePanelHint);
  // Only the width of 360 lasts: FormResize sets the height to that of RPG21 less 10, for example
  // 390 for a tree area of 400, and never below 0.
  DragPanelDiff = floating("DragPanelDiff", QSize(360, 340), kDiffPanelHint);
  DragPanelDiff->setCursor(Qt::PointingHandCursor);
}

// Places the controls of the search strip at fixed positions, without a layout. Only the banner
// moves with the window's width, by placeBanner.
void TFOblivionMain::buildSearchPanel(QWidget *central) {
  PG3 = named(new QWidget(central), "PG3");
  // The banner's 100 pixels and one free pixel above and below it; placeBanner puts it at y = 1.
  PG3->setFixedHeight(102);
  // Children without a font of their own inherit this one, the buttons and check boxes among them;
  // LSearchText sets its own.
  PG3->setFont(makeFont("Times New Roman", 13, true));

  LSearchText = named(new QLabel(QStringLiteral("Szukaj"), PG3), "LSearchText");
  LSearchText->setTextFormat(Qt::PlainText);
  LSearchText->setGeometry(15, 23, 56, 19);
  LSearchText->setFont(makeFont("Times New Roman", 16, true));
  setTextColour(LSearchText, QColor(128, 0, 0));

  SearchText = named(new QLineEdit(PG3), "SearchText");
  SearchText->setGeometry(73, 23, 182, 23);
  Hints::set(SearchText, kSearchTextHint);

  ButtonINIPrev = named(new QPushButton(QStringLiteral("Poprzedni wynik"), PG3), "ButtonINIPrev");
  ButtonINIPrev->setGeometry(261, 22, 134, 25);
  ButtonINIPrev->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  Hints::set(ButtonINIPrev,
             QStringLiteral("Rozpocznij szukanie  wpisanego ciągu znaków|Szukaj w górę"));

  ButtonININext = named(new QPushButton(QStringLiteral("Następny wynik"), PG3), "ButtonININext");
  // placeBanner measures from this button. Its right edge is at 534, so the banner needs a left
  // position of at least 542, which means a strip 747 pixels wide. At the starting width of 907 it
  // stands at 702; at the minimum of 560 it is hidden.
  ButtonININext->setGeometry(401, 22, 134, 25);
  ButtonININext->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  Hints::set(ButtonININext,
             QStringLiteral("Rozpocznij szukanie  wpisanego ciągu znaków|Szukaj w dół"));

  // The ticks of this box and of CBLiterki outlast the run: saveWindowState stores them as 1 or 0
  // and restoreWindowState sets them again at the first showing.
  CBFragment =
      named(new QCheckBox(QStringLiteral("Uwzględnij tylko całe nazwy"), PG3), "CBFragment");
  CBFragment->setGeometry(15, 66, 179, 17);
  Hints::set(CBFragment, kFragmentHint);

  CBLiterki = named(new QCheckBox(QStringLiteral("Uwzględnij wielkość liter"), PG3), "CBLiterki");
  CBLiterki->setGeometry(200, 66, 158, 17);

  ImageCC = named(new QLabel(PG3), "ImageCC");
  ImageCC->setTextFormat(Qt::PlainText);
  ImageCC->setPixmap(banner());
  ImageCC->resize(204, 100);
  // Provisional: connectAppearanceCommands sets the arrow instead when the build names no
  // homepage, as a click then does nothing.
  ImageCC->setCursor(Qt::PointingHandCursor);
  // The strip is watched for its size, which makes placeBanner run, and the banner for the release
  // of the left button, since a QLabel has no click signal.
  PG3->installEventFilter(this);
  ImageCC->installEventFilter(this);
}
