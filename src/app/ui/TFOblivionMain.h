#pragma once

#include "app/Messages.h"
#include "app/StartupSettings.h"
#include "compare/IniCompare.h"
#include "descriptions/DescriptionTables.h"
#include "games/GameList.h"
#include "games/GameLocation.h"
#include "ini/IniBackups.h"
#include "ini/IniDefaults.h"
#include "ini/IniTree.h"
#include "platform/FileState.h"
#include "platform/SingleInstance.h"

#include <QMainWindow>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

class DragPanel;
class IniTreeModel;
class QAction;
class QCheckBox;
class QFileSystemWatcher;
class QTimer;
class QUndoStack;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QSplitter;
class QToolButton;
class QTreeView;
class QWidget;
class TStatusBarIni;
class TAboutBox;
class TFNowaGra;
class TFKopieZapasowe;
class TFPoprawki;
class TFVerLanguage;
class TZAnulujClose;
class InstanceChannel;

// The main window. It owns the program's shared state for the whole run, and every command of
// the program is one of its handlers; this header is the index of them all. Each subsystem
// defines its handlers in its own ui/ folder.
class TFOblivionMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TFOblivionMain(const StartupSettings &settings, QWidget *parent = nullptr);
  ~TFOblivionMain() override;

  // True when another copy of the program already runs: this one ends without being shown.
  bool SecondInstance() const { return !m_instance.acquired(); }
  // A second start hands the file named on its command line to the running copy. True when the
  // running copy took it; otherwise a warning, in the saved language, says that it does not
  // answer (gone, or hung) or did not take the file.
  bool HandOverFile(const QString &path, int timeoutMs = 3000);

  // ---- shared state -------------------------------------------------------------------------
  StartupSettings Settings; // ProgramDir, settings file, language list
  MessageTable Messages;    // the numbered message texts and their one-piece form
  bool IniModified = false; // the tree holds changes not yet written to CurrentIniPath

  QString GameListFileName;
  QString CurrentIniPath;
  QString CurrentExePath;
  QString PersonalDir;
  QString CompareFilePath;
  bool GameExeExists = false;
  bool DefaultGameActive = false;
  // The game list: entry i of each list is game i; the lists always have the same length.
  QStringList GameNames, GameExePaths, GameProducers, GameIniPaths, GameSubDirs, GameIcons;
  // Beside them, game i's own default INI file (empty for none), and its section header in the
  // game list file as read (empty until written).
  QStringList GameDefaultIniPaths;
  QList<QByteArray> GameSections;
  // Game i's items in the Game menu, in "Edytuj" and in "Usuń"; each carries i as its data.
  static constexpr int FixedGameMenuItems = 4;
  QList<QAction *> GameMenuItems, GameEditItems, GameDeleteItems;

  // The document: every non-empty line of CurrentIniPath, shown by TreeViewINI through TreeModel.
  IniTree Tree;
  IniTreeModel *TreeModel = nullptr;

  // The current game's description tables: UwagiSet, ActiveSet, UwagiTempSet.
  DescriptionTables Descriptions;
  // The current game's description folder and table name, as the tables hold them.
  QString &DescriptionDir = Descriptions.DescriptionDir;
  QString &DescriptionTableName = Descriptions.DescriptionTableName;

  // The line remembered by the last selection step; never a line that left the tree.
  IniNode SelectedNode;
  QByteArray CurrentKeyName;
  bool DescriptionFound = false;

  // ---- window-level handlers ----------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormResize();
  // Decides whether a close goes ahead; asks about unsaved changes.
  bool FormCloseQuery();
  void FormClose();
  void Zakocz1Click();

  // ---- interface languages --------------------------------------------------------------------
  // The language drop-down of ABLng and the "Edytuj" and "Usuń" menus of "Wersje językowe", one
  // item per entry of the language list; the drop-down also offers the translations that ship
  // with the program and the list lacks.
  void BuildLanguageMenus();
  // Switches to language `index` when it is another than the active one or when forced: its
  // translation file is applied to the five windows and the message table.
  void ApplyLanguage(quint8 index, bool force);
  // The saved language's message table, error texts and Qt texts, before any window shows.
  void UseSavedLanguageTexts();
  void SaveActiveLanguage(int index);
  // mode 0 adds an entry, 1 edits entry `index`, 2 deletes it.
  void ManageLanguageEntry(int mode, int index);
  void AppendLanguageEntry();
  void DeleteLanguageKey(int index);
  void OnClikMenuLang(int position);
  void OnClikMenuLangEdit(int position);
  void OnClikMenuLangDel(int position);
  void lngENUClick();
  void lngPLKClick();
  void VerAddClick();

  // ---- About box and the tree's appearance ---------------------------------------------------
  void OProgramieExecute();
  void ImageCCClick();
  // The tree's font, its effects and colour, for this run; the tree keeps its lines.
  void Czcionka1Click();
  void TloTree1Click();

  // ---- message table and state switch ------------------------------------------------------
  // 3: status bar back to normal; 4: the document is modified; 6: "Uruchom grę" follows the
  // current game. Any other code changes nothing.
  void SetState(quint8 code);

  // ---- the document: loading and saving -----------------------------------------------------
  // Empties the tree and fills it from CurrentIniPath; a missing file gives an empty tree.
  void INIToTreeView();
  // Opens the current game's description table and reads its INI file again.
  void ReloadGame(int game);
  // The open command of the tool bar.
  void CzytajVELDRIniExecute();
  // Opens the INI file as the open command does once its dialog has named it: unsaved edits are
  // asked about first, and a file that cannot be read changes nothing. For a file named on the
  // command line or handed over by a second start.
  void OpenIniFile(const QString &path);
  // The save command; true when it wrote the file.
  bool Zapisz_INIExecute();
  // "Zapisz": writes the document over CurrentIniPath with no dialog (the file being edited), or
  // runs the save command when there is no path yet; true when it wrote the file. Both saves
  // first copy an existing file into History/INI once a run, ask before writing over what
  // another program wrote since the file was read, and before writing a read-only file.
  bool ZapiszExecute();
  // The backups of the edited file: one compared with the file on disk, or restored into the
  // tree as one undoable step.
  void KopieZapasowe1Click();
  // The edited file changed on disk: an unmodified document is read again, a modified one shows
  // the bar PanelZmianaPliku above the tree with the three choices below.
  void IniFileChangedOnDisk();
  // Writes the edits over the other program's version, which is copied into History/INI first.
  void BZmianaZapiszClick();
  // Reads the version on disk; the edits are asked about first ("Zapisać ?").
  void BZmianaWczytajClick();
  void BZmianaAnulujClick();

  // ---- undo and redo --------------------------------------------------------------------------
  // The document's undo history: every command that changes the tree is one step of it. Opening,
  // reloading and choosing another game clear it; IniModified follows its clean state.
  QUndoStack *UndoStack = nullptr;
  void Cofnij1Click();
  void Ponow1Click();
  // Asked by every command that refills the tree from disk: while the document holds unsaved
  // edits, "Zapisać ?" with Yes (save, and go on only when written), No (drop them) and Cancel.
  // True when the command may go on.
  bool MayDropEdits();

  // ---- games: the game list and the Game menu -------------------------------------------------
  // Reads the game list file (creating it with the default game when it is missing) and builds
  // the game items of the Game menu, "Edytuj" and "Usuń".
  void LoadGameList();
  void AddGameMenuItem(int i);
  void AddGameEditDeleteItems(int i);
  // Writes game i's section; CurrentExePath follows its executable.
  void WriteGameEntry(int i);
  // Removes game i's section from the game list file.
  void EraseGameSection(int i);
  // Appends game i's line to gry.txt when that file exists.
  void AppendGameToSideList(int i);
  // Makes game i the current game and reloads the editor for it; never asks about unsaved
  // edits (callers do). A game whose name or description folder cannot be used is refused with
  // a warning, and false comes back.
  bool ActivateGame(int i);
  // A game chosen in the Game menu.
  void PobierzGreMemu(int i);
  GameEntry gameAt(int i) const;
  QList<GameEntry> games() const;

  // ---- games: the default game on this machine -----------------------------------------------
  // Where the default game is: looked up once per start and again for each game the user
  // chooses or starts, never for every step of one command.
  const DefaultGameLocation &defaultGameLocation();
  void forgetDefaultGameLocation();
  QString GetGameInstallPath();
  QString GetPersonalFolder();
  void CheckDefaultGame();
  void StartInstalledGame();
  void RunGameClick();

  // ---- games: the current game's default INI file ---------------------------------------------
  // The file the current game ships its settings in (GameDefaults::DefaultIniPath); empty when
  // the game has none. Found again whenever a game is made current or edited.
  QString DefaultIniPath;
  void findDefaultIni();
  // The values of the default INI file: read once, and again only when the file changed since;
  // null when there is no such file or it holds no key.
  const IniDefaults *defaultValues();
  // Why the default INI file cannot be used (none, missing, or it cannot be read, as the
  // comparison with it would report), or an empty text when it can.
  QString defaultIniProblem();
  // "Porównaj z domyślnym" follows whether the default INI file exists, its hint saying why not.
  void updateDefaultIniCommands();

  // ---- games: adding, editing and removing ---------------------------------------------------
  void Add1Click();
  void EdytujGreMemu(int i);
  void KasujGreMemu(int i);
  // Shows the game dialog for game `index` (-1: a new game), its fields filled from `shown` when
  // given (else from the list), and applies its result; true when the list changed.
  bool EditGameEntry(int index, const std::optional<GameEntry> &shown = std::nullopt);

  // ---- games: the place of the tree while no INI file is open --------------------------------
  // What was looked for and where, and three ways on: open a file, set the game's paths, look
  // again. Shown in place of the tree exactly while the tree is empty and no file is open.
  void buildNoGamePanel();
  void updateNoGamePanel();
  QString noGameSearchText();
  // The default game at `game` with the paths found on this machine in place of listed ones
  // that name no file.
  GameEntry defaultGameAsFound(int game);
  void BBrakGryUstawClick();
  void BBrakGrySzukajClick();

  // ---- selection ----------------------------------------------------------------------------
  // The selection step: remembers the tree's selected line, looks its key up in ActiveSet and
  // shows its number and name in the status bar, black when described and red when not.
  void TreeViewINIClick();
  // The selection step for the Up and Down arrow keys, and for any key that moved the highlight.
  void TreeViewINIKeyUp(int key);
  // After every refill of the tree: no line is selected or remembered, the status bar names
  // none and the memo takes no typing, until a line is selected again.
  void clearSelection();
  // The selected key's name in the status bar, with the game's default value beside it.
  void showSelectedKeyText();

  // ---- key edit panel -----------------------------------------------------------------------
  // Places and shows the key edit panel, then fills it from the tree's selected line.
  void TreeViewINIDblClick();
  void FillKeyPanel();
  // The type check while the user types in the value field.
  void BLDPEditValueChange();
  // Writes what the user changed of key and value into the line the panel was filled from.
  void BLDPZapiszClick();
  // Puts a new text into a key line, as "Zapisz" does: one change of one line, the document
  // marked modified.
  void writeKeyLine(IniNode line, const QByteArray &text);
  void BLDPZamknijClick();
  // Enter in the tree: the panel opens as on a double click, with the typing in its value field.
  void TreeViewINIEnter();

  // ---- description memo under the tree ------------------------------------------------------
  void DBMTextEnter();
  void DBMTextExit();
  void PopupMenuOpisIniPopup();
  // The description files of the memo's pop-up menu.
  void MenuItemLoadClick();
  void MenuItemRestoreClick();
  void MenuItemSaveClick();
  void UzupelnijOpis1Click();
  // Merges the descriptions that ship with the program into the own table.
  void UzupelnijProgramu1Click();
  // The bar above the memo while another program's change keeps a typed text from being
  // written: keep the table's text, write the typed one over it, or keep both.
  void BOpisIchClick();
  void BOpisMojClick();
  void BOpisObaClick();
  // Writes a description still being typed now, and settles a text waiting in the bar by keeping
  // both texts: the session is ending (the session manager asks, or SIGTERM, SIGINT, SIGHUP).
  void SaveDescriptionsNow();
  // From now on SIGTERM, SIGINT and SIGHUP write the descriptions and end the event loop, and
  // the session manager's request to save writes them too.
  void WatchSessionEnd();

  // ---- line operations (tree pop-up menu and the Move panel) ---------------------------------
  void RozwinListeClick();
  void ZwinListeClick();
  void DuplikatRExecute();
  void DodajSINIClick();
  void DodajKINIClick();
  void KasujLinieClick();
  void PrzeniesWierszClick();
  // Enables "Przywróć wartość domyślną" for a key line the default INI file holds.
  void PopupMenutINIPopup();
  // Sets the selected key line's value to the value of its key in the default INI file.
  void PrzywrocDomyslnaClick();
  void BDPlMoveUpClick();
  void BDPlMoveDnClick();
  void BDPlMoveZamknijClick();

  // ---- search strip -------------------------------------------------------------------------
  void SearchTextEnter();
  void SearchTextKeyDown(int key);
  void ButtonININextClick();
  void ButtonINIPrevClick();
  // Shows a found line: the tree takes the focus, the line's section is expanded, the line is
  // selected and the selection step runs.
  void selectFoundLine(IniNode hit);

  // ---- comparing two INI files and the difference list -----------------------------------------
  // The findings of the last comparison, with the difference list's lines.
  IniCompare::Result Differences;
  void CompareINIExecute();
  // The open dialog for the second file; true when a file was chosen.
  bool WskazPlikiINIExecute();
  void Pokawyniki1Click();
  void SBOKDiffClick();
  void ListBoxDiffDblClick();
  void ListBoxDiffKeyPress(int key);
  void Kopiujwarto1Click();
  // The file as saved against the game's default INI file, into the difference list.
  void PorownajDomyslnyClick();
  // The list was made of two files as they were on disk then: LDiffPliki names them. When
  // either changed on disk since (a save, a file read again), the list is made again, or marked
  // out of date when that fails; while the document holds edits not saved, it says that they
  // are not in the list.
  void refreshDifferences();
  // Rows that are no comparison of two files (a tweak's preview) into the list; the caption
  // says what they compare.
  void showDifferenceRows(IniCompare::Result rows, const QString &caption);
  QLabel *LDiffPliki = nullptr;

private:
  struct ComparedFiles {
    QString file1, file2;
    FileStamp stamp1, stamp2; // size and time, as before they were read
    QString outOfDate;        // why the list could not be made again
  };
  std::optional<ComparedFiles> m_compared;
  QString m_differenceRowsCaption; // LDiffPliki's text while the rows are no comparison
  void showDifferences(int row);
  void showComparedFiles();

public:
  // ---- a UTF-8 byte-order mark at the start of the file ---------------------------------------
  // The game takes the mark for part of the first line, and a section header behind it for no
  // header. While the document's first line begins with it, the bar PanelZnacznikBOM shows above
  // the tree (unless the user chose to keep the mark); the document keeps the mark until the user
  // removes it. After a refill (a file read, a restore) a mark the user chose to keep is shown
  // again.
  void showByteOrderMarkBar(bool refilled = false);
  // Removes the mark's three bytes from the first line, as one undoable step.
  void BUsunBOMClick();
  // Hides the bar until a file is read again; the mark stays.
  void BZostawBOMClick();
  QWidget *PanelZnacznikBOM = nullptr;
  QLabel *LZnacznikBOM = nullptr;
  QPushButton *BUsunBOM = nullptr;
  QPushButton *BZostawBOM = nullptr;

private:
  void buildByteOrderMarkBar();
  // Follows the tree's changes of its first line for the bar.
  std::unique_ptr<IniTreeListener> m_byteOrderMarkWatch;
  bool m_byteOrderMarkKept = false;

public:
  // ---- INI tweaks: small INI files of settings, applied in one step and taken back ------------
  // The window of the current game's tweaks (the user's in ProgramDir/Tweaks/<game>, then the
  // shipped ones in <game> of ShippedTweakFolders), each with its state against the document.
  QAction *PoprawkiINI1 = nullptr;
  TFPoprawki *FPoprawki = nullptr;
  QStringList ShippedTweakFolders;
  void PoprawkiINI1Click();
  // The chosen tweak as one undoable step, its record of the values replaced kept for "Cofnij
  // zastosowanie".
  void BPoprawkiZastosujClick();
  void BPoprawkiCofnijClick();
  // A tweak file of the tree's selected lines, or of the difference list's selected rows.
  void BPoprawkiUtworzClick();
  void BPoprawkiFolderClick();
  // The list's states follow the document; the chosen tweak's settings and the difference list
  // follow the choice.
  void showTweaks();
  void showChosenTweak();
  QString userTweakFolder() const;
  void buildTweakCommands();

  // ---- controls, by their form names --------------------------------------------------------
  QMenuBar *MainMenuINI;
  QMenu *Plik1 = nullptr;
  QAction *Otworz1 = nullptr;
  QAction *Zapisz1 = nullptr;
  QAction *ZapiszJako1 = nullptr;
  QAction *KopieZapasowe1 = nullptr;
  QMenu *Edycja1 = nullptr;
  QAction *Cofnij1 = nullptr;
  QAction *Ponow1 = nullptr;
  // The tree's line commands in the "Edycja" menu.
  QAction *EdRozwinListe = nullptr;
  QAction *EdZwinListe = nullptr;
  QAction *EdDuplikat = nullptr;
  QAction *EdDodajLinie = nullptr;
  QAction *EdDodajSublinie = nullptr;
  QAction *EdKasujLinie = nullptr;
  QAction *EdPrzenies = nullptr;
  QAction *EdPrzywrocDomyslna = nullptr;
  QMenu *Gra1;
  QAction *Add1;
  QMenu *EditGameMnu;
  QMenu *Delete1;
  QAction *EdycjaListyGame;
  QMenu *CompareFilesIni;
  QAction *Nowewyszukiwanie1;
  QAction *Pokawyniki1;
  QAction *PorownajDomyslny = nullptr;
  QAction *RunGame;
  QMenu *Inne1;
  QMenu *VerLang1;
  QAction *VerAdd;
  QMenu *VerEdit;
  QMenu *VerDel;
  QAction *Czcionka1;
  QAction *TloTree1;
  QAction *InfoProgram;
  QAction *CoToJest;
  QAction *Zakocz1;

  QWidget *APTBar;
  QToolButton *BWczytajPolik;
  QToolButton *BZapiszPolik;
  QToolButton *BCofnij = nullptr;
  QToolButton *BPonow = nullptr;
  QToolButton *ABLng;
  QMenu *PopupMenuLng;
  QAction *lngENU;
  QAction *lngPLK;
  QLabel *LVELDRINI;

  QWidget *PG2;
  QSplitter *SplitterINI;
  QWidget *RPG20;
  QWidget *RPG21;
  // Above the tree while the edited file changed on disk under unsaved edits.
  QWidget *PanelZmianaPliku = nullptr;
  QLabel *LZmianaPliku = nullptr;
  QPushButton *BZmianaZapisz = nullptr;
  QPushButton *BZmianaWczytaj = nullptr;
  QPushButton *BZmianaAnuluj = nullptr;
  // In place of the tree while no INI file is open.
  QWidget *PanelBrakGry = nullptr;
  QLabel *LBrakGry = nullptr;
  QLabel *LBrakGrySzukano = nullptr;
  QPushButton *BBrakGryOtworz = nullptr;
  QPushButton *BBrakGryUstaw = nullptr;
  QPushButton *BBrakGrySzukaj = nullptr;
  QTreeView *TreeViewINI;
  QWidget *RPG22;
  QPlainTextEdit *DBMText;
  // Names the shown description file while it is another than the own one.
  QLabel *LOpisyPlik = nullptr;
  QMenu *PopupMenuOpisIni = nullptr;
  DragPanel *DragPanelKey;
  QLabel *LDPlSection = nullptr;
  QLabel *LDPlSectionE = nullptr;
  QLabel *LDPlKey = nullptr;
  QLineEdit *BLDPEditKey = nullptr;
  QLabel *LDPlValue = nullptr;
  QLineEdit *BLDPEditValue = nullptr;
  QLabel *LDPCharB = nullptr;
  QLabel *LDPCharS = nullptr;
  QLabel *LDPCharI = nullptr;
  QLabel *LDPCharF = nullptr;
  QPushButton *BLDPZapisz = nullptr;
  QPushButton *BLDPZamknij = nullptr;
  DragPanel *DragPanelMove;
  QLabel *LDPlMoveKlucz = nullptr;
  QLabel *LDPlMove_Klucz = nullptr;
  QToolButton *BDPlMoveUp = nullptr;
  QToolButton *BDPlMoveDn = nullptr;
  QPushButton *BDPlMoveZamknij = nullptr;
  DragPanel *DragPanelDiff;
  QLabel *LDiff = nullptr;
  QListWidget *ListBoxDiff = nullptr;
  QWidget *APDiff = nullptr;
  QPushButton *SBOKDiff = nullptr;
  QMenu *PopupMenuCopyDiff = nullptr;
  QAction *Return2 = nullptr;
  QAction *Kopiujwarto1 = nullptr;

  QMenu *PopupMenutINI;
  QAction *PowrotIDT;
  QAction *RozwinListe;
  QAction *ZwinListe;
  QAction *KopiaRow;
  QAction *DodajSINI;
  QAction *DodajKINI;
  QAction *KasujLinie;
  QAction *PrzeniesWiersz;
  QAction *PrzywrocDomyslna = nullptr;
  QAction *DrukujIDT;

  QWidget *PG3;
  QLabel *LSearchText;
  QLineEdit *SearchText;
  QPushButton *ButtonINIPrev;
  QPushButton *ButtonININext;
  QCheckBox *CBFragment;
  QCheckBox *CBLiterki;
  QLabel *ImageCC;

  TStatusBarIni *StatusBarIni;
  TZAnulujClose *ZAnulujClose;
  TFNowaGra *FNowaGra = nullptr;
  TAboutBox *AboutBox = nullptr;
  TFVerLanguage *FVerLanguage = nullptr;
  TFKopieZapasowe *FKopieZapasowe = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildMenus();
  void buildToolBar(QWidget *central);
  void buildWorkArea(QWidget *central);
  void buildSearchPanel(QWidget *central);
  // The controls of the movable panels and the wiring of their commands, each in the file of
  // its commands.
  void buildKeyPanel();
  // The key panel closed: when it held the focus, the tree takes it back on the panel's line.
  void keyPanelClosed(bool hadFocus);
  void buildMovePanel();
  void connectLineCommands();
  void connectSearchCommands();
  void connectGameCommands();
  void buildDifferencePanel();
  void connectAppearanceCommands();
  void connectLanguageCommands();
  void connectKeyboard();
  void placeBanner();
  // A second start hands its file over; it opens once no modal window is up.
  void listenForOpenRequests();
  void openWhenIdle(const QString &path);
  void readIniFile(const QString &path);
  // The menus "Plik" and "Edycja", the undo buttons, the bar of a file changed on disk.
  void buildDocumentMenus();
  void buildUndoButtons();
  void buildChangedFileBar();
  // After the document was filled from CurrentIniPath: the undo history goes, the file is
  // stamped as read and the selection is cleared.
  void documentRead(const FileStamp &stamp);
  // The file the document was read from or written to, as it was then; the watcher watches it.
  void stampFile(const QString &path, const FileStamp &stamp);
  // The changed-on-disk bar's text, naming the edited file in the interface's language.
  void showChangedFileBarText();
  // Watches the stamped file and the folders on the way to it as they are now.
  void watchStampedFile();
  // Reads CurrentIniPath into the tree as the file is on disk now (a refill, no question asked).
  void readCurrentFile();
  // Reads CurrentIniPath, changed on disk by another program, into the unmodified document as one
  // undoable step; the history before it stays.
  void reloadChangedFile();
  // Writes the document to the file; the backup, the questions about another program's change
  // and about a read-only file come first. True when written.
  bool writeIniFile(const QString &path);
  // Copies the file into History/INI unless that was done in this run (always when forced); when
  // no copy can be made, asks whether to go on. True when the save may go on.
  bool backUpBeforeWriting(const QString &path, bool force);
  // "Wczytaj wersję z dysku": the unsaved edits go among the file's backups, then the file is
  // read (when no copy can be made, asks whether to drop them). True when the file was read.
  bool readDiskVersion();
  // The undo buttons' and items' state and hints, with the names of the steps they would take.
  void showUndoState();
  // After an undo or redo: the panels of lines that left the tree close, the changed line is
  // selected and shown, and the selection step runs.
  void showStepLine(IniNode line);
  // The window's caption and the path bar tell whether the document holds unsaved edits.
  void showModifiedState();
  // Restores a backup into the tree as one undoable step.
  void restoreBackup(const IniBackups::Entry &backup);
  // What the document was read from or last written to, as it was then.
  QString m_stampedPath;
  FileStamp m_diskStamp;
  // The files copied into History/INI in this run, before their first overwrite.
  QSet<QString> m_backedUp;
  // The version of each file this program last wrote there, which needs no second copy.
  QHash<QString, FileStamp> m_writtenVersions;
  QFileSystemWatcher *m_watcher = nullptr;
  // Starts a look at the watched file once its changes settle.
  QTimer *m_settle = nullptr;
  // The changed file as the last look found it; the document follows it when the next look finds
  // it the same.
  FileStamp m_lookedAt;
  // Set while the edits are written over another program's version the user chose to overwrite.
  bool m_overwriteAgreed = false;
  // The window's caption: its prefix (which a translation may change) and the INI file's name.
  void showFileInCaption(const QString &path);
  const QString m_builtInCaptionPrefix = QStringLiteral("Plik konfiguracyjny gry: ");
  QString m_captionPrefix = m_builtInCaptionPrefix;
  // The folders translation files are looked for in.
  QStringList languageFolders() const;
  // Makes the error texts those of the saved language, for a copy that shows no window.
  void useActiveLanguageErrorTexts();
  // Adds the shipped translation to the language list and applies it.
  void addShippedLanguage(const QString &code, const QString &name, const QString &file);
  // The tree line of the difference list's selected finding, in the finding's section; a null
  // node (after message 3) when the row names no key of the edited file.
  IniNode findSelectedDifference();
  // Compares CurrentIniPath with file 2 and shows the findings in the difference list.
  void compareWith(const QString &file2);
  void buildDescriptionPanel();
  // Shows the text of ActiveSet's current record in DBMText when it is the selected key's own
  // record; otherwise an empty memo.
  void showCurrentDescription();
  // Shows or hides LOpisyPlik as the shown table is another file or the own one.
  void showShownFile();
  // The memo's greyed hint and the label naming a shown description file, in the language in use.
  void showDescriptionHints();
  // The path bar and the window's caption name CurrentIniPath.
  void showCurrentFile();
  // Puts a text into DBMText as the program's, not the user's, change.
  void showDescription(const QString &text, bool readOnly);
  // What the user typed in DBMText goes to ActiveSet's current record (the edit is posted on
  // leaving); text the memo file cannot hold is taken back with a warning.
  void takeTypedDescription();
  // Writes a description edit still pending on ActiveSet; a failure drops it and is reported.
  void postPendingDescription();
  // Posts the memo's pending edit; when another program changed the record meanwhile, the typed
  // text goes into the bar above the memo instead (startDescriptionConflict).
  void postTypedDescription();
  // Another program's change to the record of `key` kept `typed` from being written: the memo
  // shows the table's text, read-only, and the bar holds the typed text until the user chooses.
  void startDescriptionConflict(const QByteArray &key, const QString &typed);
  // Writes `text` for the key waiting in the bar, unless its record no longer holds the text the
  // bar was shown with (then the bar comes again with the new one). True when written.
  bool writeOverDescriptionConflict(const QByteArray &text);
  // Ends a conflict: the bar goes and the memo shows the selected key's record again.
  void endDescriptionConflict();
  // Keeps both texts of a waiting conflict, with whatever the record holds now.
  void settleDescriptionConflict();
  void showDescriptionConflict();
  // Brings back the line of a waiting conflict after the click that left it.
  void showConflictLine(IniNode line);
  // The shipped description table of the interface language when the current table is the
  // default game's; empty otherwise or when none is found.
  QString starterDescriptionTable() const;

  // The line the key panel was last filled from: "Zapisz" writes into it, and into no other.
  IniNode m_keyPanelLine;
  // What FillKeyPanel put into the two fields, so that a field the user left alone is written
  // back with the line's own bytes, whatever the code page can show of them.
  QString m_filledKeyText, m_filledValueText;
  QByteArray m_filledKey, m_filledValue;
  // The panel was filled from a section line: its value field holds the section's name.
  bool m_keyPanelSection = false;
  // True while the program, not the user, changes DBMText's text.
  bool m_showingDescription = false;
  // DBMText's text as last shown or accepted, to take a refused change back to.
  QString m_shownDescription;
  // The key and the text of the edit pending on ActiveSet, as typed: the selection may have
  // moved on (the INI file read again) before the edit is posted.
  QByteArray m_typedKey;
  QString m_typedText;
  // Posts a typed description a moment after the last keystroke.
  QTimer *m_descriptionPause = nullptr;
  // A typed description another program's change kept from being written, until the user
  // chooses: the key, the record's text as the memo showed it, and the typed text.
  struct DescriptionConflict {
    QByteArray key;
    QByteArray theirs;
    QString mine;
  };
  std::optional<DescriptionConflict> m_descriptionConflict;
  QWidget *PanelOpisInny = nullptr;
  // The description area's height before the bar opened, given back when it closes.
  int m_descriptionHeightBeforeBar = 0;
  // True when it placed the window (the saved place, or the primary screen's centre when the
  // saved place lies off every screen).
  bool restoreWindowState();
  void saveWindowState();
  void centreOnDesktop();
  int descriptionAreaHeight() const;
  // The tree's selected line, or none.
  IniNode treeSelectedNode() const;
  void setDescriptionAreaHeight(int height);

  // Game items' menus and the game list's writes.
  void removeGameItems(int i);
  void renumberGameItems();
  // The game ActivateGame made current, or -1.
  int m_currentGame = -1;
  std::optional<DefaultGameLocation> m_gameLocation;
  // The default INI file's values as last read, and the file's size and time then.
  struct DefaultIniValues {
    bool read = false;
    FileStamp stamp;
    IniDefaults values;
    QString unreadable; // why the file could not be read, when it could not
  } m_defaultIni;

  QString m_instanceTitle; // names the lock and the socket of the open requests
  SingleInstance m_instance;
  bool m_shownOnce = false;
  bool m_stateSaved = false;
  InstanceChannel *m_openRequests = nullptr;
};
