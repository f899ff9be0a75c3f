// Adding, editing and removing games through the game dialog and the Game menu's "Dodaj",
// "Edytuj" and "Usuń".

#include "app/ui/TFOblivionMain.h"

#include "app/PathFunc.h"
#include "games/GameList.h"
#include "games/ui/GameIcons.h"
#include "games/ui/TFNowaGra.h"
#include "platform/Ascii.h"
#include "platform/DbfTable.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/FileNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace {

// Two description folders are one when their names are equal in any letter case: on Windows
// they are, and a folder shared that way must not be deleted with one of its games.
bool sameFolder(const QString &a, const QString &b) {
  return Ascii::upper(Ascii::trimmed(a)) == Ascii::upper(Ascii::trimmed(b));
}

// Renames a game's table pair in its folder when the game is renamed; a pair of the new name
// already there is not overwritten.
void renameTables(const QString &folder, const QString &oldName, const QString &newName) {
  const QString oldTable =
      FileNames::locate(QDir(folder).filePath(oldName + QStringLiteral(".dbf")));
  if (oldTable.isEmpty())
    return;
  const QString newTable = QDir(folder).filePath(newName + QStringLiteral(".dbf"));
  const QString oldMemo = FileNames::locate(DbfTable::memoPathFor(oldTable));
  const QString newMemo = DbfTable::memoPathFor(newTable);
  // The same file under another letter case of its name is no other table.
  const auto other = [](const QString &found, const QString &own) {
    return !found.isEmpty() &&
           QFileInfo(found).canonicalFilePath() != QFileInfo(own).canonicalFilePath();
  };
  if (other(FileNames::locate(newTable), oldTable) ||
      (!oldMemo.isEmpty() && other(FileNames::locate(newMemo), oldMemo)))
    throw VeldrError(ErrorText::text("The folder \"%1\" already holds a description table named "
                                     "\"%2\"; the game keeps its name.")
                         .arg(QDir::toNativeSeparators(folder), newName + QStringLiteral(".dbf")));
  if (!QFile::rename(oldTable, newTable))
    throw VeldrError(ErrorText::text("Cannot rename the description table \"%1\".")
                         .arg(QDir::toNativeSeparators(oldTable)));
  if (!oldMemo.isEmpty() && !QFile::rename(oldMemo, newMemo)) {
    QFile::rename(newTable, oldTable);
    throw VeldrError(ErrorText::text("Cannot rename the memo file \"%1\".")
                         .arg(QDir::toNativeSeparators(oldMemo)));
  }
}

} // namespace

void TFOblivionMain::Add1Click() {
  Guarded(this, [this] { EditGameEntry(-1); });
}

void TFOblivionMain::EdytujGreMemu(int i) {
  Guarded(this, [this, i] { EditGameEntry(i); });
}

bool TFOblivionMain::EditGameEntry(int index) {
  TFNowaGra &dialog = *FNowaGra;
  dialog.ProgramDir = Settings.Paths.ProgramDir;
  dialog.IniStartFolder =
      CurrentIniPath.isEmpty() ? QDir::homePath() : QFileInfo(CurrentIniPath).absolutePath();
  if (index < 0)
    dialog.prepareToAdd(GameNames);
  else
    dialog.prepareToEdit(gameAt(index), GameNames, index);
  const int result = Dialogs::instance().exec(&dialog);
  const GameEntry game = dialog.entry();
  if (Ascii::trimmed(game.name).isEmpty())
    return false;

  if (result == TFNowaGra::AddResult && index < 0) {
    // The dialog keeps "Dodaj" disabled for these; a second look costs nothing.
    QString problem = GameList::nameProblem(game.name, GameNames);
    if (problem.isEmpty())
      problem = GameList::subDirProblem(game.subDir);
    if (!problem.isEmpty()) {
      Dialogs::instance().warning(this, problem);
      return false;
    }
    // The new game becomes current, which refills the tree.
    if (!MayDropEdits())
      return false;
    GameNames << game.name;
    GameExePaths << game.exe;
    GameProducers << game.producer;
    GameIniPaths << game.ini;
    GameSubDirs << game.subDir;
    GameIcons << game.icon;
    const int n = int(GameNames.size());
    try {
      WriteAllGameEntries(n - 1);
    } catch (const VeldrError &) {
      // The list in memory stays what the file holds.
      for (QStringList *list :
           {&GameNames, &GameExePaths, &GameProducers, &GameIniPaths, &GameSubDirs, &GameIcons})
        list->removeLast();
      throw;
    }
    AddGameMenuItem(n - 1);
    AddGameEditDeleteItems(n - 1);
    AppendGameToSideList(n - 1);
    DescriptionDir = AddBackslash(Settings.Paths.ProgramDir + game.subDir);
    DescriptionTables::ZrobKatalogGry(DescriptionDir);
    ActivateGame(n - 1);
    return true;
  }

  if (result == TFNowaGra::SaveResult && index >= 0 && index < GameNames.size()) {
    const QString problem = GameList::nameProblem(game.name, GameNames, index);
    if (!problem.isEmpty()) {
      Dialogs::instance().warning(this, problem);
      return false;
    }
    // The description folder of an existing game does not change.
    GameEntry saved = game;
    saved.subDir = GameSubDirs[index];
    const QString oldName = GameNames[index];
    const bool renamed = Ascii::trimmed(oldName) != Ascii::trimmed(saved.name);
    const bool current = index == m_currentGame;
    if (renamed) {
      // The game's tables follow its name; the current game's are closed while they move.
      const QString folder = Settings.Paths.ProgramDir + saved.subDir;
      if (current)
        Descriptions.CloseTables();
      try {
        renameTables(folder, Ascii::trimmed(oldName), Ascii::trimmed(saved.name));
      } catch (const VeldrError &) {
        if (current)
          Descriptions.OpisyKluczy();
        throw;
      }
    }
    GameNames[index] = saved.name;
    GameExePaths[index] = saved.exe;
    GameProducers[index] = saved.producer;
    GameIniPaths[index] = saved.ini;
    GameIcons[index] = saved.icon;
    GameList::write(GameListFileName, {saved});
    // A new name is a new section; the old one goes (a change of letter case only is the same
    // section, written in place).
    if (renamed &&
        Ascii::upper(Ascii::trimmed(oldName)) != Ascii::upper(Ascii::trimmed(saved.name)))
      EraseGameSection(oldName);
    const QString caption = QString(saved.name).replace(u'&', QStringLiteral("&&"));
    GameMenuItems[index]->setText(caption);
    // The edited item's first letter becomes its accelerator.
    GameEditItems[index]->setText(u'&' + caption);
    GameDeleteItems[index]->setText(caption);
    const QIcon icon = LoadGameIcon(Ascii::trimmed(saved.icon));
    if (!icon.isNull()) {
      GameMenuItems[index]->setIcon(icon);
      GameEditItems[index]->setIcon(icon);
      GameDeleteItems[index]->setIcon(icon);
    }
    if (renamed && current) {
      DescriptionTableName = (saved.name + QStringLiteral(".dbf")).left(128);
      Descriptions.OpisyKluczy();
    }
    return true;
  }
  return false;
}

void TFOblivionMain::KasujGreMemu(int i) {
  Guarded(this, [this, i] {
    if (i < 0 || i >= GameNames.size())
      return;
    if (GameList::isDefaultGame(GameNames[i])) {
      Dialogs::instance().warning(this, Messages.message(18));
      return;
    }
    if (!Dialogs::instance().confirm(this, Messages.message(19)))
      return;
    // The default game is made current again afterwards, which refills the tree.
    if (!MayDropEdits())
      return;
    EraseGameSection(GameNames[i]);
    // A description being typed is written before the tables close.
    Descriptions.CloseTables();
    const QString folder = Settings.Paths.ProgramDir + GameSubDirs[i];
    bool shared = false;
    for (int other = 0; other < GameSubDirs.size(); ++other)
      shared = shared || (other != i && sameFolder(GameSubDirs[other], GameSubDirs[i]));
    bool deleted = false;
    if (!shared && GameList::subDirProblem(GameSubDirs[i]).isEmpty())
      deleted = DescriptionTables::KasujKatalogGry(folder, Settings.Paths.ProgramDir);
    // The next reload must not make the deleted folder again.
    if (deleted && QDir::cleanPath(DescriptionDir) == QDir::cleanPath(folder))
      DescriptionDir.clear();

    for (QStringList *list :
         {&GameExePaths, &GameNames, &GameProducers, &GameIniPaths, &GameSubDirs, &GameIcons})
      list->removeAt(i);
    removeGameItems(i);
    if (m_currentGame == i)
      m_currentGame = -1;
    else if (m_currentGame > i)
      --m_currentGame;

    bool activated = false;
    for (int game = 0; game < GameNames.size(); ++game)
      if (GameList::isDefaultGame(GameNames[game]) &&
          QFileInfo(Ascii::trimmed(GameIniPaths[game])).isFile())
        activated = ActivateGame(game) || activated;
    // Otherwise the current game's tables open again, unless they went with the folder.
    if (!activated && !DescriptionDir.isEmpty())
      Descriptions.OpisyKluczy();
  });
}
