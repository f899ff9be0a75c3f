// Adding, editing and removing games through the game dialog and the Game menu's "Dodaj",
// "Edytuj" and "Usuń".

#include "app/ui/TFOblivionMain.h"

#include "app/PathFunc.h"
#include "games/GameFolder.h"
#include "games/GameList.h"
#include "games/ui/GameIcons.h"
#include "games/ui/TFNowaGra.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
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
  return GameList::sameName(a, b);
}

} // namespace

void TFOblivionMain::Add1Click() {
  Guarded(this, [this] { EditGameEntry(-1); });
}

void TFOblivionMain::EdytujGreMemu(int i) {
  Guarded(this, [this, i] {
    if (i >= 0 && i < GameNames.size() && GameList::isDefaultGame(GameNames[i]))
      EditGameEntry(i, defaultGameAsFound(i));
    else
      EditGameEntry(i);
  });
}

bool TFOblivionMain::EditGameEntry(int index, const std::optional<GameEntry> &shown) {
  TFNowaGra &dialog = *FNowaGra;
  dialog.ProgramDir = Settings.Paths.ProgramDir;
  dialog.IniStartFolder =
      CurrentIniPath.isEmpty() ? QDir::homePath() : QFileInfo(CurrentIniPath).absolutePath();
  if (index < 0)
    dialog.prepareToAdd(games());
  else
    dialog.prepareToEdit(shown.value_or(gameAt(index)), games(), index);
  const int result = Dialogs::instance().exec(&dialog);
  const GameEntry game = dialog.entry();
  if (game.name.isEmpty())
    return false;

  if (result == TFNowaGra::AddResult && index < 0) {
    // The dialog keeps "Dodaj" disabled for these; a second look costs nothing.
    QString problem = GameList::nameProblem(game.name, games());
    if (problem.isEmpty())
      problem = GameList::subDirProblem(game.subDir);
    if (!problem.isEmpty()) {
      Dialogs::instance().warning(this, problem);
      return false;
    }
    // A folder of other files becomes the game's (and is emptied with it) only when the user
    // says so.
    const QString folder = Settings.Paths.ProgramDir + game.subDir;
    const QStringList foreign = GameFolder::foreignEntries(folder, game.name);
    if (!foreign.isEmpty() &&
        !Dialogs::instance().confirm(
            this,
            ErrorText::text(
                "The folder \"%1\" already contains: %2. It contains no description table of the "
                "game \"%3\". Keep the game's descriptions in that folder?")
                .arg(QDir::toNativeSeparators(folder), GameFolder::listed(foreign), game.name)))
      return false;
    // The new game becomes current, which refills the tree.
    if (!MayDropEdits())
      return false;
    GameNames << game.name;
    GameExePaths << game.exe;
    GameProducers << game.producer;
    GameIniPaths << game.ini;
    GameSubDirs << game.subDir;
    GameIcons << game.icon;
    GameDefaultIniPaths << game.defaultIni;
    GameSections << QByteArray();
    const int n = int(GameNames.size());
    // Only the new game's section is written: the others are in the file as they were read.
    try {
      GameList::write(GameListFileName, {gameAt(n - 1)});
    } catch (const VeldrError &) {
      // The list in memory stays what the file holds.
      for (QStringList *list : {&GameNames, &GameExePaths, &GameProducers, &GameIniPaths,
                                &GameSubDirs, &GameIcons, &GameDefaultIniPaths})
        list->removeLast();
      GameSections.removeLast();
      throw;
    }
    GameSections[n - 1] = GameList::sectionOf(gameAt(n - 1));
    AddGameMenuItem(n - 1);
    AddGameEditDeleteItems(n - 1);
    AppendGameToSideList(n - 1);
    DescriptionDir = AddBackslash(Settings.Paths.ProgramDir + game.subDir);
    DescriptionTables::ZrobKatalogGry(DescriptionDir);
    ActivateGame(n - 1);
    return true;
  }

  if (result == TFNowaGra::SaveResult && index >= 0 && index < GameNames.size()) {
    // The dialog keeps "Zapisz" disabled for these.
    QString problem = GameList::nameProblem(game.name, games(), index);
    // A game whose folder value leads nowhere inside the program folder has no tables to move.
    const bool ownFolder = GameList::subDirProblem(GameSubDirs[index]).isEmpty();
    const QString folder = Settings.Paths.ProgramDir + GameSubDirs[index];
    if (problem.isEmpty() && ownFolder)
      problem = GameFolder::renameProblem(folder, GameNames[index], game.name);
    if (!problem.isEmpty()) {
      Dialogs::instance().warning(this, problem);
      return false;
    }
    // The description folder of an existing game does not change.
    GameEntry saved = game;
    saved.subDir = GameSubDirs[index];
    saved.section = GameSections[index];
    const QString oldName = GameNames[index];
    const bool renamed = oldName != saved.name;
    const bool current = index == m_currentGame;
    if (renamed) {
      // The game's tables follow its name; the current game's are closed while they move.
      if (current)
        Descriptions.CloseTables();
      bool moved = false;
      try {
        if (ownFolder)
          GameFolder::renameTables(folder, oldName, saved.name);
        moved = ownFolder;
        GameList::writeRenamed(GameListFileName, saved);
      } catch (const VeldrError &) {
        // The tables keep the name the list keeps.
        if (moved) {
          try {
            GameFolder::renameTables(folder, saved.name, oldName);
          } catch (const VeldrError &) {
            // The list's error is the one reported.
          }
        }
        if (current)
          Descriptions.OpisyKluczy();
        throw;
      }
    } else {
      GameList::write(GameListFileName, {saved});
    }
    GameNames[index] = saved.name;
    GameExePaths[index] = saved.exe;
    GameProducers[index] = saved.producer;
    GameIniPaths[index] = saved.ini;
    GameIcons[index] = saved.icon;
    GameDefaultIniPaths[index] = saved.defaultIni;
    if (renamed) {
      // The section now bears the new name.
      saved.section.clear();
      GameSections[index] = GameList::sectionOf(saved);
    }
    const QString caption = QString(saved.name).replace(u'&', QStringLiteral("&&"));
    GameMenuItems[index]->setText(caption);
    // The edited item's first letter becomes its accelerator.
    GameEditItems[index]->setText(u'&' + caption);
    GameDeleteItems[index]->setText(caption);
    const QIcon icon = LoadGameIcon(saved.icon);
    if (!icon.isNull()) {
      GameMenuItems[index]->setIcon(icon);
      GameEditItems[index]->setIcon(icon);
      GameDeleteItems[index]->setIcon(icon);
    }
    if (renamed && current) {
      DescriptionTableName = (saved.name + QStringLiteral(".dbf")).left(128);
      Descriptions.OpisyKluczy();
    }
    if (current)
      findDefaultIni();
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
    // A description being typed is written before anything changes: when it cannot be, the
    // game stays as it was.
    Descriptions.CloseTables();
    try {
      EraseGameSection(i);
    } catch (const VeldrError &) {
      if (!DescriptionDir.isEmpty())
        Descriptions.OpisyKluczy();
      throw;
    }
    // The game's own files go; the folder only when nothing else is left in it.
    bool shared = false;
    for (int other = 0; other < GameSubDirs.size(); ++other)
      shared = shared || (other != i && sameFolder(GameSubDirs[other], GameSubDirs[i]));
    const QString folder = Settings.Paths.ProgramDir + GameSubDirs[i];
    const GameFolder::Removal removal = GameFolder::removeGameFiles(
        Settings.Paths.ProgramDir, GameSubDirs[i], GameNames[i], shared);
    // The next reload must not make the deleted folder or the removed game's tables again.
    if (m_currentGame == i ||
        (removal.folderRemoved && QDir::cleanPath(DescriptionDir) == QDir::cleanPath(folder)))
      DescriptionDir.clear();

    for (QStringList *list : {&GameExePaths, &GameNames, &GameProducers, &GameIniPaths,
                              &GameSubDirs, &GameIcons, &GameDefaultIniPaths})
      list->removeAt(i);
    GameSections.removeAt(i);
    removeGameItems(i);
    if (m_currentGame == i) {
      m_currentGame = -1;
      findDefaultIni();
    } else if (m_currentGame > i) {
      --m_currentGame;
    }

    bool activated = false;
    for (int game = 0; game < GameNames.size(); ++game)
      if (GameList::isDefaultGame(GameNames[game]) &&
          QFileInfo(Ascii::trimmed(GameIniPaths[game])).isFile())
        activated = ActivateGame(game) || activated;
    // Otherwise the current game's tables open again, unless they went with the folder.
    if (!activated && !DescriptionDir.isEmpty())
      Descriptions.OpisyKluczy();
    if (!removal.kept.isEmpty())
      Dialogs::instance().warning(
          this, ErrorText::text("The folder \"%1\" was kept: it still contains %2.")
                    .arg(QDir::toNativeSeparators(folder), GameFolder::listed(removal.kept)));
  });
}
