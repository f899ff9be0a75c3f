#pragma once

#include "languages/XmlText.h"
#include "platform/FileState.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <memory>

class MessageTable;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QSplitter;
class QToolButton;
class QsciLexerXML;
class QsciScintilla;

namespace Ui {
class FVerLanguage;
}

// What one search asks for.
struct VerSearchOptions {
  QString text;
  bool matchCase = false;
  bool wholeWord = false;
  bool down = true;
};

// The translation editor's find dialog: it stays open beside the editor, and "Znajdź następny"
// searches from the caret. It starts searching down.
class TVerFindDialog : public QDialog {
  Q_OBJECT
public:
  explicit TVerFindDialog(QWidget *parent);
  VerSearchOptions options() const;

  QLineEdit *FindText;
  QCheckBox *MatchCase;
  QCheckBox *WholeWord;
  QRadioButton *DirectionUp;
  QRadioButton *DirectionDown;
  QPushButton *FindNextButton;
  QPushButton *CancelButton;
};

// The translation editor's replace dialog, open beside the editor like the find dialog.
class TVerReplaceDialog : public QDialog {
  Q_OBJECT
public:
  explicit TVerReplaceDialog(QWidget *parent);
  VerSearchOptions options() const;

  QLineEdit *FindText;
  QLineEdit *ReplaceText;
  QCheckBox *MatchCase;
  QCheckBox *WholeWord;
  QCheckBox *Down;
  QPushButton *FindNextButton;
  QPushButton *ReplaceButton;
  QPushButton *ReplaceAllButton;
  QPushButton *CancelButton;
};

// The translation editor: the code, menu name and XML file of a language entry, and a text editor
// in which a translation file is opened, changed and saved. One instance lives for the whole
// run; the language commands fill its fields and flags before each showing and run it modally.
// "Zapisz zmiany" (VerSBAdd) ends it as Accepted; every other way of closing it as Rejected.
//
// The editor's text reaches a file only through the save command, and no edit is dropped
// without a question: closing the window, "Zapisz zmiany", opening another file and browsing
// another file into the editor first ask "Zapisać ?" while the text holds unsaved edits.
//
// A file keeps its encoding: it is read by its byte-order mark, else by its XML declaration,
// else as windows-1250, and written back the same way, so a file opened and saved without an
// edit keeps every byte. A character the encoding cannot hold is refused, never replaced.
class TFVerLanguage : public QDialog {
  Q_OBJECT
public:
  explicit TFVerLanguage(QWidget *parent = nullptr);
  ~TFVerLanguage() override;

  // True while an existing entry is edited, false while a new one is added; shown, the window is
  // titled for it.
  bool EditMode = false;
  // Showing the window loads the file named in EVerXML into the editor.
  bool LoadOnShow = false;
  // Where the file dialogs start when EVerXML names no folder: the program's language folder.
  QString LanguageDir;
  // The main window's message table, which a translation may have replaced; without one the
  // built-in texts are used.
  const MessageTable *Messages = nullptr;

  // The largest file the editor opens.
  static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

  // Loads the file into the editor: the text is then unmodified, with an empty undo history.
  // Throws VeldrError (naming the file and the reason) when the file is missing, is no regular
  // file, is larger than kMaxFileSize, cannot be read or decoded, or holds a NUL character; the
  // editor then keeps its previous text.
  void loadFile(const QString &path);
  // Writes the editor's text to exactly that path (temporary file, then rename). A read-only
  // file is refused with a warning; the file the text was read from, changed by another program
  // since (its size and time and then its content), is replaced only when the user says so. A
  // character the file's encoding cannot hold is refused with a warning, a failed write shows
  // the error; in every such case nothing is written, the text stays modified, and the answer
  // is false.
  bool saveTo(const QString &path);
  // Empties the editor for a new text: nothing to save, windows-1250 unless its declaration
  // names another encoding.
  void clearText();
  // The editor holds edits that no file has.
  bool isModified() const;
  // The file last loaded or saved; empty for a new text.
  const QString &fileName() const { return m_path; }
  // The encoding the text was read in (a new text: windows-1250 without a byte-order mark).
  const XmlText::Decoded &fileFormat() const { return m_format; }
  // The font the editor shows its text in.
  const QFont &editorFont() const { return m_font; }

  // The name the save command writes: ".xml" in any letter case is kept, any other extension
  // becomes ".xml", and a name without one gets it.
  static QString withXmlExtension(const QString &name);

  // ---- controls, by their form names ------------------------------------------------------------
  QSplitter *Splitter1;
  QWidget *PanelTop;
  QWidget *PanelEdit;
  QWidget *ToolBar1;
  QLabel *Label1; // "Język"
  QLineEdit *EVerLang;
  QLabel *Label2; // "Skrót w menu"
  QLineEdit *LabEdit;
  QLabel *Label3; // "Plik tłumaczenia"
  QLineEdit *EVerXML;
  QAction *EVerXMLBrowse; // the browse button inside EVerXML
  QToolButton *VerSBAdd;
  QsciScintilla *VerSynEdit;
  QsciLexerXML *VerSynXML;
  QToolButton *OpenButton;
  QToolButton *SaveButton;
  QToolButton *UndoButton;
  QToolButton *JvSpeedButton1;
  QToolButton *SBFont;
  QToolButton *JvSpeedButton2;
  QToolButton *JvSpeedButton3;
  QToolButton *VerSearchPrev;
  QToolButton *VerSearchNext;
  QMenu *EditPopupMenu;
  QAction *PowrotItm;
  QAction *CutItm;
  QAction *CopyItm;
  QAction *PasteItm;
  // The titles of the open and save dialogs (never shown as controls).
  QAction *OpenDialog;
  QAction *SaveDialog;
  TVerFindDialog *FindDialog;
  TVerReplaceDialog *ReplaceDialog;

  // ---- handlers -------------------------------------------------------------------------------
  void FormShow();
  void UpdateSaveButton();
  void EVerLangChange();
  void LabEditChange();
  void EVerXMLChange();
  // A file was picked with EVerXML's browse button: after the unsaved-edits question it becomes
  // EVerXML's path and is loaded into the editor.
  void EVerXMLAfterDialog(const QString &picked);
  void VerSBAddClick();
  void OpenButtonClick();
  // Asks for a name and saves there; true when the file was written.
  bool SaveButtonClick();
  void UndoButtonClick();
  void JvSpeedButton1Click();
  void SBFontClick();
  void JvSpeedButton2Click();
  void JvSpeedButton3Click();
  // VerSearchNext (down) and VerSearchPrev (up): the find dialog's search in that direction.
  void VerSearchNextClick(bool down);
  void CutItmClick();
  void CopyItmClick();
  void PasteItmClick();
  // The find or the replace dialog asks to find; true when something was found.
  bool DoFindText(bool replaceDialog);
  // The replace dialog asks to replace; true when something was replaced.
  bool DoReplaceText(bool all);

  // Escape and the close box: after the unsaved-edits question, ends the window as Rejected.
  void reject() override;
  void done(int result) override;

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  // The editor keeps Tab for indenting; Ctrl+Tab, Ctrl+Shift+Tab and Escape move the focus out.
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The title the window had before it was shown titled for editing.
  QString m_addTitle;
  bool m_titledForEditing = false;
  // The unsaved-edits question before a command that would drop them: true when the command
  // may go on (nothing to save, saved, or the user gave the edits up: `revertOnNo` then puts
  // back the text last loaded or saved).
  bool settleEdits(bool revertOnNo);
  void showText(const QString &text);
  bool search(const VerSearchOptions &options);
  static void showBeside(QDialog *dialog);
  void applyFont(const QFont &font);
  // An existing regular file at the path (in any letter case), or an empty text.
  static QString existingFile(const QString &path);
  // A read-only file at the path is refused with a warning: true when it is.
  bool refusedAsReadOnly(const QString &path);
  // The path is the file last loaded or saved and another program changed it since: true when
  // the user keeps that program's file.
  bool changedElsewhereKept(const QString &path);
  QString startDir() const;
  QString message(int number) const;

  std::unique_ptr<Ui::FVerLanguage> m_ui;
  QFont m_font;
  QString m_path;
  XmlText::Decoded m_format;
  // The file at m_path as this window read or wrote it.
  FileStamp m_disk;
  // The text as last loaded or saved, which giving up the edits puts back.
  QString m_cleanText;
  // The right ends of the fields in the form: a field moved after its caption keeps it.
  int m_langRight = 0;
  int m_xmlRight = 0;
  int m_label2Left = 0;
  int m_saveLeft = 0;
};
