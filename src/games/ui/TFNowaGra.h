#pragma once

#include "games/GameList.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>
#include <utility>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
struct FileDialogOptions;

namespace Ui {
class FNowaGra;
}

// The game dialog: adds a game to the game list ("Dodaj") or edits one ("Zapisz"). One instance
// lives for the whole run; each add or edit prepares it afresh, then runs it modally and reads
// entry() when it ends with AddResult or SaveResult.
//
// A game's name becomes a section of the game list file and the name of its description table,
// and a new game's description folder is made inside the program folder. The dialog therefore
// keeps "Dodaj" and "Zapisz" disabled while the name or (when adding) the folder cannot be used,
// a field holds a character the list file cannot hold, or a new name would meet another table
// pair in the game's folder, and shows why in LNowaProblem. While
// adding, an empty description folder stands for the name: that is the folder the name field
// gives it when left, and the folder "Dodaj" fills in if it is still empty.
class TFNowaGra : public QDialog {
  Q_OBJECT
public:
  // The dialog's results: Escape and the close box end it as CancelResult too.
  enum Result { AddResult = 1, CancelResult = 2, SaveResult = 6 };

  explicit TFNowaGra(QWidget *parent = nullptr);
  ~TFNowaGra() override;

  // False while adding, true while editing an existing game.
  bool EditMode = false;
  // The basis of the icon pickers' folder: ProgramDir when prepared, then the file last picked
  // in the INI or executable field.
  QString LastPickedPath;
  // The program folder, ending in a separator.
  QString ProgramDir;
  // Where the INI field's browse dialog starts (the folder of the current INI file, say).
  QString IniStartFolder;
  // The title of the INI field's browse dialog: message 25, which a translation may replace.
  QString IniBrowseTitle = QStringLiteral("Ścieżka do pliku INI/CFG gry");

  // Empties the fields for a new game; `games` are those already in the list.
  void prepareToAdd(const QList<GameEntry> &games);
  // Fills the fields with `game`, the one at `index` of `games`; its description folder cannot
  // be changed. Shown, the window is titled for editing.
  void prepareToEdit(const GameEntry &game, const QList<GameEntry> &games, qsizetype index);
  // The fields as the game list takes them and will give them back: every double quote
  // removed, then as GameList::storedValue() makes them (no blanks around, no enclosing quotes).
  GameEntry entry() const;
  // Why the game cannot be added or saved as it stands; empty when it can, and while no name has
  // been typed.
  QString problem() const;

  // ---- controls, by their form names ------------------------------------------------------------
  QLabel *LNowaNameGame;
  QLineEdit *ENowaNAmeGame;
  QLabel *LNowaSubKatalog;
  QLineEdit *ENowaSubKatalog;
  QLabel *LNowaSciezkaEXE;
  QLineEdit *ENowaSciezkaEXE;
  QLabel *LNowaProducent;
  QLineEdit *ENowaProducent;
  QLabel *LNowaSciezkaINI;
  QLineEdit *ENowaSciezkaINI;
  QLabel *LNowaDomyslnyINI;
  QLineEdit *ENowaDomyslnyINI;
  QLabel *LNowaSciezkaICO;
  QLineEdit *ENowaSciezkaICO;
  QLabel *LNowaICO;
  QLabel *ImageIcoGame;
  QLabel *LNowaProblem;
  QPushButton *ENowaAnuluj;
  QPushButton *ENowaDodaj;
  QPushButton *ENowaZapisz;
  // The browse buttons inside the four file-name fields.
  QAction *ENowaSciezkaEXEBrowse;
  // The title of the dialog that picks another icon (never shown as a control).
  QAction *OpenPictureDialogICO;
  QAction *ENowaSciezkaINIBrowse;
  QAction *ENowaDomyslnyINIBrowse;
  QAction *ENowaSciezkaICOBrowse;

  // ---- handlers -------------------------------------------------------------------------------
  void FormShow();
  void UpdateAddButton();
  void ENowaNAmeGameChange();
  void ENowaNAmeGameExit();
  void ENowaProducentExit();
  void ENowaSciezkaEXEExit();
  void ENowaSciezkaINIExit();
  void ENowaSciezkaINIAfterDialog(const QString &picked);
  void ENowaSciezkaICOAfterDialog(const QString &picked);
  void ImageIcoGameDblClick();
  void LNowaICODblClick();

  // Ends the dialog as CancelResult (Escape, the close box).
  void reject() override;

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The title the window had before it was shown titled for editing.
  QString m_addTitle;
  bool m_titledForEditing = false;
  QAction *addBrowseButton(QLineEdit *edit, const QString &text);
  void browse(QLineEdit *edit, FileDialogOptions options);
  void pickIcon();
  void showIcon(const QString &path);
  // The description folder a new game would get: the field, or the name while it is empty.
  QString folderToAdd(const GameEntry &game) const;

  std::unique_ptr<Ui::FNowaGra> m_ui;
  QList<GameEntry> m_games;
  qsizetype m_index = -1;
  // The game being edited, as the list holds it.
  GameEntry m_edited;
  // The captions' widths in the form: FormShow widens a caption only when its text needs more.
  QList<std::pair<QLabel *, int>> m_labelWidths;
  // Where the form puts the reason a game cannot be added.
  int m_problemLeft = 0;
  // The form's own geometry of the controls FormShow lays out, taken before any showing.
  QHash<QWidget *, QRect> m_design;
  // Where the icon field's browse dialog starts.
  QString m_iconStartDir;
};
