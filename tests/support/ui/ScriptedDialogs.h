#pragma once

#include "platform/ui/Dialogs.h"

#include <QStringList>

#include <deque>
#include <functional>

// The test side of the dialog seam: every modal question a test expects is queued with its
// answer. A question must meet the next expectation (its kind, and its text, title or window
// name); any other question fails the running test, and so do answers left over at verify().
// Installs itself on construction and puts back the dialogs installed before it when destroyed
// (in the widget tests' executables one that fails every question, never the Qt ones, so no test
// can hang in a real modal box).
class ScriptedDialogs : public Dialogs {
public:
  ScriptedDialogs();
  ~ScriptedDialogs() override;

  ScriptedDialogs &expectWarning(const QString &text);
  // A warning whose text holds `part` (texts made by the program, naming a character or file).
  ScriptedDialogs &expectWarningContaining(const QString &part);
  ScriptedDialogs &expectConfirm(const QString &text, bool yes);
  // A question whose text holds `part` (texts made by the program, naming a file).
  ScriptedDialogs &expectConfirmContaining(const QString &part, bool yes);
  ScriptedDialogs &expectConfirmOrCancel(const QString &text, Answer answer);
  // A question with buttons of its own; `answer` is the index of the button chosen (-1: closed),
  // and the buttons must be those given when any are.
  ScriptedDialogs &expectChoice(const QString &text, int answer, const QStringList &buttons = {});
  // The error box; `part` must occur in its text.
  ScriptedDialogs &expectError(const QString &part);
  // File dialogs, matched by title; an empty answer cancels. `check` may look at the options.
  ScriptedDialogs &expectOpenFile(const QString &title, const QString &answer,
                                  std::function<void(const FileDialogOptions &)> check = {});
  ScriptedDialogs &expectSaveFile(const QString &title, const QString &answer,
                                  std::function<void(const FileDialogOptions &)> check = {});
  ScriptedDialogs &expectFont(std::optional<QFont> answer);
  ScriptedDialogs &expectColor(std::optional<QColor> answer);
  ScriptedDialogs &expectFontWithColor(std::optional<FontChoice> answer);
  // A modal window, matched by its objectName; `during` runs as if the window were open.
  ScriptedDialogs &expectExec(const QString &objectName, int result,
                              std::function<void(QDialog *)> during = {});

  // True when every expectation was met and nothing unexpected was asked; otherwise the
  // reasons are in failures().
  bool verify();
  const QStringList &failures() const { return m_failures; }

  void warning(QWidget *parent, const QString &text) override;
  bool confirm(QWidget *parent, const QString &text) override;
  Answer confirmOrCancel(QWidget *parent, const QString &text) override;
  int choose(QWidget *parent, const QString &text, const QStringList &buttons) override;
  void error(QWidget *parent, const QString &text) override;
  QString openFileName(QWidget *parent, const FileDialogOptions &options) override;
  QString saveFileName(QWidget *parent, const FileDialogOptions &options) override;
  std::optional<QFont> font(QWidget *parent, const QFont &initial) override;
  std::optional<QColor> color(QWidget *parent, const QColor &initial) override;
  std::optional<FontChoice> fontWithColor(QWidget *parent, const QFont &initial,
                                          const QColor &initialColor) override;
  int exec(QDialog *dialog) override;

private:
  enum class Kind {
    Warning,
    Confirm,
    ConfirmOrCancel,
    Error,
    OpenFile,
    SaveFile,
    Font,
    Color,
    FontWithColor,
    Exec,
    Choice
  };
  struct Expectation {
    Kind kind = Kind::Warning;
    QString match = {};
    bool containsMatch = false;
    bool yes = false;
    Answer answer = Answer::Cancel;
    QString path = {};
    int result = 0;
    std::optional<QFont> fontAnswer = {};
    std::optional<QColor> colorAnswer = {};
    std::optional<FontChoice> fontChoiceAnswer = {};
    std::function<void(const FileDialogOptions &)> fileCheck = {};
    std::function<void(QDialog *)> during = {};
    QStringList buttons = {};
  };

  // The next expectation when it is of that kind and matches `subject`; otherwise records the
  // failure and returns nothing.
  std::optional<Expectation> take(Kind kind, const QString &subject);
  void fail(const QString &reason);

  Dialogs *m_previous = nullptr;
  std::deque<Expectation> m_queue;
  QStringList m_failures;
};
