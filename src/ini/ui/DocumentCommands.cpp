// Reading the INI file into the tree, the open and save commands, and the question that guards
// unsaved edits.

#include "app/ui/TFOblivionMain.h"

#include "app/PathFunc.h"
#include "ini/IniLoader.h"
#include "ini/IniWriter.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>

namespace {

const QString kIniFilter = QStringLiteral("*.ini| *.INI");

QString folderOf(const QString &path) {
  return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace

void TFOblivionMain::INIToTreeView() {
  // A file that cannot be read leaves the tree and the selection as they were.
  FileStamp stamp;
  IniLoader::load(CurrentIniPath, Tree, &stamp);
  documentRead(stamp);
}

void TFOblivionMain::ReloadGame(int /*game*/) {
  // The INI file is read first: when it cannot be, neither the tables nor the tree change.
  IniTree read;
  FileStamp stamp;
  IniLoader::load(CurrentIniPath, read, &stamp);
  // A game's table is opened only once a game is current and has its description folder.
  if (!DescriptionDir.isEmpty())
    Descriptions.OpisyKluczy();
  Tree.takeContent(read);
  // The tree holds the file as it is on disk again; edits were saved or dropped before.
  IniModified = false;
  documentRead(stamp);
  showCurrentFile();
  SetState(6);
}

void TFOblivionMain::showCurrentFile() {
  showFileInCaption(CurrentIniPath);
  showModifiedState();
  // The byte-order mark's bar names the file too; a file is read before it gets its name.
  showByteOrderMarkBar();
}

bool TFOblivionMain::MayDropEdits() {
  if (!IniModified)
    return true;
  switch (Dialogs::instance().confirmOrCancel(this, Messages.message(20))) {
  case Dialogs::Answer::Yes:
    return ZapiszExecute();
  case Dialogs::Answer::No:
    return true;
  case Dialogs::Answer::Cancel:
  default:
    return false;
  }
}

void TFOblivionMain::CzytajVELDRIniExecute() {
  Guarded(this, [this] {
    if (!MayDropEdits())
      return;
    FileDialogOptions options;
    options.title = Messages.message(10);
    options.filter = kIniFilter;
    options.defaultExtension = QStringLiteral("ini");
    options.startDir = folderOf(CurrentIniPath);
    const QString chosen = Dialogs::instance().openFileName(this, options);
    if (!chosen.isEmpty())
      readIniFile(chosen);
    SetState(6);
  });
}

void TFOblivionMain::OpenIniFile(const QString &path) {
  Guarded(this, [&] {
    if (!MayDropEdits())
      return;
    readIniFile(path);
    SetState(6);
  });
}

void TFOblivionMain::readIniFile(const QString &chosen) {
  BusyCursor busy;
  // The file is read first: when it cannot be, the document, its path, the captions and the
  // modified flag all stay as they were.
  const QString path = chosen.trimmed();
  FileStamp stamp;
  IniLoader::load(path, Tree, &stamp);
  CurrentIniPath = path;
  CurrentExePath.clear();
  IniModified = false;
  documentRead(stamp);
  showCurrentFile();
}

bool TFOblivionMain::Zapisz_INIExecute() {
  bool written = false;
  Guarded(this, [&] {
    FileDialogOptions options;
    options.title = Messages.message(24);
    options.filter = kIniFilter;
    options.defaultExtension = QStringLiteral("ini");
    options.startDir = folderOf(CurrentIniPath);
    options.fileName = QFileInfo(CurrentIniPath).fileName();
    const QString chosen = Dialogs::instance().saveFileName(this, options);
    if (chosen.trimmed().isEmpty())
      return;
    CurrentIniPath = IniWriter::saveName(chosen);
    if (QFileInfo::exists(CurrentIniPath) &&
        !Dialogs::instance().confirm(this, Messages.message(6))) {
      SetState(4);
      return;
    }
    written = writeIniFile(CurrentIniPath);
    showCurrentFile();
  });
  return written;
}
