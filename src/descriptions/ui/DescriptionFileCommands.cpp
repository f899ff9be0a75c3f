// The description files of the memo's pop-up menu: show another file, go back to the own one,
// save the shown table under another name, and merge the shown file into the own table.

#include "app/ui/TFOblivionMain.h"

#include "descriptions/DescriptionFiles.h"
#include "descriptions/StarterDescriptions.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorText.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {

QString keysOf(const QList<QByteArray> &keys) {
  QStringList names;
  for (const QByteArray &key : keys)
    names << AnsiCodec::toUnicode(key);
  return names.join(QStringLiteral(", "));
}

// The texts a merge could not read or store, each kind in one warning.
void reportMergeProblems(QWidget *window, const MessageTable &messages, const MergeReport &report) {
  if (!report.unreadableKeys.isEmpty())
    Dialogs::instance().warning(window, messages.message(4) + QStringLiteral(" ") +
                                            keysOf(report.unreadableKeys));
  if (!report.skippedKeys.isEmpty())
    Dialogs::instance().warning(
        window, ErrorText::text("These descriptions were not merged: their text contains the "
                                "character 0x1A (Ctrl+Z), which a description cannot store: %1")
                    .arg(keysOf(report.skippedKeys)));
}

// What the merge changed, or that the other file had nothing to add; then what it could not take.
void reportMerge(QWidget *window, const MessageTable &messages, const MergeReport &report) {
  if (report.changed())
    Dialogs::instance().warning(window,
                                messages.message(9) + QLatin1Char('\n') +
                                    ErrorText::text("Keys added: %1, descriptions extended: %2.")
                                        .arg(report.added)
                                        .arg(report.filled + report.appended));
  else
    Dialogs::instance().warning(
        window,
        ErrorText::text(
            "Nothing to add: your descriptions already contain everything this file offers."));
  reportMergeProblems(window, messages, report);
}

} // namespace

void TFOblivionMain::MenuItemLoadClick() {
  Guarded(this, [this] {
    FileDialogOptions options;
    options.title = QStringLiteral("Pliki opisów kluczy");
    options.filter = QStringLiteral("*.dbf| *.DBF");
    options.defaultExtension = QStringLiteral("dbf");
    options.startDir = Settings.Paths.ProgramDir;
    const QString chosen = Dialogs::instance().openFileName(this, options);
    if (!chosen.isEmpty()) {
      BusyCursor busy;
      if (Descriptions.LoadDescriptionFile(chosen) == DescriptionTables::LoadResult::Missing)
        Dialogs::instance().warning(this, Messages.message(5));
    }
  });
  SetState(3);
}

void TFOblivionMain::MenuItemRestoreClick() {
  Guarded(this, [this] {
    // Going back reads the INI file again: unsaved edits are asked about first.
    postPendingDescription();
    if (!MayDropEdits())
      return;
    CheckDefaultGame();
    ReloadGame(0);
  });
}

void TFOblivionMain::MenuItemSaveClick() {
  Guarded(this, [this] {
    // What was typed last goes into the copy too.
    postPendingDescription();
    FileDialogOptions options;
    options.title = findChild<QAction *>(QStringLiteral("SaveDialogOpis"))->text();
    options.filter = QStringLiteral("*.dbf| *.DBF");
    options.defaultExtension = QStringLiteral("dbf");
    options.startDir = Settings.Paths.ProgramDir;
    options.fileName = QFileInfo(CurrentIniPath).fileName();
    const QString chosen = Dialogs::instance().saveFileName(this, options);
    if (chosen.trimmed().isEmpty())
      return;
    const QString target = DescriptionSaveName(chosen);
    // Never onto a table the program reads; an existing pair (either file) is asked about.
    Descriptions.CheckSaveTarget(target);
    if (DescriptionFilesExist(target) && !Dialogs::instance().confirm(this, Messages.message(6)))
      return;
    BusyCursor busy;
    Descriptions.SaveShownAs(target);
  });
  SetState(3);
}

void TFOblivionMain::UzupelnijOpis1Click() {
  Guarded(this, [this] {
    if (!Descriptions.OtherFileShown()) {
      Dialogs::instance().warning(this, Messages.message(7));
      return;
    }
    // The whole path: a friend's file may have the own file's name.
    const QString shownPath = QDir::toNativeSeparators(Descriptions.ActiveSet.filePath());
    if (!Dialogs::instance().confirm(this, Messages.message(8) + shownPath + QStringLiteral(" ?")))
      return;
    // The merge ends by reading the INI file again: unsaved edits are asked about now, before
    // the backup, so Cancel leaves every file as it was.
    if (!MayDropEdits())
      return;
    MergeReport report;
    {
      BusyCursor busy;
      report = Descriptions.MergeShownFile(HistoryDir(Settings.Paths.ProgramDir));
    }
    CheckDefaultGame();
    ReloadGame(0);
    reportMerge(this, Messages, report);
  });
  SetState(3);
}

void TFOblivionMain::UzupelnijProgramu1Click() {
  Guarded(this, [this] {
    const QString starter = starterDescriptionTable();
    if (!Descriptions.UwagiSet.isOpen() || starter.isEmpty()) {
      Dialogs::instance().warning(this, Messages.message(5));
      return;
    }
    if (!Dialogs::instance().confirm(this, Messages.message(8) + QDir::toNativeSeparators(starter) +
                                               QStringLiteral(" ?")))
      return;
    MergeReport report;
    {
      BusyCursor busy;
      report = StarterDescriptions::mergeInto(Descriptions, starter,
                                              HistoryDir(Settings.Paths.ProgramDir));
    }
    // Only the tables are read again: the document and its unsaved edits stay as they are.
    Descriptions.OpisyKluczy();
    reportMerge(this, Messages, report);
  });
  SetState(3);
}
