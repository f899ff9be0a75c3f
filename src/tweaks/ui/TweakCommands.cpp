// "Poprawki INI…": the current game's INI tweaks against the edited document. A tweak is applied
// as one step of the undo history and can be taken back later, after a save and a restart too:
// what it replaced is kept in a record beside the user's tweaks.

#include "TFPoprawki.h"

#include "app/ui/TFOblivionMain.h"
#include "descriptions/StarterDescriptions.h"
#include "ini/IniTreeModel.h"
#include "ini/ui/IniUndoStep.h"
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/StagedFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Shell.h"
#include "tweaks/AppliedTweaks.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>
#include <QUrl>

namespace {

using IniTweaks::Overall;
using IniTweaks::State;

// A step of the undo history that also keeps the record of the applied tweak in step with the
// document: undone, the record is as it was before the step; made again, as the step left it.
class TweakUndoStep : public IniUndoStep {
public:
  // The two records are what belongs on disk on either side of the step; an empty optional stands
  // for no record. The caller must have made the edits and written the later record before it
  // pushes the step.
  TweakUndoStep(IniTree &tree, IniEdits edits, const QObject *command, QByteArray subject,
                QString recordPath, std::optional<AppliedTweaks::Record> before,
                std::optional<AppliedTweaks::Record> after)
      : IniUndoStep(tree, std::move(edits), command, std::move(subject)),
        m_recordPath(std::move(recordPath)), m_before(std::move(before)),
        m_after(std::move(after)) {}

  // The document moves first and the record follows, so that a failed write leaves the undo itself
  // complete.
  void undo() override {
    IniUndoStep::undo();
    put(m_before);
  }
  // QUndoStack::push calls redo at once, so the first call comes from the push and later ones from
  // the user.
  void redo() override {
    IniUndoStep::redo();
    // The command wrote the record itself before the step was pushed.
    if (m_first)
      m_first = false;
    else
      put(m_after);
  }

private:
  // The document has moved already; a record that cannot follow it is reported, not thrown
  // through the undo stack.
  void put(const std::optional<AppliedTweaks::Record> &record) {
    // QUndoStack has already begun to move its index when this runs, and an exception passing
    // through it could leave the history out of step with the document.
    try {
      AppliedTweaks::write(m_recordPath, record);
    } catch (const VeldrError &error) {
      Dialogs::instance().error(nullptr, error.message());
    }
  }

  QString m_recordPath;
  std::optional<AppliedTweaks::Record> m_before, m_after;
  // True until the push has made its own call of redo; it is never set again.
  bool m_first = true;
};

// The count is given only for a partly applied tweak: with 3 of 5 settings in place the text is
// "partly applied (3 of 5)".
QString stateText(const IniTweaks::Status &status, int settings) {
  switch (status.overall) {
  case Overall::Applied:
    return ErrorText::text("applied");
  case Overall::Partly:
    return ErrorText::text("partly applied (%1 of %2)").arg(status.applied).arg(settings);
  case Overall::NotApplied:
    break;
  }
  return ErrorText::text("not applied");
}

// For a setting that removes its key, Differs means that the key is still in the file, so the text
// tells what applying would do to it.
QString settingStateText(State state, bool remove) {
  switch (state) {
  case State::Applied:
    return ErrorText::text("applied");
  case State::Differs:
    return remove ? ErrorText::text("would be removed") : ErrorText::text("other value");
  case State::Missing:
    return ErrorText::text("no such key");
  case State::SectionMissing:
    break;
  }
  return ErrorText::text("no such section");
}

QString shown(const QByteArray &bytes) {
  return IniTreeModel::shownText(bytes);
}

// Descriptions in the interface's language: English for any but a Polish interface, as the
// shipped key descriptions choose.
bool inEnglish(const StartupSettings &settings) {
  // value() gives an empty code when LangActive lies outside the list, which can be empty, where
  // at() would assert.
  return StarterDescriptions::languageFor(settings.LanguageCodes.value(settings.LangActive)) ==
         StarterDescriptions::Language::English;
}

// The game's own folder name, as its descriptions have it: the tweaks of a game are kept in a
// folder of that name.
QString tweakGame(const TFOblivionMain &window) {
  // cleanPath drops a trailing slash, after which fileName() would be empty:
  // "Descriptions/Skyrim/" gives "Skyrim". With no folder set, the name falls back to Oblivion.
  const QString game = QFileInfo(QDir::cleanPath(window.DescriptionDir)).fileName();
  return game.isEmpty() ? QStringLiteral("Oblivion") : game;
}

// The record, or none when there is none or it cannot be read.
std::optional<AppliedTweaks::Record> readRecord(const QString &path) {
  // Callers cannot tell a missing record from a damaged one here. Where that difference matters,
  // call AppliedTweaks::read directly.
  try {
    return AppliedTweaks::read(path);
  } catch (const VeldrError &) {
    return std::nullopt;
  }
}

// A record belongs to a pair of INI file and tweak file name, so the same tweak applied to two INI
// files is tracked separately in each.
QString recordPathFor(const QString &userFolder, const QString &iniPath, const QString &tweak) {
  return AppliedTweaks::recordPath(AppliedTweaks::folderIn(userFolder), iniPath, tweak);
}

} // namespace

// Run this once, after the menu Edycja1, UndoStack and TreeModel exist, since it adds to the first
// and connects to the other two.
void TFOblivionMain::buildTweakCommands() {
  Edycja1->addSeparator();
  PoprawkiINI1 = Edycja1->addAction(QStringLiteral("Poprawki &INI…"));
  PoprawkiINI1->setObjectName(QStringLiteral("PoprawkiINI1"));
  Hints::set(PoprawkiINI1,
             QStringLiteral("Poprawki INI|Gotowe zestawy ustawień (małe pliki INI): który jest "
                            "już w pliku, co zmieniłby, zastosowanie jednym krokiem i jego "
                            "cofnięcie."));
  connect(PoprawkiINI1, &QAction::triggered, this, &TFOblivionMain::PoprawkiINI1Click);

  FPoprawki = new TFPoprawki(this);
  // A tool window stays above its parent without blocking it, so the tree remains usable behind
  // it.
  FPoprawki->setWindowFlag(Qt::Tool);
  ShippedTweakFolders = IniTweaks::shippedFolders(QCoreApplication::applicationDirPath());
  connect(FPoprawki->BPoprawkiZastosuj, &QPushButton::clicked, this,
          &TFOblivionMain::BPoprawkiZastosujClick);
  connect(FPoprawki->BPoprawkiCofnij, &QPushButton::clicked, this,
          &TFOblivionMain::BPoprawkiCofnijClick);
  connect(FPoprawki->BPoprawkiUtworz, &QPushButton::clicked, this,
          &TFOblivionMain::BPoprawkiUtworzClick);
  connect(FPoprawki->BPoprawkiFolder, &QPushButton::clicked, this,
          &TFOblivionMain::BPoprawkiFolderClick);
  // Reacts to the user's choice of a row. Rebuilding the list does not come through here, because
  // showTweaks blocks the list's signals and calls showChosenTweak itself.
  connect(FPoprawki->ListPoprawki, &QTreeWidget::currentItemChanged, this,
          [this] { Guarded(this, [this] { showChosenTweak(); }); });
  // Every change of the document (a step, its undo, a refill) shows in the states.
  const auto follow = [this] {
    // Reading each tweak file again is wasted on a hidden window; PoprawkiINI1Click refills it
    // before showing it.
    if (FPoprawki->isVisible())
      Guarded(this, [this] { showTweaks(); });
  };
  // A push changes the index too, so showTweaks can run inside UndoStack->push and replace
  // Entries. A handler must not use a pointer or reference into Entries after a push.
  connect(UndoStack, &QUndoStack::indexChanged, this, follow);
  connect(TreeModel, &QAbstractItemModel::modelReset, this, follow);
}

QString TFOblivionMain::userTweakFolder() const {
  // For the game folder "Skyrim" this is Tweaks/Skyrim under the program's folder. The records of
  // applied tweaks are looked up from the same folder.
  return QDir(Settings.Paths.ProgramDir).filePath(QStringLiteral("Tweaks/") + tweakGame(*this));
}

void TFOblivionMain::PoprawkiINI1Click() {
  Guarded(this, [this] {
    // Filled before it is shown, since the window does not follow the document while hidden.
    showTweaks();
    FPoprawki->show();
    FPoprawki->raise();
    FPoprawki->activateWindow();
  });
}

// Reads the tweak files again and rebuilds the list, then the details of the chosen row. The
// choice is carried over by file path, as row numbers shift when files are added or removed.
void TFOblivionMain::showTweaks() {
  const TFPoprawki::Entry *was = FPoprawki->chosen();
  // The path is copied now because the entry that was points to goes away when Entries is replaced
  // below.
  const QString chosenPath = was ? was->file.path : QString();
  QStringList shipped;
  for (const QString &folder : std::as_const(ShippedTweakFolders))
    shipped << QDir(folder).filePath(tweakGame(*this));
  QList<TFPoprawki::Entry> entries;
  for (const IniTweaks::Found &found : IniTweaks::findTweaks(userTweakFolder(), shipped)) {
    // An unreadable file still gets an entry, with its error in place of the tweak, so that the
    // user sees the reason and one bad file does not stop the list.
    TFPoprawki::Entry entry{found, std::nullopt, QString()};
    try {
      entry.tweak = IniTweaks::read(found.path);
    } catch (const VeldrError &error) {
      entry.error = error.message();
    }
    entries << entry;
  }
  // Entries is replaced as a whole before the rows are made from it in the same order, which is
  // the match chosen() depends on.
  FPoprawki->Entries = entries;

  QTreeWidget *list = FPoprawki->ListPoprawki;
  // Without this, clearing the list and setting the current row would each run showChosenTweak,
  // the first of them while the rows no longer match Entries.
  const QSignalBlocker quiet(list);
  list->clear();
  list->setHeaderLabels(
      {ErrorText::text("Tweak"), ErrorText::text("State"), ErrorText::text("Missing keys")});
  const bool english = inEnglish(Settings);
  // Stays null when nothing was chosen or the chosen file is gone; no row is then current.
  QTreeWidgetItem *again = nullptr;
  for (const TFPoprawki::Entry &entry : std::as_const(FPoprawki->Entries)) {
    auto *row = new QTreeWidgetItem(list);
    row->setToolTip(0, Hints::plainTooltip(QDir::toNativeSeparators(entry.file.path)));
    // Three kinds of row: a file that could not be read, a tweak meant for another INI file, and
    // one that can be compared with the document. Only the last has a state and missing keys.
    if (!entry.tweak) {
      row->setText(0, QFileInfo(entry.file.path).completeBaseName());
      row->setText(1, ErrorText::text("not a tweak"));
      row->setToolTip(1, Hints::plainTooltip(entry.error));
    } else if (!IniTweaks::fitsFile(*entry.tweak, CurrentIniPath)) {
      row->setText(0, entry.tweak->title);
      row->setText(1, ErrorText::text("for the file %1").arg(entry.tweak->target));
    } else {
      const IniTweaks::Status status = IniTweaks::status(Tree, *entry.tweak);
      row->setText(0, entry.tweak->title);
      row->setText(1, stateText(status, int(entry.tweak->settings.size())));
      row->setText(2, status.missingKeys.join(QStringLiteral(", ")));
    }
    if (entry.tweak)
      row->setToolTip(0,
                      Hints::plainTooltip(entry.tweak->description(english) + QStringLiteral("\n") +
                                          QDir::toNativeSeparators(entry.file.path)));
    if (entry.file.path == chosenPath)
      again = row;
  }
  for (int column = 0; column < 2; ++column)
    list->resizeColumnToContents(column);
  list->setCurrentItem(again);
  FPoprawki->LPoprawkiFolder->setText(QDir::toNativeSeparators(userTweakFolder()));
  // The blocked signals told nobody of the new current row, so the details are refreshed by hand.
  showChosenTweak();
}

// Fills the lower half of the window and sets the two buttons for the current row. It must also
// cope with no row and with an entry that has no tweak: both leave the settings list empty and the
// buttons disabled.
void TFOblivionMain::showChosenTweak() {
  const TFPoprawki::Entry *entry = FPoprawki->chosen();
  // Points into Entries, so it may be used only until the next showTweaks.
  const IniTweaks::Tweak *tweak = entry && entry->tweak ? &*entry->tweak : nullptr;
  const bool fits = tweak && IniTweaks::fitsFile(*tweak, CurrentIniPath);
  const bool english = inEnglish(Settings);
  QTreeWidget *settings = FPoprawki->ListUstawienia;
  settings->clear();
  settings->setHeaderLabels({ErrorText::text("Section"), ErrorText::text("Key"),
                             ErrorText::text("Tweak's value"), ErrorText::text("File's value"),
                             ErrorText::text("State")});
  FPoprawki->LPoprawkiOpis->setText(!entry   ? QString()
                                    : !tweak ? entry->error
                                             : tweak->description(english));
  // Without a tweak fits is false and both buttons are off whatever these hold. The local shown
  // hides the function of that name, hence ::shown below.
  bool applied = true, shown = false;
  if (tweak) {
    const IniTweaks::Status status = IniTweaks::status(Tree, *tweak);
    applied = status.overall == Overall::Applied;
    // One index serves both lists, as status.settings holds a state for each of the tweak's
    // settings in the same order.
    for (qsizetype i = 0; i < tweak->settings.size(); ++i) {
      const IniTweaks::Setting &setting = tweak->settings[i];
      // The row belongs to the list given as its parent. A setting that removes its key is marked
      // with ";-", so the key bFoo reads ";-bFoo".
      new QTreeWidgetItem(settings, {::shown(setting.section),
                                     ::shown(setting.remove ? ";-" + setting.key : setting.key),
                                     ::shown(setting.value), ::shown(status.settings[i].current),
                                     settingStateText(status.settings[i].state, setting.remove)});
    }
    for (int column = 0; column < 4; ++column)
      settings->resizeColumnToContents(column);
    // A damaged record offers nothing to take back here; "Cofnij zastosowanie" names it.
    const std::optional<AppliedTweaks::Record> record =
        readRecord(recordPathFor(userTweakFolder(), CurrentIniPath, tweak->fileName));
    // The record alone does not enable taking back: the document must still show the changes it
    // lists.
    shown = record && IniTweaks::isShown(Tree, record->changes);
    if (fits) {
      // What applying would change, in the difference list.
      showDifferenceRows(IniTweaks::preview(Tree, *tweak),
                         ErrorText::text("%1 → the tweak \"%2\" (what applying it would change)")
                             .arg(QFileInfo(CurrentIniPath).fileName(), tweak->title));
      Pokawyniki1Click();
    }
  }
  // A partly applied tweak can still be applied. Taking back depends on the record instead: values
  // typed by hand can make a tweak count as applied while there is nothing stored to restore.
  FPoprawki->BPoprawkiZastosuj->setEnabled(fits && !applied);
  FPoprawki->BPoprawkiCofnij->setEnabled(fits && shown);
}

// Applies the chosen tweak to the tree while recording the edits, writes the record, and only then
// pushes the step. Leaving before the push must leave both the document and the history as they
// were.
void TFOblivionMain::BPoprawkiZastosujClick() {
  Guarded(this, [this] {
    const TFPoprawki::Entry *entry = FPoprawki->chosen();
    if (!entry)
      return;
    if (!entry->tweak) {
      Dialogs::instance().warning(FPoprawki, entry->error);
      return;
    }
    // A copy, because the push below can refill Entries and with it destroy the entry.
    const IniTweaks::Tweak tweak = *entry->tweak;
    if (!IniTweaks::fitsFile(tweak, CurrentIniPath)) {
      Dialogs::instance().warning(
          FPoprawki, ErrorText::text("The tweak \"%1\" is for the file %2, not for \"%3\"; "
                                     "nothing was changed.")
                         .arg(tweak.fileName, tweak.target, QFileInfo(CurrentIniPath).fileName()));
      return;
    }
    const QString recordPath = recordPathFor(userTweakFolder(), CurrentIniPath, tweak.fileName);
    // A damaged record holds nothing that could be taken back: the new one replaces it.
    const std::optional<AppliedTweaks::Record> before = readRecord(recordPath);
    // A record the document no longer shows (a tweak applied and never saved) is out of date.
    const bool stillShown = before && IniTweaks::isShown(Tree, before->changes);
    // The edits are collected only while the Recording lives. The inner block ends it before they
    // are examined, undone or moved into the step.
    IniEdits edits;
    QList<IniTweaks::Change> changes;
    {
      IniEdits::Recording recording(Tree, edits);
      changes = IniTweaks::apply(Tree, tweak);
    }
    // The document already held everything the tweak sets, so there is neither a step to push nor
    // a reason to touch the record.
    if (edits.isEmpty())
      return;
    // Applying again to complete a partly applied tweak must not lose the first original values.
    // With two changes in the old record and one new, the record holds three, the older ones
    // first, and one take-back covers them all.
    AppliedTweaks::Record after{CurrentIniPath, tweak.fileName,
                                stillShown ? before->changes : QList<IniTweaks::Change>()};
    after.changes += changes;
    try {
      AppliedTweaks::write(recordPath, after);
    } catch (...) {
      // Without its record the step could not be taken back later: the document stays as it was.
      edits.undo(Tree);
      // Passed on to Guarded once the document is restored.
      throw;
    }
    // The step gets the record from before even if it was out of date, so that undoing puts back
    // exactly what was read.
    auto *step = new TweakUndoStep(Tree, std::move(edits), FPoprawki->BPoprawkiZastosuj,
                                   AnsiCodec::encode(tweak.title).bytes, recordPath, before, after);
    UndoStack->push(step);
    SetState(4);
    // The edits were moved into the step, so it is the step that is asked for the line.
    showStepLine(step->edits().lineAfterRedo(Tree));
    showTweaks();
  });
}

// Takes the tweak back from its record, not from the tweak file, because only the record knows the
// values that were replaced. The result is itself a step that can be undone.
void TFOblivionMain::BPoprawkiCofnijClick() {
  Guarded(this, [this] {
    const TFPoprawki::Entry *entry = FPoprawki->chosen();
    if (!entry || !entry->tweak)
      return;
    // A reference into Entries: everything needed from it, the title included, is taken before the
    // push, which can replace that list.
    const IniTweaks::Tweak &tweak = *entry->tweak;
    const QString recordPath = recordPathFor(userTweakFolder(), CurrentIniPath, tweak.fileName);
    // Read directly and not through readRecord, so that a damaged record raises its error instead
    // of passing for a missing one.
    const std::optional<AppliedTweaks::Record> record = AppliedTweaks::read(recordPath);
    if (!record || !IniTweaks::isShown(Tree, record->changes)) {
      Dialogs::instance().warning(
          FPoprawki, ErrorText::text("The file shows nothing of the tweak \"%1\" to take back.")
                         .arg(tweak.title));
      return;
    }
    IniEdits edits;
    // Counts the settings left alone because they were changed after the tweak was applied.
    int kept = 0;
    {
      IniEdits::Recording recording(Tree, edits);
      kept = IniTweaks::revert(Tree, record->changes);
    }
    AppliedTweaks::write(recordPath, std::nullopt);
    const QByteArray title = AnsiCodec::encode(tweak.title).bytes;
    // If revert changed nothing there is no step, though the record has been cleared.
    if (!edits.isEmpty()) {
      // The records are the reverse of those in applying: undoing this step brings the record back
      // together with the tweak's values, and redoing it clears the record again.
      auto *step = new TweakUndoStep(Tree, std::move(edits), FPoprawki->BPoprawkiCofnij, title,
                                     recordPath, record, std::nullopt);
      UndoStack->push(step);
      SetState(4);
      showStepLine(step->edits().lineAfterRedo(Tree));
    }
    showTweaks();
    // Shown last, so that the lists already have the new states while the message is open.
    if (kept > 0)
      Dialogs::instance().warning(
          FPoprawki, ErrorText::text("%1 of the tweak's settings were changed after it was "
                                     "applied; they keep their values.")
                         .arg(kept));
  });
}

// Collects settings from the difference list or, failing that, from the tree, asks for a file name
// and writes them as a new tweak. The document itself is not changed.
void TFOblivionMain::BPoprawkiUtworzClick() {
  Guarded(this, [this] {
    QList<IniTweaks::Setting> settings;
    // The difference list's chosen rows, while it is open: their values as the rows show them.
    if (DragPanelDiff->isVisible()) {
      for (const QListWidgetItem *item : ListBoxDiff->selectedItems()) {
        // Rows without a finding carry no setting and are skipped, as is a row number outside
        // Differences.lines.
        const int row = ListBoxDiff->row(item);
        if (row < 0 || row >= Differences.lines.size() || Differences.lines[row].finding < 0)
          continue;
        const IniCompare::Line &line = Differences.lines[row];
        const IniCompare::Finding &finding = Differences.findings[line.finding];
        // A row stands for one side of the comparison, and showsSecondValue picks the value on
        // that side. The final false makes it a setting to write, not a key to remove.
        settings << IniTweaks::Setting{finding.section, finding.key,
                                       finding.shownValue(line.showsSecondValue), false};
      }
    }
    // Also reached when the difference list is open but no row with a finding is selected there,
    // so the tree's selection then counts.
    if (settings.isEmpty()) {
      QList<IniNode> lines;
      for (const QModelIndex &index : TreeViewINI->selectionModel()->selectedRows())
        lines << TreeModel->nodeOf(index);
      settings = IniTweaks::settingsOf(Tree, lines);
    }
    if (settings.isEmpty()) {
      Dialogs::instance().warning(FPoprawki, Messages.message(13));
      return;
    }
    const QString folder = userTweakFolder();
    // Made beforehand so that the dialog can start in it on first use; an existing folder is left
    // as it is.
    QDir().mkpath(folder);
    FileDialogOptions options;
    options.title = ErrorText::text("Save the INI tweak");
    options.filter = QStringLiteral("*.ini| *.INI");
    options.defaultExtension = QStringLiteral("ini");
    options.startDir = folder;
    // The bracket names the file the settings come from, as tweak tools read it.
    options.fileName =
        ErrorText::text("My tweak") +
        QStringLiteral(" [%1].ini").arg(QFileInfo(CurrentIniPath).completeBaseName());
    // For Skyrim.ini the suggested name ends in " [Skyrim].ini".
    QString path = Dialogs::instance().saveFileName(FPoprawki, options);
    if (path.isEmpty())
      return;
    // The user may type a name without the extension: "mine" becomes "mine.ini", while "mine.INI"
    // stays.
    if (!path.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
      path += QStringLiteral(".ini");
    StagedFile::writeWhole(path, IniTweaks::write(settings));
    // Lists the new tweak at once if it was saved in a folder that is searched.
    showTweaks();
  });
}

// The folder is created first, since before the first tweak of one's own there may be nothing to
// open.
void TFOblivionMain::BPoprawkiFolderClick() {
  const QString folder = userTweakFolder();
  QDir().mkpath(folder);
  Shell::instance().openUrl(QUrl::fromLocalFile(folder));
}
