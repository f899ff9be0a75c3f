// The game list and the Game menu: reading and writing the game list file, the game items of the
// Game menu and its "Edytuj" and "Usuń" sub-menus, and making a game the current one.

#include "app/ui/TFOblivionMain.h"

#include "app/PathFunc.h"
#include "games/GameList.h"
#include "games/ui/GameIcons.h"
#include "platform/Ascii.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

const QString kDefaultGameHint = QStringLiteral("TES IV Oblivion");

// A caption shows "&" as it stands instead of taking it as a mnemonic.
QString captionOf(const QString &name) {
  QString caption = name;
  return caption.replace(u'&', QStringLiteral("&&"));
}

// The default game's picture when its own icon is missing.
QIcon fallbackGameIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(QColor(0, 0, 128));
  QPainter painter(&pixmap);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("O"));
  return QIcon(pixmap);
}

bool isFile(const QString &path) {
  return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

void TFOblivionMain::connectGameCommands() {
  Add1->setIcon(themeIcon("list-add", style(), QStyle::SP_FileDialogNewFolder));
  EditGameMnu->menuAction()->setIcon(
      themeIcon("document-properties", style(), QStyle::SP_FileDialogDetailedView));
  Delete1->menuAction()->setIcon(themeIcon("list-remove", style(), QStyle::SP_TrashIcon));
  connect(Add1, &QAction::triggered, this, &TFOblivionMain::Add1Click);
  connect(RunGame, &QAction::triggered, this, &TFOblivionMain::RunGameClick);
}

GameEntry TFOblivionMain::gameAt(int i) const {
  return GameEntry{GameNames.value(i),           GameExePaths.value(i), GameProducers.value(i),
                   GameIniPaths.value(i),        GameSubDirs.value(i),  GameIcons.value(i),
                   GameDefaultIniPaths.value(i), GameSections.value(i)};
}

QList<GameEntry> TFOblivionMain::games() const {
  QList<GameEntry> all;
  for (int i = 0; i < GameNames.size(); ++i)
    all << gameAt(i);
  return all;
}

void TFOblivionMain::LoadGameList() {
  const bool missing = !QFileInfo::exists(GameListFileName);
  const QList<GameEntry> games =
      missing ? QList<GameEntry>{GameList::defaultEntry(Settings.Paths.ProgramDir, CurrentIniPath)}
              : GameList::read(GameListFileName);
  for (const GameEntry &game : games) {
    GameNames << game.name;
    GameExePaths << game.exe;
    GameProducers << game.producer;
    GameIniPaths << game.ini;
    GameSubDirs << game.subDir;
    GameIcons << game.icon;
    GameDefaultIniPaths << game.defaultIni;
    GameSections << game.section;
  }
  if (missing)
    WriteGameEntry(0);
  for (int i = 0; i < GameNames.size(); ++i)
    AddGameMenuItem(i);
  for (int i = 0; i < GameNames.size(); ++i)
    AddGameEditDeleteItems(i);
}

void TFOblivionMain::AddGameMenuItem(int i) {
  auto *item = new QAction(captionOf(GameNames[i]), Gra1);
  const bool isDefault = GameList::isDefaultGame(GameNames[i]);
  QIcon icon = LoadGameIcon(isDefault ? Ascii::trimmed(GameIcons[i]) : GameIcons[i]);
  if (icon.isNull() && isDefault)
    icon = fallbackGameIcon();
  item->setIcon(icon);
  if (isDefault)
    Hints::set(item, kDefaultGameHint);
  item->setData(i);
  connect(item, &QAction::triggered, this, [this, item] { PobierzGreMemu(item->data().toInt()); });
  Gra1->addAction(item);
  GameMenuItems.insert(i, item);
}

void TFOblivionMain::AddGameEditDeleteItems(int i) {
  const bool isDefault = GameList::isDefaultGame(GameNames[i]);
  QIcon icon = LoadGameIcon(GameIcons[i]);
  if (icon.isNull() && isDefault)
    icon = fallbackGameIcon();
  const auto make = [&](QMenu *menu, void (TFOblivionMain::*handler)(int)) {
    auto *item = new QAction(captionOf(GameNames[i]), menu);
    item->setIcon(icon);
    if (isDefault)
      Hints::set(item, kDefaultGameHint);
    item->setData(i);
    connect(item, &QAction::triggered, this,
            [this, item, handler] { (this->*handler)(item->data().toInt()); });
    menu->addAction(item);
    return item;
  };
  GameEditItems.insert(i, make(EditGameMnu, &TFOblivionMain::EdytujGreMemu));
  GameDeleteItems.insert(i, make(Delete1, &TFOblivionMain::KasujGreMemu));
}

void TFOblivionMain::removeGameItems(int i) {
  for (QList<QAction *> *items : {&GameMenuItems, &GameEditItems, &GameDeleteItems}) {
    QAction *item = items->takeAt(i);
    if (QMenu *menu = qobject_cast<QMenu *>(item->parent()))
      menu->removeAction(item);
    item->deleteLater();
  }
  renumberGameItems();
}

void TFOblivionMain::renumberGameItems() {
  for (const QList<QAction *> *items : {&GameMenuItems, &GameEditItems, &GameDeleteItems})
    for (int i = 0; i < items->size(); ++i)
      items->at(i)->setData(i);
}

void TFOblivionMain::WriteGameEntry(int i) {
  GameList::write(GameListFileName, {gameAt(i)}, QStringLiteral("EXE"));
  GameSections[i] = GameList::sectionOf(gameAt(i));
  CurrentExePath = GameExePaths[i];
  SetState(6);
}

void TFOblivionMain::EraseGameSection(int i) {
  GameList::eraseSection(GameListFileName, gameAt(i));
}

void TFOblivionMain::AppendGameToSideList(int i) {
  // The side list is a courtesy to other tools: a failure is reported and the command goes on.
  try {
    GameList::appendToSideList(Settings.Paths.ProgramDir + QStringLiteral("gry.txt"), gameAt(i));
  } catch (const VeldrError &error) {
    Dialogs::instance().warning(this, Messages.message(1) + error.message());
  }
}

bool TFOblivionMain::ActivateGame(int i) {
  if (i < 0 || i >= GameNames.size())
    return false;
  // A hand-edited game list may name a game or its folder in a way no file can take.
  QString problem = GameList::nameProblem(GameNames[i], games(), i);
  if (problem.isEmpty())
    problem = GameList::subDirProblem(GameSubDirs[i]);
  if (!problem.isEmpty()) {
    Dialogs::instance().warning(this, problem);
    return false;
  }

  // Everything goes back as it was when the game's files cannot be read.
  const QString oldExe = CurrentExePath, oldTable = DescriptionTableName, oldPersonal = PersonalDir,
                oldIni = CurrentIniPath, oldDir = DescriptionDir;
  const bool oldExists = GameExeExists;
  CurrentExePath = GameExePaths[i];
  DescriptionTableName = (GameNames[i] + QStringLiteral(".dbf")).left(128);
  PersonalDir = GetPersonalFolder();
  CurrentIniPath = Ascii::trimmed(GameIniPaths[i]);
  GameExeExists = isFile(CurrentExePath);
  DescriptionDir = Settings.Paths.ProgramDir + GameSubDirs[i];
  try {
    ReloadGame(i);
  } catch (...) {
    CurrentExePath = oldExe;
    DescriptionTableName = oldTable;
    PersonalDir = oldPersonal;
    CurrentIniPath = oldIni;
    DescriptionDir = oldDir;
    GameExeExists = oldExists;
    throw;
  }
  m_currentGame = i;
  findDefaultIni();
  LVELDRINI->setText(CurrentIniPath);
  showFileInCaption(CurrentIniPath);
  SetState(6);
  return true;
}

void TFOblivionMain::PobierzGreMemu(int i) {
  Guarded(this, [&] {
    if (i < 0 || i >= GameNames.size())
      return;
    const bool activates = isFile(Ascii::trimmed(GameIniPaths[i]));
    if (!activates) {
      // The default game counts as active all the same; every game's missing file is said.
      DefaultGameActive = i == 0;
      Dialogs::instance().warning(this, Messages.message(11));
      SetState(6);
      return;
    }
    // Edits are asked about before the tree is refilled, and Cancel leaves everything as it was.
    if (!MayDropEdits())
      return;
    DefaultGameActive = false;
    // A choice looks the default game up afresh, once.
    forgetDefaultGameLocation();
    ActivateGame(i);
    if (i == 0)
      DefaultGameActive = true;
    SetState(6);
  });
}
