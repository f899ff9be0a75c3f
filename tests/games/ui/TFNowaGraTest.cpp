/*
 * Checks the TFNowaGra dialog, which adds a game to a menu or edits one, and the two functions
 * that load a game's picture. Before each data row init() makes a fresh temporary folder, a script
 * that answers file pickers, and the dialog. A test then usually calls prepareToAdd() or
 * prepareToEdit(), fills fields by code or by key events, and reads back the buttons, the reason
 * shown, entry() and result(). A test that opens a picker has to queue the expected title and
 * answer first, and cleanup() fails the test if the script was not met. Slots ending in _data
 * supply the rows that the slot of the same name fetches.
 */
#include "../FifoWatchdog.h"
#include "TestRegistry.h"
#include "ui/ScriptedDialogs.h"

#include "games/ui/GameIcons.h"
#include "games/ui/TFNowaGra.h"
#include "platform/OwnFileText.h"
#include "platform/ui/Hints.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWhatsThis>

#include <memory>

using TestRegistry::writeAll;

namespace {
// Only the name is set; the other fields keep their defaults, which is enough for a list that is
// searched for duplicate names.
GameEntry named(const QString &name) {
  GameEntry game;
  game.name = name;
  return game;
}
// The order counts: the tests pass index 0 to prepareToEdit() for Oblivion, which leaves Morrowind
// as the other game whose name may not be taken.
const QList<GameEntry> kGames{named(QStringLiteral("Oblivion")),
                              named(QStringLiteral("Morrowind"))};

// A filled entry for edit mode, with defaultIni left at its default. No value has quotes or outer
// blanks, so prepare() can expect entry() to return it unchanged. The parameter lets a row give
// the game an odd description folder.
GameEntry oblivion(const QString &subDir = QStringLiteral("Oblivion")) {
  return {.name = QStringLiteral("Oblivion"),
          .exe = QStringLiteral("C:\\Gry\\Oblivion\\Oblivion.exe"),
          .producer = QStringLiteral("Bethesda SoftWorks"),
          .ini = QStringLiteral("/home/u/Oblivion.ini"),
          .subDir = subDir,
          .icon = QStringLiteral("/opt/veldr/Oblivion.bmp")};
}

// A picture file of that size, in the format its suffix names.
QString writePicture(const QString &path, QSize size) {
  // A new QImage has undefined pixels, so it is filled before it is saved.
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  // QVERIFY returns without a value and so does not fit in a function that returns a string; a
  // picture that cannot be written ends the whole run instead.
  if (!picture.save(path))
    qFatal("cannot write %s", qPrintable(path));
  return path;
}
} // namespace

// Qt Test runs the private slots as tests and calls init() and cleanup() around every data row, so
// no row sees the fields or files of the row before.
class TFNowaGraTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_dir;
  // Declared between the folder and the dialog: members are destroyed in reverse, so even without
  // cleanup() the dialog goes first, then the script, then the folder.
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::unique_ptr<TFNowaGra> m_dialog;

  // Valid only between init() and cleanup(), since the pointer is not checked.
  TFNowaGra &d() { return *m_dialog; }
  // Builds a name inside this row's own folder and creates nothing, so it serves for files that
  // are meant to be missing too.
  QString path(const QString &name) const { return m_dir->filePath(name); }

  // Waits until the window is active, because keyboard focus and Alt letters depend on that. A
  // failed QVERIFY returns from this helper alone: the test is marked as failed, but its caller
  // goes on.
  void show() {
    d().show();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
  }

  // Types into the field as the user does, then leaves it for the producer field.
  void typeAndLeave(QLineEdit *edit, const QString &text) {
    // Works only after show(), as a field in an inactive window does not report focus.
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    // Key events go through the field's own input handling, unlike setText(). An empty text sends
    // no keys, so the call then only enters and leaves the field; leavingTheName() uses that.
    QTest::keyClicks(edit, text);
    // The field being left must not be ENowaProducent itself, or the focus would not move and the
    // next check would fail.
    d().ENowaProducent->setFocus();
    QVERIFY(!edit->hasFocus());
  }

private Q_SLOTS:
  void init() {
    // Any warning fails the test, but the offscreen platform's note about size hints.
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support propagateSizeHints).*")));
    m_dir = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_dialog = std::make_unique<TFNowaGra>();
    // The slash at the end matters: QTemporaryDir::path() gives none, and browse() expects folder
    // names to be joined straight onto ProgramDir.
    d().ProgramDir = m_dir->path() + u'/';
  }

  void cleanup() {
    // The dialog goes while the script and the folder it may refer to still exist.
    m_dialog.reset();
    // The script goes whatever it reports, so that the next test's script is the one installed.
    const bool met = m_dialogs->verify();
    // Copied out because the script object is destroyed before the check. The check itself stands
    // last, since a failing QVERIFY2 returns at once and would skip the clean-up after it.
    const QString failures = m_dialogs->failures().join(u'\n');
    m_dialogs.reset();
    m_dir.reset();
    QVERIFY2(met, qPrintable(failures));
  }

  // ---- the form -------------------------------------------------------------------------------

  // Each control as the form gives it, shown once: captions keep their place and grow only when
  // the font needs more room; three fields then stand 3 pixels after their captions.
  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    // The control's object name is also the row's tag, so a failure says which control is wrong. A
    // row without a hint expects the control to have neither tool tip nor help text.
    auto row = [](const char *name, QRect geometry, const QString &text,
                  const QString &hint = QString()) {
      QTest::newRow(name) << QString::fromLatin1(name) << geometry << text << hint;
    };
    // The four numbers are x, y, width and height within the dialog; the ampersand marks the Alt
    // letter that altLetters() and results() use.
    row("LNowaNameGame", {24, 21, 124, 19}, QStringLiteral("&Nazwa gry w menu"));
    // A hint has a short and a long part around a bar. controls() expects the part before the bar
    // as the tool tip.
    row("ENowaNAmeGame", {259, 18, 185, 27}, QString(),
        QStringLiteral("Ta nazwa będzie wyświetlana w menu.|[]Ta nazwa będzie wyświetlana w "
                       "menu."));
    row("LNowaSubKatalog", {24, 67, 148, 19}, QStringLiteral("&Katalog opisów kluczy"));
    row("ENowaSubKatalog", {195, 64, 350, 27}, QString(),
        QStringLiteral("Katalog przechowywania plików opisu kluczy|[]Katalog przechowywania "
                       "plików opisu kluczy."));
    row("LNowaSciezkaEXE", {24, 107, 303, 19},
        QStringLiteral("Ścieżka dostępu do pliku &wykonywalnego gry."));
    // This row expects the form's own text in the field, since the dialog is shown here without a
    // prepare call. After prepareToAdd() the field is expected to be empty.
    row("ENowaSciezkaEXE", {24, 131, 521, 27},
        QStringLiteral("Ścieżka dostępu do pliku wykonywalnego gry."),
        QStringLiteral("Ścieżka|[]Ścieżka dostępu do pliku wykonywalnego gry."));
    row("LNowaProducent", {24, 180, 133, 19}, QStringLiteral("&Producent danej gry"));
    row("ENowaProducent", {163, 175, 382, 27}, QString(),
        QStringLiteral("Opcjonalnie, nazwa producenta gry|[]Opcjonalnie, nazwa producenta gry"));
    row("LNowaSciezkaINI", {24, 216, 283, 19},
        QStringLiteral("Ścieżka dostępu do pliku kon&figuracyjnego"));
    row("ENowaSciezkaINI", {24, 240, 521, 27},
        QStringLiteral("Ścieżka dostępu do pliku konfiguracyjnego gry"),
        QStringLiteral("Ścieżka|[]Ustal ścieżkę dostępu do pliku konfiguracyjnego gry (.INI lub "
                       ".CFG)"));
    row("LNowaDomyslnyINI", {24, 287, 283, 19}, QStringLiteral("&Domyślny plik INI gry"));
    row("ENowaDomyslnyINI", {24, 311, 521, 27}, QString(),
        QStringLiteral("Plik INI z ustawieniami domyślnymi gry; puste pole - brak|[]Plik INI z "
                       "ustawieniami, z którymi gra została wydana (dla gry Oblivion "
                       "Oblivion_default.ini w katalogu instalacji gry). Służy do porównania z "
                       "domyślnym i do przywracania wartości domyślnych kluczy. Puste pole - gra "
                       "nie ma pliku domyślnego."));
    row("LNowaSciezkaICO", {24, 358, 204, 19}, QStringLiteral("&Ikona gry pokazywana w menu"));
    row("ENowaSciezkaICO", {24, 383, 521, 27}, QStringLiteral("Ikonka gry"),
        QStringLiteral("Ścieżka dostępu do ikony gry wyświetlanej w menu (format .bmp lub "
                       ".ico)|[]Ścieżka dostępu do ikony gry wyświetlanej w menu (format .bmp "
                       "lub .ico)"));
    row("LNowaICO", {24, 416, 21, 19}, QStringLiteral("Ico"),
        QStringLiteral("Kliknij dwa razy by zmienić obrazek|[]Kliknij dwa razy by zmienić "
                       "obrazek"));
    row("ImageIcoGame", {24, 439, 33, 28}, QString(),
        QStringLiteral("Kliknij dwa razy by zmienić ścieżkę dostępu do ikony|[]Kliknij dwa razy "
                       "by zmienić ścieżkę dostępu do ikony"));
    row("ENowaAnuluj", {250, 439, 75, 25}, QStringLiteral("&Anuluj"),
        QStringLiteral("Anuluj|[]Wycofaj zmiany i zamknij to okno"));
    // The Alt letter is J, as D belongs to the caption of the default INI file and altLetters()
    // allows no letter twice.
    row("ENowaDodaj", {339, 439, 120, 25}, QStringLiteral("Doda&j"),
        QStringLiteral("Dodaj pozycję|[]Dodaj  pozycję do menu, zapisz zmiany i zamknij to "
                       "okno"));
    row("ENowaZapisz", {472, 439, 73, 25}, QStringLiteral("&Zapisz"),
        QStringLiteral("Dodaj pozycję do menu i zamknij.|[]Dodaj pozycję do menu i zamknij."));
  }

  // Checks the texts of one control, then its place in one of three ways: a caption by its corner
  // and width, three fields relative to their caption, and the rest by the exact rectangle.
  void controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    show();
    auto *control = d().findChild<QWidget *>(name);
    QVERIFY(control);
    // A direct child's geometry is in the dialog's coordinates, which is what the table holds.
    QCOMPARE(control->parentWidget(), m_dialog.get());
    // Read as a property so that labels, fields and buttons go through the same line; a control
    // without such a property gives an empty string.
    QCOMPARE(control->property("text").toString(), text);
    QCOMPARE(Hints::of(control), hint);
    // For an empty hint section() gives an empty string too, so rows without a hint need no
    // branch.
    QCOMPARE(control->toolTip(), hint.section(u'|', 0, 0));
    QCOMPARE(control->whatsThis().isEmpty(), hint.isEmpty());

    const QRect at = control->geometry();
    auto *label = qobject_cast<QLabel *>(control);
    // A label whose name does not start with L skips this branch and is held to its exact
    // rectangle further down.
    if (label && name.startsWith(u'L')) {
      QCOMPARE(at.topLeft(), geometry.topLeft());
      QCOMPARE(at.height(), geometry.height());
      // The three width checks together allow one value only, the larger of the form's width and
      // the text's own. With 124 in the form, a text needing 140 must get 140, and one needing 110
      // must keep 124.
      QVERIFY(at.width() >= geometry.width());
      QVERIFY(at.width() >= label->sizeHint().width()); // the whole caption shows
      QVERIFY(at.width() <= std::max(geometry.width(), label->sizeHint().width()));
      return;
    }
    const QHash<QString, QString> captionOf{
        {QStringLiteral("ENowaNAmeGame"), QStringLiteral("LNowaNameGame")},
        {QStringLiteral("ENowaSubKatalog"), QStringLiteral("LNowaSubKatalog")},
        {QStringLiteral("ENowaProducent"), QStringLiteral("LNowaProducent")}};
    if (captionOf.contains(name)) {
      const QRect caption = d().findChild<QLabel *>(captionOf[name])->geometry();
      // The table's x is not used for these fields, because the caption's real width decides. With
      // the producer caption at its form width the field starts at 24 + 133 + 3 = 160, not at the
      // 163 of the table.
      QCOMPARE(at.x(), caption.x() + caption.width() + 3);
      QCOMPARE(at.y(), geometry.y());
      QCOMPARE(at.height(), geometry.height());
      // The producer field takes up what the caption leaves of the full width: 521 - 133 - 3 =
      // 385, so from x = 160 it ends at 545, just where the executable field ends (24 + 521).
      if (name == QLatin1String("ENowaProducent"))
        QCOMPARE(at.width(), d().ENowaSciezkaEXE->width() - caption.width() - 3);
      else
        QCOMPARE(at.width(), geometry.width());
      return;
    }
    QCOMPARE(at, geometry);
  }

  void window() {
    show();
    QCOMPARE(d().objectName(), QStringLiteral("FNowaGra"));
    QCOMPARE(d().windowTitle(), QStringLiteral("Nowa gra w menu"));
    // The size with the form's own captions; longCaptionsFit() expects the width to go beyond 568
    // when the captions need it.
    QCOMPARE(d().size(), QSize(568, 482));
    QCOMPARE(d().palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::ToolTipBase));
    QCOMPARE(d().font().family(), QStringLiteral("Times New Roman"));
    // QFontInfo tells which font is really used, not which was asked for, so this holds only where
    // Times New Roman is replaced by Liberation Serif.
    QCOMPARE(QFontInfo(d().ENowaNAmeGame->font()).family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(d().font().pixelSize(), 16);
    QVERIFY(d().font().bold());
    QCOMPARE(Hints::of(m_dialog.get()),
             QStringLiteral("Nowa gra w menu|[]Dodawanie do menu "
                            "szybkiego wyboru pliku .INI nowej pozycji"));
    QVERIFY(d().windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!d().ENowaDodaj->isEnabled()); // so the form has it
    // F1 asks what a control is, here as in the main window.
    QTest::keyClick(m_dialog.get(), Qt::Key_F1);
    QVERIFY(QWhatsThis::inWhatsThisMode());
    // This mode belongs to the whole application, so it has to end here or it would catch the
    // clicks of later tests.
    QWhatsThis::leaveWhatsThisMode();
    // The reason a game cannot be added is red and stays above the buttons.
    const QRect problem = d().LNowaProblem->geometry();
    QCOMPARE(d().LNowaProblem->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(d().LNowaProblem->wordWrap());
    // bottom() is the last pixel row inside the rectangle, so the strict comparison means that not
    // even one row is shared with the button.
    QVERIFY(problem.bottom() < d().ENowaDodaj->y());
    QVERIFY(!problem.intersects(d().LNowaICO->geometry()));
    QVERIFY(!problem.intersects(d().ENowaSciezkaICO->geometry()));
  }

  // A translation's long captions: the window grows so that every caption shows whole and no
  // field leaves the window or gets narrower than a usable width; the buttons keep their place
  // at the right.
  void longCaptionsFit() {
    // The captions are changed before show(), because the layout is expected to have fitted them
    // by the time the window is up. Rows of W and M make them far wider than the form allows.
    d().LNowaProducent->setText(QString(60, u'W'));
    d().LNowaSciezkaINI->setText(QString(80, u'M'));
    d().LNowaNameGame->setText(QStringLiteral("The name this game has in the Game menu"));
    show();
    QVERIFY(d().width() > 568);
    const QRect inside(QPoint(0, 0), d().size());
    // Only direct children have geometry in the dialog's coordinates; a widget inside a field is
    // placed relative to that field and could not be compared with the window's rectangle.
    for (QWidget *control : d().findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
      if (!control->isVisible())
        continue;
      QVERIFY2(inside.contains(control->geometry()), qPrintable(control->objectName()));
      if (auto *label = qobject_cast<QLabel *>(control))
        QVERIFY(label->width() >= label->sizeHint().width());
      if (auto *edit = qobject_cast<QLineEdit *>(control))
        QVERIFY2(edit->width() >= 150, qPrintable(edit->objectName()));
    }
    const QRect producer = d().ENowaProducent->geometry();
    QVERIFY(producer.left() > d().LNowaProducent->geometry().right());
    // The long caption pushes only the left edge of the producer field; its right edge stays in
    // line with the full-width fields and the last button.
    QCOMPARE(producer.right(), d().ENowaSciezkaEXE->geometry().right());
    QCOMPARE(d().ENowaZapisz->geometry().right(), producer.right());
  }

  void centredOnItsParent() {
    QWidget parent;
    parent.setGeometry(40, 30, 700, 520);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Passed a parent and not deleted here: Qt's parent destroys its children, which happens when
    // the local widget goes out of scope.
    auto *dialog = new TFNowaGra(&parent);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Centres are whole pixels, so a window of odd or even size can be off by one in each
    // direction; the two together give the limit of 2.
    QVERIFY((dialog->geometry().center() - parent.geometry().center()).manhattanLength() <= 2);
  }

  // ---- preparing ------------------------------------------------------------------------------

  void prepare() {
    // A picture loaded before stays through both preparations.
    const QString icon = writePicture(path(QStringLiteral("pic.bmp")), {4, 4});
    // The answer is queued before the action that opens the picker. The second argument is the
    // file the user is taken to have picked; an empty one means cancelled.
    m_dialogs->expectOpenFile(QStringLiteral("Zmień ikonkę gry"), icon);
    d().ImageIcoGameDblClick();
    QVERIFY(!d().ImageIcoGame->pixmap().isNull());

    // A stray path, so that the comparison below proves that preparing sets LastPickedPath back to
    // ProgramDir.
    d().LastPickedPath = QStringLiteral("/elsewhere/x.ini");
    // The last argument is the place of the edited game in the list, so its own name does not
    // count as a duplicate.
    d().prepareToEdit(oblivion(), kGames, 0);
    QVERIFY(d().EditMode);
    QCOMPARE(d().entry(), oblivion());
    QVERIFY(!d().ENowaSubKatalog->isEnabled());
    QVERIFY(!d().ENowaDodaj->isEnabled());
    QVERIFY(d().ENowaZapisz->isEnabled());
    QCOMPARE(d().LastPickedPath, d().ProgramDir);
    QVERIFY(!d().ImageIcoGame->pixmap().isNull());

    d().LastPickedPath = QStringLiteral("/elsewhere/x.ini");
    // The same dialog goes from editing to adding. Comparing with a default GameEntry makes sure
    // that nothing of Oblivion is left in a field.
    d().prepareToAdd(kGames);
    QVERIFY(!d().EditMode);
    QCOMPARE(d().entry(), GameEntry());
    QVERIFY(d().ENowaSubKatalog->isEnabled());
    QVERIFY(!d().ENowaDodaj->isEnabled());
    QVERIFY(!d().ENowaZapisz->isEnabled());
    // A name that is merely missing disables the button but gives no reason; a reason is for input
    // that is wrong.
    QVERIFY(d().LNowaProblem->text().isEmpty());
    QCOMPARE(d().LastPickedPath, d().ProgramDir);
    QVERIFY(!d().ImageIcoGame->pixmap().isNull());

    // Showing leaves "Dodaj" disabled until a name is typed.
    d().ENowaNAmeGame->setText(QStringLiteral("Nehrim"));
    // The name is already in the field, yet showing the dialog is expected to put the button back
    // to disabled; the keystrokes after it bring it to life.
    show();
    QVERIFY(!d().ENowaDodaj->isEnabled());
    QTest::keyClicks(d().ENowaNAmeGame, QStringLiteral(" 2"));
    QVERIFY(d().ENowaDodaj->isEnabled());
  }

  // ---- what may be added or saved -------------------------------------------------------------

  void buttons_data() {
    QTest::addColumn<bool>("edit"); // editing Oblivion, the first of kGames
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("producer");
    QTest::addColumn<bool>("canAdd");
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<QString>("reason"); // a part of the text shown; empty: nothing shown
    const QString none;
    // Adding never enables "Zapisz", so these rows give one verdict and the lambda fills in false
    // for the other button. The edit lambda does the same for "Dodaj".
    auto add = [&](const char *row, const QString &name, const QString &folder, bool can,
                   const QString &reason = {}, const QString &producer = {}) {
      QTest::newRow(row) << false << name << folder << producer << can << false << reason;
    };
    auto edit = [&](const char *row, const QString &name, const QString &folder, bool can,
                    const QString &reason = {}) {
      QTest::newRow(row) << true << name << folder << QString() << false << can << reason;
    };
    // The first three rows have no reason although the button is off: to the dialog, blanks or a
    // pair of double quotes are the same as no name, since both are dropped before the check.
    add("add: nothing typed", none, none, false);
    add("add: blanks", QStringLiteral("   "), none, false);
    add("add: quotes only", QStringLiteral("\"\""), none, false);
    // With no folder given, the name is taken as the folder as well. That is why some names below
    // are refused only for what they would be as a folder.
    add("add: folder from the name", QStringLiteral("Morrowind II"), none, true);
    add("add: own folder", QStringLiteral("Nehrim"), QStringLiteral("NehrimOpisy"), true);
    add("add: slash", QStringLiteral("Gra/2"), none, false, QStringLiteral("\"/\""));
    // A good folder of its own is given here, so the refusal can come from the name alone.
    add("add: backslash", QStringLiteral("Gra\\2"), QStringLiteral("Gra2"), false,
        QStringLiteral("\"\\\""));
    add("add: bracket", QStringLiteral("Gra]"), none, false, QStringLiteral("\"]\""));
    // The outer blanks are dropped first, so " .. " is checked as "..".
    add("add: dot dot", QStringLiteral(" .. "), QStringLiteral("Gra"), false,
        QStringLiteral("\"..\""));
    // Names are compared without regard to letter case, and the reason gives the spelling in the
    // list, not the one typed.
    add("add: another game's name in another case", QStringLiteral("MORROWIND"), none, false,
        QStringLiteral("\"Morrowind\""));
    // The quotes are removed before the comparison, so quoting a name does not get it past the
    // duplicate check.
    add("add: quoted copy of a name", QStringLiteral("\"Oblivion\""), QStringLiteral("Ob2"), false,
        QStringLiteral("\"Oblivion\""));
    // The list file holds any letter unless it is in the code page alone.
    const bool utf8 = OwnFileText::systemEncoding() != OwnFileText::Encoding::CodePage;
    // The expected outcome is worked out as the rows are built: if the code page is the only
    // encoding the row expects a refusal naming U+00F1, otherwise the name is accepted with no
    // reason.
    add("add: letter outside the code page", QStringLiteral("Espa\u00F1a"), none, utf8,
        utf8 ? QString() : QStringLiteral("U+00F1"));
    add("add: folder ..", QStringLiteral("Nehrim"), QStringLiteral(".."), false,
        QStringLiteral("\"..\""));
    // The folder name is refused in any of the letter cases tried, here in small letters and in
    // the next row, where it comes from the game's name, with a capital.
    add("add: folder History", QStringLiteral("Nehrim"), QStringLiteral("history"), false,
        QStringLiteral("\"history\""));
    add("add: name History as the folder", QStringLiteral("History"), none, false,
        QStringLiteral("\"History\""));
    add("add: absolute folder", QStringLiteral("Nehrim"), QStringLiteral("/tmp/opisy"), false,
        QStringLiteral("\"/tmp/opisy\""));
    // There is no platform condition on this row: a path with a drive letter must be refused even
    // where a colon is an ordinary character in file names.
    add("add: folder on a drive", QStringLiteral("Nehrim"), QStringLiteral("C:\\Opisy"), false,
        QStringLiteral("\"C:\\Opisy\""));
    add("add: folder with a colon", QStringLiteral("Gra: Edycja"), none, false,
        QStringLiteral("\"Gra: Edycja\""));
    add("add: producer outside the code page", QStringLiteral("Nehrim"), none, utf8,
        utf8 ? QString() : QStringLiteral("U+00F1"), QStringLiteral("Espa\u00F1a"));
    // Refused whatever the encoding is, unlike the row before, so the expectation does not depend
    // on utf8.
    add("add: producer with a character no line holds", QStringLiteral("Nehrim"), none, false,
        QStringLiteral("U+001A"), QStringLiteral("Stu\u001Adio"));
    // The unchanged name is in the list already, but at the index being edited, so it must not be
    // refused as a duplicate.
    edit("edit: unchanged", QStringLiteral("Oblivion"), QStringLiteral("Oblivion"), true);
    edit("edit: its own name in another case", QStringLiteral("OBLIVION"),
         QStringLiteral("Oblivion"), true);
    edit("edit: renamed to another game's", QStringLiteral("morrowind"), QStringLiteral("Oblivion"),
         false, QStringLiteral("\"Morrowind\""));
    edit("edit: name emptied", QString(), QStringLiteral("Oblivion"), false);
    edit("edit: bracket", QStringLiteral("[Oblivion]"), QStringLiteral("Oblivion"), false,
         QStringLiteral("\"]\""));
    // The folder of an existing game cannot be changed here, so it is not held against it.
    edit("edit: folder outside", QStringLiteral("Oblivion"), QStringLiteral(".."), true);
  }

  void buttons() {
    QFETCH(bool, edit);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, producer);
    QFETCH(bool, canAdd);
    QFETCH(bool, canSave);
    QFETCH(QString, reason);
    if (edit) {
      // The prepare calls write all the fields, so they come before any text of the row; the name
      // follows in both modes.
      d().prepareToEdit(oblivion(folder), kGames, 0);
    } else {
      d().prepareToAdd(kGames);
      d().ENowaSubKatalog->setText(folder);
      d().ENowaProducent->setText(producer);
    }
    d().ENowaNAmeGame->setText(name);
    QCOMPARE(d().ENowaDodaj->isEnabled(), canAdd);
    QCOMPARE(d().ENowaZapisz->isEnabled(), canSave);
    QCOMPARE(d().LNowaProblem->text(), d().problem());
    // Only the part that names the offending text is looked for, so the wording of the message may
    // change. A failure prints the whole message.
    if (reason.isEmpty())
      QCOMPARE(d().problem(), QString());
    else
      QVERIFY2(d().problem().contains(reason), qPrintable(d().problem()));
    // A field emptied again takes the reason away.
    if (!edit && !producer.isEmpty()) {
      // This needs a row in which the producer is the only thing wrong, as in both present ones,
      // where the name is Nehrim. A new row with a producer has to keep to that.
      d().ENowaProducent->clear();
      QVERIFY(d().ENowaDodaj->isEnabled());
      QVERIFY(d().LNowaProblem->text().isEmpty());
    }
  }

  // Leaving the name field gives an empty description folder the name as typed.
  void leavingTheName_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty folder") << false << QString() << QStringLiteral("Nehrim")
                                  << QStringLiteral("Nehrim");
    // A folder of blanks counts as empty. It receives the name exactly as typed, quotes and blanks
    // included; they are removed only when entry() is read.
    QTest::newRow("blank folder, name with quotes and blanks")
        << false << QStringLiteral("  ") << QStringLiteral(" \"Ne\" ")
        << QStringLiteral(" \"Ne\" ");
    QTest::newRow("folder typed before")
        << false << QStringLiteral("Opisy") << QStringLiteral("Nehrim") << QStringLiteral("Opisy");
    // In edit mode the folder field stays as it was, even when it is empty.
    QTest::newRow("editing: folder fixed") << true << QString() << QStringLiteral("2") << QString();
  }

  void leavingTheName() {
    QFETCH(bool, edit);
    QFETCH(QString, folder);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    if (edit) {
      d().prepareToEdit(oblivion(folder), kGames, 0);
      // Emptied so that the typed text is the whole name and not an addition to the old one.
      d().ENowaNAmeGame->clear();
    } else {
      d().prepareToAdd(kGames);
      d().ENowaSubKatalog->setText(folder);
    }
    show();
    typeAndLeave(d().ENowaNAmeGame, typed);
    QCOMPARE(d().ENowaSubKatalog->text(), after);
    // Leaving it again without a change fills a folder emptied meanwhile.
    if (!edit) {
      // The name field still holds the typed text, and no key is pressed this time. Even the row
      // that began with the folder "Opisy" now has to end with "Nehrim".
      d().ENowaSubKatalog->clear();
      typeAndLeave(d().ENowaNAmeGame, QString());
      QCOMPARE(d().ENowaSubKatalog->text(), typed);
    }
  }

  // "Dodaj" gives the game the folder it was checked with, even when the name field was never
  // left.
  void addGetsTheCheckedFolder() {
    d().prepareToAdd(kGames);
    show();
    // setText() does not move the focus, so the step that copies the name on leaving the field has
    // not run; the empty folder on the next line confirms it.
    d().ENowaNAmeGame->setText(QStringLiteral("Nehrim"));
    QVERIFY(d().ENowaSubKatalog->text().isEmpty());
    // click() presses the button without moving the focus first, so the folder in the result can
    // only come from the name.
    d().ENowaDodaj->click();
    QCOMPARE(d().result(), int(TFNowaGra::AddResult));
    QCOMPARE(d().entry().subDir, QStringLiteral("Nehrim"));
  }

  // The fields as the game list file will give them back: double quotes removed, blanks around
  // and enclosing single quotes dropped, before anything checks or uses them.
  void entryIsWhatTheFileHolds() {
    d().prepareToAdd(kGames);
    // Worked through: the double quotes go first, leaving " Gra 2 ", then the outer blanks,
    // leaving "Gra 2". The blank inside stays.
    d().ENowaNAmeGame->setText(QStringLiteral(" \"Gra\" 2 "));
    d().ENowaSciezkaEXE->setText(QStringLiteral("\"C:\\Gry\\gra.exe\""));
    d().ENowaProducent->setText(QStringLiteral("\"\"Studio\"\"  "));
    d().ENowaSciezkaINI->setText(QStringLiteral("\"/home/u/My Games/gra.ini\""));
    // The order of the steps shows here: without the double quotes the text is " 'Gra 2' ",
    // without the blanks it is "'Gra 2'", and only then do the single quotes enclose the whole
    // text and can be dropped.
    d().ENowaSubKatalog->setText(QStringLiteral("\" 'Gra 2' \""));
    // A double quote is removed in the middle of a text as well, so this becomes "ab.bmp".
    d().ENowaSciezkaICO->setText(QStringLiteral("a\"b.bmp"));
    d().ENowaDomyslnyINI->setText(QStringLiteral(" \"/gry/gra_default.ini\""));
    const GameEntry expected{.name = QStringLiteral("Gra 2"),
                             .exe = QStringLiteral("C:\\Gry\\gra.exe"),
                             .producer = QStringLiteral("Studio"),
                             .ini = QStringLiteral("/home/u/My Games/gra.ini"),
                             .subDir = QStringLiteral("Gra 2"),
                             .icon = QStringLiteral("ab.bmp"),
                             .defaultIni = QStringLiteral("/gry/gra_default.ini")};
    QCOMPARE(d().entry(), expected);
  }

  // The INI file and the default INI file must be regular files: a FIFO or a device named there
  // would hang the program when the game is chosen.
  void iniFieldNamesNoRegularFile_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("INI") << QStringLiteral("ENowaSciezkaINI");
    QTest::newRow("default INI") << QStringLiteral("ENowaDomyslnyINI");
  }
  void iniFieldNamesNoRegularFile() {
    VELDR_UNIX_ONLY("FIFOs");
    QFETCH(QString, field);
    auto *edit = d().findChild<QLineEdit *>(field);
    const QString fifo = path(QStringLiteral("fifo.ini"));
    // Set up before any field names the FIFO. If rescued() is still false at the end, no check has
    // opened it.
    FifoWatchdog watchdog(fifo);
    d().prepareToAdd(kGames);
    // A good name makes the file the only possible reason for a refusal.
    d().ENowaNAmeGame->setText(QStringLiteral("Nehrim"));
    // Three things that exist but are not regular files: a FIFO, a device and a folder. Each must
    // turn the button off and be named in the reason.
    for (const QString &file : {fifo, QStringLiteral("/dev/null"), m_dir->path()}) {
      edit->setText(file);
      QVERIFY(!d().ENowaDodaj->isEnabled());
      QVERIFY2(d().LNowaProblem->text().contains(file), qPrintable(d().LNowaProblem->text()));
    }
    // A file that is not there yet may be named: the game may make it.
    edit->setText(path(QStringLiteral("new.ini")));
    QVERIFY(d().ENowaDodaj->isEnabled());
    QVERIFY(!watchdog.rescued());
  }

  // Renaming a game onto a table pair its folder already holds is refused in the dialog, before
  // anything changes; with the name put back, the other edits can be saved.
  void renameOntoAnExistingTable() {
    // The folder lies directly under ProgramDir and has the name that oblivion() gives as its
    // description folder.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Oblivion")));
    writeAll(path(QStringLiteral("Oblivion/Oblivion.dbf")), "own");
    // The letter case differs from the new name on purpose, so the clash must be found even on a
    // file system that tells the two apart.
    writeAll(path(QStringLiteral("Oblivion/oblivion goty.DBF")), "other");
    d().prepareToEdit(oblivion(), kGames, 0);
    // An edit unrelated to the name; it has to survive the refusal and still be in entry() after
    // the name is put back.
    d().ENowaSciezkaEXE->setText(QStringLiteral("C:\\new.exe"));
    d().ENowaNAmeGame->setText(QStringLiteral("Oblivion GOTY"));
    QVERIFY(!d().ENowaZapisz->isEnabled());
    // The reason gives the table name as the rename would write it, not as the file on disk is
    // spelled.
    QVERIFY2(d().LNowaProblem->text().contains(QStringLiteral("Oblivion GOTY.dbf")),
             qPrintable(d().LNowaProblem->text()));
    d().ENowaNAmeGame->setText(QStringLiteral("Oblivion"));
    QVERIFY(d().ENowaZapisz->isEnabled());
    QCOMPARE(d().entry().exe, QStringLiteral("C:\\new.exe"));
    // Only another letter case of the game's own table: the same files, no refusal.
    d().ENowaNAmeGame->setText(QStringLiteral("OBLIVION"));
    QVERIFY(d().ENowaZapisz->isEnabled());
  }

  // ---- ending the dialog ----------------------------------------------------------------------

  void results_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    // The expected codes are 1 for adding, 2 for cancelling and 6 for saving. QDialog's own code
    // for a rejected dialog is 0, so Escape and the close box have to be turned into 2 as well.
    QTest::newRow("Anuluj") << QStringLiteral("Anuluj") << 2;
    QTest::newRow("Escape") << QStringLiteral("Escape") << 2;
    QTest::newRow("close box") << QStringLiteral("close") << 2;
    QTest::newRow("Dodaj") << QStringLiteral("Dodaj") << 1;
    QTest::newRow("Zapisz") << QStringLiteral("Zapisz") << 6;
    // Enter in a field confirms (the enabled one of "Dodaj" and "Zapisz" is the default
    // button); the Alt letters press the buttons.
    QTest::newRow("Enter adds") << QStringLiteral("Enter add") << 1;
    QTest::newRow("Enter saves") << QStringLiteral("Enter save") << 6;
    // -1 is not a result code; it tells results() that the dialog must still be open.
    QTest::newRow("Enter without a name does nothing") << QStringLiteral("Enter empty") << -1;
    QTest::newRow("Alt+A cancels") << QStringLiteral("Alt+A") << 2;
    QTest::newRow("Alt+J adds") << QStringLiteral("Alt+J") << 1;
    QTest::newRow("Alt+Z saves") << QStringLiteral("Alt+Z") << 6;
  }

  void results() {
    QFETCH(QString, how);
    QFETCH(int, result);
    // Saving is possible only in edit mode, so the three rows that save prepare it; the others,
    // cancelling included, start in add mode.
    const bool editing = how == QLatin1String("Zapisz") || how == QLatin1String("Enter save") ||
                         how == QLatin1String("Alt+Z");
    if (editing)
      d().prepareToEdit(oblivion(), kGames, 0);
    else
      d().prepareToAdd(kGames);
    show();
    // Only the rows that add type a name. "Enter empty" is left out, as it has to find both
    // confirming buttons disabled.
    if (how == QLatin1String("Dodaj") || how == QLatin1String("Enter add") ||
        how == QLatin1String("Alt+J"))
      QTest::keyClicks(d().ENowaNAmeGame, QStringLiteral("Nehrim"));
    if (how.startsWith(QLatin1String("Enter"))) {
      // Sent to the producer field rather than the name field, to show that Enter confirms from
      // another field too.
      QTest::keyClick(d().ENowaProducent, Qt::Key_Return);
    } else if (how.startsWith(QLatin1String("Alt+"))) {
      // The last letter of the row's text becomes a key: for "Alt+J", 'J' - 'A' is 9, and
      // Qt::Key_A + 9 is Qt::Key_J, since the letter keys are numbered in order.
      QTest::keyClick(d().ENowaProducent, how.back().toLatin1() - 'A' + Qt::Key_A, Qt::AltModifier);
    } else if (how == QLatin1String("Anuluj"))
      QTest::mouseClick(d().ENowaAnuluj, Qt::LeftButton);
    else if (how == QLatin1String("Escape"))
      QTest::keyClick(d().ENowaNAmeGame, Qt::Key_Escape);
    else if (how == QLatin1String("close"))
      d().close();
    else if (how == QLatin1String("Dodaj"))
      QTest::mouseClick(d().ENowaDodaj, Qt::LeftButton);
    else
      QTest::mouseClick(d().ENowaZapisz, Qt::LeftButton);
    if (result < 0) {
      QVERIFY(d().isVisible());
      return;
    }
    // A button's Alt letter presses it the way a click looks, a moment later.
    QTRY_VERIFY(!d().isVisible());
    QCOMPARE(d().result(), result);
  }

  // Every caption and button has an Alt letter of its own, and a caption's letter goes to its
  // field.
  void altLetters() {
    d().prepareToAdd(kGames);
    show();
    QSet<QKeySequence> letters;
    for (QWidget *control : d().findChildren<QWidget *>()) {
      QString text;
      // Only a label with a buddy leads to a field. Labels without one, such as a plain caption,
      // need no Alt letter and are passed over.
      if (auto *label = qobject_cast<QLabel *>(control); label && label->buddy())
        text = label->text();
      else if (auto *button = qobject_cast<QPushButton *>(control))
        text = button->text();
      if (text.isEmpty())
        continue;
      // Gives Alt and the letter after the ampersand, or an empty sequence if the text has none,
      // which the next check refuses.
      const QKeySequence letter = QKeySequence::mnemonic(text);
      QVERIFY2(!letter.isEmpty(), qPrintable(control->objectName()));
      QVERIFY2(!letters.contains(letter), qPrintable(text));
      letters.insert(letter);
    }
    // Seven captions with a field (N, K, W, P, F, D, I) and three buttons (A, J, Z). A new caption
    // or button changes this number.
    QCOMPARE(letters.size(), 10);
    // F is marked inside a word, in "kon&figuracyjnego", and must move the focus to the INI field.
    QTest::keyClick(d().ENowaNAmeGame, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(d().ENowaSciezkaINI->hasFocus());
  }

  // ---- file fields ----------------------------------------------------------------------------

  void browse_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("extension");
    // "ini": IniStartFolder, "icons": ProgramDir + "Ikony/", "exe": the executable's folder
    QTest::addColumn<QString>("start");
    // The empty start column means that the picker is given no folder at all for the executable.
    QTest::newRow("executable") << QStringLiteral("ENowaSciezkaEXEBrowse")
                                << QStringLiteral("Przeglądaj")
                                << QStringLiteral("All files (*.*)|*.*") << QString() << QString();
    QTest::newRow("INI") << QStringLiteral("ENowaSciezkaINIBrowse")
                         << QStringLiteral("Ścieżka do pliku INI/CFG gry")
                         << QStringLiteral("*.ini| *.INI| *.cfg| *.CFG") << QString()
                         << QStringLiteral("ini");
    QTest::newRow("default INI") << QStringLiteral("ENowaDomyslnyINIBrowse")
                                 << QStringLiteral("Domyślny plik INI gry")
                                 << QStringLiteral("*.ini| *.INI") << QString()
                                 << QStringLiteral("exe");
    QTest::newRow("icon") << QStringLiteral("ENowaSciezkaICOBrowse")
                          << QStringLiteral("Ikonka gry w menu") << QStringLiteral("*.bmp| *.BMP")
                          << QStringLiteral("bmp") << QStringLiteral("icons");
  }

  void browse() {
    QFETCH(QString, action);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, extension);
    QFETCH(QString, start);
    // Editing Oblivion fills the executable field, from which the start folder for the default INI
    // file is taken.
    d().prepareToEdit(oblivion(), kGames, 0);
    d().IniStartFolder = QStringLiteral("/home/u/Moje gry");
    show();
    auto *browse = d().findChild<QAction *>(action);
    QVERIFY(browse);
    // Each browse action is a child of the field it fills, so the action's name is enough to find
    // the field.
    auto *field = qobject_cast<QLineEdit *>(browse->parent());
    QVERIFY(field);
    QVERIFY(field->actions().contains(browse));
    const QString before = field->text();
    // For "exe" the expected folder is the executable's path cut after its last backslash:
    // "C:\Gry\Oblivion\Oblivion.exe" gives "C:\Gry\Oblivion\". This is expected on every platform,
    // also where the backslash is no separator.
    const QString startDir = start == QLatin1String("ini") ? d().IniStartFolder
                             : start == QLatin1String("icons")
                                 ? d().ProgramDir + QStringLiteral("Ikony") + QDir::separator()
                             : start == QLatin1String("exe") ? QStringLiteral("C:\\Gry\\Oblivion\\")
                                                             : QString();
    // One real picture serves all rows: it is a regular file, which the INI fields insist on, and
    // it can be loaded, which the icon row needs.
    const QString picked = writePicture(path(QStringLiteral("picked.bmp")), {5, 5});

    // Cancelled: nothing changes.
    m_dialogs->expectOpenFile(title, QString());
    browse->trigger();
    QCOMPARE(field->text(), before);
    QCOMPARE(d().LastPickedPath, d().ProgramDir);

    // The check runs inside trigger() below, so the locals it refers to still exist. The field's
    // old text must be offered as the file name.
    m_dialogs->expectOpenFile(title, picked, [&](const FileDialogOptions &options) {
      QCOMPARE(options.filter, filter);
      QCOMPARE(options.defaultExtension, extension);
      QCOMPARE(options.startDir, startDir);
      QCOMPARE(options.fileName, before);
    });
    browse->trigger();
    QCOMPARE(field->text(), picked);
    const bool icon = field == d().ENowaSciezkaICO;
    // The icon picker's folder follows the INI or executable file last picked.
    QCOMPARE(d().LastPickedPath, icon || field == d().ENowaDomyslnyINI ? d().ProgramDir : picked);
    // Only the icon row loads a picture. In the others it stays empty, although the edited game
    // has an icon path.
    QCOMPARE(d().ImageIcoGame->pixmap().isNull(), !icon);
    QVERIFY(d().ENowaZapisz->isEnabled());
  }

  void doubleClickPicksTheIcon_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("picture") << QStringLiteral("ImageIcoGame");
    QTest::newRow("caption") << QStringLiteral("LNowaICO");
  }

  void doubleClickPicksTheIcon() {
    QFETCH(QString, target);
    d().prepareToAdd(kGames);
    show();
    // A PNG although the filter lists only BMP: the filter limits what the picker offers, not what
    // can be loaded.
    const QString picked = writePicture(path(QStringLiteral("ico.png")), {6, 6});
    // Set after prepareToAdd(), which would put it back to ProgramDir. The picker must start in
    // the folder part, "/home/u/Gry/Nehrim/", with its slash.
    d().LastPickedPath = QStringLiteral("/home/u/Gry/Nehrim/nehrim.ini");
    m_dialogs->expectOpenFile(QStringLiteral("Zmień ikonkę gry"), picked,
                              [](const FileDialogOptions &options) {
                                // No blank after the bar here, unlike the filter that browse()
                                // expects from the icon field's own action.
                                QCOMPARE(options.filter, QStringLiteral("*.bmp|*.BMP"));
                                QCOMPARE(options.startDir, QStringLiteral("/home/u/Gry/Nehrim/"));
                              });
    QTest::mouseDClick(d().findChild<QWidget *>(target), Qt::LeftButton);
    QCOMPARE(d().ENowaSciezkaICO->text(), picked);
    QCOMPARE(d().ImageIcoGame->pixmap().size(), QSize(6, 6));
    // Cancelled: the field keeps its path.
    m_dialogs->expectOpenFile(QStringLiteral("Zmień ikonkę gry"), QString());
    QTest::mouseDClick(d().findChild<QWidget *>(target), Qt::LeftButton);
    QCOMPARE(d().ENowaSciezkaICO->text(), picked);
  }

  // The picture shows what the picked icon file holds; a file that is not one shows nothing, and
  // a name of no file leaves the picture as it was.
  void pickedIconShown() {
    d().prepareToAdd(kGames);
    const QString wide = writePicture(path(QStringLiteral("wide.png")), {100, 50});
    d().ENowaSciezkaICOAfterDialog(wide);
    // The space is 33 by 28. Width is the tighter limit: 33 / 100 against 28 / 50, so the height
    // becomes 50 * 0.33 = 16.5, cut to 16.
    QCOMPARE(d().ImageIcoGame->pixmap().size(), QSize(33, 16)); // made smaller to fit, whole
    d().ENowaSciezkaICOAfterDialog(path(QStringLiteral("missing.bmp")));
    QCOMPARE(d().ImageIcoGame->pixmap().size(), QSize(33, 16));
    writeAll(path(QStringLiteral("text.bmp")), "not a picture\r\n");
    // The earlier picture is still shown at this point, so an empty one afterwards proves that it
    // was taken away.
    d().ENowaSciezkaICOAfterDialog(path(QStringLiteral("text.bmp")));
    QVERIFY(d().ImageIcoGame->pixmap().isNull());
  }

  // ---- the icon loader ------------------------------------------------------------------------

  void loadGameIcon_data() {
    QTest::addColumn<QString>("file"); // written by the test; empty: nothing written
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QSize>("size"); // of the picture; invalid: none
    QTest::newRow("BMP") << QStringLiteral("a.bmp") << QStringLiteral("a.bmp") << QSize(3, 2);
    QTest::newRow("PNG") << QStringLiteral("a.png") << QStringLiteral("a.png") << QSize(2, 3);
    // The file is written as "Gra.BMP" and asked for as "gra.bmp", so on a file system that minds
    // letter case the loader has to look for it itself.
    QTest::newRow("name in another letter case")
        << QStringLiteral("Gra.BMP") << QStringLiteral("gra.bmp") << QSize(4, 4);
    QTest::newRow("large picture")
        << QStringLiteral("big.png") << QStringLiteral("big.png") << QSize(300, 100);
    QTest::newRow("missing") << QString() << QStringLiteral("none.bmp") << QSize();
    QTest::newRow("empty name") << QString() << QString() << QSize();
    QTest::newRow("not a picture")
        << QStringLiteral("text") << QStringLiteral("text.bmp") << QSize();
    QTest::newRow("header of a giant picture")
        << QStringLiteral("giant") << QStringLiteral("giant.bmp") << QSize();
    // A dot names the temporary folder itself: something that exists but cannot be read as a
    // picture.
    QTest::newRow("folder") << QString() << QStringLiteral(".") << QSize();
    QTest::newRow("endless device") << QString() << QStringLiteral("/dev/zero") << QSize();
  }

  void loadGameIcon() {
    QFETCH(QString, file);
    QFETCH(QString, asked);
    QFETCH(QSize, size);
    // "text" and "giant" are not file names but tell which special content to write, so they are
    // handled before the general branch that draws a picture.
    if (file == QLatin1String("text")) {
      writeAll(path(asked), "BM this is no picture");
    } else if (file == QLatin1String("giant")) {
      // A BMP header claiming 100000 x 100000 pixels, and no pixels.
      QByteArray header("BM");
      // Append keeps the two letters "BM" already in the array; without it the stream would write
      // over them.
      QDataStream out(&header, QIODevice::WriteOnly | QIODevice::Append);
      // BMP fields are little-endian, while QDataStream writes big-endian unless told otherwise.
      out.setByteOrder(QDataStream::LittleEndian);
      // With "BM" the fields make up exactly the 54 bytes of the two BMP headers. At 24 bits a
      // pixel the claimed size would need 30,000,000,000 bytes, so the loader has to give up
      // before it reserves memory for it.
      out << quint32(54) << quint32(0) << quint32(54) << quint32(40) << qint32(100000)
          << qint32(100000) << quint16(1) << quint16(24) << quint32(0) << quint32(0) << qint32(2835)
          << qint32(2835) << quint32(0) << quint32(0);
      writeAll(path(asked), header);
    } else if (!file.isEmpty()) {
      writePicture(path(file), size);
    }
    // QTemporaryDir::filePath() warns about an absolute name, and init() makes any such warning a
    // failure. An empty name has to stay empty, as path() would turn it into the folder.
    const QString name = asked.startsWith(u'/') || asked.isEmpty() ? asked : path(asked);
    const QPixmap picture = LoadGamePicture(name);
    const QIcon icon = LoadGameIcon(name);
    // A null pixmap has the size 0 by 0, while a default QSize is -1 by -1, so the rows without a
    // picture need this translation.
    QCOMPARE(picture.size(), size.isValid() ? size : QSize(0, 0));
    QCOMPARE(icon.isNull(), !size.isValid());
    if (size.isValid()) {
      // Menu icons keep no more than they show.
      const bool large = size.width() > 64 || size.height() > 64;
      // The 300 by 100 picture must shrink to 64 by 21, since 64 * 100 / 300 is 21.3. value(0)
      // gives an invalid size rather than a crash if the icon has none.
      QCOMPARE(icon.availableSizes().value(0),
               large ? size.scaled(64, 64, Qt::KeepAspectRatio) : size);
    }
  }

  // A FIFO named as the icon is never opened: opening it would wait for a writer for ever.
  void fifoIsNeverOpened() {
    VELDR_UNIX_ONLY("FIFOs");
    const QString fifo = path(QStringLiteral("icon.bmp"));
    FifoWatchdog watchdog(fifo);
    // The results are only stored here and checked after the watchdog, so that an opened FIFO is
    // reported as such and no early return skips the remaining ways in.
    const bool iconNull = LoadGameIcon(fifo).isNull();
    const bool pictureNull = LoadGamePicture(fifo).isNull();
    // In another letter case, and through the dialog's icon pick.
    const bool otherCaseNull = LoadGameIcon(path(QStringLiteral("ICON.BMP"))).isNull();
    d().ENowaSciezkaICOAfterDialog(fifo);
    QVERIFY(!watchdog.rescued());
    QVERIFY(iconNull);
    QVERIFY(pictureNull);
    QVERIFY(otherCaseNull);
    QVERIFY(d().ImageIcoGame->pixmap().isNull());
  }
};

// The include of the .moc file that follows is required because a class with Q_OBJECT is defined
// in a source file; without it the class has no meta-object and does not link.
VELDR_TEST(TFNowaGraTest)
#include "TFNowaGraTest.moc"
