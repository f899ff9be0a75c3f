#include "TFVerLanguage.h"

// QScintilla's headers use Qt's bare keywords, which this program switches off; they come
// before the form, which includes them too.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots

#include "ui_TFVerLanguage.h"

#include "app/Messages.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/FileNames.h"
#include "platform/FileState.h"
#include "platform/StagedFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kBrowseTitle = QStringLiteral("Przeglądaj");
const QString kOpenTitle = QStringLiteral("Pobierz plik *.XML");
const QString kSaveTitle = QStringLiteral("Zapisz plik *.XML");
// A filter is written as caption and pattern in turn, parted by "|"; the save filter below holds
// two such pairs.
const QString kOpenFilter = QStringLiteral(" (*.xml)|*.XML");
const QString kSaveFilter = QStringLiteral(" (*.xml)|*.XML| (*.txt)|*.TXT");
// Without its dot: it is handed to the dialogs as the default extension and compared with what
// follows the last dot in withXmlExtension.
const QString kXml = QStringLiteral("xml");

constexpr int kSaveQuestion = 20;     // "Zapisać ?"
constexpr int kOverwriteQuestion = 6; // "Ten plik istnieje - nadpisać ?"
constexpr int kEdgeColumn = 128;
constexpr int kFieldGap = 4; // between a caption and its field
constexpr int kRowGap = 12;  // between a field and what follows it in its row
constexpr int kMinFieldWidth = 120;

// Both values go in with one arg() call, so a path that itself contains "%2" is shown as it is and
// does not swallow the reason.
QString cannotRead(const QString &path, const QString &reason) {
  return ErrorText::text("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
}

// The file name may be empty: callers pass what existingFile returns, which is empty when the
// field names no file.
FileDialogOptions dialogOptions(const QString &title, const QString &filter,
                                const QString &startDir, const QString &fileName) {
  FileDialogOptions options;
  options.title = title;
  options.filter = filter;
  options.defaultExtension = kXml;
  options.startDir = startDir;
  options.fileName = fileName;
  return options;
}

} // namespace

// ---- the find and replace dialogs ---------------------------------------------------------------

TVerFindDialog::TVerFindDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("VerFindDialog"));
  setWindowTitle(QStringLiteral("Znajdź"));
  // The editor stays usable while the dialog is open, so a found text can be edited and the search
  // carried on.
  setModal(false);
  auto *label = new QLabel(QStringLiteral("Znajdź:"), this);
  label->setObjectName(QStringLiteral("FindLabel"));
  label->setTextFormat(Qt::PlainText);
  FindText = new QLineEdit(this);
  FindText->setObjectName(QStringLiteral("FindText"));
  label->setBuddy(FindText);
  MatchCase = new QCheckBox(QStringLiteral("Uwzględniaj wielkość liter"), this);
  MatchCase->setObjectName(QStringLiteral("MatchCase"));
  WholeWord = new QCheckBox(QStringLiteral("Tylko całe wyrazy"), this);
  WholeWord->setObjectName(QStringLiteral("WholeWord"));
  auto *direction = new QGroupBox(QStringLiteral("Kierunek"), this);
  direction->setObjectName(QStringLiteral("Direction"));
  // The two radio buttons share the group box as parent, which makes them exclude each other;
  // VerSearchNextClick relies on that pair when it sets a direction from outside.
  DirectionUp = new QRadioButton(QStringLiteral("W górę"), direction);
  DirectionUp->setObjectName(QStringLiteral("DirectionUp"));
  DirectionDown = new QRadioButton(QStringLiteral("W dół"), direction);
  DirectionDown->setObjectName(QStringLiteral("DirectionDown"));
  DirectionDown->setChecked(true);
  auto *directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(DirectionUp);
  directionLayout->addWidget(DirectionDown);
  FindNextButton = new QPushButton(QStringLiteral("Znajdź następny"), this);
  FindNextButton->setObjectName(QStringLiteral("FindNextButton"));
  // Enter in the text field presses this button, so a search needs no mouse.
  FindNextButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));

  auto *grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(FindText, 0, 1, 1, 2);
  grid->addWidget(FindNextButton, 0, 3);
  grid->addWidget(MatchCase, 1, 0, 1, 2);
  grid->addWidget(direction, 1, 2, 2, 1);
  grid->addWidget(CancelButton, 1, 3);
  grid->addWidget(WholeWord, 2, 0, 1, 2);
  // Rejecting only hides the dialog. Its fields keep their values, and the arrow buttons and F3 go
  // on searching with them while it is closed.
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the widgets anew at each call, so a change in the dialog counts from the very next search,
// without any confirmation.
VerSearchOptions TVerFindDialog::options() const {
  return {.text = FindText->text(),
          .matchCase = MatchCase->isChecked(),
          .wholeWord = WholeWord->isChecked(),
          .down = DirectionDown->isChecked()};
}

TVerReplaceDialog::TVerReplaceDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("VerReplaceDialog"));
  setWindowTitle(QStringLiteral("Zamień"));
  setModal(false);
  auto *findLabel = new QLabel(QStringLiteral("Znajdź:"), this);
  findLabel->setObjectName(QStringLiteral("FindLabel"));
  findLabel->setTextFormat(Qt::PlainText);
  FindText = new QLineEdit(this);
  FindText->setObjectName(QStringLiteral("FindText"));
  findLabel->setBuddy(FindText);
  auto *replaceLabel = new QLabel(QStringLiteral("Zamień na:"), this);
  replaceLabel->setObjectName(QStringLiteral("ReplaceLabel"));
  replaceLabel->setTextFormat(Qt::PlainText);
  ReplaceText = new QLineEdit(this);
  ReplaceText->setObjectName(QStringLiteral("ReplaceText"));
  replaceLabel->setBuddy(ReplaceText);
  MatchCase = new QCheckBox(QStringLiteral("Uwzględniaj wielkość liter"), this);
  MatchCase->setObjectName(QStringLiteral("MatchCase"));
  WholeWord = new QCheckBox(QStringLiteral("Tylko całe wyrazy"), this);
  WholeWord->setObjectName(QStringLiteral("WholeWord"));
  // One box stands for the direction here, and only the find button heeds it: DoReplaceText works
  // forwards whatever it says.
  Down = new QCheckBox(QStringLiteral("Szukaj w dół"), this);
  Down->setObjectName(QStringLiteral("Down"));
  Down->setChecked(true);
  FindNextButton = new QPushButton(QStringLiteral("Znajdź następny"), this);
  FindNextButton->setObjectName(QStringLiteral("FindNextButton"));
  FindNextButton->setDefault(true);
  ReplaceButton = new QPushButton(QStringLiteral("Zamień"), this);
  ReplaceButton->setObjectName(QStringLiteral("ReplaceButton"));
  ReplaceAllButton = new QPushButton(QStringLiteral("Zamień wszystko"), this);
  ReplaceAllButton->setObjectName(QStringLiteral("ReplaceAllButton"));
  CancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));

  auto *grid = new QGridLayout(this);
  grid->addWidget(findLabel, 0, 0);
  grid->addWidget(FindText, 0, 1);
  grid->addWidget(FindNextButton, 0, 2);
  grid->addWidget(replaceLabel, 1, 0);
  grid->addWidget(ReplaceText, 1, 1);
  grid->addWidget(ReplaceButton, 1, 2);
  grid->addWidget(MatchCase, 2, 0, 1, 2);
  grid->addWidget(ReplaceAllButton, 2, 2);
  grid->addWidget(WholeWord, 3, 0, 1, 2);
  grid->addWidget(CancelButton, 3, 2);
  grid->addWidget(Down, 4, 0, 1, 2);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

VerSearchOptions TVerReplaceDialog::options() const {
  return {.text = FindText->text(),
          .matchCase = MatchCase->isChecked(),
          .wholeWord = WholeWord->isChecked(),
          .down = Down->isChecked()};
}

// ---- the window ---------------------------------------------------------------------------------

TFVerLanguage::TFVerLanguage(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FVerLanguage>()) {
  m_ui->setupUi(this);
  Splitter1 = m_ui->Splitter1;
  PanelTop = m_ui->PanelTop;
  PanelEdit = m_ui->PanelEdit;
  ToolBar1 = m_ui->ToolBar1;
  Label1 = m_ui->Label1;
  EVerLang = m_ui->EVerLang;
  Label2 = m_ui->Label2;
  LabEdit = m_ui->LabEdit;
  Label3 = m_ui->Label3;
  EVerXML = m_ui->EVerXML;
  VerSBAdd = m_ui->VerSBAdd;
  VerSynEdit = m_ui->VerSynEdit;
  OpenButton = m_ui->OpenButton;
  SaveButton = m_ui->SaveButton;
  UndoButton = m_ui->UndoButton;
  JvSpeedButton1 = m_ui->JvSpeedButton1;
  SBFont = m_ui->SBFont;
  JvSpeedButton2 = m_ui->JvSpeedButton2;
  JvSpeedButton3 = m_ui->JvSpeedButton3;
  VerSearchPrev = m_ui->VerSearchPrev;
  VerSearchNext = m_ui->VerSearchNext;

  m_format.encoding = "windows-1250";
  m_langRight = EVerLang->geometry().right();
  m_xmlRight = EVerXML->geometry().right();
  m_label2Left = Label2->x();
  m_saveLeft = VerSBAdd->x();

  // The top panel keeps its height when the window grows; the editor takes the rest.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({97, height() - 97 - Splitter1->handleWidth()});
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  setSizeGripEnabled(true);

  QStyle *look = style();
  VerSBAdd->setIcon(look->standardIcon(QStyle::SP_DialogApplyButton));
  OpenButton->setIcon(themeIcon("document-open", look, QStyle::SP_DialogOpenButton));
  SaveButton->setIcon(themeIcon("document-save", look, QStyle::SP_DialogSaveButton));
  UndoButton->setIcon(themeIcon("edit-undo", look, QStyle::SP_ArrowBack));
  JvSpeedButton1->setIcon(themeIcon("edit-redo", look, QStyle::SP_ArrowForward));
  SBFont->setIcon(QIcon::fromTheme(QStringLiteral("preferences-desktop-font")));
  JvSpeedButton2->setIcon(themeIcon("edit-find", look, QStyle::SP_FileDialogContentsView));
  JvSpeedButton3->setIcon(themeIcon("edit-find-replace", look, QStyle::SP_FileDialogDetailedView));
  VerSearchPrev->setIcon(themeIcon("go-up", look, QStyle::SP_ArrowUp));
  VerSearchNext->setIcon(themeIcon("go-down", look, QStyle::SP_ArrowDown));

  EVerXMLBrowse = new QAction(look->standardIcon(QStyle::SP_DirOpenIcon), kBrowseTitle, EVerXML);
  EVerXMLBrowse->setObjectName(QStringLiteral("EVerXMLBrowse"));
  EVerXML->addAction(EVerXMLBrowse, QLineEdit::TrailingPosition);
  // The open and save dialogs' titles, which a translation reaches by these names; the browse
  // dialog is titled as its button.
  OpenDialog = DialogTitle(this, "OpenDialog", kOpenTitle);
  SaveDialog = DialogTitle(this, "SaveDialog", kSaveTitle);

  Hints::set(EVerLang, QStringLiteral("Nazwa języka w menu|[]Nazwa języka w menu"));
  Hints::set(LabEdit, QStringLiteral("Skrót nazwy języka|[]Skrót nazwy języka"));
  Hints::set(EVerXML, QStringLiteral("Ścieżka|[]Ścieżka dostępu do pliku  tłumaczenia  *.XML"));
  Hints::set(VerSBAdd, QStringLiteral("Zapisz zmiany|[]Zapisz zmiany"));
  Hints::set(OpenButton, QStringLiteral("Pobierz plik *.XML|[]Pobierz plik *.XML"));
  Hints::set(SaveButton, QStringLiteral("Zapisz plik *.XML|[]Zapisz plik *.XML"));
  Hints::set(UndoButton, QStringLiteral("Cofnij zmiany|[]Cofnij zmiany"));
  Hints::set(JvSpeedButton1, QStringLiteral("Przywróć zmiany|[]Przywróć zmiany"));
  Hints::set(SBFont, QStringLiteral("Zmiana czcionki|[]Zmiana czcionki"));
  Hints::set(JvSpeedButton2, QStringLiteral("Szukaj ciągu znaków|[]Szukaj ciągu znaków"));
  Hints::set(JvSpeedButton3, QStringLiteral("Podmień ciąg znaków|[]Podmień ciąg znaków"));
  Hints::set(VerSearchPrev, QStringLiteral("Do góry|[]Do góry"));
  Hints::set(VerSearchNext, QStringLiteral("Na dół|[]Na dół"));

  // F1 and Shift+F1 within this window: the main window's command is blocked while it is open.
  QAction *whatsThis = Hints::createWhatsThisAction(this);
  whatsThis->setObjectName(QStringLiteral("FVerLanguageCoToJest"));
  whatsThis->setShortcutContext(Qt::WindowShortcut);
  addAction(whatsThis);

  // The editor: XML colouring, no brace matching, line numbers, the edge at column 128.
  VerSynXML = new QsciLexerXML(VerSynEdit);
  VerSynXML->setObjectName(QStringLiteral("VerSynXML"));
  VerSynEdit->setUtf8(true);
  VerSynEdit->setLexer(VerSynXML);
  VerSynEdit->setBraceMatching(QsciScintilla::NoBraceMatch);
  VerSynEdit->setMarginType(0, QsciScintilla::NumberMargin);
  VerSynEdit->setMarginLineNumbers(0, true);
  VerSynEdit->setEdgeMode(QsciScintilla::EdgeLine);
  VerSynEdit->setEdgeColumn(kEdgeColumn);
  VerSynEdit->setEolMode(QsciScintilla::EolWindows);
  VerSynEdit->setWrapMode(QsciScintilla::WrapNone);
  // Courier New where it exists; Liberation Mono has its metrics.
  QFont font;
  font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
  font.setPixelSize(13);
  applyFont(font);

  EditPopupMenu = new QMenu(this);
  EditPopupMenu->setObjectName(QStringLiteral("EditPopupMenu"));
  PowrotItm = EditPopupMenu->addAction(QStringLiteral("Powrót"));
  PowrotItm->setObjectName(QStringLiteral("PowrotItm"));
  CutItm = EditPopupMenu->addAction(QStringLiteral("Wytnij"));
  CutItm->setObjectName(QStringLiteral("CutItm"));
  CopyItm = EditPopupMenu->addAction(QStringLiteral("Kopiuj"));
  CopyItm->setObjectName(QStringLiteral("CopyItm"));
  PasteItm = EditPopupMenu->addAction(QStringLiteral("Wklej"));
  PasteItm->setObjectName(QStringLiteral("PasteItm"));
  // The keys are the editor's own; the menu only shows them.
  CutItm->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  CopyItm->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  PasteItm->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  for (QAction *item : {CutItm, CopyItm, PasteItm})
    item->setShortcutContext(Qt::WidgetShortcut);
  VerSynEdit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VerSynEdit, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { EditPopupMenu->popup(VerSynEdit->mapToGlobal(at)); });
  // Every handler runs inside the guard: an error is shown and ends the handler, never crossing
  // a signal.
  const auto guarded = [this](auto handler) {
    return [this, handler] { Guarded(this, [&] { handler(); }); };
  };
  connect(CutItm, &QAction::triggered, this, guarded([this] { CutItmClick(); }));
  connect(CopyItm, &QAction::triggered, this, guarded([this] { CopyItmClick(); }));
  connect(PasteItm, &QAction::triggered, this, guarded([this] { PasteItmClick(); }));

  FindDialog = new TVerFindDialog(this);
  ReplaceDialog = new TVerReplaceDialog(this);
  connect(FindDialog->FindNextButton, &QPushButton::clicked, this,
          guarded([this] { DoFindText(false); }));
  connect(ReplaceDialog->FindNextButton, &QPushButton::clicked, this,
          guarded([this] { DoFindText(true); }));
  connect(ReplaceDialog->ReplaceButton, &QPushButton::clicked, this,
          guarded([this] { DoReplaceText(false); }));
  connect(ReplaceDialog->ReplaceAllButton, &QPushButton::clicked, this,
          guarded([this] { DoReplaceText(true); }));

  connect(EVerLang, &QLineEdit::textChanged, this, guarded([this] { EVerLangChange(); }));
  connect(LabEdit, &QLineEdit::textChanged, this, guarded([this] { LabEditChange(); }));
  connect(EVerXML, &QLineEdit::textChanged, this, guarded([this] { EVerXMLChange(); }));
  connect(EVerXMLBrowse, &QAction::triggered, this, guarded([this] {
            const QString picked = Dialogs::instance().openFileName(
                this, dialogOptions(EVerXMLBrowse->text(), kOpenFilter, startDir(),
                                    existingFile(EVerXML->text())));
            if (!picked.isEmpty())
              EVerXMLAfterDialog(picked);
          }));
  connect(VerSBAdd, &QToolButton::clicked, this, guarded([this] { VerSBAddClick(); }));
  connect(OpenButton, &QToolButton::clicked, this, guarded([this] { OpenButtonClick(); }));
  connect(SaveButton, &QToolButton::clicked, this, guarded([this] { SaveButtonClick(); }));
  connect(UndoButton, &QToolButton::clicked, this, guarded([this] { UndoButtonClick(); }));
  connect(JvSpeedButton1, &QToolButton::clicked, this, guarded([this] { JvSpeedButton1Click(); }));
  connect(SBFont, &QToolButton::clicked, this, guarded([this] { SBFontClick(); }));
  connect(JvSpeedButton2, &QToolButton::clicked, this, guarded([this] { JvSpeedButton2Click(); }));
  connect(JvSpeedButton3, &QToolButton::clicked, this, guarded([this] { JvSpeedButton3Click(); }));
  connect(VerSearchPrev, &QToolButton::clicked, this,
          guarded([this] { VerSearchNextClick(false); }));
  connect(VerSearchNext, &QToolButton::clicked, this,
          guarded([this] { VerSearchNextClick(true); }));

  // The tool bar's commands by keyboard, wherever the focus is in the window. F3 and Shift+F3
  // search as the arrow buttons do once a search dialog has been opened; before that they open
  // the find dialog.
  const auto shortcut = [this, &guarded](const QKeySequence &keys, auto handler) {
    auto *key = new QShortcut(keys, this);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, guarded(handler));
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OpenButtonClick(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveButtonClick(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { JvSpeedButton2Click(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { JvSpeedButton3Click(); });
  for (const bool down : {true, false})
    shortcut(down ? QKeySequence(Qt::Key_F3) : QKeySequence(Qt::SHIFT | Qt::Key_F3), [this, down] {
      if ((down ? VerSearchNext : VerSearchPrev)->isEnabled())
        VerSearchNextClick(down);
      else
        JvSpeedButton2Click();
    });
  VerSynEdit->installEventFilter(this);
}

// Gives the keyboard a way out of the editor, where Tab is text: Escape and Ctrl+Tab move the
// focus on, Ctrl+Shift+Tab moves it back. Returning true keeps the key from the editor, and Escape
// pressed there does not close the window.
bool TFVerLanguage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == VerSynEdit && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
      focusNextPrevChild(true);
      return true;
    }
    // Tab with Shift normally arrives as Backtab, so both keys are accepted. Forward needs Key_Tab
    // without Shift: Ctrl+Tab gives true, while Ctrl+Backtab, or Ctrl+Shift with Key_Tab, gives
    // false.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        (modifiers & Qt::ControlModifier)) {
      focusNextPrevChild(key->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Defined here, where the form's generated class is complete; the unique_ptr holding it cannot
// delete a class that is only declared.
TFVerLanguage::~TFVerLanguage() = default;

// Looks in the main window's table first and falls back to the built-in text when no table was
// given or its entry is empty, so a translation that lacks a message still leaves the question
// readable.
QString TFVerLanguage::message(int number) const {
  if (Messages) {
    const QString text = Messages->message(number);
    if (!text.isEmpty())
      return text;
  }
  // Filled once, on the first fallback, and shared by later calls.
  static const MessageTable builtIn = [] {
    MessageTable table;
    table.FillMessages();
    return table;
  }();
  return builtIn.message(number);
}

// Returns the name as it stands on disk, which may differ in letter case from the one asked for,
// or an empty string for an empty path, a missing file or a folder. Callers use that empty result
// as the test for "no such file".
QString TFVerLanguage::existingFile(const QString &path) {
  if (path.isEmpty())
    return QString();
  const QString found = FileNames::locate(path);
  return !found.isEmpty() && QFileInfo(found).isFile() ? found : QString();
}

// A bare name such as "de.xml" says nothing about a folder, so the dialogs then start in
// LanguageDir; "/data/lang/de.xml" starts them in "/data/lang". Native separators are converted
// first so that a Windows path passes the same test.
QString TFVerLanguage::startDir() const {
  const QString path = QDir::fromNativeSeparators(EVerXML->text().trimmed());
  if (path.contains(u'/'))
    return QFileInfo(path).absolutePath();
  return LanguageDir;
}

// Only the last part of the path is searched for a dot, so one in a folder name does no harm:
// "a.b/menu" becomes "a.b/menu.xml". Another extension is replaced, "menu.txt" giving "menu.xml",
// and "menu.XML" stays as typed. Choosing the *.txt filter when saving therefore still ends in an
// .xml file.
QString TFVerLanguage::withXmlExtension(const QString &name) {
  const QString fileName = QFileInfo(name).fileName();
  const QString folder = name.left(name.size() - fileName.size());
  const qsizetype dot = fileName.lastIndexOf(u'.');
  if (dot < 0)
    return name + QStringLiteral(".xml");
  if (fileName.mid(dot + 1).compare(kXml, Qt::CaseInsensitive) == 0)
    return name;
  return folder + fileName.left(dot) + QStringLiteral(".xml");
}

bool TFVerLanguage::isModified() const {
  return VerSynEdit->isModified();
}

void TFVerLanguage::applyFont(const QFont &font) {
  // The font is remembered in the unit it was given in, and the font dialog starts from it; the
  // converted copy below goes only to the editor.
  m_font = font;
  // The editor sizes its styles in points: a font given in pixels is converted at the screen's
  // resolution, so 13 pixels stay 13 pixels.
  QFont points = font;
  // A font given in points reports a pixel size of -1 and skips this. At 96 dots per inch, 13
  // pixels become 13 * 72 / 96 = 9.75 points, hence the fractional setter.
  if (font.pixelSize() > 0)
    points.setPointSizeF(font.pixelSize() * 72.0 / VerSynEdit->logicalDpiY());
  // The lexer's default, its styles, the editor and the margin each keep a font of their own;
  // leaving one out would mix two fonts in the same view.
  VerSynXML->setDefaultFont(points);
  VerSynXML->setFont(points);
  VerSynEdit->setFont(points);
  VerSynEdit->setMarginsFont(points);
  // Room for five digits of line numbers in the font.
  VerSynEdit->setMarginWidth(0, QStringLiteral("000000"));
}

// Makes a text the new starting point. The history is emptied after the text is in, so Undo cannot
// reach back to the previous file, and the modified mark is cleared last because putting in the
// text is itself a change. m_cleanText is what settleEdits returns to when edits are dropped.
void TFVerLanguage::showText(const QString &text) {
  VerSynEdit->setText(text);
  VerSynEdit->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  VerSynEdit->setModified(false);
  m_cleanText = text;
}

void TFVerLanguage::loadFile(const QString &path) {
  // A name in another letter case finds the file, as it would where the game runs.
  const QString found = FileNames::locate(path);
  const QString actual = found.isEmpty() ? path : found;
  // The kind of file is checked before it is opened: opening a FIFO would wait for a writer.
  const QFileInfo info(actual);
  if (!info.exists())
    throw VeldrError(cannotRead(path, ErrorText::text("The file does not exist.")));
  if (info.isDir())
    throw VeldrError(cannotRead(actual, ErrorText::text("It is a folder, not a file.")));
  if (!info.isFile())
    throw VeldrError(cannotRead(actual, ErrorText::text("It is not a regular file.")));
  if (info.size() > kMaxFileSize)
    throw VeldrError(cannotRead(
        actual, ErrorText::text("The file is larger than %1 MB.").arg(kMaxFileSize >> 20)));
  QFile file(actual);
  if (!file.open(QIODevice::ReadOnly))
    throw VeldrError(cannotRead(actual, file.errorString()));
  // The cap holds even for a file that grew since it was looked at.
  const QByteArray bytes = file.read(kMaxFileSize + 1);
  if (file.error() != QFileDevice::NoError)
    throw VeldrError(cannotRead(actual, file.errorString()));
  if (bytes.size() > kMaxFileSize)
    throw VeldrError(cannotRead(
        actual, ErrorText::text("The file is larger than %1 MB.").arg(kMaxFileSize >> 20)));
  XmlText::Decoded decoded;
  try {
    decoded = XmlText::decode(bytes);
  } catch (const VeldrError &error) {
    throw VeldrError(cannotRead(actual, error.message()));
  }
  // The editor cannot hold a NUL (its text would end there), and no XML file has one.
  if (decoded.text.contains(QChar(u'\0')))
    throw VeldrError(cannotRead(
        actual, ErrorText::text("The file contains a NUL character, which XML does not allow.")));
  ContentHash hash;
  hash.add(bytes);
  const FileStamp stamp = FileStamp::taken(actual, hash.result());
  showText(decoded.text);
  decoded.text.clear();
  m_format = std::move(decoded);
  m_path = actual;
  m_disk = stamp;
}

// Detaches the editor from its file as well: with m_path empty, the next save proposes the file
// named in the field, and changedElsewhereKept has nothing to compare.
void TFVerLanguage::clearText() {
  showText(QString());
  m_format = XmlText::Decoded();
  m_format.encoding = "windows-1250";
  m_path.clear();
  m_disk = FileStamp();
}

// True means the save must stop, and the user has already been told. SaveButtonClick asks before
// its overwrite question and saveTo asks again, since the file may have become read-only while
// that question was open.
bool TFVerLanguage::refusedAsReadOnly(const QString &path) {
  if (!IsReadOnlyFile(path))
    return false;
  Dialogs::instance().warning(this,
                              ErrorText::text("The file \"%1\" is read-only: nothing was written.")
                                  .arg(QDir::toNativeSeparators(path)));
  return true;
}

// True means the other program's version is kept and the save must stop. Paths are compared as
// absolute text, letter case included; this works because loadFile and SaveButtonClick both switch
// to the name found on disk.
bool TFVerLanguage::changedElsewhereKept(const QString &path) {
  // Only the file the text came from has a state to compare with; any other file is replaced
  // after the usual overwrite question.
  if (m_path.isEmpty() ||
      QFileInfo(path).absoluteFilePath() != QFileInfo(m_path).absoluteFilePath() ||
      m_disk.matches(path))
    return false;
  return !Dialogs::instance().confirm(
      this, ErrorText::text("The file \"%1\" was changed by another program since it was "
                            "opened. Overwrite it?")
                .arg(QDir::toNativeSeparators(path)));
}

// Returns true only once the new file is in place. After a refusal, a character that cannot be
// encoded or a failed write, the members and the modified mark are unchanged, so the edits still
// count as unsaved.
bool TFVerLanguage::saveTo(const QString &path) {
  if (refusedAsReadOnly(path) || changedElsewhereKept(path))
    return false;
  const QString text = VerSynEdit->text();
  // A file read by its byte-order mark keeps it; otherwise the text is written as it would be
  // read again: in the encoding its declaration names, else in windows-1250.
  XmlText::Decoded format = m_format;
  // Without a mark the remembered encoding is set aside, as the declaration may have been edited
  // since: a file read as windows-1250 whose declaration now says encoding="UTF-8" is written in
  // UTF-8, matching what it claims.
  if (!format.byteOrderMark) {
    format = XmlText::Decoded();
    // The declaration stands at the very start, so the first 256 characters are looked at rather
    // than the whole text. They are turned into UTF-8 because the lookup takes ASCII-compatible
    // bytes.
    format.encoding = XmlText::declaredEncoding(text.left(256).toUtf8());
    if (format.encoding.isEmpty())
      format.encoding = "windows-1250";
  }
  const XmlText::Encoded encoded = XmlText::encode(text, format);
  // One character the encoding lacks refuses the whole save before any file is opened, so no text
  // is written with substitutes in it.
  if (!encoded.ok()) {
    Dialogs::instance().warning(this, encoded.refusal);
    return false;
  }
  // Declared outside the guarded block so the stamp survives it, but copied to m_disk only after
  // the block has succeeded.
  FileStamp written;
  if (!Guarded(this, [&] {
        // The bytes go to a temporary file first and replaceTarget comes last, so an error in an
        // earlier step leaves the target's old content alone.
        StagedFile file(path);
        file.open();
        file.write(encoded.bytes);
        file.finish();
        // Taken before the rename, which keeps the time: no other program's change can slip
        // in between.
        ContentHash hash;
        hash.add(encoded.bytes);
        written = FileStamp::taken(file.temporaryPath(), hash.result());
        file.replaceTarget();
      }))
    return false;
  format.text.clear();
  m_format = std::move(format);
  m_path = path;
  m_disk = written;
  m_cleanText = text;
  // Unlike after a load, the undo history is kept: the user can still step back past the save, and
  // the text then counts as modified again.
  VerSynEdit->setModified(false);
  // The entry's file may exist now.
  UpdateSaveButton();
  return true;
}

// True tells the caller it may go on. Cancel gives false, and so does a Yes whose save was
// cancelled or failed, so an unfinished save never lets the edits go.
bool TFVerLanguage::settleEdits(bool revertOnNo) {
  if (!VerSynEdit->isModified())
    return true;
  switch (Dialogs::instance().confirmOrCancel(this, message(kSaveQuestion))) {
  case Dialogs::Answer::Yes:
    return SaveButtonClick();
  case Dialogs::Answer::No:
    // Callers that close the window pass true, because it is reused and would otherwise show the
    // rejected edits next time. Callers about to load another file pass false: if that load fails,
    // the edits are still in the editor and still marked as unsaved.
    if (revertOnNo) {
      VerSynEdit->setText(m_cleanText);
      VerSynEdit->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
      VerSynEdit->setModified(false);
    }
    return true;
  case Dialogs::Answer::Cancel:
    break;
  }
  return false;
}

// ---- handlers -----------------------------------------------------------------------------------

void TFVerLanguage::UpdateSaveButton() {
  // The entry names its translation file: without the file there is nothing to store, in
  // either mode.
  const bool hasFile = !existingFile(EVerXML->text()).isEmpty();
  // Fields holding only blanks count as empty. When adding, a name, a code and an existing file
  // are all needed; in EditMode the file alone decides, since the caller fills and disables the
  // other two.
  const bool named =
      !Ascii::trimmed(LabEdit->text()).isEmpty() && !Ascii::trimmed(EVerLang->text()).isEmpty();
  VerSBAdd->setEnabled(hasFile && (EditMode || named));
}

void TFVerLanguage::FormShow() {
  UpdateSaveButton();
  if (!EditMode)
    EVerLang->setFocus(Qt::OtherFocusReason);
  if (LoadOnShow) {
    // A file that cannot be read is reported; the window opens all the same, with the editor's
    // previous text.
    Guarded(this, [&] { loadFile(EVerXML->text()); });
    UpdateSaveButton();
    VerSynEdit->setFocus(Qt::OtherFocusReason);
  }
  // Captions are as wide as their texts, which a translation may change; each field follows
  // its caption and keeps the right end the form gave it (the code field keeps its width), never
  // narrower than a usable width. What follows a field in its row moves along, and the window
  // cannot be made narrower than the rows need, so no field overlaps a caption or leaves it.
  for (QLabel *label : {Label1, Label2, Label3})
    label->resize(label->sizeHint().width(), label->height());
  const auto follow = [](QLabel *label, QLineEdit *edit, int right) {
    const int left = label->x() + label->width() + kFieldGap;
    const int width = right < 0 ? edit->width() : std::max(right - left + 1, kMinFieldWidth);
    edit->setGeometry(left, edit->y(), width, edit->height());
  };
  follow(Label1, EVerLang, m_langRight);
  Label2->move(std::max(m_label2Left, EVerLang->geometry().right() + 1 + kRowGap), Label2->y());
  follow(Label2, LabEdit, -1);
  follow(Label3, EVerXML, m_xmlRight);
  const int rowsRight = std::max(LabEdit->geometry().right(), EVerXML->geometry().right());
  VerSBAdd->move(std::max(m_saveLeft, rowsRight + 1 + kRowGap), VerSBAdd->y());
  PanelTop->setMinimumWidth(VerSBAdd->geometry().right() + 1 + kRowGap);
}

// Reacts to typing only. Texts set by code arrive without focus, and the code that sets them calls
// UpdateSaveButton itself; the two handlers below follow the same rule.
void TFVerLanguage::EVerLangChange() {
  if (EVerLang->hasFocus())
    UpdateSaveButton();
}

void TFVerLanguage::LabEditChange() {
  if (LabEdit->hasFocus())
    UpdateSaveButton();
}

void TFVerLanguage::EVerXMLChange() {
  if (EVerXML->hasFocus())
    UpdateSaveButton();
}

// The edits are settled before the field changes, so Cancel leaves both field and editor alone.
// The field then keeps the picked name even if loading fails, and the editor keeps its earlier
// text.
void TFVerLanguage::EVerXMLAfterDialog(const QString &picked) {
  if (!settleEdits(false))
    return;
  EVerXML->setText(picked);
  UpdateSaveButton();
  Guarded(this, [&] { loadFile(picked); });
}

// The state is checked afresh because the file may have been deleted since the button was last
// updated. Only after that are the edits settled, so the user is not asked about saving for an
// entry that cannot be stored.
void TFVerLanguage::VerSBAddClick() {
  UpdateSaveButton();
  if (!VerSBAdd->isEnabled() || !settleEdits(true))
    return;
  done(Accepted);
}

// Loads a text without touching the entry's file field: m_path follows the opened file and the
// next save proposes it, while accepting still stores the file the field names.
void TFVerLanguage::OpenButtonClick() {
  const QString picked = Dialogs::instance().openFileName(
      this,
      dialogOptions(OpenDialog->text(), kOpenFilter, startDir(), existingFile(EVerXML->text())));
  if (picked.isEmpty() || !settleEdits(false))
    return;
  if (Guarded(this, [&] { loadFile(picked); }))
    VerSynEdit->setFocus(Qt::OtherFocusReason);
}

// Always asks for a name, also for a text that came from a file. The result matters to
// settleEdits, which takes false as a reason to stop closing or loading.
bool TFVerLanguage::SaveButtonClick() {
  // The file the text came from goes before the one in the field; with neither, the dialog opens
  // with no name proposed.
  const QString proposed = m_path.isEmpty() ? existingFile(EVerXML->text()) : m_path;
  const QString chosen = Dialogs::instance().saveFileName(
      this, dialogOptions(SaveDialog->text(), kSaveFilter, startDir(), proposed));
  if (chosen.isEmpty())
    return false;
  // The extension is settled before the checks below, so they look at the file that will really be
  // written: typing "de" asks about "de.xml".
  QString target = withXmlExtension(chosen);
  // Refused before the overwrite question: a read-only file is never written.
  if (refusedAsReadOnly(existingFile(target)))
    return false;
  // The save dialog does not ask about an existing file: this does, whatever name was typed.
  // A file whose name differs only in letter case is the one replaced, as it would be where
  // the game runs.
  if (const QString existing = existingFile(target); !existing.isEmpty()) {
    if (!Dialogs::instance().confirm(this, message(kOverwriteQuestion)))
      return false;
    target = existing;
  }
  return saveTo(target);
}

void TFVerLanguage::UndoButtonClick() {
  VerSynEdit->undo();
  VerSynEdit->setFocus(Qt::OtherFocusReason);
}

void TFVerLanguage::JvSpeedButton1Click() {
  VerSynEdit->redo();
  VerSynEdit->setFocus(Qt::OtherFocusReason);
}

void TFVerLanguage::SBFontClick() {
  // Empty when the user cancels, which leaves the current font as it is.
  const std::optional<QFont> chosen = Dialogs::instance().font(this, m_font);
  if (!chosen)
    return;
  applyFont(*chosen);
  VerSynEdit->setFocus(Qt::OtherFocusReason);
}

void TFVerLanguage::showBeside(QDialog *dialog) {
  // Open already: brought to the front.
  if (dialog->isVisible())
    dialog->raise();
  else
    dialog->show();
  dialog->activateWindow();
}

void TFVerLanguage::JvSpeedButton2Click() {
  showBeside(FindDialog);
  // Opening either dialog enables both arrows, and through them the searching by F3; nothing here
  // disables them again.
  VerSearchPrev->setEnabled(true);
  VerSearchNext->setEnabled(true);
}

void TFVerLanguage::JvSpeedButton3Click() {
  showBeside(ReplaceDialog);
  VerSearchPrev->setEnabled(true);
  VerSearchNext->setEnabled(true);
}

void TFVerLanguage::VerSearchNextClick(bool down) {
  // The direction is written into the find dialog before searching, because DoFindText reads it
  // from there. The dialog then also shows the way last taken, and its own button goes on in that
  // direction.
  FindDialog->DirectionDown->setChecked(down);
  FindDialog->DirectionUp->setChecked(!down);
  DoFindText(false);
  VerSynEdit->setFocus(Qt::OtherFocusReason);
}

void TFVerLanguage::CutItmClick() {
  VerSynEdit->cut();
}

void TFVerLanguage::CopyItmClick() {
  VerSynEdit->copy();
}

void TFVerLanguage::PasteItmClick() {
  VerSynEdit->paste();
}

bool TFVerLanguage::DoFindText(bool replaceDialog) {
  return search(replaceDialog ? ReplaceDialog->options() : FindDialog->options());
}

// Selects the next match and returns true; an empty search text or no further match gives a beep
// and false. In "ab ab" with the first "ab" selected, searching down starts at 2 and finds the one
// at 3; searching up from that one starts at 3 and finds the first again.
bool TFVerLanguage::search(const VerSearchOptions &options) {
  if (options.text.isEmpty()) {
    QApplication::beep();
    return false;
  }
  // Down from the end of the selection, up from its start: a found text is selected, and the
  // next search in either direction passes it.
  const long at =
      VerSynEdit->SendScintilla(options.down ? QsciScintillaBase::SCI_GETSELECTIONEND
                                             : QsciScintillaBase::SCI_GETSELECTIONSTART);
  int line = 0, index = 0;
  // The position counts bytes while findFirst takes a line and a character index. After a letter
  // such as "ż", two bytes in UTF-8, the two differ, so the position cannot be passed on as an
  // index.
  VerSynEdit->lineIndexFromPosition(int(at), &line, &index);
  // The first false takes the text literally and not as a regular expression; the second stops the
  // search at the end of the text instead of wrapping round.
  const bool found = VerSynEdit->findFirst(options.text, false, options.matchCase,
                                           options.wholeWord, false, options.down, line, index);
  if (!found)
    QApplication::beep();
  return found;
}

// Replaces one occurrence, or with `all` each one from the selection's start to the end of the
// text; what stands before it is left alone, as the search does not wrap. Returns whether anything
// was replaced.
bool TFVerLanguage::DoReplaceText(bool all) {
  const VerSearchOptions options = ReplaceDialog->options();
  if (options.text.isEmpty()) {
    QApplication::beep();
    return false;
  }
  const QString replacement = ReplaceDialog->ReplaceText->text();
  // Forwards from the caret; a selected occurrence (the one just found) is the first replaced.
  const long at = VerSynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  int line = 0, index = 0;
  VerSynEdit->lineIndexFromPosition(int(at), &line, &index);
  int replaced = 0;
  // Replacing every occurrence is one step of the undo history.
  VerSynEdit->beginUndoAction();
  if (VerSynEdit->findFirst(options.text, false, options.matchCase, options.wholeWord, false, true,
                            line, index)) {
    do {
      // findNext carries on behind the inserted text, so a replacement that contains the search
      // text ends too: "a" replaced by "aa" turns "a a" into "aa aa" after two rounds.
      VerSynEdit->replace(replacement);
      ++replaced;
    } while (all && VerSynEdit->findNext());
  }
  // Reached with or without a match, so the undo group opened above is closed either way; left
  // open, it would swallow later edits into the same step.
  VerSynEdit->endUndoAction();
  if (replaced == 0)
    QApplication::beep();
  return replaced > 0;
}

// Escape and the window's close button arrive here too, so those ways out also ask about unsaved
// edits, and Cancel keeps the window open.
void TFVerLanguage::reject() {
  if (settleEdits(true))
    QDialog::reject();
}

// Accepting and rejecting both end here, which makes it the one place where the search dialogs
// must be hidden.
void TFVerLanguage::done(int result) {
  // The search dialogs belong to this showing.
  FindDialog->hide();
  ReplaceDialog->hide();
  QDialog::done(result);
}

void TFVerLanguage::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Titled for editing only while it is shown: hidden, it keeps the title of its form or of the
  // translation, which a language switch sets and restores.
  if (EditMode && !event->spontaneous()) {
    m_addTitle = windowTitle();
    m_titledForEditing = true;
    setWindowTitle(ErrorText::text("Edit a language"));
  }
  // Each showing, not only the first: the window is reused for every language command.
  if (!event->spontaneous())
    FormShow();
}

void TFVerLanguage::hideEvent(QHideEvent *event) {
  QDialog::hideEvent(event);
  if (m_titledForEditing && !event->spontaneous()) {
    m_titledForEditing = false;
    setWindowTitle(m_addTitle);
  }
}
