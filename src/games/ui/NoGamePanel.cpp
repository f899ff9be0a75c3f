// What the window shows in place of the empty tree while no INI file is open: what was looked
// for and where, and the three ways on (open a file, give the game's paths, look again).

#include "app/ui/TFOblivionMain.h"

#include "games/GameList.h"
#include "games/GameLocation.h"
#include "ini/IniTreeModel.h"
#include "platform/Ascii.h"
#include "platform/ErrorText.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// True for an existing file or a link that leads to one; an empty path, a folder or a broken link
// gives false.
bool isFile(const QString &path) {
  return !path.isEmpty() && QFileInfo(path).isFile();
}

QString native(const QString &path) {
  return QDir::toNativeSeparators(path);
}

} // namespace

// Builds the text from top to bottom: where the game's entry was looked for, the install folder if
// one is known, then the place of Oblivion.ini. It changes nothing, so updateNoGamePanel can ask
// for it again at each refresh.
QString TFOblivionMain::noGameSearchText() {
  static const QString kEntry = QStringLiteral(
      "\"Installed Path\", HKEY_LOCAL_MACHINE\\SOFTWARE\\Bethesda Softworks\\Oblivion");
  const DefaultGameLocation &location = defaultGameLocation();
  QStringList lines;
#ifdef Q_OS_WIN
  lines << ErrorText::text("The game's entry (%1) was looked for in the registry.").arg(kEntry);
#else
  const QStringList &prefixes = location.searched;
  // An empty list gets a message of its own, naming the kinds of places tried, because the heading
  // below would otherwise stand over no lines.
  if (prefixes.isEmpty()) {
    lines << ErrorText::text(
        "No Wine prefix was found: $WINEPREFIX, Steam's Proton prefixes of the "
        "game (steamapps/compatdata/22330/pfx and 900883/pfx in every Steam "
        "library), the prefixes of Heroic, Lutris and Bottles, and ~/.wine "
        "were looked for.");
  } else {
    lines << ErrorText::text("The game's entry (%1) was looked for in these Wine prefixes:")
                 .arg(kEntry);
    for (const QString &prefix : prefixes)
      lines << QStringLiteral("    ") + native(prefix);
  }
#endif
  // The install folder's line is left out when nothing was found, while the INI file gets a line
  // in either case.
  if (!location.installDir.isEmpty())
    lines << ErrorText::text("Install folder: %1").arg(native(location.installDir));
  const QString ini = StandardIniPath(location);
  if (ini.isEmpty())
    lines << ErrorText::text("No documents folder was found, so no Oblivion.ini either.");
  else
    lines << ErrorText::text("Oblivion.ini was looked for in: %1").arg(native(ini));
  return lines.join(u'\n');
}

// Builds the panel once, hidden; updateNoGamePanel alone decides when it shows. The widgets are
// children of the panel, and the panel of RPG21, so Qt deletes them with their parent.
void TFOblivionMain::buildNoGamePanel() {
  auto *panel = new QFrame(RPG21);
  PanelBrakGry = panel;
  panel->setObjectName(QStringLiteral("PanelBrakGry"));
  // A child widget otherwise lets its parent's background through, and the Window colour set below
  // would not be painted.
  panel->setAutoFillBackground(true);
  // The tree's own background, so the panel reads as the tree's place.
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, QColor(240, 251, 255));
  palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
  panel->setPalette(palette);
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(24, 18, 24, 18);
  column->setSpacing(12);

  LBrakGry =
      new QLabel(QStringLiteral("Nie znaleziono gry Oblivion ani jej pliku Oblivion.ini."), panel);
  LBrakGry->setObjectName(QStringLiteral("LBrakGry"));
  LBrakGry->setTextFormat(Qt::PlainText);
  LBrakGry->setWordWrap(true);
  QFont title = LBrakGry->font();
  title.setBold(true);
  title.setPixelSize(16);
  LBrakGry->setFont(title);
  column->addWidget(LBrakGry);

  LBrakGrySzukano = new QLabel(panel);
  LBrakGrySzukano->setObjectName(QStringLiteral("LBrakGrySzukano"));
  // Paths come from the file system: shown as they are, and selectable for copying.
  LBrakGrySzukano->setTextFormat(Qt::PlainText);
  LBrakGrySzukano->setWordWrap(true);
  LBrakGrySzukano->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(LBrakGrySzukano);

  auto *row = new QHBoxLayout;
  row->setSpacing(8);
  // The buttons stand in the row in the order of the calls. The panel is given as their parent at
  // once because the row joins the column's layout only later.
  const auto button = [panel, row](const char *name, const QString &caption, const QString &hint) {
    auto *push = new QPushButton(caption, panel);
    push->setObjectName(QLatin1String(name));
    // Outside a QDialog a push button ignores Enter unless this is set; with it, Enter presses the
    // button that has the focus.
    push->setAutoDefault(true);
    Hints::set(push, hint);
    row->addWidget(push);
    return push;
  };
  BBrakGryOtworz =
      button("BBrakGryOtworz", QStringLiteral("&Otwórz plik INI…"),
             QStringLiteral("Otwórz plik INI|Wczytuje do edycji dowolny plik INI lub CFG."));
  BBrakGryUstaw = button(
      "BBrakGryUstaw", QStringLiteral("Us&taw ścieżki gry…"),
      QStringLiteral("Ustaw ścieżki gry|Otwiera okno gry Oblivion ze ścieżkami znalezionymi do "
                     "tej pory: podaj plik wykonywalny i plik Oblivion.ini."));
  BBrakGrySzukaj = button(
      "BBrakGrySzukaj", QStringLiteral("&Szukaj ponownie"),
      QStringLiteral("Szukaj ponownie|Szuka gry jeszcze raz, na przykład po jej zainstalowaniu "
                     "lub pierwszym uruchomieniu."));
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  connect(BBrakGryOtworz, &QPushButton::clicked, this, &TFOblivionMain::CzytajVELDRIniExecute);
  connect(BBrakGryUstaw, &QPushButton::clicked, this, &TFOblivionMain::BBrakGryUstawClick);
  connect(BBrakGrySzukaj, &QPushButton::clicked, this, &TFOblivionMain::BBrakGrySzukajClick);

  panel->hide();
  if (auto *fill = qobject_cast<QVBoxLayout *>(RPG21->layout()))
    fill->addWidget(panel, 1);
  // Every refill of the tree, and every caption that names the file, follow a file being opened
  // or dropped.
  connect(TreeModel, &QAbstractItemModel::modelReset, this, &TFOblivionMain::updateNoGamePanel);
  connect(this, &QWidget::windowTitleChanged, this, &TFOblivionMain::updateNoGamePanel);
}

// Swaps the panel and the tree to match whether a file is open. It runs on many signals, so it
// must be cheap to repeat and must not move the focus when nothing changes.
void TFOblivionMain::updateNoGamePanel() {
  if (!PanelBrakGry)
    return;
  // Both must hold: a file that exists but fills no tree keeps the panel away, and so does a
  // filled tree whose file has since vanished.
  const bool noFile = Tree.isEmpty() && !isFile(CurrentIniPath);
  // Set before the early return below, so that a new search updates the text of a panel already on
  // show.
  if (noFile)
    LBrakGrySzukano->setText(noGameSearchText());
  // isVisibleTo ignores whether the window itself is shown yet; isVisible would be false for both
  // widgets until then.
  if (noFile == PanelBrakGry->isVisibleTo(this))
    return;
  // Worked out before the swap, because hiding a widget that has the focus moves the focus away. A
  // hidden tree counts as having had it, so the tree gets the focus when it comes back; a focus
  // held elsewhere beside a visible tree is left alone.
  const bool treeHadFocus = !TreeViewINI->isVisibleTo(this) || TreeViewINI->hasFocus() ||
                            focusWidget() == TreeViewINI || !focusWidget();
  PanelBrakGry->setVisible(noFile);
  TreeViewINI->setVisible(!noFile);
  if (treeHadFocus)
    (noFile ? static_cast<QWidget *>(BBrakGryOtworz) : TreeViewINI)->setFocus();
}

// Returns a changed copy; the game list itself keeps its paths. The two paths are judged
// separately, so a working executable path stays even when the INI path is replaced. Either may
// come out empty when nothing was found.
GameEntry TFOblivionMain::defaultGameAsFound(int game) {
  // What was found so far in place of paths that lead nowhere (the Windows path the list starts
  // with, on Linux).
  GameEntry shown = gameAt(game);
  const DefaultGameLocation &location = defaultGameLocation();
  if (!isFile(Ascii::trimmed(shown.exe)))
    shown.exe = location.installDir.isEmpty() ? QString() : ExpectedExePath(location.installDir);
  if (!isFile(Ascii::trimmed(shown.ini)))
    shown.ini = StandardIniPath(location);
  return shown;
}

void TFOblivionMain::BBrakGryUstawClick() {
  Guarded(this, [this] {
    // Stays -1 until a name matches, which also ends the loop: with the default game second of
    // three, game becomes 1 and the third name is not looked at.
    int game = -1;
    for (int i = 0; i < GameNames.size() && game < 0; ++i)
      if (GameList::namesDefaultGame(GameNames[i]))
        game = i;
    if (game < 0) {
      EditGameEntry(-1);
      return;
    }
    const GameEntry shown = defaultGameAsFound(game);
    // The INI path is read from the list after the dialog, not from shown, since the user may have
    // changed it there.
    if (EditGameEntry(game, shown) && isFile(Ascii::trimmed(GameIniPaths[game]))) {
      // The paths just given: the game is made current with them.
      DefaultGameActive = true;
      ActivateGame(game);
      // ActivateGame sets this state itself only when it succeeds; this call covers its refusal of
      // a bad name or folder too.
      SetState(6);
    }
  });
}

void TFOblivionMain::BBrakGrySzukajClick() {
  Guarded(this, [this] {
    if (!MayDropEdits())
      return;
    // Forgotten before the steps below, so that they and the panel's text work from a new search
    // and not from the earlier result.
    forgetDefaultGameLocation();
    PersonalDir = GetPersonalFolder();
    CheckDefaultGame();
    ReloadGame(0);
    updateNoGamePanel();
  });
}
