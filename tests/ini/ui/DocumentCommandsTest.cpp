/*
 * Drives the editor's main window through opening, selecting, editing and saving ini files, and
 * compares the tree, the captions and the bytes on disk with what is expected. Each test writes
 * its files into the temporary folder m_dir, queues the dialog answers in m_dialogs, and only then
 * clicks a button or calls a handler, because the dialogs come up while that call runs. The
 * document, its path and its modified flag live in the window, and most of the checks read them
 * there after the call. Opening a modified document asks about saving first, so a test that has
 * called SetState(4) queues that answer before the file dialog's.
 */
#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "ini/IniTreeModel.h"
#include "platform/ui/DragPanel.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;

// Flattens the tree to one string per node, with one dot for each level of depth: a key x=1 under
// [A] gives "[A]", ".x=1". Comparing two such lists checks text, order and nesting at once.
// Latin-1 turns each byte into one character, so no byte is lost in decoding.
QStringList lines(const IniTree &tree) {
  QStringList result;
  tree.walk([&](IniNode node, int depth) {
    result << QString(depth, u'.') + QString::fromLatin1(tree.text(node));
  });
  return result;
}

const QString kOpenTitle = QStringLiteral("Odczyt pliku konfiguracyjnego");
const QString kSaveTitle = QStringLiteral("Zapis pliku konfiguracyjnego");
// Asked only when the file to be written is already there, so a test that saves under a free name
// must not queue an answer for it.
const QString kOverwrite = QStringLiteral("Ten plik istnieje - nadpisać ?");
} // namespace

// Qt Test runs the private slots as tests, apart from init, cleanup and the _data functions; a
// _data function supplies the rows for the test of the same name.
class DocumentCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  QString path(const char *name) const { return m_dir->filePath(QLatin1String(name)); }

  TFOblivionMain &window() { return *m_window; }

  // Opens a file through the tool bar's open button.
  void open(const QString &file) {
    // Queued before the click, since click() returns only when the open is over. No answer to the
    // save question is queued, so this helper suits an unmodified document only.
    m_dialogs->expectOpenFile(kOpenTitle, file);
    m_window->BWczytajPolik->click();
  }

private Q_SLOTS:
  // Runs before each test and each data row, so no path, tree or modified flag is carried from one
  // to the next.
  void init() { startWindow(); }

  void cleanup() { finish(); }

  void openFillsTheTree() {
    writeAll(path("Oblivion.ini"),
             ";top\r\n[General]\r\nsLanguage=ENGLISH\r\n\r\n[Display]\niSize W=1024");
    // The folder "older" is never created; it is here so that the start folder checked below can
    // only have come from the path of the current document.
    window().CurrentIniPath = path("older/Oblivion.ini");
    // A leftover value that the open has to clear, as checked below.
    window().CurrentExePath = QStringLiteral("/games/Oblivion.exe");
    // Marks the document as modified, which brings up the save question on the next open.
    window().SetState(4);
    // No drops the edits and lets the open go on to the file dialog, so the two expectations are
    // queued in that order.
    m_dialogs->expectConfirmOrCancel(QStringLiteral("Zapisać ?"), Dialogs::Answer::No);
    m_dialogs->expectOpenFile(kOpenTitle, QStringLiteral("  ") + path("Oblivion.ini") + u' ',
                              [this](const FileDialogOptions &options) {
                                QCOMPARE(options.filter, QStringLiteral("*.ini| *.INI"));
                                QCOMPARE(options.defaultExtension, QStringLiteral("ini"));
                                QCOMPARE(options.startDir, path("older"));
                              });
    window().BWczytajPolik->click();

    // The empty line before [Display] has no entry of its own, and the three kinds of line end in
    // the file (CRLF, LF and none) leave no trace in the text.
    QCOMPARE(lines(window().Tree),
             (QStringList{QStringLiteral(";top"), QStringLiteral("[General]"),
                          QStringLiteral(".sLanguage=ENGLISH"), QStringLiteral("[Display]"),
                          QStringLiteral(".iSize W=1024")}));
    QCOMPARE(window().CurrentIniPath, path("Oblivion.ini"));
    QCOMPARE(window().CurrentExePath, QString());
    QVERIFY(!window().IniModified);
    // The path bar and the caption name the file as it was opened, blanks around the name gone.
    QCOMPARE(window().windowTitle(), QStringLiteral("Plik konfiguracyjny gry: Oblivion.ini[*]"));
    // Qt shows the [*] of the title as an asterisk only while this flag is set; windowTitle()
    // returns the placeholder itself either way.
    QVERIFY(!window().isWindowModified());
    QCOMPARE(window().LVELDRINI->text(), path("Oblivion.ini"));
    // Only top-level lines count here: the comment and the two sections. The keys are children of
    // their sections.
    QCOMPARE(window().TreeViewINI->model()->rowCount(), 3);
  }

  // Goes through three ways for an open to stop: a save that fails after Yes, a file dialog closed
  // without a name, and Cancel at the save question.
  void cancelledOpenChangesNothing() {
    writeAll(path("a.ini"), "[A]\r\nx=1\r\n");
    open(path("a.ini"));
    window().SetState(4);
    // The save writes nothing (a read-only file, not to be written): nothing may be dropped.
    QVERIFY(QFile::setPermissions(path("a.ini"), QFile::ReadOwner));
    // Yes starts a save, which asks again because the file is read-only, and that is declined. No
    // file dialog is queued: the open must end here, or the unsaved edits would be lost.
    m_dialogs->expectConfirmOrCancel(QStringLiteral("Zapisać ?"), Dialogs::Answer::Yes)
        .expectConfirmContaining(QStringLiteral("jest tylko do odczytu"), false);
    window().BWczytajPolik->click();
    QVERIFY(window().IniModified);
    QVERIFY(QFile::setPermissions(path("a.ini"), QFile::ReadOwner | QFile::WriteOwner));

    // With the flag cleared no save question comes, so the empty name, which plays a cancelled
    // file dialog, is the only thing that stops this open. The two nodes left are [A] and x=1.
    window().IniModified = false;
    open(QString());
    QCOMPARE(window().CurrentIniPath, path("a.ini"));
    QCOMPARE(window().Tree.size(), 2);

    // Cancel at the question leaves everything as it was.
    window().SetState(4);
    m_dialogs->expectConfirmOrCancel(QStringLiteral("Zapisać ?"), Dialogs::Answer::Cancel);
    window().BWczytajPolik->click();
    QCOMPARE(window().Tree.size(), 2);
    QVERIFY(window().IniModified);
  }

  // A file that cannot be read changes nothing: not the document, not its path, the captions
  // or the modified flag, so a later save cannot write an empty tree over a real file.
  void failedOpenChangesNothing_data() {
    QTest::addColumn<QByteArray>("bytes"); // empty: a folder of that name
    QTest::newRow("folder") << QByteArray();
    // The length is given because the literal holds zero bytes: two bytes of mark and three
    // characters of two bytes each make 8. Without it the array would end at the first zero.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0B\0]\0", 8);
  }

  void failedOpenChangesNothing() {
    QFETCH(QByteArray, bytes);
    writeAll(path("a.ini"), "[A]\r\nx=1\r\n");
    open(path("a.ini"));
    // Makes the tree differ from a.ini on disk, so the check at the end can tell an untouched tree
    // from one read again, which would show x=1.
    window().Tree.setText(window().Tree.last(), "x=2");
    window().SetState(4);
    window().CurrentExePath = QStringLiteral("/games/Oblivion.exe");
    if (bytes.isEmpty())
      QVERIFY(QDir().mkdir(path("bad.ini")));
    else
      writeAll(path("bad.ini"), bytes);
    const QString title = window().windowTitle();
    const QString label = window().LVELDRINI->text();

    // No gives leave to drop the edits, yet they must survive, because the file that was to
    // replace them cannot be read.
    m_dialogs->expectConfirmOrCancel(QStringLiteral("Zapisać ?"), Dialogs::Answer::No)
        .expectOpenFile(kOpenTitle, path("bad.ini"))
        .expectError(path("bad.ini"));
    window().BWczytajPolik->click();

    QCOMPARE(lines(window().Tree), (QStringList{QStringLiteral("[A]"), QStringLiteral(".x=2")}));
    QCOMPARE(window().CurrentIniPath, path("a.ini"));
    QCOMPARE(window().CurrentExePath, QStringLiteral("/games/Oblivion.exe"));
    QCOMPARE(window().windowTitle(), title);
    QCOMPARE(window().LVELDRINI->text(), label);
    QVERIFY(window().IniModified);
    QCOMPARE(window().TreeViewINI->model()->rowCount(), 1);
  }

  // The order matters: a.ini is written with x=2 while the tree still holds it, and only then does
  // b.ini take its place.
  void unsavedEditsSavedBeforeOpening() {
    writeAll(path("a.ini"), "[A]\r\nx=1\r\n");
    writeAll(path("b.ini"), "[B]\r\n");
    open(path("a.ini"));
    window().Tree.setText(window().Tree.last(), "x=2");
    window().SetState(4);
    // Yes saves the file being edited in place, with no dialog.
    m_dialogs->expectConfirmOrCancel(QStringLiteral("Zapisać ?"), Dialogs::Answer::Yes)
        .expectOpenFile(kOpenTitle, path("b.ini"));
    window().BWczytajPolik->click();
    QCOMPARE(readAll(path("a.ini")), QByteArray("[A]\r\nx=2\r\n"));
    QCOMPARE(lines(window().Tree), QStringList{QStringLiteral("[B]")});
    QVERIFY(!window().IniModified);
  }

  // A name with no file behind it is no error, unlike a folder: the document becomes empty and
  // takes the new name. a.ini is opened first to show that its line is cleared away.
  void openingANewNameGivesAnEmptyTree() {
    writeAll(path("a.ini"), "[A]\r\n");
    open(path("a.ini"));
    open(path("new.ini"));
    QVERIFY(window().Tree.isEmpty());
    QCOMPARE(window().CurrentIniPath, path("new.ini"));
    QCOMPARE(window().windowTitle(), QStringLiteral("Plik konfiguracyjny gry: new.ini[*]"));
  }

  // The same failure with no document loaded before: the error names the folder and the tree stays
  // empty.
  void unreadableFileGoesToTheErrorBox() {
    QDir().mkpath(path("folder.ini"));
    m_dialogs->expectOpenFile(kOpenTitle, path("folder.ini")).expectError(path("folder.ini"));
    window().BWczytajPolik->click();
    QVERIFY(window().Tree.isEmpty());
  }

  void save_data() {
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("proposed name")
        << QStringLiteral("Oblivion.ini") << QStringLiteral("Oblivion.ini")
        << QStringLiteral("Oblivion.ini");
    // The default extension handed to the dialog is ini, but a chosen .cfg name is written as it
    // stands.
    QTest::newRow("a CFG stays a CFG")
        << QStringLiteral("game.cfg") << QStringLiteral("game.cfg") << QStringLiteral("game.cfg");
    // The blank at the end goes and .txt is replaced, so "copy.txt " is written as "copy.INI".
    QTest::newRow("other extension")
        << QStringLiteral("game.cfg") << QStringLiteral("copy.txt ") << QStringLiteral("copy.INI");
    QTest::newRow("no extension") << QStringLiteral("game.cfg") << QStringLiteral("copy")
                                  << QStringLiteral("copy.INI");
  }

  void save() {
    QFETCH(QString, loaded);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    const QString source = m_dir->filePath(loaded);
    // Holds what a save that rebuilt the text would lose: LF line ends beside CRLF ones, empty
    // lines, a line of two blanks and a last line with no line end.
    writeAll(source, "; lead\n\n[General]\r\n  \r\nbFull Screen=0\r\n\r\n[Display]");
    open(source);
    // Where the name written equals the name loaded, the file exists and the overwrite question
    // comes; copy.INI is not in the folder, so those rows queue no answer.
    const bool overwriting = written == loaded;
    m_dialogs->expectSaveFile(kSaveTitle, m_dir->filePath(chosen),
                              [&](const FileDialogOptions &options) {
                                // The dialog must propose the loaded file's own name and folder.
                                QCOMPARE(options.fileName, loaded);
                                QCOMPARE(options.startDir, m_dir->path());
                                QCOMPARE(options.defaultExtension, QStringLiteral("ini"));
                              });
    if (overwriting)
      m_dialogs->expectConfirm(kOverwrite, true);
    window().BZapiszPolik->click();
    // Nothing was edited: the file written is the file read.
    QCOMPARE(readAll(m_dir->filePath(written)),
             QByteArray("; lead\n\n[General]\r\n  \r\nbFull Screen=0\r\n\r\n[Display]"));
    QCOMPARE(window().CurrentIniPath, m_dir->filePath(written));
    QVERIFY(!window().IniModified);
    // The save does not reload the tree; the path bar and the caption name the file written,
    // which the editor now edits.
    QCOMPARE(window().LVELDRINI->text(), m_dir->filePath(written));
    QCOMPARE(window().windowTitle(),
             QStringLiteral("Plik konfiguracyjny gry: ") + written + QStringLiteral("[*]"));
  }

  void declinedOverwriteMarksModified() {
    writeAll(path("a.ini"), "[A]\r\n");
    writeAll(path("b.INI"), "old");
    open(path("a.ini"));
    // The chosen "b" becomes b.INI, which exists, so the question comes although the name was
    // typed without an extension.
    m_dialogs->expectSaveFile(kSaveTitle, path("b")).expectConfirm(kOverwrite, false);
    QVERIFY(!window().Zapisz_INIExecute());
    QCOMPARE(readAll(path("b.INI")), QByteArray("old"));
    // The path moves to the chosen name even when the overwrite is declined. The document then
    // differs from the file it names, so it has to count as modified.
    QCOMPARE(window().CurrentIniPath, path("b.INI"));
    QVERIFY(window().IniModified);
  }

  void failedSaveKeepsTheOldFileAndTheEdits() {
    writeAll(path("a.ini"), "[A]\r\nx=1\r\n");
    open(path("a.ini"));
    window().Tree.setText(window().Tree.last(), "x=2");
    window().SetState(4);
    // A read-only folder stops no write of root; a folder that is a file stops every write.
    writeAll(path("blocker"), "");
    // "blocker" is a plain file, so nothing can be created beneath it. The error is the only
    // further dialog, as there is no file to overwrite.
    m_dialogs->expectSaveFile(kSaveTitle, path("blocker/a.ini")).expectError(path("blocker/a.ini"));
    QVERIFY(!window().Zapisz_INIExecute());
    QVERIFY(window().IniModified);
    QCOMPARE(readAll(path("a.ini")), QByteArray("[A]\r\nx=1\r\n"));
  }

  void selectionStep() {
    writeAll(path("a.ini"), "[Display]\r\nbFull Screen=0\r\niSize W=1024\r\n");
    open(path("a.ini"));
    // A description table holding one of the keys.
    window().Descriptions.DescriptionDir = path("Oblivion");
    window().ReloadGame(0);
    // Adds one record, for iSize W only, so bFull Screen stays a key without a description. The
    // name is stored in upper case, the form in which the lookup name is built.
    DbfCursor &active = window().Descriptions.ActiveSet;
    active.insert();
    active.setFieldText(QStringLiteral("klucz"), "ISIZE W");
    active.post();

    QTreeView *tree = window().TreeViewINI;
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    tree->expandAll();
    auto *status = window().StatusBarIni;
    const QModelIndex section = tree->model()->index(0, 0);
    const QModelIndex fullScreen = tree->model()->index(0, 0, section);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(fullScreen).center());
    // A key's lookup name is in upper case and filled with blanks to 48 characters: the 12 of
    // "BFULL SCREEN" and 36 blanks.
    QCOMPARE(window().CurrentKeyName, QByteArray("BFULL SCREEN").leftJustified(48, ' '));
    // Lines are numbered from 0 in tree order: [Display] is 0, bFull Screen 1 and iSize W 2.
    QCOMPARE(status->panelText(0), QStringLiteral("1"));
    QCOMPARE(status->panelText(1), QString::fromLatin1(window().CurrentKeyName));
    // Red marks a key with no description; the next key, which has one, turns the text black
    // again.
    QCOMPARE(status->fontColor(), QColor(255, 0, 0));
    QVERIFY(!window().DescriptionFound);

    // Down arrow: the next line, which has a description.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(status->panelText(0), QStringLiteral("2"));
    QVERIFY(window().DescriptionFound);
    QCOMPARE(status->fontColor(), QColor(0, 0, 0));

    // Any other key that moves the highlight runs the step too: the status bar and the memo
    // never describe another line than the highlighted one.
    QTest::keyClick(tree, Qt::Key_Home);
    QCOMPARE(status->panelText(0), QStringLiteral("0"));
    QCOMPARE(window().Tree.text(window().SelectedNode), QByteArray("[Display]"));
    // A key that moves nothing runs no step.
    window().StatusBarIni->setPanelText(0, QString());
    // The panel was emptied just before. A selection step would write "0" into it again, so its
    // staying empty shows that none ran.
    QTest::keyClick(tree, Qt::Key_Home);
    QCOMPARE(status->panelText(0), QString());

    // A section line keeps its text as the lookup name; a refill forgets the selection.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(section).center());
    // Unlike a key, a section is neither put in upper case nor filled with blanks.
    QCOMPARE(window().CurrentKeyName, QByteArray("[Display]"));
    open(path("a.ini"));
    QVERIFY(!window().SelectedNode);
  }

  // Every refill of the tree clears the selection where it shows: the status bar names no line,
  // the memo takes no typing until a line is selected again, and the Move panel moves nothing.
  void refillClearsTheSelection_data() {
    // The value picks the branch in the test: "changed" and "disk version" share the one that
    // rewrites the file, and differ in how it is read again.
    QTest::addColumn<QString>("refill");
    QTest::newRow("game switched") << QStringLiteral("game");
    QTest::newRow("file opened") << QStringLiteral("open");
    QTest::newRow("changed on disk, read again") << QStringLiteral("changed");
    QTest::newRow("version on disk chosen") << QStringLiteral("disk version");
  }

  void refillClearsTheSelection() {
    QFETCH(QString, refill);
    const QString file = path("Oblivion.ini");
    writeAll(file, "[Display]\r\nbFull Screen=0\r\niSize W=1024\r\n");
    window().CurrentIniPath = file;
    window().Descriptions.DescriptionDir = path("Oblivion");
    window().ReloadGame(0);
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QTreeView *tree = window().TreeViewINI;
    tree->expandAll();
    tree->setCurrentIndex(window().TreeModel->indexOf(window().Tree.nodeAtLine(1)));
    window().TreeViewINIClick();
    QVERIFY(!window().StatusBarIni->panelText(1).isEmpty());
    QVERIFY(!window().DBMText->isReadOnly());
    // Opens the key panel, so that the refill has something to hide.
    window().TreeViewINIDblClick();
    QVERIFY(!window().DragPanelKey->isHidden());

    if (refill == u"game") {
      window().ReloadGame(0);
    } else if (refill == u"open") {
      open(file);
    } else {
      writeAll(file, "[Display]\r\nbFull Screen=1\r\niSize W=1024\r\n");
      QFile touched(file);
      QVERIFY(touched.open(QIODevice::ReadWrite));
      // Puts the file's time 5 seconds ahead, so the change shows even if both writes fall within
      // one tick of the file system's clock.
      QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                  QFileDevice::FileModificationTime));
      if (refill == u"changed") {
        // Two calls are needed: a changed file is read again only when a second look finds it the
        // same as the first did.
        window().IniFileChangedOnDisk();
        window().IniFileChangedOnDisk();
      } else {
        window().BZmianaWczytajClick();
      }
      // Proves that the file was read again, so the checks below do not pass or fail on the old
      // tree.
      QCOMPARE(window().Tree.text(window().Tree.nodeAtLine(1)), QByteArray("bFull Screen=1"));
    }

    QVERIFY(!window().SelectedNode);
    QCOMPARE(window().CurrentKeyName, QByteArray());
    QCOMPARE(window().StatusBarIni->panelText(0), QString());
    QCOMPARE(window().StatusBarIni->panelText(1), QString());
    QCOMPARE(window().LDPlMove_Klucz->text(), QString());
    QVERIFY(window().DragPanelKey->isHidden());
    QVERIFY(window().DBMText->isReadOnly());
    QCOMPARE(window().DBMText->toPlainText(), QString());
    // What is typed now goes nowhere: no record for the line selected before.
    window().DBMText->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(window().DBMText, QStringLiteral("xyz"));
    tree->setFocus(Qt::MouseFocusReason);
    // The focus went into the memo and back to the tree, so neither typing nor leaving the memo
    // may have added a record.
    QCOMPARE(window().Descriptions.ActiveSet.recordCount(), qint64(0));

    // A selected line takes its description again.
    tree->setCurrentIndex(window().TreeModel->indexOf(window().Tree.nodeAtLine(2)));
    window().TreeViewINIClick();
    QCOMPARE(window().StatusBarIni->panelText(0), QStringLiteral("2"));
    QVERIFY(!window().DBMText->isReadOnly());
  }

  void realFilesSurviveOpenAndSave() {
    const QString folder = TestRegistry::sharedFixtures(QStringLiteral("ini"));
    VELDR_REQUIRE_SHARED_FIXTURES(folder);
    const QString copy = path("copy.ini");
    for (const QFileInfo &file :
         QDir(folder).entryInfoList({QStringLiteral("*.ini")}, QDir::Files)) {
      // Each round needs the name free again, because only the file dialog is queued and not the
      // overwrite question.
      QFile::remove(copy);
      open(file.filePath());
      QVERIFY2(!window().Tree.isEmpty(), qPrintable(file.fileName()));
      m_dialogs->expectSaveFile(kSaveTitle, copy);
      QVERIFY(window().Zapisz_INIExecute());
      // Compared byte for byte with the source; the file name in the message tells which fixture
      // failed.
      QVERIFY2(readAll(copy) == readAll(file.filePath()), qPrintable(file.fileName()));
    }
  }

  // Edits in the window change the bytes of their own lines only: the other lines keep their
  // line ends, the empty lines stay, and so do a last line without a line end and the bytes after
  // 0x1A.
  void editsChangeOnlyTheirLines() {
    const QByteArray read = "; lead\n\n[General]\n\nbFull Screen=0\r\n\n"
                            "iSize W=1024\n\n[Display]\nfGamma=1.0\x1A\r\nold junk";
    writeAll(path("Oblivion.ini"), read);
    open(path("Oblivion.ini"));
    window().TreeViewINI->expandAll();
    // Finds a line by its exact text and selects it as a click would. The walk does not stop at a
    // match, so the last one counts; the texts used here occur once each.
    const auto select = [&](const char *text) {
      IniNode node;
      window().Tree.walk([&](IniNode at, int) {
        if (window().Tree.text(at) == text)
          node = at;
      });
      window().TreeViewINI->setCurrentIndex(window().TreeModel->indexOf(node));
      window().TreeViewINIClick();
    };
    select("bFull Screen=0");
    window().TreeViewINIDblClick();
    window().BLDPEditValue->setText(QStringLiteral("1"));
    window().BLDPZapisz->click();
    select("iSize W=1024");
    m_dialogs->expectConfirm(QStringLiteral("Skasować iSize W=1024 ?"), true);
    // Deletes the line together with its own LF, but not the empty lines around it.
    window().KasujLinie->trigger();
    select("fGamma=1.0");
    window().TreeViewINIDblClick();
    window().BLDPEditValue->setText(QStringLiteral("1.5"));
    window().BLDPZapisz->click();
    QVERIFY(window().IniModified);

    m_dialogs->expectSaveFile(kSaveTitle, path("Oblivion.ini")).expectConfirm(kOverwrite, true);
    QVERIFY(window().Zapisz_INIExecute());
    // After bFull Screen=1 and its CRLF come two bare LFs, the empty lines that stood before and
    // after the deleted iSize W. The new 1.5 stands in front of the 0x1A, and the bytes after that
    // are unchanged.
    QCOMPARE(readAll(path("Oblivion.ini")),
             QByteArray("; lead\n\n[General]\n\nbFull Screen=1\r\n\n\n[Display]\nfGamma=1.5\x1A\r\n"
                        "old junk"));
  }
};

VELDR_TEST(DocumentCommandsTest)
#include "DocumentCommandsTest.moc"
