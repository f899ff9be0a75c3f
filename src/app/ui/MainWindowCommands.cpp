// Start, showing, resizing and closing of the main window, and the state switch.

#include "TFOblivionMain.h"

#include "TStatusBarIni.h"
#include "TZAnulujClose.h"
#include "app/WindowState.h"
#include "platform/ErrorText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/InstanceChannel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {
constexpr int kDesignDescriptionHeight = 59;
}

void TFOblivionMain::FormCreate() {
  Messages.FillMessages();
  Messages.BuildMessagesText();
  // The window reports errors in Polish, or in the language applied later.
  ErrorText::use(ErrorText::Language::Polish);
  // Numbers are read and written with "." whatever the user's locale.
  QLocale::setDefault(QLocale::c());
  GameListFileName = Settings.Paths.GameListFileName;

  VerLang1->menuAction()->setVisible(Settings.VerLangActive == 1);
  BuildLanguageMenus();
  if (Settings.LangActive >= 0 && Settings.LangActive < Settings.LanguageCodes.size())
    ABLng->setText(Settings.LanguageCodes.at(Settings.LangActive));

  resize(907, 660);
  // Room for the search strip's buttons and a useful tree.
  setMinimumSize(560, 420);
  move(177, 112);
  QDir().mkpath(Settings.Paths.LanguageDir);

  DBMText->setMinimumHeight(16);
  SplitterINI->setSizes({600, kDesignDescriptionHeight});
  DragPanelDiff->setGeometry(470, 10, 360, 340);
  DragPanelDiff->hide();

  DescriptionTableName = QStringLiteral("Oblivion.dbf");
  IniModified = false;
  DragPanelKey->hide();
  DragPanelMove->hide();
  updateDefaultIniCommands();

  // A second copy ends without a window: it neither reads nor writes the game list, and asks
  // nothing about the default game.
  if (SecondInstance())
    return;
  listenForOpenRequests();
  // The questions about the default game's paths come before the first showing applies the
  // saved language to the windows; they speak it already.
  UseSavedLanguageTexts();
  Guarded(this, [this] { LoadGameList(); });
  PersonalDir = GetPersonalFolder();
  Guarded(this, [this] { CheckDefaultGame(); });
  Guarded(this, [this] { ReloadGame(0); });
}

void TFOblivionMain::FormShow() {
  TreeViewINI->setFocus();
}

void TFOblivionMain::FormResize() {
  const QPoint treeTop = RPG21->mapTo(PG2, QPoint(0, 0));
  DragPanelDiff->setGeometry(DragPanelDiff->x(), treeTop.y() + 10, DragPanelDiff->width(),
                             std::max(0, RPG21->height() - 10));
}

bool TFOblivionMain::FormCloseQuery() {
  if (!IniModified)
    return true;
  switch (Dialogs::instance().exec(ZAnulujClose)) {
  case TZAnulujClose::KeepRunning:
    return false;
  case TZAnulujClose::SaveAndClose:
    if (!Dialogs::instance().confirm(this, Messages.message(20)))
      return true;
    // Only a save that wrote the file lets the program end; a cancelled question or a failed
    // write keep the edits on screen.
    return ZapiszExecute();
  case TZAnulujClose::CloseWithoutSaving:
  default: // the dialog's own close box
    return true;
  }
}

void TFOblivionMain::FormClose() {}

void TFOblivionMain::Zakocz1Click() {
  close();
}

void TFOblivionMain::SetState(quint8 code) {
  switch (code) {
  case 3:
    StatusBarIni->setHintMode(false);
    StatusBarIni->setPanelWidth(0, 32);
    StatusBarIni->setPanelText(0, QString());
    StatusBarIni->setPanelText(1, QString());
    break;
  case 4:
    IniModified = true;
    showModifiedState();
    break;
  case 6:
    RunGame->setEnabled(GameExeExists && DefaultGameActive);
    break;
  default:
    break;
  }
}

void TFOblivionMain::showEvent(QShowEvent *event) {
  if (!m_shownOnce) {
    m_shownOnce = true;
    const bool placed = restoreWindowState();
    // The saved language is applied once at the first showing, the Polish one too.
    Guarded(this, [this] { ApplyLanguage(quint8(Settings.LangActive), true); });
    FormShow();
    if (!isMaximized() && !placed)
      centreOnDesktop();
  }
  QMainWindow::showEvent(event);
}

void TFOblivionMain::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TFOblivionMain::closeEvent(QCloseEvent *event) {
  // A description being typed is written first. When it cannot be, the window stays open once,
  // with the text still on screen, after the error.
  if (!Guarded(this, [this] { postPendingDescription(); })) {
    event->ignore();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  saveWindowState();
  FormClose();
  event->accept();
}

bool TFOblivionMain::eventFilter(QObject *watched, QEvent *event) {
  if (watched == TreeViewINI->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    // The press has already made the line under the mouse the current one.
    TreeViewINIClick();
  } else if (watched == TreeViewINI->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    TreeViewINIDblClick();
  } else if (watched == ImageCC && event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    ImageCCClick();
  } else if (watched == TreeViewINI && event->type() == QEvent::KeyRelease) {
    TreeViewINIKeyUp(static_cast<QKeyEvent *>(event)->key());
  } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
    if (watched == RPG21)
      FormResize();
    else if (watched == PG3)
      placeBanner();
  }
  return QMainWindow::eventFilter(watched, event);
}

bool TFOblivionMain::restoreWindowState() {
  const auto state = WindowState::Load(Settings.Paths.SettingsFileName);
  if (!state)
    return false;
  resize(state->Width.value_or(width()), state->Height.value_or(height()));
  bool placed = false;
  if (state->Left && state->Top) {
    // The window comes back where it was while its top edge can still be grabbed there: at least
    // 100 pixels of it (or all of a narrower window) and its upper 10 pixels on one screen. A
    // place off every screen (a monitor since removed) gives way to the primary screen's centre.
    const QRect topEdge(*state->Left, *state->Top, width(), 10);
    const QList<QScreen *> screens = QGuiApplication::screens();
    const bool reachable = std::any_of(screens.begin(), screens.end(), [&](QScreen *screen) {
      const QRect seen = screen->availableGeometry() & topEdge;
      return seen.height() == topEdge.height() && seen.width() >= std::min(100, width());
    });
    if (reachable) {
      // The place is the client area's, as saved: the frame is not known before the window is
      // first shown, and a frame position would move the window by the title bar every start.
      setGeometry(QRect(topEdge.topLeft(), size()));
    } else {
      const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
      move(primary.x() + std::max(0, (primary.width() - width()) / 2),
           primary.y() + std::max(0, (primary.height() - height()) / 2));
    }
    placed = true;
  }
  if (state->DescriptionHeight)
    setDescriptionAreaHeight(*state->DescriptionHeight);
  if (state->SearchWholeNames)
    CBFragment->setChecked(*state->SearchWholeNames == 1);
  if (state->SearchMatchCase)
    CBLiterki->setChecked(*state->SearchMatchCase == 1);
  // A maximised window comes back maximised, over the normal size just set.
  if (state->Maximized.value_or(0) == 1)
    setWindowState(windowState() | Qt::WindowMaximized);
  return placed;
}

void TFOblivionMain::saveWindowState() {
  m_stateSaved = true;
  WindowState state;
  // A maximised window keeps its normal size for the next start, and the flag beside it.
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  state.Height = normal.height();
  state.Left = normal.x();
  state.Top = normal.y();
  state.Width = normal.width();
  state.DescriptionHeight = descriptionAreaHeight();
  if (isMaximized())
    state.Maximized = 1;
  state.SearchWholeNames = CBFragment->isChecked() ? 1 : 0;
  state.SearchMatchCase = CBLiterki->isChecked() ? 1 : 0;
  // A settings file that cannot be written is reported; the program ends all the same.
  Guarded(this, [&] { state.Save(Settings.Paths.SettingsFileName); });
}

void TFOblivionMain::centreOnDesktop() {
  const QRect desktop = screen()->virtualGeometry();
  move(std::max(0, (desktop.width() - width()) / 2),
       std::max(0, (desktop.height() - height()) / 2));
}

int TFOblivionMain::descriptionAreaHeight() const {
  return SplitterINI->sizes().value(1);
}

void TFOblivionMain::setDescriptionAreaHeight(int height) {
  const int total = std::max(SplitterINI->height(), height + 1);
  SplitterINI->setSizes({total - height, height});
}

void TFOblivionMain::placeBanner() {
  // At the strip's right end; where that would cover the search buttons it is not shown.
  const int left = PG3->width() - ImageCC->width() - 1;
  const int buttonsEnd = ButtonININext->geometry().right() + 8;
  ImageCC->setVisible(left >= buttonsEnd);
  ImageCC->move(std::max(0, left), 1);
}

void TFOblivionMain::listenForOpenRequests() {
  m_openRequests = new InstanceChannel(this);
  // Without the socket the program runs all the same; a second start then only ends.
  m_openRequests->listen(m_instanceTitle);
  connect(m_openRequests, &InstanceChannel::fileRequested, this, [this](const QString &path) {
    if (isMinimized())
      showNormal();
    raise();
    activateWindow();
    openWhenIdle(path);
  });
}

bool TFOblivionMain::HandOverFile(const QString &path, int timeoutMs) {
  const InstanceChannel::Delivery delivery =
      InstanceChannel::send(m_instanceTitle, path, timeoutMs);
  if (delivery == InstanceChannel::Delivery::Delivered)
    return true;
  useActiveLanguageErrorTexts();
  const QString shown = QDir::toNativeSeparators(path);
  Dialogs::instance().warning(
      this, delivery == InstanceChannel::Delivery::NoAnswer
                ? ErrorText::text("VELDR_INI is already running but is not responding: the file "
                                  "\"%1\" was not opened.")
                      .arg(shown)
                : ErrorText::text("The running VELDR_INI did not open \"%1\": it is not an "
                                  "existing file.")
                      .arg(shown));
  return false;
}

void TFOblivionMain::openWhenIdle(const QString &path) {
  // Not in the middle of another question or dialog: the file waits until it is closed.
  QTimer::singleShot(QApplication::activeModalWidget() ? 300 : 0, this, [this, path] {
    if (QApplication::activeModalWidget())
      openWhenIdle(path);
    else
      OpenIniFile(path);
  });
}
