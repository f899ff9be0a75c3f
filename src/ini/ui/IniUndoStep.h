#pragma once

#include "ini/IniEdits.h"

#include <QByteArray>
#include <QPointer>
#include <QUndoCommand>

class TFOblivionMain;

// One step of the window's undo history (a QUndoCommand over the core's IniEdits, which does the
// work). It is pushed after its command changed the tree, so its first redo, which the stack
// runs on the push, does nothing.
//
// Its name is the caption of the command that made it, as the interface shows that caption now,
// and the line or key it changed: "Zapisz fDefaultFOV", "Kasuj linię [Display]".
class IniUndoStep : public QUndoCommand {
public:
  IniUndoStep(IniTree &tree, IniEdits edits, const QObject *command, QByteArray subject);

  void undo() override;
  void redo() override;

  QString name() const;
  const IniEdits &edits() const { return m_edits; }

private:
  IniTree &m_tree;
  IniEdits m_edits;
  QPointer<const QObject> m_command;
  QByteArray m_subject;
  bool m_made = true;
};

// Makes the tree's changes made while it lives one step of the window's undo history, named
// after `command` (its caption) and `subject`. A command that changed nothing pushes nothing.
class UndoStep {
public:
  UndoStep(TFOblivionMain &window, const QObject *command, QByteArray subject = {});
  ~UndoStep();
  UndoStep(const UndoStep &) = delete;
  UndoStep &operator=(const UndoStep &) = delete;

private:
  TFOblivionMain &m_window;
  const QObject *m_command;
  QByteArray m_subject;
  IniEdits m_edits;
  std::unique_ptr<IniEdits::Recording> m_recording;
};
