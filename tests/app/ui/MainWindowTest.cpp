/*
 * Tests the main window, the unsaved-changes dialog and the built program from outside, using Qt
 * Test. Each test slot runs between init and cleanup, once per row when it has a matching _data
 * slot. A test first writes whatever settings file it wants, then calls window(), which builds the
 * window on first use, and afterwards checks widgets or reads the saved state back with
 * WindowState::Load. Answers to dialogs are queued on m_dialogs before the action that opens them,
 * because close() and OpenIniFile run to their end before returning. The last tests start copies
 * of the executable in the temporary folder, so those processes share the settings path used here.
 */
#include "TestRegistry.h"
#include "ui/ControlTexts.h"
#include "ui/WindowFixture.h"

#include "app/WindowState.h"
#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "app/ui/TZAnulujClose.h"
#include "platform/ErrorText.h"
#include "platform/SingleInstance.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/Hints.h"
#include "platform/ui/InstanceChannel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLocalServer>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;

// Gives the top-left corner that centres a size on the whole virtual desktop, not just on one
// screen. Where the size is larger than the desktop the corner stays at 0 instead of going
// negative: 907 x 660 on an 800 x 800 desktop gives (800 - 907) / 2, below zero, so x is 0, while
// y is (800 - 660) / 2 = 70.
QPoint centred(const QSize &size) {
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  return QPoint(std::max(0, (desktop.width() - size.width()) / 2),
                std::max(0, (desktop.height() - size.height()) / 2));
}
} // namespace

// Qt Test finds the tests as private slots, so helpers that must not run as tests stay outside the
// Q_SLOTS section. The temporary folder, the window pointer and the scripted dialogs come from the
// fixture base.
class MainWindowTest : public QObject, protected WindowFixture {
  Q_OBJECT

  QString settingsFile() const { return m_dir->filePath(QStringLiteral("veldr-ini_Src.INI")); }

  // Builds the window on the first call and returns the same one afterwards. A test that depends
  // on particular settings has to write settingsFile() before anything calls this, and child()
  // counts as such a call.
  TFOblivionMain &window() {
    if (!m_window)
      m_window = std::make_unique<TFOblivionMain>(startupSettings());
    return *m_window;
  }

  // Looks a widget, action or menu up by object name and type below the window. It yields null
  // when either does not match, so the type argument matters as much as the name.
  template <typename T = QObject> T *child(const char *name) {
    return window().findChild<T *>(QLatin1String(name));
  }

private Q_SLOTS:
  // Runs before every test function and again before every data row. The warning filter has to be
  // set here because Qt Test drops it when a test function ends.
  void init() {
    // Any warning fails the test, but the offscreen platform's note about size hints.
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support (propagateSizeHints|raise)).*")));
    // Comes after the filter, so warnings raised while the folder is being prepared count too.
    startFolder();
  }

  // Qt Test calls this even when a check in the test has failed, so the fixture's ending does not
  // depend on success.
  void cleanup() { finish(); }

  // One row per named control: its object name, its caption and its raw hint. Ampersands belong to
  // the captions, so a lost or moved keyboard mnemonic fails the row just as a changed word does.
  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    // The name serves both as the row's tag and as the object name to look up, so a failure report
    // says which control is wrong. Leaving out the hint means the control must have none, since a
    // null and an empty QString compare equal.
    auto row = [](const char *name, const QString &caption, const QString &hint = QString()) {
      QTest::newRow(name) << QString::fromLatin1(name) << caption << hint;
    };
    // A hint holds a short and a long text separated by "|". longHints shows that the short one
    // becomes the tooltip.
    row("BWczytajPolik", QString(),
        QStringLiteral("Wczytaj plik konfiguracyjny|Wczytaj plik konfiguracyjny"));
    row("BZapiszPolik", QString(),
        QStringLiteral("Zapisz plik konfiguracyjny|Zapisz plik konfiguracyjny"));
    row("ABLng", QStringLiteral("PLK"), QStringLiteral("Zmień język"));
    // The path bar names the file being edited, and no file is open here.
    row("LVELDRINI", QString());
    row("Gra1", QStringLiteral("&Gra"),
        QStringLiteral("Wybór gry dla której będziemy edytować plik INI"));
    row("Add1", QStringLiteral("&Dodaj"));
    row("EditGameMnu", QStringLiteral("&Edytuj"));
    row("Delete1", QStringLiteral("&Usuń"));
    // The blank at the end of the hint is part of the expected text, as are the double blanks in
    // some hints below; the comparison is exact.
    row("EdycjaListyGame", QStringLiteral("Edycja &listy gier"),
        QStringLiteral("Edycja pliku INI zawierającego Twoją listę gier w menu Gra "));
    row("CompareFilesIni", QStringLiteral("P&orównaj INI"));
    row("Nowewyszukiwanie1", QStringLiteral("&Nowe wyszukiwanie"));
    row("Pokawyniki1", QStringLiteral("&Pokaż wyniki"));
    row("RunGame", QStringLiteral("&Uruchom grę"));
    row("Inne1", QStringLiteral("&Inne"));
    row("VerLang1", QStringLiteral("&Wersje językowe"));
    row("VerAdd", QStringLiteral("&Dodaj"));
    row("VerEdit", QStringLiteral("&Edytuj"));
    row("VerDel", QStringLiteral("&Usuń"));
    row("Czcionka1", QStringLiteral("C&zcionka"));
    row("TloTree1", QStringLiteral("&Kolor tła"));
    row("InfoProgram", QStringLiteral("&O programie"));
    row("CoToJest", QStringLiteral("&Co to jest ?"));
    row("Zakocz1", QStringLiteral("&Wyjście"));
    row("lngENU", QStringLiteral("Angielski"));
    row("lngPLK", QStringLiteral("Polski"));
    row("PowrotIDT", QStringLiteral("Powrót"));
    row("RozwinListe", QStringLiteral("Rozwiń listę"));
    row("ZwinListe", QStringLiteral("Zwiń listę"));
    row("KopiaRow", QStringLiteral("Duplikat"));
    row("DodajSINI", QStringLiteral("Dodaj linię"));
    row("DodajKINI", QStringLiteral("Dodaj sublinię"));
    row("KasujLinie", QStringLiteral("Kasuj linię"));
    row("PrzeniesWiersz", QStringLiteral("Przenieś"));
    row("DrukujIDT", QStringLiteral("Drukuj"));
    row("LSearchText", QStringLiteral("Szukaj"));
    // The caption is empty because the edit field holds no text at the start. In the hint the part
    // before "|" is short, and the rest is the full help on how the search runs and when * is a
    // wildcard.
    row("SearchText", QString(),
        QStringLiteral(
            "Szukaj tekstu w liniach pliku|Szukanie linii (sekcji albo klucza z "
            "wartością), w której występuje wpisany tekst. Wyszukiwanie zaczyna się od "
            "zaznaczonej linii i kończy na ostatniej (lub pierwszej) linii pliku. Znak * "
            "zastępuje dowolne znaki tylko przy zaznaczonym polu „Uwzględnij tylko całe "
            "nazwy”."));
    row("ButtonINIPrev", QStringLiteral("Poprzedni wynik"),
        QStringLiteral("Rozpocznij szukanie  wpisanego ciągu znaków|Szukaj w górę"));
    row("ButtonININext", QStringLiteral("Następny wynik"),
        QStringLiteral("Rozpocznij szukanie  wpisanego ciągu znaków|Szukaj w dół"));
    row("CBLiterki", QStringLiteral("Uwzględnij wielkość liter"));
    row("DragPanelKey", QString(),
        QStringLiteral("Okno edycji klucza  i jego wartości|Okno edycji klucza  i jego wartości"));
    // The line break inside the long text is compared as CR LF, so turning it into a bare LF would
    // fail the row.
    row("DragPanelMove", QString(),
        QStringLiteral("Okno zmiany położenia sekcji lub klucza.|Okno zmiany położenia sekcji lub "
                       "klucza.\r\nOkno można przesuwać."));
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    // Searching for plain QObject covers widgets, menus and actions in one call. Exactly one match
    // is demanded, so a missing control and a duplicated object name both fail. The count check
    // leaves the function on failure, which is what keeps first() from running on an empty list.
    const QList<QObject *> found = window().findChildren<QObject *>(name);
    QCOMPARE(found.size(), 1);
    QCOMPARE(captionOf(found.first()), caption);
    QCOMPARE(Hints::of(found.first()), hint);
  }

  // Follows a hint through its three forms: the raw text from Hints::of, the tooltip made from the
  // part before "|", and the What's This text made from the rest. Markup is converted on the way,
  // so "[B]VELDR_INI []" arrives as a bold span around "VELDR_INI ", with the blank kept inside
  // it.
  void longHints() {
    const QString windowHint = Hints::of(&window());
    QVERIFY(
        windowHint.startsWith(QStringLiteral("Pomoc pod F1|Ten program  - [B]VELDR_INI []służy")));
    QVERIFY(windowHint.endsWith(QStringLiteral("wyświetlany jest numer i nazwa klucza.")));
    QCOMPARE(window().toolTip(), QStringLiteral("Pomoc pod F1"));
    QVERIFY(window().whatsThis().contains(
        QStringLiteral("<span style=\"font-weight:bold;\">VELDR_INI </span>")));

    auto *tree = child<QTreeView>("TreeViewINI");
    QCOMPARE(tree->toolTip(), QStringLiteral("Drzewo sekcji i kluczy pliku INI"));
    QVERIFY(
        Hints::of(tree).endsWith(QStringLiteral("Podwójny klik - edycja klucza i jego wartości")));
    // The description memo shows its help but no tooltip.
    QVERIFY(child<QWidget>("DBMText")->toolTip().isEmpty());
    QVERIFY(!child<QWidget>("DBMText")->whatsThis().isEmpty());
    // The check box's tooltip itself says what "*" does with and without it.
    auto *wholeNames = child<QWidget>("CBFragment");
    QCOMPARE(wholeNames->toolTip(),
             QStringLiteral("Zaznaczone: cała linia musi pasować do wzorca, a * zastępuje dowolne "
                            "znaki. Niezaznaczone: szukany jest fragment linii, a * to zwykły "
                            "znak."));
    // The examples in the help follow from whole-line matching: "uGrid*" covers uGridsToLoad=5 to
    // its end, "*ToLoad" would need the line to stop before "=5", and the second * in "*ToLoad*"
    // takes up the "=5".
    QVERIFY(Hints::of(wholeNames)
                .endsWith(QStringLiteral("[B]uGrid*[] znajduje linię uGridsToLoad=5, a "
                                         "[B]*ToLoad[] jej nie znajduje, bo linia kończy się "
                                         "wartością =5; [B]*ToLoad*[] ją znajduje.")));
  }

  // Collects the texts of the menu bar and compares them as one list, so order, number and wording
  // are checked together. The list is built from actions(), which also returns hidden entries.
  void menus() {
    QCOMPARE(window().menuBar()->objectName(), QStringLiteral("MainMenuINI"));
    QStringList bar;
    for (QAction *item : window().menuBar()->actions())
      bar << item->text();
    // "Plik" and "Edycja" at the left.
    QCOMPARE(bar, (QStringList{QStringLiteral("&Plik"), QStringLiteral("&Edycja"),
                               QStringLiteral("&Gra"), QStringLiteral("P&orównaj INI"),
                               QStringLiteral("&Uruchom grę"), QStringLiteral("&Inne"),
                               QStringLiteral("&Wyjście")}));
    // The action exists and keeps its caption, as the controls rows show, but the user can neither
    // see nor trigger it.
    QVERIFY(!child<QAction>("EdycjaListyGame")->isVisible());
    QVERIFY(!child<QAction>("EdycjaListyGame")->isEnabled());
    QVERIFY(!child<QAction>("DrukujIDT")->isVisible());
    QCOMPARE(child<QMenu>("PopupMenutINI")->defaultAction(), child<QAction>("PowrotIDT"));
    // What's This is the last command of "Inne", on F1 and Shift+F1.
    auto *whatsThis = child<QAction>("CoToJest");
    // Compares the action itself with the last entry, so a separator or command added after it in
    // the menu fails here.
    QCOMPARE(child<QMenu>("Inne1")->actions().constLast(), whatsThis);
    QCOMPARE(whatsThis->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::Key_F1), QKeySequence(Qt::SHIFT | Qt::Key_F1)}));
    // "Wersje językowe" only with VerLangActive 1; the first run writes 0.
    QVERIFY(!child<QMenu>("VerLang1")->menuAction()->isVisible());
  }

  // Checks the fixed pixel sizes of the window, then that the parts tied to the tree area follow a
  // resize.
  void layout() {
    window().show();
    // Widget sizes are only settled once the window has been shown and laid out, so every
    // measurement below depends on this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QCOMPARE(child<QWidget>("APTBar")->height(), 27);
    QCOMPARE(child<QWidget>("PG3")->height(), 102);
    auto *status = child<TStatusBarIni>("StatusBarIni");
    QCOMPARE(status->height(), 19);
    QCOMPARE(status->panelWidth(0), 32);
    QCOMPARE(status->panelWidth(1), 450);
    QCOMPARE(child<QSplitter>("SplitterINI")->handleWidth(), 9);
    QCOMPARE(child<QWidget>("RPG22")->height(), 59);
    auto *tree = child<QTreeView>("TreeViewINI");
    QCOMPARE(tree->indentation(), 19);
    QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Colour and font are read from the tree itself, so the values checked are the ones in effect,
    // not those of a settings object.
    QCOMPARE(tree->palette().color(QPalette::Base), QColor(240, 251, 255));
    QCOMPARE(tree->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(tree->font().pixelSize(), 16);
    // The window is on screen by now, so isVisible() being false means the panel itself is hidden.
    // Before the window is shown, every child would report false.
    for (const char *name : {"DragPanelKey", "DragPanelMove", "DragPanelDiff"})
      QVERIFY2(!child<DragPanel>(name)->isVisible(), name);
    auto *diff = child<QWidget>("DragPanelDiff");
    QCOMPARE(diff->x(), 470);
    QCOMPARE(diff->width(), 360);
    // The difference panel follows the tree area's height.
    const QWidget *treeArea = child<QWidget>("RPG21");
    // The tree area's corner is translated into PG2's coordinates before it is compared with the
    // panel's y. The panel starts 10 pixels lower and is 10 pixels shorter, so both end at the
    // same bottom edge: with the area at y 0 and 300 high, the panel runs from 10 for 290 pixels,
    // down to 300.
    QCOMPARE(diff->y(), treeArea->mapTo(child<QWidget>("PG2"), QPoint()).y() + 10);
    QCOMPARE(diff->height(), treeArea->height() - 10);
    window().resize(1000, 760);
    // A resize reaches the layout through events, so the height is retried rather than read once.
    // The x position must stay at 470 although the window has become wider.
    QTRY_COMPARE(diff->height(), treeArea->height() - 10);
    QCOMPARE(diff->x(), 470);
    // The banner sits at the search strip's right end.
    auto *banner = child<QLabel>("ImageCC");
    // QRect::right() is the last column inside the rectangle, x + width - 1. In a strip 900 wide
    // the columns are 0 to 899 and the banner has to end at 898, which leaves one column free.
    QCOMPARE(banner->geometry().right(), child<QWidget>("PG3")->width() - 2);
  }

  // At every width the window allows, the banner either stays clear of the search buttons or is
  // not shown; at the design width it is shown.
  void bannerNeverCoversTheSearchButtons() {
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    auto *banner = child<QLabel>("ImageCC");
    QVERIFY(banner->isVisible());
    const QSize minimum = window().minimumSize();
    // Guards the loop below: without a sensible minimum size it would start at widths where the
    // window is of no use.
    QVERIFY(minimum.width() >= 400 && minimum.height() >= 300);
    // Walks from the minimum width up to 1000 in steps of 37, for example 400, 437, 474, at the
    // minimum height throughout.
    for (int width = minimum.width(); width <= 1000; width += 37) {
      window().resize(width, minimum.height());
      QTRY_COMPARE(window().width(), width);
      // The window having its new width does not yet mean that its children have been moved, so
      // pending events are handled before positions are read.
      QCoreApplication::processEvents();
      if (!banner->isVisible())
        continue;
      for (const char *name : {"ButtonININext", "ButtonINIPrev", "SearchText"}) {
        const QWidget *button = child<QWidget>(name);
        // Both rectangles are mapped into window coordinates, since geometry() is relative to a
        // widget's parent and could not be compared across different parents. Rectangles that
        // merely touch do not intersect and therefore pass.
        const QRect buttonArea(button->mapTo(&window(), QPoint()), button->size());
        const QRect bannerArea(banner->mapTo(&window(), QPoint()), banner->size());
        QVERIFY2(!bannerArea.intersects(buttonArea),
                 qPrintable(
                     QStringLiteral("%1 covered at width %2").arg(QLatin1String(name)).arg(width)));
      }
    }
    // Returning to the design width has to bring the banner back, so hiding it at a narrow width
    // must not be permanent.
    window().resize(907, 660);
    QTRY_VERIFY(banner->isVisible());
  }

  void maximisedWindowComesBack() {
    // The settings must exist before window() is first called. They hold a normal size of 720 x
    // 500 together with the maximised flag, so the two can be told apart when saved.
    writeAll(settingsFile(),
             "[TFOblivionMain]\r\nLine0='<P>.Height=500'\r\nLine1='<P>.Width=720'\r\n"
             "Line2='<P>.Maximized=1'\r\n");
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QVERIFY(window().isMaximized());
    QVERIFY(window().close());
    auto state = WindowState::Load(settingsFile());
    // Load returns an optional that is empty when no window state is stored, hence the check
    // before it is dereferenced.
    QVERIFY(state);
    QCOMPARE(state->Maximized, 1);
    // The normal size is kept for the day the window is restored.
    QCOMPARE(state->Width, 720);
    QCOMPARE(state->Height, 500);
  }

  void firstRunSizeAndCentring() {
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    // This test writes no settings file, so these are the built-in defaults. The size is the
    // client area's, while pos() includes any window frame.
    QCOMPARE(window().size(), QSize(907, 660));
    QCOMPARE(window().pos(), centred(QSize(907, 660)));
    QCOMPARE(window().Messages.Messages.size(), 29);
    QCOMPARE(window().Messages.message(20), QStringLiteral("Zapisać ?"));
    QCOMPARE(window().DescriptionTableName, QStringLiteral("Oblivion.dbf"));
    QVERIFY(!window().IniModified);
  }

  // The saved size and place come back; a place off every screen (a monitor since removed)
  // gives way to the centre of the primary screen.
  void savedSizeAndPlaceRestored_data() {
    // The rows give the saved corner only; the test adds a size of 720 x 500. With left at 600 the
    // window reaches x 1319, past the edge of any narrower screen, and is still kept. With left at
    // -5000 it ends at -4281, so nothing of it could be seen.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("kept");
    QTest::newRow("on the screen") << 3 << 4 << true;
    QTest::newRow("partly off, its top edge in reach") << 600 << 4 << true;
    QTest::newRow("right of every screen") << 5000 << 4 << false;
    QTest::newRow("left of every screen") << -5000 << 4 << false;
    QTest::newRow("above every screen") << 3 << -5000 << false;
    QTest::newRow("below every screen") << 3 << 5000 << false;
  }

  void savedSizeAndPlaceRestored() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(bool, kept);
    // The file is put together so that each part shows somewhere: the size and corner in the
    // window, the height 120 in RPG22, LangActive=1 selecting Language_1 and so ENU, and
    // VerLangActive=1 making the language-version menu visible.
    writeAll(settingsFile(),
             "[Main]\r\nVerLangActive=1\r\nLangActive=1\r\n[Language]\r\n"
             "Language_0=PLK;polski;polish.xml\r\nLanguage_1=ENU;angielski;english.xml\r\n"
             "[TFOblivionMain]\r\nLine0='<P>.Height=500'\r\nLine1='<P>.Left=" +
                 QByteArray::number(left) + "'\r\nLine2='<P>.Top=" + QByteArray::number(top) +
                 "'\r\nLine3='<P>.Width=720'\r\nLine4='PG2.RPG22.<P>.Height=120'\r\n");
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QCOMPARE(window().size(), QSize(720, 500));
    // The fallback centres within the primary screen's available area and adds that area's origin,
    // unlike the first run, which centres on the whole virtual desktop through centred().
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    // The saved place is the client area's; the centred one is the window's.
    if (kept)
      QCOMPARE(window().geometry().topLeft(), QPoint(left, top));
    else
      QCOMPARE(window().pos(), QPoint(primary.x() + std::max(0, (primary.width() - 720) / 2),
                                      primary.y() + std::max(0, (primary.height() - 500) / 2)));
    // The saved height is reached through layout events after the window is shown, so the check
    // waits for it.
    QTRY_COMPARE(child<QWidget>("RPG22")->height(), 120);
    // The language list chose the button's caption and the language-version menu.
    QCOMPARE(child<QToolButton>("ABLng")->text(), QStringLiteral("ENU"));
    QVERIFY(child<QMenu>("VerLang1")->menuAction()->isVisible());
    // Closed where it came back, it is saved where it was: no drift from start to start.
    QVERIFY(window().close());
    const auto state = WindowState::Load(settingsFile());
    QVERIFY(state);
    // Only a kept place has a known value to compare with. The centred one depends on the screen.
    if (kept) {
      QCOMPARE(state->Left, left);
      QCOMPARE(state->Top, top);
    }
  }

  // The search strip's two check boxes come back at the next start, as the window's size does.
  void searchOptionsRemembered() {
    // Only one of the two boxes is in the file, which also covers the default: an option with no
    // saved entry comes up unchecked.
    writeAll(settingsFile(), "[TFOblivionMain]\r\nLine0='PG3.CBFragment.<P>.Checked=1'\r\n");
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    auto *wholeNames = child<QCheckBox>("CBFragment");
    auto *matchCase = child<QCheckBox>("CBLiterki");
    QVERIFY(wholeNames->isChecked());
    QVERIFY(!matchCase->isChecked());
    // Both boxes are flipped before closing. The saved 0 and 1 can then only come from the
    // widgets, since the file said 1 for the first and nothing for the second.
    wholeNames->setChecked(false);
    matchCase->setChecked(true);
    QVERIFY(window().close());
    const auto state = WindowState::Load(settingsFile());
    QVERIFY(state);
    QCOMPARE(state->SearchWholeNames, 0);
    QCOMPARE(state->SearchMatchCase, 1);
  }

  void closeWritesTheWindowState() {
    // The old section holds entries under Line5 and Line6 that carry no setting. Their absence
    // after the close shows that the section is rewritten as a whole and not merged with what was
    // there.
    writeAll(settingsFile(), "[Main]\r\nVerLangActive=0\r\nLangActive=0\r\n[Language]\r\n"
                             "Language_0=PLK;polski;polish.xml\r\n[TFOblivionMain]\r\n"
                             "Line5='stale'\r\nLine6='stale'\r\n");
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    // A size that differs from the default 907 x 660 makes sure the state is taken from the window
    // as it stands at closing.
    window().resize(800, 600);
    QVERIFY(window().close());
    const auto state = WindowState::Load(settingsFile());
    QVERIFY(state);
    QCOMPARE(state->Width, 800);
    QCOMPARE(state->Height, 600);
    QCOMPARE(state->Left, window().geometry().x()); // the client area's place
    QCOMPARE(state->DescriptionHeight, child<QWidget>("RPG22")->height());
    QVERIFY(!readAll(settingsFile()).contains("stale"));
  }

  // Each row fixes the dialogs that may appear and whether the window ends up closed.
  void closeOutcomes_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("outcome");    // of the unsaved-changes dialog; -1: not asked
    QTest::addColumn<int>("saveAnswer"); // to "Zapisać ?": -1 not asked, 0 No, 1 Yes
    QTest::addColumn<bool>("closes");

    QTest::newRow("nothing to save") << false << -1 << -1 << true;
    QTest::newRow("Zakończ") << true << int(TZAnulujClose::CloseWithoutSaving) << -1 << true;
    QTest::newRow("Anuluj") << true << int(TZAnulujClose::KeepRunning) << -1 << false;
    // Closing the dialog by its close box gives Rejected, which lets the program end without
    // saving. Only KeepRunning stops the close.
    QTest::newRow("close box") << true << int(QDialog::Rejected) << -1 << true;
    // Answering No to the save question still ends the program; the edits are dropped.
    QTest::newRow("save, then No") << true << int(TZAnulujClose::SaveAndClose) << 0 << true;
  }

  // Plays one way of answering the unsaved-changes dialog. Expectations are queued only for the
  // dialogs a row names, in the order they will open.
  void closeOutcomes() {
    QFETCH(bool, modified);
    QFETCH(int, outcome);
    QFETCH(int, saveAnswer);
    QFETCH(bool, closes);
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    window().IniModified = modified;
    if (outcome != -1)
      m_dialogs->expectExec(QStringLiteral("ZAnulujClose"), outcome);
    if (saveAnswer != -1)
      m_dialogs->expectConfirm(QStringLiteral("Zapisać ?"), saveAnswer == 1);
    // QWidget::close() returns false when the close event was refused, so the return value and the
    // visibility must agree.
    QCOMPARE(window().close(), closes);
    QCOMPARE(window().isVisible(), !closes);
    // The window state is written only when the close goes ahead.
    QCOMPARE(WindowState::Load(settingsFile()).has_value(), closes);
  }

  // "Zapisz zmiany i zakończ", Yes: the program ends only when the save wrote the file.
  void closeAfterSave_data() {
    // target is the name chosen in the save dialog, exists puts an old file there first, and
    // overwrite is the answer to the question which that old file brings up.
    QTest::addColumn<QString>("target"); // empty: the save dialog is cancelled
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("closes");
    QTest::newRow("save dialog cancelled") << QString() << false << false << false;
    QTest::newRow("written") << QStringLiteral("out.ini") << false << false << true;
    QTest::newRow("overwrite declined") << QStringLiteral("out.ini") << true << false << false;
    QTest::newRow("overwritten") << QStringLiteral("out.ini") << true << true << true;
    // blocker is created as a plain file, so a path below it cannot be opened for writing. This
    // makes the write fail without relying on access rights.
    QTest::newRow("write fails") << QStringLiteral("blocker/out.ini") << false << false << false;
  }

  void closeAfterSave() {
    QFETCH(QString, target);
    QFETCH(bool, exists);
    QFETCH(bool, overwrite);
    QFETCH(bool, closes);
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    // A single section is enough content: it has to come out in the file as "[General]" followed
    // by CR LF.
    window().Tree.appendTopLevel("[General]");
    // Code 4 marks the file as modified, as the setState test shows. Without it close() would ask
    // nothing and the queued answers would not be used.
    window().SetState(4);
    writeAll(m_dir->filePath(QStringLiteral("blocker")), "a file, not a folder");
    // An empty target stays an empty string. Passing it through filePath() would produce the
    // folder's own path instead of a cancelled dialog.
    const QString path = target.isEmpty() ? QString() : m_dir->filePath(target);
    if (exists)
      writeAll(path, "old");
    // The order follows the dialogs one after another: close or not, save or not, where to. The
    // overwrite question or the error message comes after these, so they are added last.
    m_dialogs->expectExec(QStringLiteral("ZAnulujClose"), TZAnulujClose::SaveAndClose)
        .expectConfirm(QStringLiteral("Zapisać ?"), true)
        .expectSaveFile(QStringLiteral("Zapis pliku konfiguracyjnego"), path);
    if (exists)
      m_dialogs->expectConfirm(QStringLiteral("Ten plik istnieje - nadpisać ?"), overwrite);
    if (target.startsWith(QLatin1String("blocker")))
      m_dialogs->expectError(path);
    QCOMPARE(window().close(), closes);
    // The modified flag falls only when the file was written. After a cancel, a declined overwrite
    // or a failed write the edits still count as unsaved.
    QCOMPARE(window().IniModified, !closes);
    if (closes)
      QCOMPARE(readAll(path), QByteArray("[General]\r\n"));
    else if (exists)
      QCOMPARE(readAll(path), QByteArray("old"));
  }

  // Tests the dialog alone, without a main window: its texts and sizes, then the result each
  // button leaves behind.
  void unsavedChangesDialog() {
    TZAnulujClose dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Zapomniany zapis ?"));
    QCOMPARE(dialog.size(), QSize(384, 124));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Zmiany w pliku INI nie zostały zapisane!"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
             QStringLiteral("Czy na pewno chcesz zakończyć pracę?"));
    QCOMPARE(dialog.BBtnZapisz->text(), QStringLiteral("Zapisz zmiany i zakończ"));
    QCOMPARE(dialog.BBtnZapisz->width(), 178);
    const std::pair<QPushButton *, int> buttons[] = {
        {dialog.BBtnZapisz, TZAnulujClose::SaveAndClose},
        {dialog.BBtnZakoncz, TZAnulujClose::CloseWithoutSaving},
        {dialog.BBtnAnuluj, TZAnulujClose::KeepRunning}};
    // The same dialog is shown again for every button, so each click must both set its own result
    // and hide the dialog.
    for (const auto &[button, outcome] : buttons) {
      dialog.show();
      QTest::mouseClick(button, Qt::LeftButton);
      QCOMPARE(dialog.result(), outcome);
      QVERIFY(!dialog.isVisible());
    }
    // Escape keeps the program running instead of dropping the edits.
    dialog.show();
    // QDialog answers Escape with Rejected by default, and closeOutcomes shows that Rejected ends
    // the program. The dialog therefore has to turn this key into KeepRunning.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(TZAnulujClose::KeepRunning));
  }

  // SetState takes a numeric code. The test covers 3, which resets the status bar, 4, which marks
  // the file as modified, 6, which refreshes the run command, and a sample of codes without
  // effect.
  void setState() {
    TFOblivionMain &main = window();
    auto *status = child<TStatusBarIni>("StatusBarIni");
    auto *runGame = child<QAction>("RunGame");

    // Everything code 3 resets is first given another value, otherwise the checks after the call
    // would pass on a status bar that was never touched.
    status->setHintMode(true);
    status->setPanelWidth(0, 254);
    status->setPanelText(0, QStringLiteral("hint"));
    status->setPanelText(1, QStringLiteral("KEY"));
    main.SetState(3);
    QVERIFY(!status->hintMode());
    QCOMPARE(status->panelWidth(0), 32);
    QCOMPARE(status->panelText(0), QString());
    QCOMPARE(status->panelText(1), QString());

    main.SetState(4);
    QVERIFY(main.IniModified);

    // A truth table of executable exists, default game active, and expected state: the run command
    // is enabled only when both conditions hold.
    const bool flags[][3] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto &[exeExists, defaultActive, enabled] : flags) {
      main.GameExeExists = exeExists;
      main.DefaultGameActive = defaultActive;
      main.SetState(6);
      QCOMPARE(runGame->isEnabled(), enabled);
    }

    // Other codes change nothing.
    main.IniModified = false;
    // The last table row left the run command disabled. With both flags now true, any code that
    // refreshed it would enable it, so a wrong reaction becomes visible.
    main.GameExeExists = main.DefaultGameActive = true;
    status->setPanelText(0, QStringLiteral("7"));
    // The list takes in both ends of the quint8 range, 0 and 255, and the neighbours of the codes
    // that do something.
    for (int code : {0, 1, 2, 5, 7, 255})
      main.SetState(static_cast<quint8>(code));
    QVERIFY(!main.IniModified);
    QVERIFY(!runGame->isEnabled());
    QCOMPARE(status->panelText(0), QStringLiteral("7"));
  }

  void secondWindowIsASecondInstance() {
    // This call also builds the first window, which has to exist before the second one is
    // constructed for the second to find it.
    QVERIFY(!window().SecondInstance());
    TFOblivionMain second(startupSettings());
    QVERIFY(second.SecondInstance());
  }

  // A file named by the command line or handed over by a second start opens as the open
  // command's choice would, after the same question about unsaved edits.
  void openFileAsksAboutEdits() {
    const QString file = m_dir->filePath(QStringLiteral("Other.ini"));
    writeAll(file, "[Other]\r\nkey=1\r\n");
    window().IniModified = true;
    // The path is remembered so that Cancel can be shown to leave the open file, and the modified
    // flag, as they were.
    const QString before = window().CurrentIniPath;
    m_dialogs->expectConfirmOrCancel(QStringLiteral("Zapisać ?"), Dialogs::Answer::Cancel);
    window().OpenIniFile(file);
    QCOMPARE(window().CurrentIniPath, before);
    QVERIFY(window().IniModified);
    // No discards the edits and lets the file open. The flag is then clear, which is why the later
    // attempt with folder.ini raises no question.
    m_dialogs->expectConfirmOrCancel(QStringLiteral("Zapisać ?"), Dialogs::Answer::No);
    // The main window is never shown in this test, so isVisible() would be false for the panel in
    // any case. The check after opening uses isHidden(), which reflects the panel's own show and
    // hide calls.
    child<DragPanel>("DragPanelKey")->show();
    window().OpenIniFile(file);
    // The key panel showed a line of the file that is gone.
    QVERIFY(child<DragPanel>("DragPanelKey")->isHidden());
    QCOMPARE(window().CurrentIniPath, file);
    QVERIFY(!window().IniModified);
    // "[*]" is the placeholder Qt replaces with the modified marker on screen; windowTitle()
    // returns it unreplaced.
    QVERIFY(window().windowTitle().endsWith(QStringLiteral("Other.ini[*]")));
    QCOMPARE(window().Tree.text(window().Tree.child(IniNode(), 0)), QByteArray("[Other]"));
    // A file that cannot be read changes nothing.
    QDir().mkpath(m_dir->filePath(QStringLiteral("folder.ini")));
    // A folder with a matching name exists but cannot be read as a file, which gives a dependable
    // failure on opening.
    m_dialogs->expectError(QStringLiteral("folder.ini"));
    window().OpenIniFile(m_dir->filePath(QStringLiteral("folder.ini")));
    QCOMPARE(window().CurrentIniPath, file);
  }

  void secondStartHandsTheFileOver() {
    // This window is the running copy of the program.
    const QString title = QApplication::applicationName();
    // window() is first called while this name is set, so the window is built and shown under the
    // name the executable uses, and the second process can find it. The test's own name is put
    // back straight afterwards.
    QApplication::setApplicationName(QStringLiteral("VELDR_INI"));
    window().show();
    QApplication::setApplicationName(title);
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    const QString exe = m_dir->filePath(QStringLiteral("veldr-ini" VELDR_EXE_SUFFIX));
    QVERIFY(QFile::copy(QStringLiteral(VELDR_BIN_DIR "/veldr-ini" VELDR_EXE_SUFFIX), exe));
    const QString file = m_dir->filePath(QStringLiteral("Handed over.ini"));
    writeAll(file, "[Handed]\r\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child process needs a Qt platform that works without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess second;
    second.setProcessEnvironment(env);
    // The relative name on the command line only leads to the file if it is resolved against this
    // folder, even though the window that opens it runs in another process.
    second.setWorkingDirectory(m_dir->path());
    // A name relative to the second start's folder.
    second.start(exe, {QStringLiteral("Handed over.ini")});
    // This copy answers from its event loop, which runs while the second one waits.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitCode(), 0);
    // The second process may end before this window has finished opening the file, so the path is
    // retried.
    QTRY_COMPARE(window().CurrentIniPath, file);
    QVERIFY(!WindowState::Load(settingsFile()));
  }

  // A second start whose running copy is gone or hangs says so, in the saved language, and
  // reports the failure: the file was not opened.
  void secondStartWithoutAnAnswer_data() {
    // Two failures are covered: nobody can be reached at the socket, and somebody takes the
    // connection but stays silent. The expected text is only a fragment of the warning.
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("hung");
    QTest::addColumn<QString>("said");
    QTest::newRow("socket gone") << false << false << QStringLiteral("nie odpowiada");
    QTest::newRow("running copy hangs") << false << true << QStringLiteral("nie odpowiada");
    QTest::newRow("in English") << true << false << QStringLiteral("is not responding");
  }

  void secondStartWithoutAnAnswer() {
    QFETCH(bool, english);
    QFETCH(bool, hung);
    QFETCH(QString, said);
    // The language file and the settings have to be in place before window() is called below,
    // because startup reads them.
    if (english) {
      QDir().mkpath(m_dir->filePath(QStringLiteral("LANGUAGE")));
      QVERIFY(QFile::copy(QStringLiteral(VELDR_SOURCE_DIR "/resources/LANGUAGE/english.xml"),
                          m_dir->filePath(QStringLiteral("LANGUAGE/english.xml"))));
      writeAll(settingsFile(), "[Main]\r\nLangActive=1\r\n[Language]\r\n"
                               "Language_0=PLK;polski;polish.xml\r\n"
                               "Language_1=ENU;English;english.xml\r\n");
    }
    QVERIFY(!window().SecondInstance());
    const QString socket = InstanceChannel::serverName(QApplication::applicationName());
    // Removing the socket cuts the channel while the first window lives on. The second window
    // still counts as a second instance but has nobody to talk to. It also frees the name for the
    // silent server.
    QFile::remove(socket);
    // Declared outside the condition so that it keeps listening until the test ends. Nothing here
    // reads from it or replies.
    QLocalServer takesButNeverAnswers;
    if (hung)
      QVERIFY(takesButNeverAnswers.listen(socket));
    const QString file = m_dir->filePath(QStringLiteral("Other.ini"));
    writeAll(file, "[Other]\r\n");
    TFOblivionMain second(startupSettings());
    QVERIFY(second.SecondInstance());
    // Queued before HandOverFile, which shows the warning before it returns false.
    m_dialogs->expectWarningContaining(said);
    QVERIFY(!second.HandOverFile(file, 500));
    QVERIFY(window().CurrentIniPath != file);
    // The language is set through a static call and outlives the windows of this test, so it is
    // put back to Polish for the tests that follow.
    ErrorText::use(ErrorText::Language::Polish);
  }

  // The options are answered without a display and leave nothing behind: no window, no
  // settings file beside the program, no lock.
  void optionsWithoutDisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("output");
    // Only the beginning of the output is compared, so the rest of the help text and the version
    // number can change freely.
    QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("Usage: veldr-ini ");
    QTest::newRow("-h") << QStringLiteral("-h") << QStringLiteral("Usage: veldr-ini ");
    QTest::newRow("--version") << QStringLiteral("--version") << QStringLiteral("veldr-ini ");
  }

  void optionsWithoutDisplay() {
    QFETCH(QString, option);
    QFETCH(QString, output);
    // The executable is copied because its settings land beside it; the copy keeps them out of the
    // build folder. This test must not call window(), which would write settings into the same
    // folder.
    const QString exe = m_dir->filePath(QStringLiteral("veldr-ini" VELDR_EXE_SUFFIX));
    QVERIFY(QFile::copy(QStringLiteral(VELDR_BIN_DIR "/veldr-ini" VELDR_EXE_SUFFIX), exe));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With all three variables gone, Qt has no display or platform named for it, so the options
    // have to be answered before any graphical start.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
      env.remove(QLatin1String(name));
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(exe, {option});
    QVERIFY(run.waitForFinished(20000));
    // A crash shows in the exit status, not reliably in the exit code, so both are checked.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    QVERIFY2(out.startsWith(output), qPrintable(out));
    QCOMPARE(run.readAllStandardError(), QByteArray());
    // The folder listing has to consist of the copied executable alone, which rules out a settings
    // file or anything else left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("veldr-ini" VELDR_EXE_SUFFIX)});
  }

  void secondProcessEndsWithoutShowing() {
    // A copy of the program in a folder of its own, so its settings land there.
    const QString exe = m_dir->filePath(QStringLiteral("veldr-ini" VELDR_EXE_SUFFIX));
    QVERIFY(QFile::copy(QStringLiteral(VELDR_BIN_DIR "/veldr-ini" VELDR_EXE_SUFFIX), exe));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The path is formed from the program's own application name, since the processes started here
    // do not use the test's name.
    const QString lock = SingleInstance::lockPath(QStringLiteral("VELDR_INI"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(exe, {});
    QVERIFY(first.waitForStarted());
    // Waits for both the lock and the settings file, so the second process cannot start before the
    // first one holds its place.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock) && QFile::exists(settingsFile()), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe, {});
    // The second process has to end by itself within 20 seconds and with code 0: finding a running
    // copy is not an error when no file was to be handed over.
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    // A shown window would have left its state in the settings file when it ended.
    QVERIFY(!WindowState::Load(settingsFile()));

    // The lock of a copy that died is taken over by the next one.
    first.kill();
    // A killed process cannot clean up, so its lock is left behind. It has to be gone completely
    // before the third starts, or the third would meet a living owner.
    QVERIFY(first.waitForFinished(5000));
    QProcess third;
    third.setProcessEnvironment(env);
    third.start(exe, {});
    QVERIFY(third.waitForStarted());
    // waitForFinished() returns false on a timeout, so still running after 1.5 seconds is the
    // success here. A copy that took itself for a second instance would have ended.
    QVERIFY(!third.waitForFinished(1500));
    // The third process would run on without end, so it is stopped by force and given time to
    // disappear before the folder is cleared.
    third.kill();
    third.waitForFinished(5000);
  }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it. Without that the meta-object code would be absent and linking would fail.
VELDR_TEST(MainWindowTest)
#include "MainWindowTest.moc"
