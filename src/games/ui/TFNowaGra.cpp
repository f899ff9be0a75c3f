#include "TFNowaGra.h"

#include "ui_TFNowaGra.h"

#include "GameIcons.h"
#include "games/GameFolder.h"
#include "platform/Ascii.h"
#include "platform/ErrorText.h"
#include "platform/FileNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Hints.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace {

const QString kExeTitle = QStringLiteral("Przeglądaj");
const QString kIconTitle = QStringLiteral("Ikonka gry w menu");
const QString kDefaultIniTitle = QStringLiteral("Domyślny plik INI gry");

// Removes double quotes wherever they stand, not only at the ends, so a path pasted as "C:\a
// b.exe" with its quotes becomes a plain path.
QString withoutQuotes(QString text) {
  return text.remove(u'"');
}

// The folder part of a path, with its last separator: "" when the path has none.
QString folderPart(const QString &path) {
  // Either separator counts, whichever comes last: in C:\Games\a.exe the cut is 8 and the first 9
  // characters, C:\Games\, are returned. With no separator the cut is -1, so left(0) gives the
  // empty string.
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.left(cut + 1);
}

// Leaves fileName unset: browse() fills it from the field afterwards, while pickIcon() opens its
// dialog without one.
FileDialogOptions dialogOptions(const QString &title, const QString &filter,
                                const QString &startDir = QString(),
                                const QString &defaultExtension = QString()) {
  FileDialogOptions options;
  options.title = title;
  options.filter = filter;
  options.startDir = startDir;
  options.defaultExtension = defaultExtension;
  return options;
}

// The type is tested first because the cast to QFocusEvent is valid only for a focus event;
// eventFilter() passes in whatever event arrives.
bool isLeft(const QEvent *event) {
  if (event->type() != QEvent::FocusOut)
    return false;
  // Another window taking the keyboard (a browse dialog, a pop-up) does not leave the field.
  const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// The form's client area, and the least width a field after its caption keeps.
constexpr int kDesignWidth = 568;
constexpr int kDesignHeight = 482;
constexpr int kMinFieldWidth = 150;

} // namespace

TFNowaGra::TFNowaGra(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::FNowaGra>()) {
  m_ui->setupUi(this);
  LNowaNameGame = m_ui->LNowaNameGame;
  ENowaNAmeGame = m_ui->ENowaNAmeGame;
  LNowaSubKatalog = m_ui->LNowaSubKatalog;
  ENowaSubKatalog = m_ui->ENowaSubKatalog;
  LNowaSciezkaEXE = m_ui->LNowaSciezkaEXE;
  ENowaSciezkaEXE = m_ui->ENowaSciezkaEXE;
  LNowaProducent = m_ui->LNowaProducent;
  ENowaProducent = m_ui->ENowaProducent;
  LNowaSciezkaINI = m_ui->LNowaSciezkaINI;
  ENowaSciezkaINI = m_ui->ENowaSciezkaINI;
  LNowaDomyslnyINI = m_ui->LNowaDomyslnyINI;
  ENowaDomyslnyINI = m_ui->ENowaDomyslnyINI;
  LNowaSciezkaICO = m_ui->LNowaSciezkaICO;
  ENowaSciezkaICO = m_ui->ENowaSciezkaICO;
  LNowaICO = m_ui->LNowaICO;
  ImageIcoGame = m_ui->ImageIcoGame;
  LNowaProblem = m_ui->LNowaProblem;
  ENowaAnuluj = m_ui->ENowaAnuluj;
  ENowaDodaj = m_ui->ENowaDodaj;
  ENowaZapisz = m_ui->ENowaZapisz;

  for (QLabel *label : {LNowaNameGame, LNowaSubKatalog, LNowaSciezkaEXE, LNowaProducent,
                        LNowaSciezkaINI, LNowaDomyslnyINI, LNowaSciezkaICO, LNowaICO})
    m_labelWidths.append({label, label->width()});

  for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    m_design.insert(control, control->geometry());
  // The client area is the form's; it grows only where a translation's captions need more room
  // (FormShow), and the user does not resize it.
  setFixedSize(kDesignWidth, kDesignHeight);
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
  setPalette(palette);
  // Times New Roman where it exists; Liberation Serif has its metrics.
  QFont font;
  font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
  font.setPixelSize(16);
  font.setBold(true);
  setFont(font);

  // The reason a game cannot be added: smaller, so that two lines fit above the buttons.
  QFont problemFont = font;
  problemFont.setPixelSize(12);
  problemFont.setBold(false);
  LNowaProblem->setFont(problemFont);
  QPalette problemPalette = LNowaProblem->palette();
  problemPalette.setColor(QPalette::WindowText, Qt::red);
  LNowaProblem->setPalette(problemPalette);

  ENowaAnuluj->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

  ENowaSciezkaEXEBrowse = addBrowseButton(ENowaSciezkaEXE, kExeTitle);
  ENowaSciezkaINIBrowse = addBrowseButton(ENowaSciezkaINI, IniBrowseTitle);
  ENowaDomyslnyINIBrowse = addBrowseButton(ENowaDomyslnyINI, kDefaultIniTitle);
  ENowaSciezkaICOBrowse = addBrowseButton(ENowaSciezkaICO, kIconTitle);
  OpenPictureDialogICO =
      DialogTitle(this, "OpenPictureDialogICO", QStringLiteral("Zmień ikonkę gry"));
  m_problemLeft = LNowaProblem->x();

  Hints::set(this, QStringLiteral("Nowa gra w menu|[]Dodawanie do menu szybkiego wyboru pliku "
                                  ".INI nowej pozycji"));
  Hints::set(ENowaNAmeGame, QStringLiteral("Ta nazwa będzie wyświetlana w menu.|[]Ta nazwa będzie "
                                           "wyświetlana w menu."));
  Hints::set(ENowaSubKatalog, QStringLiteral("Katalog przechowywania plików opisu kluczy|[]Katalog "
                                             "przechowywania plików opisu kluczy."));
  Hints::set(ENowaSciezkaEXE,
             QStringLiteral("Ścieżka|[]Ścieżka dostępu do pliku wykonywalnego gry."));
  Hints::set(ENowaProducent, QStringLiteral("Opcjonalnie, nazwa producenta gry|[]Opcjonalnie, "
                                            "nazwa producenta gry"));
  Hints::set(ENowaSciezkaINI, QStringLiteral("Ścieżka|[]Ustal ścieżkę dostępu do pliku "
                                             "konfiguracyjnego gry (.INI lub .CFG)"));
  Hints::set(ENowaDomyslnyINI,
             QStringLiteral("Plik INI z ustawieniami domyślnymi gry; puste pole - brak|[]Plik INI "
                            "z ustawieniami, z którymi gra została wydana (dla gry Oblivion "
                            "Oblivion_default.ini w katalogu instalacji gry). Służy do porównania "
                            "z domyślnym i do przywracania wartości domyślnych kluczy. Puste pole "
                            "- gra nie ma pliku domyślnego."));
  Hints::set(ENowaSciezkaICO,
             QStringLiteral("Ścieżka dostępu do ikony gry wyświetlanej w menu (format .bmp lub "
                            ".ico)|[]Ścieżka dostępu do ikony gry wyświetlanej w menu (format "
                            ".bmp lub .ico)"));
  Hints::set(LNowaICO, QStringLiteral("Kliknij dwa razy by zmienić obrazek|[]Kliknij dwa razy by "
                                      "zmienić obrazek"));
  Hints::set(ImageIcoGame,
             QStringLiteral("Kliknij dwa razy by zmienić ścieżkę dostępu do ikony|[]Kliknij dwa "
                            "razy by zmienić ścieżkę dostępu do ikony"));
  Hints::set(ENowaAnuluj, QStringLiteral("Anuluj|[]Wycofaj zmiany i zamknij to okno"));
  Hints::set(ENowaDodaj, QStringLiteral("Dodaj pozycję|[]Dodaj  pozycję do menu, zapisz zmiany i "
                                        "zamknij to okno"));
  Hints::set(ENowaZapisz, QStringLiteral("Dodaj pozycję do menu i zamknij.|[]Dodaj pozycję do "
                                         "menu i zamknij."));

  // F1 and Shift+F1 within this window: the main window's command is blocked while it is open.
  QAction *whatsThis = Hints::createWhatsThisAction(this);
  // The main window's own command keeps its form name to itself.
  whatsThis->setObjectName(QStringLiteral("FNowaGraCoToJest"));
  whatsThis->setShortcutContext(Qt::WindowShortcut);
  addAction(whatsThis);

  // Both fields decide whether the game can be added, whichever of them has the focus.
  connect(ENowaNAmeGame, &QLineEdit::textChanged, this, &TFNowaGra::ENowaNAmeGameChange);
  connect(ENowaSubKatalog, &QLineEdit::textChanged, this, &TFNowaGra::ENowaNAmeGameChange);
  // The other fields only matter for characters the code page cannot hold.
  for (QLineEdit *edit :
       {ENowaSciezkaEXE, ENowaProducent, ENowaSciezkaINI, ENowaDomyslnyINI, ENowaSciezkaICO})
    connect(edit, &QLineEdit::textChanged, this, &TFNowaGra::UpdateAddButton);
  for (QObject *watched :
       {static_cast<QObject *>(ENowaNAmeGame), static_cast<QObject *>(ENowaProducent),
        static_cast<QObject *>(ENowaSciezkaEXE), static_cast<QObject *>(ENowaSciezkaINI),
        static_cast<QObject *>(ImageIcoGame), static_cast<QObject *>(LNowaICO)})
    watched->installEventFilter(this);

  connect(ENowaSciezkaEXEBrowse, &QAction::triggered, this, [this] {
    // Each browse dialog is titled as its button, whose text a translation may change.
    browse(ENowaSciezkaEXE,
           dialogOptions(ENowaSciezkaEXEBrowse->text(), QStringLiteral("All files (*.*)|*.*")));
  });
  connect(ENowaSciezkaINIBrowse, &QAction::triggered, this, [this] {
    browse(ENowaSciezkaINI,
           dialogOptions(IniBrowseTitle, QStringLiteral("*.ini| *.INI| *.cfg| *.CFG"),
                         IniStartFolder));
  });
  connect(ENowaDomyslnyINIBrowse, &QAction::triggered, this, [this] {
    // A game's own default file usually lies beside its executable.
    const QString exeFolder =
        folderPart(GameList::storedValue(withoutQuotes(ENowaSciezkaEXE->text())));
    browse(ENowaDomyslnyINI,
           dialogOptions(ENowaDomyslnyINIBrowse->text(), QStringLiteral("*.ini| *.INI"),
                         exeFolder.isEmpty() ? IniStartFolder : exeFolder));
  });
  connect(ENowaSciezkaICOBrowse, &QAction::triggered, this, [this] {
    browse(ENowaSciezkaICO,
           dialogOptions(ENowaSciezkaICOBrowse->text(), QStringLiteral("*.bmp| *.BMP"),
                         m_iconStartDir, QStringLiteral("bmp")));
  });

  connect(ENowaAnuluj, &QPushButton::clicked, this, [this] { done(CancelResult); });
  connect(ENowaDodaj, &QPushButton::clicked, this, [this] {
    // The folder checked while the name was typed is the one the game gets.
    ENowaNAmeGameExit();
    UpdateAddButton();
    if (ENowaDodaj->isEnabled())
      done(AddResult);
  });
  connect(ENowaZapisz, &QPushButton::clicked, this, [this] {
    UpdateAddButton();
    if (ENowaZapisz->isEnabled())
      done(SaveResult);
  });
}

TFNowaGra::~TFNowaGra() = default;

// The field is the action's parent, so the action lives as long as the field. Its object name is
// the field's name with "Browse" added, which keeps the names distinct.
QAction *TFNowaGra::addBrowseButton(QLineEdit *edit, const QString &text) {
  auto *action = new QAction(style()->standardIcon(QStyle::SP_DirOpenIcon), text, edit);
  action->setObjectName(edit->objectName() + QStringLiteral("Browse"));
  edit->addAction(action, QLineEdit::TrailingPosition);
  return action;
}

void TFNowaGra::prepareToAdd(const QList<GameEntry> &games) {
  EditMode = false;
  m_games = games;
  m_index = -1;
  m_edited = GameEntry();
  for (QLineEdit *edit : {ENowaNAmeGame, ENowaSciezkaEXE, ENowaProducent, ENowaSciezkaINI,
                          ENowaDomyslnyINI, ENowaSciezkaICO, ENowaSubKatalog})
    edit->clear();
  ENowaSubKatalog->setEnabled(true);
  ENowaZapisz->setEnabled(false);
  // Enter confirms with the button of the mode.
  ENowaZapisz->setDefault(false);
  ENowaDodaj->setDefault(true);
  LastPickedPath = ProgramDir;
  m_iconStartDir = ProgramDir;
  UpdateAddButton();
}

void TFNowaGra::prepareToEdit(const GameEntry &game, const QList<GameEntry> &games,
                              qsizetype index) {
  EditMode = true;
  m_games = games;
  m_index = index;
  m_edited = game;
  ENowaNAmeGame->setText(game.name);
  ENowaSciezkaEXE->setText(game.exe);
  ENowaProducent->setText(game.producer);
  ENowaSciezkaINI->setText(game.ini);
  ENowaDomyslnyINI->setText(game.defaultIni);
  ENowaSciezkaICO->setText(game.icon);
  ENowaSubKatalog->setText(game.subDir);
  // An existing game's folder holds its descriptions: it cannot be changed here.
  ENowaSubKatalog->setEnabled(false);
  ENowaDodaj->setDefault(false);
  ENowaZapisz->setDefault(true);
  LastPickedPath = ProgramDir;
  m_iconStartDir = ProgramDir;
  UpdateAddButton();
}

GameEntry TFNowaGra::entry() const {
  // Quotes are removed before storedValue() runs, so blanks that stood just inside them are at the
  // ends by then and are trimmed too.
  const auto value = [](const QLineEdit *edit) {
    return GameList::storedValue(withoutQuotes(edit->text()));
  };
  // Designated initialisers must follow the order in which GameEntry declares its members, which
  // is not the order of the fields on the form.
  return {.name = value(ENowaNAmeGame),
          .exe = value(ENowaSciezkaEXE),
          .producer = value(ENowaProducent),
          .ini = value(ENowaSciezkaINI),
          .subDir = value(ENowaSubKatalog),
          .icon = value(ENowaSciezkaICO),
          .defaultIni = value(ENowaDomyslnyINI)};
}

QString TFNowaGra::folderToAdd(const GameEntry &game) const {
  // The condition is "enabled and empty" as a whole: a disabled field, as in editing, gives its
  // own text even when that is empty.
  return ENowaSubKatalog->isEnabled() && game.subDir.isEmpty() ? game.name : game.subDir;
}

// The checks run in a fixed order and the first reason found is the one returned; each later check
// is skipped once there is one. An empty result is therefore not proof of a usable game: it also
// stands for a missing name, which UpdateAddButton() tests separately.
QString TFNowaGra::problem() const {
  const GameEntry game = entry();
  // An empty name is plain to see; a fresh dialog opens without a complaint.
  if (game.name.isEmpty())
    return QString();
  // The index tells the check which list item is the edited game itself, so that an unchanged name
  // can be told from a duplicate; -1 means a new game.
  QString problem = GameList::nameProblem(game.name, m_games, EditMode ? m_index : -1);
  if (problem.isEmpty() && !EditMode)
    problem = GameList::subDirProblem(folderToAdd(game));
  // A new name is refused here, before anything changes, when its tables could not follow it.
  if (problem.isEmpty() && EditMode && game.name != m_edited.name &&
      GameList::subDirProblem(m_edited.subDir).isEmpty())
    problem = GameFolder::renameProblem(ProgramDir + m_edited.subDir, m_edited.name, game.name);
  // Goes through pointers to avoid copying the strings. The name is absent because nameProblem()
  // has judged it already.
  for (const QString *value :
       {&game.exe, &game.producer, &game.ini, &game.icon, &game.defaultIni}) {
    if (!problem.isEmpty())
      break;
    problem = GameList::valueProblem(*value);
  }
  if (problem.isEmpty())
    problem = GameList::iniFileProblem(game.ini);
  if (problem.isEmpty())
    problem = GameList::iniFileProblem(game.defaultIni);
  return problem;
}

void TFNowaGra::UpdateAddButton() {
  // This test is needed beside the reason, because problem() stays silent about an empty name and
  // the buttons must still be disabled then.
  const bool named = !Ascii::trimmed(entry().name).isEmpty();
  const QString reason = problem();
  const bool usable = named && reason.isEmpty();
  // At most one of the buttons is enabled, the one that belongs to the current mode.
  ENowaDodaj->setEnabled(!EditMode && usable);
  ENowaZapisz->setEnabled(EditMode && usable);
  LNowaProblem->setText(reason);
  // The whole reason, should it need more than the two lines the label has.
  LNowaProblem->setToolTip(reason);
}

void TFNowaGra::FormShow() {
  // A label is as wide as its text (which a translation may change), never narrower than the
  // form made it.
  for (auto [label, width] : m_labelWidths)
    label->resize(std::max(width, label->sizeHint().width()), label->height());
  // The window grows until every caption shows whole and every field after its caption keeps a
  // usable width; nothing then reaches past the right margin the form has.
  const int margin = kDesignWidth - (m_design.value(ENowaSciezkaEXE).right() + 1);
  const QList<std::pair<QLabel *, QLineEdit *>> inLine = {{LNowaNameGame, ENowaNAmeGame},
                                                          {LNowaSubKatalog, ENowaSubKatalog},
                                                          {LNowaProducent, ENowaProducent}};
  int width = kDesignWidth;
  for (auto [label, unused] : m_labelWidths)
    width = std::max(width, label->x() + label->width() + margin);
  for (auto [label, edit] : inLine)
    width = std::max(width, label->x() + label->width() + 3 + kMinFieldWidth + margin);
  setFixedSize(width, kDesignHeight);
  const int grown = width - kDesignWidth, right = width - margin;
  for (QLineEdit *edit : {ENowaSciezkaEXE, ENowaSciezkaINI, ENowaDomyslnyINI, ENowaSciezkaICO})
    edit->resize(m_design.value(edit).width() + grown, edit->height());
  for (auto [label, edit] : inLine) {
    const int x = label->x() + label->width() + 3;
    // The producer's field reaches the margin; the others keep the form's width where it fits.
    const int fieldWidth =
        edit == ENowaProducent ? right - x : std::min(m_design.value(edit).width(), right - x);
    edit->setGeometry(x, edit->y(), fieldWidth, edit->height());
  }
  for (QPushButton *button : {ENowaAnuluj, ENowaDodaj, ENowaZapisz})
    button->move(m_design.value(button).x() + grown, button->y());
  // The reason a game cannot be added starts after the icon caption and ends at the margin.
  const QRect problem = LNowaProblem->geometry();
  const int problemLeft = std::max(m_problemLeft, LNowaICO->geometry().right() + 1 + 6);
  LNowaProblem->setGeometry(problemLeft, problem.y(), right - problemLeft, problem.height());
  ENowaDodaj->setEnabled(false);
  m_iconStartDir = LastPickedPath + QStringLiteral("Ikony") + QDir::separator();
  ENowaNAmeGame->setFocus(Qt::OtherFocusReason);
}

void TFNowaGra::ENowaNAmeGameChange() {
  UpdateAddButton();
}

// A folder of blanks counts as empty. Setting the text emits textChanged, so the new folder is
// checked at once; in editing the disabled field is left alone.
void TFNowaGra::ENowaNAmeGameExit() {
  if (ENowaSubKatalog->isEnabled() && Ascii::trimmed(ENowaSubKatalog->text()).isEmpty())
    ENowaSubKatalog->setText(ENowaNAmeGame->text());
}

void TFNowaGra::ENowaProducentExit() {
  UpdateAddButton();
}

void TFNowaGra::ENowaSciezkaEXEExit() {
  UpdateAddButton();
}

void TFNowaGra::ENowaSciezkaINIExit() {
  UpdateAddButton();
}

// Serves the executable field too, since browse() sends both here. The whole file path is kept,
// and pickIcon() cuts it down to its folder.
void TFNowaGra::ENowaSciezkaINIAfterDialog(const QString &picked) {
  UpdateAddButton();
  LastPickedPath = picked;
}

void TFNowaGra::ENowaSciezkaICOAfterDialog(const QString &picked) {
  // When the file cannot be located, the picture shown before stays.
  if (!FileNames::locate(picked).isEmpty())
    showIcon(picked);
}

void TFNowaGra::ImageIcoGameDblClick() {
  pickIcon();
}

void TFNowaGra::LNowaICODblClick() {
  pickIcon();
}

// Starts in the folder of the last INI or executable pick, unlike the icon field's browse action,
// which starts in m_iconStartDir. Before such a pick LastPickedPath is ProgramDir, whose closing
// separator makes folderPart() return it whole. A cancelled dialog changes nothing.
void TFNowaGra::pickIcon() {
  const QString picked = Dialogs::instance().openFileName(
      this, dialogOptions(OpenPictureDialogICO->text(), QStringLiteral("*.bmp|*.BMP"),
                          folderPart(LastPickedPath)));
  if (picked.isEmpty())
    return;
  ENowaSciezkaICO->setText(picked);
  showIcon(picked);
}

void TFNowaGra::showIcon(const QString &path) {
  // Scaling only ever shrinks, and keeps the proportions: in a box of 32 by 32, a picture of 64 by
  // 48 becomes 32 by 24, while one of 16 by 16 stays as it is.
  QPixmap picture = LoadGamePicture(path);
  // A picture larger than the box is shown whole, made smaller.
  if (picture.width() > ImageIcoGame->width() || picture.height() > ImageIcoGame->height())
    picture = picture.scaled(ImageIcoGame->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  ImageIcoGame->setPixmap(picture);
}

// The options are taken by value because the file name now in the field is added to them. Setting
// the picked path emits textChanged, which rechecks the entry; the branches after it add what is
// particular to the field.
void TFNowaGra::browse(QLineEdit *edit, FileDialogOptions options) {
  options.fileName = withoutQuotes(edit->text()).trimmed();
  const QString picked = Dialogs::instance().openFileName(this, options);
  if (picked.isEmpty())
    return;
  edit->setText(picked);
  if (edit == ENowaSciezkaICO)
    ENowaSciezkaICOAfterDialog(picked);
  else if (edit == ENowaDomyslnyINI)
    UpdateAddButton();
  else
    ENowaSciezkaINIAfterDialog(picked);
}

void TFNowaGra::reject() {
  // QDialog's own reject() would end with 0, which is not one of the Result values a caller
  // compares with.
  done(CancelResult);
}

void TFNowaGra::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Titled for editing only while it is shown: hidden, it keeps the title of its form or of the
  // translation, which a language switch sets and restores.
  if (EditMode && !event->spontaneous()) {
    m_addTitle = windowTitle();
    m_titledForEditing = true;
    setWindowTitle(ErrorText::text("Edit a game in the menu"));
  }
  // Each showing, not only the first: the dialog is reused for every add and edit.
  if (!event->spontaneous())
    FormShow();
}

bool TFNowaGra::eventFilter(QObject *watched, QEvent *event) {
  // The type is tested before the cast, which is valid only for mouse events. Handled double
  // clicks return true and go no further.
  if (event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    if (watched == ImageIcoGame) {
      ImageIcoGameDblClick();
      return true;
    }
    if (watched == LNowaICO) {
      LNowaICODblClick();
      return true;
    }
  }
  // A focus change is only observed: it goes on to the base class below, so the field still gets
  // its own event and can hide its cursor.
  if (isLeft(event)) {
    if (watched == ENowaNAmeGame)
      ENowaNAmeGameExit();
    else if (watched == ENowaProducent)
      ENowaProducentExit();
    else if (watched == ENowaSciezkaEXE)
      ENowaSciezkaEXEExit();
    else if (watched == ENowaSciezkaINI)
      ENowaSciezkaINIExit();
  }
  return QDialog::eventFilter(watched, event);
}

void TFNowaGra::hideEvent(QHideEvent *event) {
  QDialog::hideEvent(event);
  if (m_titledForEditing && !event->spontaneous()) {
    m_titledForEditing = false;
    setWindowTitle(m_addTitle);
  }
}
