/*
 * Plays the user's part in modal dialogs during a test. The expect calls append entries to m_queue
 * and return the object, so they chain in the order the questions will come. The Dialogs overrides
 * pass their question to take(), which compares it with the front entry and, on a match, removes
 * it and hands back a copy holding the answer. Otherwise the override gives a refusing answer,
 * such as false or Cancel, and the reason goes to m_failures. verify() comes last and adds what is
 * still queued.
 */
#include "ScriptedDialogs.h"

#include <QDir>

#include <QDialog>
#include <QTest>

namespace {
// The names stand in the order of the enumerators of Kind, so 9, Exec, gives "modal window"; a new
// kind needs its name at the same position.
const char *kindName(int kind) {
  static const char *const names[] = {
      "warning", "confirm", "confirm-or-cancel", "error",        "open file", "save file",
      "font",    "color",   "font with colour",  "modal window", "choice"};
  return names[kind];
}
} // namespace

// The previous dialogs are read before install() replaces them; read afterwards, m_previous would
// be this object itself.
ScriptedDialogs::ScriptedDialogs() : m_previous(&Dialogs::instance()) {
  Dialogs::install(this);
}

// Scripts that overlap must be destroyed in reverse order of construction, or this puts back one
// that is already gone.
ScriptedDialogs::~ScriptedDialogs() {
  Dialogs::install(m_previous);
}

ScriptedDialogs &ScriptedDialogs::expectWarning(const QString &text) {
  m_queue.push_back({.kind = Kind::Warning, .match = text});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::expectWarningContaining(const QString &part) {
  m_queue.push_back({.kind = Kind::Warning, .match = part, .containsMatch = true});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::expectConfirm(const QString &text, bool yes) {
  m_queue.push_back({.kind = Kind::Confirm, .match = text, .yes = yes});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::expectConfirmContaining(const QString &part, bool yes) {
  m_queue.push_back({.kind = Kind::Confirm, .match = part, .containsMatch = true, .yes = yes});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::expectConfirmOrCancel(const QString &text, Answer answer) {
  m_queue.push_back({.kind = Kind::ConfirmOrCancel, .match = text, .answer = answer});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::expectChoice(const QString &text, int answer,
                                               const QStringList &buttons) {
  m_queue.push_back({.kind = Kind::Choice, .match = text, .result = answer, .buttons = buttons});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::expectError(const QString &part) {
  m_queue.push_back({.kind = Kind::Error, .match = part, .containsMatch = true});
  return *this;
}

ScriptedDialogs &
ScriptedDialogs::expectOpenFile(const QString &title, const QString &answer,
                                std::function<void(const FileDialogOptions &)> check) {
  m_queue.push_back(
      {.kind = Kind::OpenFile, .match = title, .path = answer, .fileCheck = std::move(check)});
  return *this;
}

ScriptedDialogs &
ScriptedDialogs::expectSaveFile(const QString &title, const QString &answer,
                                std::function<void(const FileDialogOptions &)> check) {
  m_queue.push_back(
      {.kind = Kind::SaveFile, .match = title, .path = answer, .fileCheck = std::move(check)});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::expectFont(std::optional<QFont> answer) {
  // No text is stored, because take() matches the font and colour kinds by kind alone.
  m_queue.push_back({.kind = Kind::Font, .fontAnswer = std::move(answer)});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::expectColor(std::optional<QColor> answer) {
  m_queue.push_back({.kind = Kind::Color, .colorAnswer = std::move(answer)});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::expectFontWithColor(std::optional<FontChoice> answer) {
  m_queue.push_back({.kind = Kind::FontWithColor, .fontChoiceAnswer = std::move(answer)});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::expectExec(const QString &objectName, int result,
                                             std::function<void(QDialog *)> during) {
  m_queue.push_back(
      {.kind = Kind::Exec, .match = objectName, .result = result, .during = std::move(during)});
  return *this;
}

// Emptying the queue keeps a second call from listing the leftovers twice; it still returns false,
// as m_failures is kept. The caller has to fail the test on a false result.
bool ScriptedDialogs::verify() {
  for (const Expectation &left : m_queue)
    m_failures << QStringLiteral("expected %1 \"%2\" was never asked")
                      .arg(QLatin1String(kindName(int(left.kind))), left.match);
  m_queue.clear();
  return m_failures.isEmpty();
}

// qFail() marks the test as failed but does not end the test function, so the callers go on and
// must still return an answer.
void ScriptedDialogs::fail(const QString &reason) {
  m_failures << reason;
  // Fails the running test at once, with the reason in its output.
  QTest::qFail(qPrintable(reason), __FILE__, __LINE__);
}

std::optional<ScriptedDialogs::Expectation> ScriptedDialogs::take(Kind kind,
                                                                  const QString &subject) {
  if (m_queue.empty()) {
    fail(QStringLiteral("unexpected %1: \"%2\"").arg(QLatin1String(kindName(int(kind))), subject));
    return std::nullopt;
  }
  // A copy, since pop_front() destroys the entry while the caller still needs its answer.
  Expectation next = m_queue.front();
  const bool textMatches =
      next.kind == Kind::Font || next.kind == Kind::Color || next.kind == Kind::FontWithColor ||
      // A path the test names with "/" is shown with the system's separator.
      (next.containsMatch
           ? subject.contains(next.match) || subject.contains(QDir::toNativeSeparators(next.match))
           : subject == next.match);
  // After a mismatch the entry stays at the front. With confirm "A" queued, a warning "B" fails,
  // but a confirm "A" after it is still answered; if that never comes, verify() reports the entry
  // too.
  if (next.kind != kind || !textMatches) {
    fail(QStringLiteral("asked %1 \"%2\" while %3 \"%4\" was expected")
             .arg(QLatin1String(kindName(int(kind))), subject,
                  QLatin1String(kindName(int(next.kind))), next.match));
    return std::nullopt;
  }
  m_queue.pop_front();
  return next;
}

void ScriptedDialogs::warning(QWidget *, const QString &text) {
  take(Kind::Warning, text);
}

bool ScriptedDialogs::confirm(QWidget *, const QString &text) {
  const auto next = take(Kind::Confirm, text);
  return next && next->yes;
}

Dialogs::Answer ScriptedDialogs::confirmOrCancel(QWidget *, const QString &text) {
  const auto next = take(Kind::ConfirmOrCancel, text);
  return next ? next->answer : Answer::Cancel;
}

int ScriptedDialogs::choose(QWidget *, const QString &text, const QStringList &buttons) {
  const auto next = take(Kind::Choice, text);
  if (!next)
    return -1;
  // The order of the buttons counts as well as their wording. A difference is recorded as a
  // failure, yet the scripted index is still returned.
  if (!next->buttons.isEmpty() && next->buttons != buttons)
    fail(QStringLiteral("the choice \"%1\" offered %2 while %3 were expected")
             .arg(text, buttons.join(u'/'), next->buttons.join(u'/')));
  return next->result;
}

void ScriptedDialogs::error(QWidget *, const QString &text) {
  take(Kind::Error, text);
}

QString ScriptedDialogs::openFileName(QWidget *, const FileDialogOptions &options) {
  const auto next = take(Kind::OpenFile, options.title);
  if (!next)
    return QString();
  if (next->fileCheck)
    next->fileCheck(options);
  return next->path;
}

QString ScriptedDialogs::saveFileName(QWidget *, const FileDialogOptions &options) {
  const auto next = take(Kind::SaveFile, options.title);
  if (!next)
    return QString();
  if (next->fileCheck)
    next->fileCheck(options);
  return next->path;
}

std::optional<QFont> ScriptedDialogs::font(QWidget *, const QFont &) {
  const auto next = take(Kind::Font, QString());
  return next ? next->fontAnswer : std::nullopt;
}

std::optional<QColor> ScriptedDialogs::color(QWidget *, const QColor &) {
  const auto next = take(Kind::Color, QString());
  return next ? next->colorAnswer : std::nullopt;
}

std::optional<Dialogs::FontChoice> ScriptedDialogs::fontWithColor(QWidget *, const QFont &,
                                                                  const QColor &) {
  const auto next = take(Kind::FontWithColor, QString());
  return next ? next->fontChoiceAnswer : std::nullopt;
}

// QDialog::exec() is not called and no event loop runs here, so whatever the user would do in the
// window has to be done by `during`.
int ScriptedDialogs::exec(QDialog *dialog) {
  const auto next = take(Kind::Exec, dialog->objectName());
  if (!next)
    return QDialog::Rejected;
  // The window's own entry has already left the queue, so questions asked from `during` are
  // matched with the entries after it.
  if (next->during)
    next->during(dialog);
  return next->result;
}
