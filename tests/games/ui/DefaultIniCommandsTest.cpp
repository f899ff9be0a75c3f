#include "../OpenCounter.h"
#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "games/ui/TFNowaGra.h"
#include "ini/IniTreeModel.h"
#include "languages/ui/QtTranslation.h"
#include "platform/ErrorText.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/Hints.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;
using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {

// The player's file: two keys changed from the defaults, one the defaults lack, one as shipped.
const QByteArray kIni = "[General]\r\nuGridsToLoad=7\r\nsLanguage=ENGLISH\r\nsMine=1\r\n"
                        "[display]\r\nISIZE W = 800\r\n";
// The defaults as the game ships them, written by each test into the install folder.
const QByteArray kDefaults = "[General]\r\nuGridsToLoad=5\r\nsLanguage=ENGLISH\r\n"
                             "[Display]\r\niSize W=1024\r\nbFull Screen=1\r\n";

// Counts the tree's changes: a command that is one step changes one line's text, and nothing
// else.
class ChangeCounter : public IniTreeListener {
public:
  void textChanged(IniNode) override { ++texts; }
  void nodeInserted(IniNode) override { ++others; }
  void nodeRemoved(IniNode, int) override { ++others; }
  void nodeMoved(IniNode) override { ++others; }
  void treeReset() override { ++others; }
  int texts = 0, others = 0;
};

} // namespace

// The game's default INI file on a Wine prefix of the game: the comparison with it, taking a
// key's default back, the default shown for the selected key, and a game's own default file
// named in the game list.
class DefaultIniCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  QString m_prefix;

  TFOblivionMain &w() { return *m_window; }
  QString installDir() const { return m_prefix + u"/drive_c/Games/Oblivion"_s; }
  QString defaultsPath() const { return installDir() + u"/Oblivion_default.ini"_s; }
  QString iniPath() const {
    return m_prefix + u"/drive_c/users/jan/Documents/My Games/Oblivion/Oblivion.ini"_s;
  }
  QString gameList() const { return m_dir->filePath(u"veldr-ini.INI"_s); }

  // A prefix with the game installed and its INI file in My Games, listed as the game list
  // names them, so the start asks nothing.
  void makeGame(const QByteArray &extraList = {}) {
    m_prefix = m_dir->filePath(u"prefix"_s);
    QDir().mkpath(installDir());
    QDir().mkpath(QFileInfo(iniPath()).absolutePath());
    writeAll(m_prefix + u"/system.reg"_s,
             "WINE REGISTRY Version 2\n\n[Software\\\\Bethesda Softworks\\\\Oblivion] 1700000000\n"
             "\"Installed Path\"=\"C:\\\\Games\\\\Oblivion\"\n");
    writeAll(m_prefix + u"/user.reg"_s,
             "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\"
             "Explorer\\\\Shell Folders] "
             "1700000000\n\"Personal\"=\"C:\\\\users\\\\jan\\\\Documents\"\n");
    writeAll(installDir() + u"/Oblivion.exe"_s, "MZ");
    writeAll(iniPath(), kIni);
    writeAll(gameList(), "[Oblivion]\r\nnazwa=Oblivion\r\nEXE=" +
                             QFile::encodeName(installDir() + u"/Oblivion.exe"_s) +
                             "\r\nproducent=\r\nsciezka=" + QFile::encodeName(iniPath()) +
                             "\r\nSubDir=Oblivion\r\nikonka=\r\n" + extraList);
    qputenv("WINEPREFIX", QFile::encodeName(m_prefix));
  }

  void startProgram() {
    m_window = std::make_unique<TFOblivionMain>(startupSettings());
    QVERIFY(w().DefaultGameActive);
    w().TreeViewINI->expandAll();
  }

  IniNode lineOf(const QByteArray &text) {
    for (IniNode node = w().Tree.first(); node; node = w().Tree.next(node))
      if (w().Tree.text(node) == text)
        return node;
    return IniNode();
  }

  // Selects the line as a click does.
  void select(const QByteArray &text) {
    const IniNode node = lineOf(text);
    QVERIFY2(node, text.constData());
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(node));
    w().TreeViewINIClick();
  }

  QStringList listRows() {
    QStringList rows;
    for (int i = 0; i < w().ListBoxDiff->count(); ++i)
      rows << w().ListBoxDiff->item(i)->text();
    return rows;
  }

private Q_SLOTS:
  void init() { startFolder(); }
  void cleanup() {
    // Closing asks about the edits the tests made.
    if (m_window)
      w().IniModified = false;
    finish();
    qunsetenv("WINEPREFIX");
  }

  // Ctrl+D compares the file as saved with the defaults; "Kopiuj wartość" on a default carries
  // it into the key panel, and "Zapisz" into the line.
  void compareWithTheDefaults() {
    makeGame();
    writeAll(defaultsPath(), kDefaults);
    startProgram();
    QCOMPARE(w().DefaultIniPath, defaultsPath());
    QVERIFY(w().PorownajDomyslny->isEnabled());
    QCOMPARE(w().PorownajDomyslny->text(), u"Porównaj z &domyślnym"_s);
    QVERIFY(w().CompareFilesIni->actions().contains(w().PorownajDomyslny));
    QCOMPARE(w().PorownajDomyslny->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    // An edit not yet saved takes no part: the file on disk is compared.
    select("uGridsToLoad=7");
    w().Tree.setText(lineOf("uGridsToLoad=7"), "uGridsToLoad=9");
    w().show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(w().TreeViewINI, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(w().DragPanelDiff->isVisible());
    const QString sep(37, u'-');
    QCOMPARE(listRows(),
             (QStringList{sep, u"*   Plik 1 -> Plik 2    * "_s, sep, u"uGridsToLoad;  7"_s,
                          u"uGridsToLoad;  5"_s, sep, u"sMine;  1 * "_s, sep, u"ISIZE W;  800"_s,
                          u"ISIZE W;  1024"_s, sep, sep, u"*   Plik 2 -> Plik 1    * "_s, sep,
                          QString(26, u' '), u"bFull Screen;  1 * "_s, sep}));
    // The file chosen for "Nowe wyszukiwanie" is not this one.
    QVERIFY(w().CompareFilePath.isEmpty());

    w().ListBoxDiff->setCurrentRow(9); // "ISIZE W;  1024": the default
    w().Kopiujwarto1->trigger();
    QVERIFY(w().DragPanelKey->isVisible());
    QCOMPARE(w().BLDPEditValue->text(), u"1024"_s);
    w().BLDPZapisz->click();
    QVERIFY(lineOf("ISIZE W = 1024"));
    QVERIFY(w().IniModified);
  }

  // Without the default file the command is disabled, and its tooltip in the menu says why; the
  // file put there later enables it when the menu opens.
  void disabledWithoutTheFile() {
    makeGame();
    startProgram();
    QVERIFY(!w().PorownajDomyslny->isEnabled());
    QCOMPARE(w().PorownajDomyslny->toolTip(), u"Domyślny plik INI \"%1\" nie istnieje."_s.arg(
                                                  QDir::toNativeSeparators(defaultsPath())));
    QVERIFY(w().CompareFilesIni->toolTipsVisible());
    writeAll(defaultsPath(), kDefaults);
    Q_EMIT w().CompareFilesIni->aboutToShow();
    QVERIFY(w().PorownajDomyslny->isEnabled());
    QCOMPARE(w().PorownajDomyslny->toolTip(), u"Porównaj plik INI z domyślnym plikiem INI gry"_s);
    // Coming back to the program after the file went or came (Ctrl+D, no menu opened) looks
    // again too.
    QFile::rename(defaultsPath(), defaultsPath() + u".away"_s);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!w().PorownajDomyslny->isEnabled());
    QFile::rename(defaultsPath() + u".away"_s, defaultsPath());
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(w().PorownajDomyslny->isEnabled());
    // Handed a vanished file all the same, the command says so and leaves the list alone.
    QFile::remove(defaultsPath());
    m_dialogs->expectWarningContaining(u"nie istnieje"_s);
    w().PorownajDomyslnyClick();
    QVERIFY(w().DragPanelDiff->isHidden());
    QVERIFY(!w().PorownajDomyslny->isEnabled());
  }

  // "Przywróć wartość domyślną" sets the key's value from the same key of the same section,
  // names in any letter case; it is disabled, saying why, for a line the defaults lack and for
  // a line that is no key.
  void restoreTheDefaultValue() {
    makeGame();
    writeAll(defaultsPath(), kDefaults);
    startProgram();
    QCOMPARE(w().PrzywrocDomyslna->text(), u"Przywróć wartość domyślną"_s);
    QVERIFY(w().PopupMenutINI->actions().contains(w().PrzywrocDomyslna));

    select("ISIZE W = 800");
    Q_EMIT w().PopupMenutINI->aboutToShow();
    QVERIFY(w().PrzywrocDomyslna->isEnabled());
    ChangeCounter changes;
    w().Tree.addListener(&changes);
    w().PrzywrocDomyslna->trigger();
    w().Tree.removeListener(&changes);
    QVERIFY(lineOf("ISIZE W = 1024"));
    QVERIFY(w().IniModified);
    QCOMPARE(changes.texts, 1);
    QCOMPARE(changes.others, 0);
    // One step of the undo history, named after the command and the key.
    QCOMPARE(w().BCofnij->toolTip(), u"Cofnij: Przywróć wartość domyślną ISIZE W"_s);
    w().Cofnij1->trigger();
    QVERIFY(lineOf("ISIZE W = 800"));
    w().Ponow1->trigger();
    QVERIFY(lineOf("ISIZE W = 1024"));

    // The "Edycja" menu's item is the same command, enabled as the pop-up's.
    select("ISIZE W = 1024");
    Q_EMIT w().Edycja1->aboutToShow();
    QVERIFY(w().EdPrzywrocDomyslna->isEnabled());
    w().Cofnij1->trigger();
    w().EdPrzywrocDomyslna->trigger();
    QVERIFY(lineOf("ISIZE W = 1024"));

    select("sMine=1");
    Q_EMIT w().Edycja1->aboutToShow();
    QVERIFY(!w().EdPrzywrocDomyslna->isEnabled());
    Q_EMIT w().PopupMenutINI->aboutToShow();
    QVERIFY(!w().PrzywrocDomyslna->isEnabled());
    QCOMPARE(w().PrzywrocDomyslna->toolTip(),
             u"Domyślny plik INI nie ma klucza \"sMine\" w sekcji [General]."_s);
    select("[General]");
    Q_EMIT w().PopupMenutINI->aboutToShow();
    QVERIFY(!w().PrzywrocDomyslna->isEnabled());

    // A value already the default leaves the document as it is.
    w().IniModified = false;
    select("sLanguage=ENGLISH");
    Q_EMIT w().PopupMenutINI->aboutToShow();
    QVERIFY(w().PrzywrocDomyslna->isEnabled());
    w().PrzywrocDomyslna->trigger();
    QVERIFY(!w().IniModified);

    // The key panel open on the line shows the value the line now holds.
    select("uGridsToLoad=7");
    w().TreeViewINIDblClick();
    QCOMPARE(w().BLDPEditValue->text(), u"7"_s);
    Q_EMIT w().PopupMenutINI->aboutToShow();
    w().PrzywrocDomyslna->trigger();
    QCOMPARE(w().BLDPEditValue->text(), u"5"_s);
    w().BLDPZapisz->click();
    QVERIFY(lineOf("uGridsToLoad=5"));
  }

  // The status bar shows the selected key's default beside its name. The default file is read
  // once, however many lines are selected, and again once it changed.
  // What the comparison and the selection show follows a switch of the interface language at
  // once: the status bar's default, the difference list's headers (the files' rows stay their
  // bytes) and the changed-on-disk bar.
  void shownTextsFollowTheLanguage() {
    makeGame();
    writeAll(defaultsPath(), kDefaults);
    QDir().mkpath(m_dir->filePath(u"LANGUAGE"_s));
    writeAll(m_dir->filePath(u"LANGUAGE/english.xml"_s),
             readAll(QStringLiteral(VELDR_SOURCE_DIR "/resources/LANGUAGE/english.xml")));
    writeAll(m_dir->filePath(u"veldr-ini_Src.INI"_s),
             "[Main]\r\nVerLangActive=1\r\nLangActive=0\r\n[Language]\r\n"
             "Language_0=PLK;polski;polish.xml\r\nLanguage_1=ENU;English;english.xml\r\n");
    startProgram();
    const auto restore = qScopeGuard([] {
      ErrorText::use(ErrorText::Language::Polish);
      QtTranslation::use(QString());
    });
    select("uGridsToLoad=7");
    w().PorownajDomyslnyClick();
    QVERIFY(listRows().contains(u"*   Plik 1 -> Plik 2    * "_s));
    // Another program writes the file while the document holds edits: the bar comes.
    w().IniModified = true;
    writeAll(iniPath(), kIni + "sOther=1\r\n");
    w().IniFileChangedOnDisk();
    w().IniFileChangedOnDisk();
    QVERIFY(!w().PanelZmianaPliku->isHidden());

    w().ApplyLanguage(1, false);
    QCOMPARE(w().StatusBarIni->panelText(1), u"UGRIDSTOLOAD  default: 5"_s);
    QVERIFY(listRows().contains(u"*   File 1 -> File 2    * "_s));
    QVERIFY(!listRows().contains(u"*   Plik 1 -> Plik 2    * "_s));
    QVERIFY(listRows().contains(u"uGridsToLoad;  7"_s));
    QVERIFY2(w().LZmianaPliku->text().startsWith(u"The file"_s),
             qPrintable(w().LZmianaPliku->text()));

    w().ApplyLanguage(0, false);
    QCOMPARE(w().StatusBarIni->panelText(1), u"UGRIDSTOLOAD  domyślnie: 5"_s);
    QVERIFY(listRows().contains(u"*   Plik 1 -> Plik 2    * "_s));
    QVERIFY2(w().LZmianaPliku->text().startsWith(u"Plik"_s), qPrintable(w().LZmianaPliku->text()));
  }

  void statusBarShowsTheDefault() {
    VELDR_UNIX_ONLY("Inotify counters");
    makeGame();
    writeAll(defaultsPath(), kDefaults);
    startProgram();
    OpenCounter counter;
    counter.watch(defaultsPath());
    select("uGridsToLoad=7");
    QCOMPARE(w().StatusBarIni->panelText(1), u"UGRIDSTOLOAD  domyślnie: 5"_s);
    select("ISIZE W = 800");
    QCOMPARE(w().StatusBarIni->panelText(1), u"ISIZE W  domyślnie: 1024"_s);
    // A key the defaults lack: its name as ever, padded.
    select("sMine=1");
    QCOMPARE(w().StatusBarIni->panelText(1), u"SMINE"_s.leftJustified(48));
    select("uGridsToLoad=7");
    QVERIFY(counter.opens() <= 1);

    writeAll(defaultsPath(), "[General]\r\nuGridsToLoad=10\r\n");
    counter.opens();
    select("uGridsToLoad=7");
    QCOMPARE(w().StatusBarIni->panelText(1), u"UGRIDSTOLOAD  domyślnie: 10"_s);
    select("sLanguage=ENGLISH");
    QCOMPARE(w().StatusBarIni->panelText(1), u"SLANGUAGE"_s.leftJustified(48));
    QCOMPARE(counter.opens(), 1);
  }

  // A default file that cannot be read (UTF-16 text) is no file without the key: the pop-up
  // item, "Porównaj z domyślnym" and its command say that it cannot be read, and why.
  void unreadableDefaults_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("why"); // %1: the file
    QTest::newRow("UTF-16") << false
                            << u"Plik \"%1\" jest plikiem tekstowym UTF-16. Edytor porównuje "
                               u"tylko pliki INI o znakach 8-bitowych."_s;
    QTest::newRow("a folder") << true << u"Nie można otworzyć pliku \"%1\". To jest folder."_s;
  }
  void unreadableDefaults() {
    QFETCH(bool, folder);
    QFETCH(QString, why);
    makeGame();
    if (folder)
      QVERIFY(QDir().mkpath(defaultsPath()));
    else
      writeAll(defaultsPath(), QByteArray("\xFF\xFE[\0G\0]\0\r\0\n\0k\0=\0\x31\0", 16));
    startProgram();
    why = why.arg(QDir::toNativeSeparators(defaultsPath()));
    select("ISIZE W = 800");
    QCOMPARE(w().StatusBarIni->panelText(1), u"ISIZE W"_s.leftJustified(48));
    Q_EMIT w().PopupMenutINI->aboutToShow();
    QVERIFY(!w().PrzywrocDomyslna->isEnabled());
    QCOMPARE(w().PrzywrocDomyslna->toolTip(), why);
    Q_EMIT w().CompareFilesIni->aboutToShow();
    QVERIFY(!w().PorownajDomyslny->isEnabled());
    QCOMPARE(w().PorownajDomyslny->toolTip(), why);
    m_dialogs->expectWarning(why);
    w().PorownajDomyslnyClick();
    QVERIFY(w().DragPanelDiff->isHidden());

    // Mended, it is read again.
    if (folder)
      QVERIFY(QDir(defaultsPath()).removeRecursively());
    writeAll(defaultsPath(), kDefaults);
    Q_EMIT w().PopupMenutINI->aboutToShow();
    QVERIFY(w().PrzywrocDomyslna->isEnabled());
  }

  // An empty default says so; a long one is cut to the panel, and the panel's tooltip holds it
  // whole.
  void statusBarDefaultsEmptyAndLong() {
    makeGame();
    const QByteArray longValue = "Data\\" + QByteArray(400, 'x') + "<b>.dds";
    writeAll(defaultsPath(), "[General]\r\nsMine=\r\nsLanguage=" + longValue + "\r\n");
    startProgram();
    select("sMine=1");
    QCOMPARE(w().StatusBarIni->panelText(1), u"SMINE  domyślnie: (pusta)"_s);
    QVERIFY(w().StatusBarIni->findChild<QLabel *>(u"Panel1"_s)->toolTip().isEmpty());

    select("sLanguage=ENGLISH");
    auto *panel = w().StatusBarIni->findChild<QLabel *>(u"Panel1"_s);
    const QString shown = panel->text();
    QVERIFY2(shown.startsWith(u"SLANGUAGE  domyślnie: Data\\xxx"_s), qPrintable(shown));
    QVERIFY2(shown.endsWith(u'…'), qPrintable(shown));
    QVERIFY(panel->fontMetrics().horizontalAdvance(shown) <= panel->contentsRect().width());
    // Whole, and as the file's text, never as mark-up.
    QCOMPARE(panel->toolTip(),
             Hints::plainTooltip(u"SLANGUAGE  domyślnie: "_s + QString::fromLatin1(longValue)));

    // Back on a short one, the tooltip goes.
    writeAll(defaultsPath(), kDefaults);
    select("uGridsToLoad=7");
    QCOMPARE(panel->text(), u"UGRIDSTOLOAD  domyślnie: 5"_s);
    QVERIFY(panel->toolTip().isEmpty());
  }

  // Any game may name its own default file in the game list ("domyslny"): it is read from the
  // list, given in the game dialog, and written back with the game; for the default game it
  // takes the place of the install folder's file.
  void gameListNamesTheDefault() {
    const QString gothicIni = m_dir->filePath(u"gothic.ini"_s);
    const QString gothicDefaults = m_dir->filePath(u"gothic_default.ini"_s);
    writeAll(gothicIni, "[GAME]\r\nzSpeed=2\r\n");
    writeAll(gothicDefaults, "[game]\r\nZSPEED=1\r\n");
    makeGame("[Gothic]\r\nnazwa=Gothic\r\nExe=\r\nproducent=\r\nsciezka=" +
             QFile::encodeName(gothicIni) + "\r\nSubDir=Gothic\r\nikonka=\r\ndomyslny=" +
             QFile::encodeName(gothicDefaults) + "\r\n");
    writeAll(defaultsPath(), kDefaults);
    startProgram();
    QCOMPARE(w().GameDefaultIniPaths, (QStringList{QString(), gothicDefaults}));
    w().PobierzGreMemu(1);
    QCOMPARE(w().DefaultIniPath, gothicDefaults);
    select("zSpeed=2");
    QCOMPARE(w().StatusBarIni->panelText(1), u"ZSPEED  domyślnie: 1"_s);

    // The dialog shows the game's file; emptied, the game has none, and the list says so.
    m_dialogs->expectExec(u"FNowaGra"_s, TFNowaGra::SaveResult, [&](QDialog *dialog) {
      auto *field = dialog->findChild<QLineEdit *>(u"ENowaDomyslnyINI"_s);
      QCOMPARE(field->text(), gothicDefaults);
      field->clear();
    });
    w().EdytujGreMemu(1);
    QVERIFY(w().DefaultIniPath.isEmpty());
    QVERIFY(!w().PorownajDomyslny->isEnabled());
    QCOMPARE(w().PorownajDomyslny->toolTip(),
             u"Gra nie ma domyślnego pliku INI: wskaż go w danych gry (Gra, Edytuj)."_s);
    QVERIFY(readAll(gameList()).endsWith("\r\nikonka=\r\ndomyslny=\r\n"));

    // The default game given a file of its own: that one, not the install folder's.
    m_dialogs->expectExec(u"FNowaGra"_s, TFNowaGra::SaveResult, [&](QDialog *dialog) {
      dialog->findChild<QLineEdit *>(u"ENowaDomyslnyINI"_s)->setText(gothicDefaults);
    });
    w().EdytujGreMemu(0);
    QVERIFY(readAll(gameList())
                .contains("domyslny=" + QFile::encodeName(gothicDefaults) + "\r\n[Gothic]"));
    w().PobierzGreMemu(0);
    QCOMPARE(w().DefaultIniPath, gothicDefaults);
  }
};

VELDR_TEST(DefaultIniCommandsTest)
#include "DefaultIniCommandsTest.moc"
