// The default game on this machine: where its install folder and the user's documents folder
// are, the start-up check of the listed paths, and "Uruchom grę".

#include "app/ui/TFOblivionMain.h"

#include "games/GameList.h"
#include "games/GameLocation.h"
#include "platform/Ascii.h"
#include "platform/ErrorText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Shell.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcessEnvironment>
#include <QUrl>

namespace {

bool isFile(const QString &path) {
  return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

const DefaultGameLocation &TFOblivionMain::defaultGameLocation() {
  if (!m_gameLocation)
    m_gameLocation = GameRegistry::forSystem()->locate();
  return *m_gameLocation;
}

void TFOblivionMain::forgetDefaultGameLocation() {
  m_gameLocation.reset();
}

QString TFOblivionMain::GetGameInstallPath() {
  return defaultGameLocation().installDir;
}

QString TFOblivionMain::GetPersonalFolder() {
  return defaultGameLocation().personalDir;
}

void TFOblivionMain::CheckDefaultGame() {
  DefaultGameActive = false;
  int game = -1;
  for (int i = 0; i < GameNames.size() && game < 0; ++i)
    if (GameList::namesDefaultGame(GameNames[i]))
      game = i;
  if (game < 0) {
    SetState(3);
    return;
  }
  const QString listed = Ascii::trimmed(GameIniPaths[game]);
  // Without a documents folder (no prefix holds the game: a launcher this program does not
  // know) the game is still made current when the list names its INI file.
  if (PersonalDir.isEmpty() && !isFile(listed)) {
    CurrentIniPath.clear();
    SetState(3);
    return;
  }
  if (!ActivateGame(game)) {
    SetState(3);
    return;
  }
  DefaultGameActive = true;
  const DefaultGameLocation location = defaultGameLocation();
  // The file the game reads: in My Games, or in the install folder when the game is told not to
  // use My Games.
  DefaultGameLocation standard = location;
  standard.personalDir = PersonalDir;

  CurrentIniPath = listed;
  // The corrections the list may take; when both paths differ, one question asks for both.
  bool askIni = false;
  if (isFile(listed)) {
    // The list may name the other of the game's two files, from a start before the setting
    // changed: the editor would work on a file the game does not read.
    const QString read = IniTheGameReadsInstead(standard, listed);
    if (!read.isEmpty() &&
        Dialogs::instance().confirm(
            this, ErrorText::text("The game reads \"%1\" (the setting bUseMyGamesDirectory in the "
                                  "Oblivion.ini of its install folder decides it), while the game "
                                  "list names \"%2\". Edit the file the game reads and correct "
                                  "the game list?")
                      .arg(QDir::toNativeSeparators(read), QDir::toNativeSeparators(listed)))) {
      CurrentIniPath = read;
      GameIniPaths[game] = read;
      WriteGameEntry(game);
    }
    LVELDRINI->setText(CurrentIniPath);
  } else {
    CurrentIniPath = StandardIniPath(standard);
    if (isFile(CurrentIniPath)) {
      LVELDRINI->setText(CurrentIniPath);
      askIni = true;
    } else {
      Dialogs::instance().warning(this, Messages.message(22));
    }
  }

  // Without an install folder there is no executable to offer in place of the listed one.
  bool askExe = false;
  QString expected;
  if (location.installDir.isEmpty()) {
    GameExeExists = false;
  } else {
    expected = ExpectedExePath(location.installDir);
    CurrentExePath = expected;
    GameExeExists = isFile(expected);
    askExe = expected != Ascii::trimmed(GameExePaths[game]);
  }

  if (askIni || askExe) {
    // Each question names the path the list holds and the one found, so the answer is informed.
    const auto paths = [](const QString &listedPath, const QString &found) {
      const QString inList = listedPath.isEmpty() ? ErrorText::text("(nothing)")
                                                  : QDir::toNativeSeparators(listedPath);
      return QStringLiteral("\n\n") + ErrorText::text("In the game list: %1").arg(inList) + u'\n' +
             ErrorText::text("Found: %1").arg(QDir::toNativeSeparators(found));
    };
    QString question;
    if (askIni)
      question = Messages.message(21) + paths(listed, CurrentIniPath);
    if (askExe)
      question += (question.isEmpty() ? QString() : QStringLiteral("\n\n")) + Messages.message(23) +
                  paths(Ascii::trimmed(GameExePaths[game]), expected);
    if (Dialogs::instance().confirm(this, question)) {
      if (askIni)
        GameIniPaths[game] = CurrentIniPath;
      if (askExe)
        GameExePaths[game] = expected;
      WriteGameEntry(game);
      SetState(6);
    }
  }
  SetState(3);
}

void TFOblivionMain::StartInstalledGame() {
  const DefaultGameLocation &location = defaultGameLocation();
  const GameLaunch launch = LaunchFor(location);
  Shell &shell = Shell::instance();
  // A start that fails is said: the player would otherwise wait for a game that never comes.
  QString failure;
  switch (launch.kind) {
  case GameLaunch::Kind::Url:
    if (!shell.openUrl(QUrl(launch.url)))
      failure = ErrorText::text("The game could not be started: the address \"%1\" could not "
                                "be opened.")
                    .arg(launch.url);
    break;
  case GameLaunch::Kind::ShellOpen:
    if (!shell.startProgram(launch.program, {}, launch.workingDir, QProcessEnvironment()))
      failure = ErrorText::text("The game could not be started: the program \"%1\" could not "
                                "be run.")
                    .arg(QDir::toNativeSeparators(launch.program));
    break;
  case GameLaunch::Kind::Process: {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!launch.winePrefix.isEmpty())
      environment.insert(QStringLiteral("WINEPREFIX"), launch.winePrefix);
    if (!shell.startProgram(launch.program, launch.arguments, launch.workingDir, environment))
      failure = ErrorText::text("The game could not be started: the program \"%1\" could not "
                                "be run.")
                    .arg(QDir::toNativeSeparators(launch.program));
    break;
  }
  case GameLaunch::Kind::None:
    failure = launch.refusal.isEmpty()
                  ? ErrorText::text("The game could not be started: \"%1\" does not exist.")
                        .arg(QDir::toNativeSeparators(ExpectedExePath(location.installDir)))
                  : ErrorText::text(launch.refusal).arg(launch.refusalValue);
    break;
  }
  if (!failure.isEmpty())
    Dialogs::instance().warning(this, failure);
}

void TFOblivionMain::RunGameClick() {
  Guarded(this, [this] {
    // The game may have been installed or moved since the last look.
    forgetDefaultGameLocation();
    if (CurrentExePath.isEmpty() && !GameExePaths.isEmpty())
      CurrentExePath = GameExePaths[0];
    if (CurrentExePath.isEmpty())
      return;
    if (!isFile(CurrentExePath)) {
      Dialogs::instance().warning(
          this, ErrorText::text("The game could not be started: \"%1\" does not exist.")
                    .arg(QDir::toNativeSeparators(CurrentExePath)));
      return;
    }
    // The game reads its INI file when it starts: unsaved edits are asked about first.
    if (!MayDropEdits())
      return;
    StartInstalledGame();
  });
}
