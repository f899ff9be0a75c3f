// "Poprawki INI…" on the main window: the tweaks with their states, the difference list of the
// chosen one, applying it as one undoable step and taking it back after a save and a restart.
#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "ini/IniTreeModel.h"
#include "ini/IniWriter.h"
#include "platform/ui/DragPanel.h"
#include "tweaks/AppliedTweaks.h"
#include "tweaks/ui/TFPoprawki.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>
#include <QWindow>

using namespace Qt::StringLiterals;
using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {

const QByteArray kIni = "[General]\r\n"
                        "SIntroSequence=BethesdaLogo,Intro\r\n"
                        "iFPSClamp=0\r\n"
                        "\r\n"
                        "[Display]\n"
                        "bFull Screen=1\n"
                        "iSize W=1024\n"
                        "[Grass]\r\n"
                        "fGrassEndDistance=3000.0000";

} // namespace

class TweakCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  TFPoprawki &f() { return *m_window->FPoprawki; }
  QString ini() const { return m_dir->filePath(u"Oblivion.ini"_s); }
  QString tweaks() const { return m_dir->filePath(u"Tweaks/Oblivion"_s); }

  void open() {
    w().CurrentIniPath = ini();
    w().Descriptions.DescriptionDir = m_dir->filePath(u"Oblivion"_s);
    w().ShippedTweakFolders = {};
    w().ReloadGame(0);
    w().TreeViewINI->expandAll();
    w().PoprawkiINI1->trigger();
    QVERIFY(f().isVisible());
  }

  // The list's rows: title, state, missing keys.
  QStringList rows() {
    QStringList result;
    for (int i = 0; i < f().ListPoprawki->topLevelItemCount(); ++i) {
      const QTreeWidgetItem *row = f().ListPoprawki->topLevelItem(i);
      result << row->text(0) + u" | "_s + row->text(1) + u" | "_s + row->text(2);
    }
    return result;
  }

  void choose(const QString &title) {
    for (int i = 0; i < f().ListPoprawki->topLevelItemCount(); ++i)
      if (f().ListPoprawki->topLevelItem(i)->text(0) == title)
        return f().ListPoprawki->setCurrentItem(f().ListPoprawki->topLevelItem(i));
    QFAIL(qPrintable(title));
  }

  QStringList differenceRows() {
    QStringList result;
    for (int i = 0; i < w().ListBoxDiff->count(); ++i)
      result << w().ListBoxDiff->item(i)->text();
    return result;
  }

  QByteArray document() { return IniWriter::toBytes(w().Tree); }

  QStringList records() {
    return QDir(tweaks() + u"/.applied"_s).entryList(QDir::Files | QDir::Hidden);
  }

private Q_SLOTS:
  void init() {
    startWindow();
    writeAll(ini(), kIni);
    QDir().mkpath(tweaks());
    writeAll(tweaks() + u"/Intro [Oblivion].ini"_s,
             "; pl: Bez filmów na początku\r\n; en: No intro movies\r\n"
             "[General]\r\nSIntroSequence=\r\niFPSClamp=0\r\n");
    writeAll(tweaks() + u"/Grass.ini"_s,
             "[Grass]\r\nfGrassEndDistance=8000.0000\r\nfGrassStartFadeDistance=7000.0000\r\n"
             "[Display]\r\n;-iSize W\r\n[Water]\r\nbUseWaterReflections=1\r\n");
    writeAll(tweaks() + u"/Clamp.ini"_s, "[general]\r\n ifpsclamp = 0 \r\n");
    writeAll(tweaks() + u"/Prefs [OblivionPrefs].ini"_s, "[General]\r\nb=1\r\n");
    writeAll(tweaks() + u"/Broken.ini"_s, "b=1\r\n");
    w().show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    open();
  }

  void cleanup() {
    w().IniModified = false;
    finish();
  }

  void listsTheStates() {
    QCOMPARE(rows(), (QStringList{
                         u"Broken | błędny plik | "_s,
                         u"Clamp | zastosowana | "_s,
                         u"Grass | niezastosowana | Grass/fGrassStartFadeDistance, "
                         "Water/bUseWaterReflections"_s,
                         u"Intro | zastosowana częściowo (1 z 2) | "_s,
                         u"Prefs | dla pliku OblivionPrefs | "_s,
                     }));
    // A file that is no tweak says why.
    choose(u"Broken"_s);
    QVERIFY(f().LPoprawkiOpis->text().contains(u"przed pierwszą sekcją"_s));
    QVERIFY(!f().BPoprawkiZastosuj->isEnabled());
    choose(u"Clamp"_s);
    QVERIFY(!f().BPoprawkiZastosuj->isEnabled()); // applied already
    choose(u"Intro"_s);
    QCOMPARE(f().LPoprawkiOpis->text(), u"Bez filmów na początku"_s);
    QVERIFY(f().BPoprawkiZastosuj->isEnabled());
    QVERIFY(!f().BPoprawkiCofnij->isEnabled());
  }

  // The shipped tweaks of the game follow the user's; a user's file of the same name hides one.
  void shippedTweaksFollowTheUsers() {
    const QString shipped = m_dir->filePath(u"shipped"_s);
    QDir().mkpath(shipped + u"/Oblivion"_s);
    QDir().mkpath(shipped + u"/Skyrim"_s);
    writeAll(shipped + u"/Oblivion/grass.INI"_s, "[Grass]\r\nfGrassEndDistance=1.0000\r\n");
    writeAll(shipped + u"/Oblivion/Extra.ini"_s, "[General]\r\niFPSClamp=0\r\n");
    writeAll(shipped + u"/Skyrim/Other.ini"_s, "[General]\r\niFPSClamp=0\r\n");
    w().ShippedTweakFolders = {shipped};
    w().PoprawkiINI1->trigger();
    QStringList titles;
    for (const QString &row : rows())
      titles << row.section(u" | "_s, 0, 0);
    QCOMPARE(titles, (QStringList{u"Broken"_s, u"Clamp"_s, u"Grass"_s, u"Intro"_s, u"Prefs"_s,
                                  u"Extra"_s}));
    QVERIFY(f().ListPoprawki->topLevelItem(2)->toolTip(0).contains(
        QDir::toNativeSeparators(tweaks() + u"/Grass.ini"_s)));
  }

  // An edit, its undo and another file read into the tree show in the states at once.
  void statesFollowTheDocument() {
    QCOMPARE(rows().at(1), u"Clamp | zastosowana | "_s);
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(w().Tree.nodeAtLine(2)));
    w().TreeViewINIClick();
    w().TreeViewINIDblClick();
    w().BLDPEditValue->setText(u"60"_s);
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(2)), "iFPSClamp=60");
    QCOMPARE(rows().at(1), u"Clamp | niezastosowana | "_s);
    w().Cofnij1->trigger();
    QCOMPARE(rows().at(1), u"Clamp | zastosowana | "_s);
    const QString other = m_dir->filePath(u"Other.ini"_s);
    writeAll(other, "[General]\r\niFPSClamp=30\r\n");
    w().OpenIniFile(other);
    QCOMPARE(rows().at(1), u"Clamp | niezastosowana | "_s);
    // Oblivion.ini's tweaks are not for Other.ini.
    QCOMPARE(rows().at(3), u"Intro | dla pliku Oblivion | "_s);
  }

  // The chosen tweak fills the difference list with what applying it would change, and
  // "Kopiuj wartość" carries a value of it into the key panel as from a comparison.
  void choiceFillsTheDifferenceList() {
    choose(u"Grass"_s);
    const QString sep(37, u'-');
    QCOMPARE(differenceRows(),
             (QStringList{sep, u"*   Plik 1 -> Plik 2    * "_s, sep,
                          u"fGrassEndDistance;  3000.0000"_s, u"fGrassEndDistance;  8000.0000"_s,
                          sep, u"iSize W;  1024 * "_s, sep, sep, u"*   Plik 2 -> Plik 1    * "_s,
                          sep, QString(26, u' '), u"fGrassStartFadeDistance;  7000.0000 * "_s, sep,
                          u"bUseWaterReflections;  1 * "_s, sep}));
    QVERIFY(w().DragPanelDiff->isVisible());
    // The caption says what "Plik 2" is.
    QVERIFY(w().LDiffPliki->isVisibleTo(w().DragPanelDiff));
    QCOMPARE(w().LDiffPliki->text(),
             u"Oblivion.ini → poprawka \"Grass\" (co zmieni jej zastosowanie)"_s);
    QCOMPARE(f().ListUstawienia->topLevelItemCount(), 4);
    QCOMPARE(f().ListUstawienia->topLevelItem(2)->text(1), u";-iSize W"_s);
    QCOMPARE(f().ListUstawienia->topLevelItem(2)->text(4), u"zostanie usunięty"_s);
    w().ListBoxDiff->setCurrentRow(4);
    w().Kopiujwarto1->trigger();
    QCOMPARE(w().BLDPEditValue->text(), u"8000.0000"_s);
    QVERIFY(!w().IniModified);
  }

  // The window is a tool window of the main one, whose own shortcuts stay live under it:
  // Escape in it closes it, as in any dialog, and leaves the main window's panels alone.
  void escapeClosesTheWindow() {
    choose(u"Grass"_s);
    QVERIFY(w().DragPanelDiff->isVisible());
    f().windowHandle()->requestActivate();
    QTRY_COMPARE(QApplication::activeWindow(), &f());
    f().ListPoprawki->setFocus();
    QTest::keyClick(f().ListPoprawki, Qt::Key_Escape);
    QVERIFY(!f().isVisible());
    QVERIFY(w().DragPanelDiff->isVisible());
  }

  // One step: undone and made again byte for byte, the record following it; nothing on disk.
  void applyIsOneUndoableStep() {
    choose(u"Grass"_s);
    const QByteArray before = document();
    const int steps = w().UndoStack->count();
    f().BPoprawkiZastosuj->click();
    const QByteArray after = document();
    QCOMPARE(after, QByteArray("[General]\r\nSIntroSequence=BethesdaLogo,Intro\r\niFPSClamp=0\r\n"
                               "\r\n[Display]\nbFull Screen=1\n[Grass]\r\n"
                               "fGrassEndDistance=8000.0000\r\n"
                               "fGrassStartFadeDistance=7000.0000\r\n"
                               "[Water]\r\nbUseWaterReflections=1"));
    QCOMPARE(w().UndoStack->count(), steps + 1);
    QCOMPARE(w().BCofnij->toolTip(), u"Cofnij: Zastosuj Grass"_s);
    QVERIFY(w().IniModified);
    QCOMPARE(readAll(ini()), kIni);
    QCOMPARE(rows().at(2), u"Grass | zastosowana | "_s);
    QVERIFY(f().BPoprawkiCofnij->isEnabled());
    QCOMPARE(records().size(), 1);
    // The list shows that nothing is left to change.
    QVERIFY(differenceRows().isEmpty());

    w().Cofnij1->trigger();
    QCOMPARE(document(), before);
    QVERIFY(!w().IniModified);
    QVERIFY(records().isEmpty());
    QCOMPARE(rows().at(2).section(u" | "_s, 1, 1), u"niezastosowana"_s);
    w().Ponow1->trigger();
    QCOMPARE(document(), after);
    QCOMPARE(records().size(), 1);
  }

  // Saved, closed and started again, the program still takes the tweak back: the values from
  // before, except a key the user changed since, which keeps the user's value.
  void takenBackAfterARestart() {
    choose(u"Intro"_s);
    f().BPoprawkiZastosuj->click();
    QVERIFY(w().ZapiszExecute());
    m_window.reset();
    m_window = std::make_unique<TFOblivionMain>(startupSettings());
    m_window->Descriptions.StarterTable = {};
    w().show();
    open();
    choose(u"Intro"_s);
    QCOMPARE(rows().at(3).section(u" | "_s, 1, 1), u"zastosowana"_s);
    QVERIFY(f().BPoprawkiCofnij->isEnabled());
    f().BPoprawkiCofnij->click();
    QCOMPARE(document(), kIni);
    QVERIFY(w().IniModified);
    QVERIFY(records().isEmpty());
    QVERIFY(!f().BPoprawkiCofnij->isEnabled());
    // Undone, the tweak is back and so is its record.
    w().Cofnij1->trigger();
    QCOMPARE(records().size(), 1);
    QVERIFY(document().contains("SIntroSequence=\r\n"));
  }

  void keyChangedSinceIsKept() {
    choose(u"Grass"_s);
    f().BPoprawkiZastosuj->click();
    {
      // The user's own value after the tweak's.
      const IniNode line = w().Tree.nodeAtLine(6);
      QCOMPARE(w().Tree.text(line), "fGrassEndDistance=8000.0000");
      w().writeKeyLine(line, "fGrassEndDistance=9000.0000");
    }
    m_dialogs->expectWarning(
        u"Ustawień poprawki zmienionych po jej zastosowaniu: 1; zachowują swoje wartości."_s);
    f().BPoprawkiCofnij->click();
    // The removed line comes back at its place, with the file's line end as any line put in.
    QCOMPARE(document(), QByteArray(kIni)
                             .replace("3000.0000", "9000.0000")
                             .replace("iSize W=1024\n", "iSize W=1024\r\n"));
  }

  // A record that cannot be read keeps no tweak from being applied; the new record replaces it.
  void damagedRecordIsReplaced() {
    const QString record = AppliedTweaks::recordPath(AppliedTweaks::folderIn(tweaks()), ini(),
                                                     u"Intro [Oblivion].ini"_s);
    QDir().mkpath(AppliedTweaks::folderIn(tweaks()));
    writeAll(record, "not a record\n");
    choose(u"Intro"_s);
    QVERIFY(!f().BPoprawkiCofnij->isEnabled());
    f().BPoprawkiZastosuj->click();
    QVERIFY(f().BPoprawkiCofnij->isEnabled());
    f().BPoprawkiCofnij->click();
    QCOMPARE(document(), kIni);
  }

  void tweakForAnotherFileIsRefused() {
    choose(u"Prefs"_s);
    QVERIFY(!f().BPoprawkiZastosuj->isEnabled());
    m_dialogs->expectWarning(u"Poprawka \"Prefs [OblivionPrefs].ini\" jest dla pliku "
                             "OblivionPrefs, nie dla \"Oblivion.ini\"; niczego nie zmieniono."_s);
    w().BPoprawkiZastosujClick();
    QCOMPARE(document(), kIni);
    QVERIFY(!w().IniModified);
  }

  // A section chosen in the tree becomes a tweak of its keys, which reads back as applied.
  void makesATweakOfTheSelection() {
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(w().Tree.nodeAtLine(3)));
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(3)), "[Display]");
    const QString made = tweaks() + u"/Mine [Oblivion].ini"_s;
    m_dialogs->expectSaveFile(u"Zapisz poprawkę INI"_s, made, [&](const FileDialogOptions &o) {
      QCOMPARE(QDir(o.startDir), QDir(tweaks()));
      QCOMPARE(o.fileName, u"Moja poprawka [Oblivion].ini"_s);
    });
    f().BPoprawkiUtworz->click();
    QCOMPARE(readAll(made), QByteArray("[Display]\r\nbFull Screen=1\r\niSize W=1024\r\n"));
    QCOMPARE(rows().at(4), u"Mine | zastosowana | "_s);
    QVERIFY(!w().IniModified);
  }
};

VELDR_TEST(TweakCommandsTest)
#include "TweakCommandsTest.moc"
