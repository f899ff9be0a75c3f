// "Kopie zapasowe…": the backups of the edited file, compared with the file on disk or restored
// into the tree as one undoable step.

#include "IniUndoStep.h"
#include "TFKopieZapasowe.h"

#include "app/ui/TFOblivionMain.h"
#include "descriptions/DescriptionFiles.h"
#include "ini/IniBackups.h"
#include "ini/IniLoader.h"
#include "platform/RealPath.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"

#include <QFileInfo>
#include <QPushButton>
#include <QUndoStack>

void TFOblivionMain::KopieZapasowe1Click() {
  Guarded(this, [this] {
    const QString folder = IniBackups::folderIn(HistoryDir(Settings.Paths.ProgramDir));
    // The folder of this file's own copies, once it has one.
    const QString own =
        CurrentIniPath.isEmpty() ? QString() : IniBackups::folderOf(CurrentIniPath, folder);
    FKopieZapasowe->fill(CurrentIniPath.isEmpty() ? QList<IniBackups::Entry>()
                                                  : IniBackups::entries(CurrentIniPath, folder),
                         !own.isEmpty() && QFileInfo::exists(own) ? own : folder);
    const int result = Dialogs::instance().exec(FKopieZapasowe);
    const IniBackups::Entry *chosen = FKopieZapasowe->chosenCopy();
    if (!chosen)
      return;
    if (result == TFKopieZapasowe::CompareResult)
      compareWith(chosen->path);
    else if (result == TFKopieZapasowe::RestoreResult)
      restoreBackup(*chosen);
  });
}

void TFOblivionMain::restoreBackup(const IniBackups::Entry &backup) {
  IniTree read;
  {
    BusyCursor busy;
    // A copy that cannot be read changes nothing.
    IniLoader::load(backup.path, read);
  }
  IniEdits edits;
  edits.replaceContent(Tree, read);
  // "Przywróć 2026-05-17 12:00:05"
  UndoStack->push(
      new IniUndoStep(Tree, std::move(edits), FKopieZapasowe->BKopiePrzywroc,
                      backup.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1()));
  // Nothing is written yet; the save that writes the restored content copies the file on disk
  // into the backups first, whatever was copied before in this run.
  m_backedUp.remove(RealPath::of(CurrentIniPath));
  SetState(4);
  showStepLine(IniNode());
}
