#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QDialog;
class QObject;
class QWidget;

// What a file dialog is given: a title, a filter in the form "description|pattern" (pairs
// joined by "|"), a default extension without the dot, the starting folder and a proposed name.
struct FileDialogOptions {
  QString title;
  QString filter;
  QString defaultExtension;
  QString startDir;
  QString fileName;
};

// The title of a file dialog the program opens, as a text a translation file reaches by name: an
// action that is never shown, named after the dialog, whose text is the title.
QAction *DialogTitle(QObject *owner, const char *name, const QString &title);

// Every modal interaction of the program goes through this seam: the program uses the Qt
// implementation; tests install a scripted one that answers from a queue.
class Dialogs {
public:
  enum class Answer { Yes, No, Cancel };

  virtual ~Dialogs() = default;

  // A warning with the single button OK.
  virtual void warning(QWidget *parent, const QString &text) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool confirm(QWidget *parent, const QString &text) = 0;
  // A question with Yes, No and Cancel.
  virtual Answer confirmOrCancel(QWidget *parent, const QString &text) = 0;
  // A question whose answers are the given buttons, the first the default and the last the one
  // Escape stands for; the index of the button chosen, -1 when the box was closed otherwise.
  virtual int choose(QWidget *parent, const QString &text, const QStringList &buttons) = 0;
  // The standard error box for an error no handler caught.
  virtual void error(QWidget *parent, const QString &text) = 0;
  // The chosen path, or an empty text when the dialog was cancelled. The save dialog adds no
  // extension; the open dialog takes a typed name without its extension as the existing file
  // with the default extension (FileNames::openChoice).
  virtual QString openFileName(QWidget *parent, const FileDialogOptions &options) = 0;
  virtual QString saveFileName(QWidget *parent, const FileDialogOptions &options) = 0;
  virtual std::optional<QFont> font(QWidget *parent, const QFont &initial) = 0;
  // A font with its effects (underline, strike-out) and its colour; nothing when either choice
  // was cancelled.
  struct FontChoice {
    QFont font;
    QColor color;
  };
  virtual std::optional<FontChoice> fontWithColor(QWidget *parent, const QFont &initial,
                                                  const QColor &initialColor) = 0;
  virtual std::optional<QColor> color(QWidget *parent, const QColor &initial) = 0;
  // Runs a window modally and returns its result code.
  virtual int exec(QDialog *dialog) = 0;

  static Dialogs &instance();
  // Installs another implementation (tests); nullptr puts the Qt one back.
  static void install(Dialogs *dialogs);
};
