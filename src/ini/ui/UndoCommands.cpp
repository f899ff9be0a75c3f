// Undo and redo of the tree's edits: the steps of the document's history, the two commands and
// their buttons and menu items.

#include "IniUndoStep.h"

#include "app/ui/TFOblivionMain.h"
#include "ini/IniTreeModel.h"
#include "platform/HintMarkup.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/ThemeIcon.h"

#include <QAbstractButton>
#include <QAction>
#include <QIcon>
#include <QToolButton>
#include <QUndoStack>

namespace {

// A command's caption as the interface shows it now, without its mnemonic mark.
QString captionOf(const QObject *command) {
  QString caption;
  if (const auto *action = qobject_cast<const QAction *>(command))
    caption = action->text();
  else if (const auto *button = qobject_cast<const QAbstractButton *>(command))
    caption = button->text();
  caption.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  caption.remove(u'&');
  caption.replace(u'\x01', u'&');
  return caption;
}

// A line in a hint: as the tree shows it, a long one cut short.
QString shownSubject(const QByteArray &subject) {
  constexpr qsizetype kLongest = 60;
  const QString text = IniTreeModel::shownText(subject).trimmed();
  return text.size() > kLongest ? text.left(kLongest - 1) + u'…' : text;
}

// The theme's icon of the command, or the one the program ships for desktops without it.
QIcon commandIcon(const char *name) {
  QIcon shipped;
  for (int size : {16, 24, 32})
    shipped.addFile(QStringLiteral(":/actions/%1-%2.png").arg(QLatin1String(name)).arg(size),
                    QSize(size, size));
  return themeIcon(name, shipped);
}

} // namespace

IniUndoStep::IniUndoStep(IniTree &tree, IniEdits edits, const QObject *command, QByteArray subject)
    : m_tree(tree), m_edits(std::move(edits)), m_command(command), m_subject(std::move(subject)) {
  setText(name());
}

void IniUndoStep::undo() {
  m_edits.undo(m_tree);
}

void IniUndoStep::redo() {
  // The command itself made the changes before the step was pushed.
  if (m_made) {
    m_made = false;
    return;
  }
  m_edits.redo(m_tree);
}

QString IniUndoStep::name() const {
  const QString caption = m_command ? captionOf(m_command) : QString();
  const QString subject = shownSubject(m_subject);
  return subject.isEmpty() ? caption : caption + u' ' + subject;
}

UndoStep::UndoStep(TFOblivionMain &window, const QObject *command, QByteArray subject)
    : m_window(window), m_command(command), m_subject(std::move(subject)),
      m_recording(std::make_unique<IniEdits::Recording>(window.Tree, m_edits)) {}

UndoStep::~UndoStep() {
  m_recording.reset();
  if (m_edits.isEmpty())
    return;
  // A step spoilt by a refill names lines that are gone: the history before it is gone too.
  if (!m_edits.isUsable()) {
    m_window.UndoStack->clear();
    return;
  }
  m_window.UndoStack->push(
      new IniUndoStep(m_window.Tree, std::move(m_edits), m_command, std::move(m_subject)));
}

void TFOblivionMain::buildUndoButtons() {
  const auto button = [this](const char *name, const char *icon, const QString &hint) {
    auto *tool = new QToolButton(APTBar);
    tool->setObjectName(QLatin1String(name));
    tool->setIcon(commandIcon(icon));
    tool->setFixedSize(27, 25);
    tool->setAutoRaise(true);
    Hints::set(tool, hint);
    return tool;
  };
  BCofnij = button("BCofnij", "edit-undo",
                   QStringLiteral("Cofnij|Cofa ostatnią zmianę linii pliku INI (Ctrl+Z).\r\n\r\n"
                                  "Opisy kluczy trafiają do tabeli opisów od razu, gdy są "
                                  "wpisywane, i nie są cofane."));
  BPonow = button("BPonow", "edit-redo",
                  QStringLiteral("Ponów|Ponawia ostatnio cofniętą zmianę linii pliku INI "
                                 "(Ctrl+Y).\r\n\r\nOpisy kluczy nie są cofane ani ponawiane."));
  Cofnij1->setIcon(BCofnij->icon());
  Ponow1->setIcon(BPonow->icon());
  connect(BCofnij, &QToolButton::clicked, this, &TFOblivionMain::Cofnij1Click);
  connect(BPonow, &QToolButton::clicked, this, &TFOblivionMain::Ponow1Click);
  connect(UndoStack, &QUndoStack::indexChanged, this, &TFOblivionMain::showUndoState);
  // Back at the state last read or saved, the document holds no unsaved edits.
  connect(UndoStack, &QUndoStack::cleanChanged, this, [this](bool clean) {
    IniModified = !clean;
    showModifiedState();
  });
  showUndoState();
}

void TFOblivionMain::showUndoState() {
  const int index = UndoStack->index();
  const auto stepName = [this](int at) {
    const auto *step = dynamic_cast<const IniUndoStep *>(UndoStack->command(at));
    return step ? step->name() : QString();
  };
  const auto show = [](QAction *item, QToolButton *button, bool enabled, const QString &step) {
    item->setEnabled(enabled);
    button->setEnabled(enabled);
    // "Cofnij: Zapisz fDefaultFOV". The hint's own text, which a translation sets, comes first.
    const QString hint = HintMarkup::shortPart(Hints::of(button));
    button->setToolTip(
        Hints::plainTooltip(step.isEmpty() ? hint : hint + QStringLiteral(": ") + step));
  };
  show(Cofnij1, BCofnij, UndoStack->canUndo(),
       UndoStack->canUndo() ? stepName(index - 1) : QString());
  show(Ponow1, BPonow, UndoStack->canRedo(), UndoStack->canRedo() ? stepName(index) : QString());
}

void TFOblivionMain::Cofnij1Click() {
  Guarded(this, [this] {
    if (!UndoStack->canUndo())
      return;
    const auto *step =
        dynamic_cast<const IniUndoStep *>(UndoStack->command(UndoStack->index() - 1));
    UndoStack->undo();
    showStepLine(step ? step->edits().lineAfterUndo(Tree) : IniNode());
  });
}

void TFOblivionMain::Ponow1Click() {
  Guarded(this, [this] {
    if (!UndoStack->canRedo())
      return;
    const auto *step = dynamic_cast<const IniUndoStep *>(UndoStack->command(UndoStack->index()));
    UndoStack->redo();
    showStepLine(step ? step->edits().lineAfterRedo(Tree) : IniNode());
  });
}

void TFOblivionMain::showStepLine(IniNode line) {
  // The panels belong to their lines; one whose line the step took away closes.
  if (!Tree.contains(m_keyPanelLine))
    DragPanelKey->hide();
  if (!Tree.contains(SelectedNode)) {
    SelectedNode = IniNode();
    DragPanelMove->hide();
  }
  // A step over the whole file (a restored backup) shows its first line.
  if (!line)
    line = Tree.first();
  if (!line)
    return;
  // The status bar and the memo name the line under its key as the step left it.
  selectFoundLine(line);
  // A key panel open on the line shows what it holds now, so that its "Zapisz" does not write
  // the text the step took away back into it.
  if (DragPanelKey->isVisible() && m_keyPanelLine == line)
    FillKeyPanel();
}
