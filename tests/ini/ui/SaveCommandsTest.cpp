#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "app/ui/TZAnulujClose.h"
#include "descriptions/DescriptionFiles.h"
#include "ini/IniBackups.h"
#include "ini/IniTreeModel.h"
#include "ini/IniWriter.h"
#include "ini/ui/TFKopieZapasowe.h"
#include "platform/FileLock.h"
#include "platform/StagedFile.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/Shell.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>

#include <filesystem>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;

const QByteArray kFile = QByteArrayLiteral("[Display]\r\nfDefaultFOV=75.0000\r\n\r\niSize W=1024");
const QByteArray kEdited =
    QByteArrayLiteral("[Display]\r\nfDefaultFOV=90.0000\r\n\r\niSize W=1024");
const QString kSaveTitle = QStringLiteral("Zapis pliku konfiguracyjnego");
const QString kOverwrite = QStringLiteral("Ten plik istnieje - nadpisać ?");
const QString kChangedQuestion = QStringLiteral("został zmieniony na dysku przez inny program");

QString changedQuestion(const QString &path) {
  return QStringLiteral("Plik \"%1\" ").arg(QDir::toNativeSeparators(path)) + kChangedQuestion +
         QStringLiteral(", odkąd go wczytano. Zapisać Twoje zmiany w miejsce tamtej wersji "
                        "(zostanie ona najpierw zachowana wśród kopii zapasowych), wczytać tamtą "
                        "wersję (Twoje zmiany przepadną) czy anulować?");
}

class RecordingShell : public Shell {
public:
  RecordingShell() { Shell::install(this); }
  ~RecordingShell() override { Shell::install(nullptr); }
  bool openUrl(const QUrl &url) override {
    opened << url;
    return true;
  }
  bool startProgram(const QString &, const QStringList &, const QString &,
                    const QProcessEnvironment &) override {
    return false;
  }
  QList<QUrl> opened;
};
} // namespace

// "Zapisz" and "Zapisz jako…" with what guards them: the backup before the first overwrite of a
// run, another program's change, a read-only file; the watch of the file; the backups dialog.
class SaveCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  QString iniPath() const { return m_dir->filePath(QStringLiteral("Oblivion.ini")); }
  QString backupFolder() const {
    return IniBackups::folderIn(HistoryDir(m_dir->path() + QDir::separator()));
  }
  QStringList backups() const { return IniBackups::list(iniPath(), backupFolder()); }

  void load(const QByteArray &bytes) {
    writeAll(iniPath(), bytes);
    w().CurrentIniPath = iniPath();
    w().ReloadGame(0);
    w().TreeViewINI->expandAll();
  }

  // The key panel's "Zapisz" on the line: one undoable step.
  void setValue(int line, const QString &value) {
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(w().Tree.nodeAtLine(line)));
    w().TreeViewINIClick();
    w().TreeViewINIDblClick();
    w().BLDPEditValue->setText(value);
    w().BLDPZapisz->click();
  }

  QByteArray document() { return IniWriter::toBytes(w().Tree); }

  // Another program writes the file; its time moves on even within the file system's tick.
  void writeFromOutside(const QByteArray &bytes) {
    writeAll(iniPath(), bytes);
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                             QFileDevice::FileModificationTime));
  }

private Q_SLOTS:
  void init() {
    startWindow();
    w().Descriptions.DescriptionDir = m_dir->filePath(QStringLiteral("Oblivion"));
  }

  void cleanup() {
    w().IniModified = false;
    QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
    finish();
  }

  void fileMenu() {
    QStringList captions;
    for (QAction *item : w().Plik1->actions())
      if (!item->isSeparator())
        captions << item->text();
    QCOMPARE(captions.mid(0, 4),
             (QStringList{u"&Otwórz…"_s, u"&Zapisz"_s, u"Zapisz &jako…"_s, u"&Kopie zapasowe…"_s}));
    // Last, the program's end: the same action as at the right of the main menu.
    QCOMPARE(w().Plik1->actions().last(), w().Zakocz1);
    QVERIFY(w().MainMenuINI->actions().contains(w().Zakocz1));
    QCOMPARE(w().Otworz1->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(w().Zapisz1->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(w().ZapiszJako1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    for (QAction *item : w().Plik1->actions())
      QVERIFY2(item->isSeparator() || !item->toolTip().isEmpty(), qPrintable(item->text()));
  }

  // "Zapisz" writes the file being edited with no dialog; the file as it was goes into the
  // backups first, once a run.
  void saveInPlaceBacksUpOnce() {
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    QVERIFY(w().isWindowModified());
    QCOMPARE(w().LVELDRINI->text(), iniPath() + u'*');
    w().Zapisz1->trigger();
    QCOMPARE(readAll(iniPath()), kEdited);
    QVERIFY(!w().IniModified);
    QVERIFY(!w().isWindowModified());
    QCOMPARE(w().LVELDRINI->text(), iniPath());
    QCOMPARE(backups().size(), 1);
    QCOMPARE(readAll(backups().first()), kFile);
    QVERIFY(QFileInfo(backups().first())
                .fileName()
                .contains(QRegularExpression(QStringLiteral("^\\d{6}\\.\\d{8}-\\d{6}\\.bak$"))));

    // The next saves of the run write over the file without another copy.
    setValue(1, QStringLiteral("100.0000"));
    w().Zapisz1->trigger();
    QVERIFY(readAll(iniPath()).contains("fDefaultFOV=100.0000"));
    QCOMPARE(backups().size(), 1);

    // Undo back past the save: the document differs from the file again.
    w().Cofnij1->trigger();
    QVERIFY(w().IniModified);
    w().Ponow1->trigger();
    QVERIFY(!w().IniModified);
  }

  // A document without edits that the file on disk still holds: "Zapisz" writes nothing and makes
  // no copy.
  void saveOfAnUnchangedDocumentWritesNothing() {
    writeAll(iniPath(), kFile);
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    {
      QFile file(iniPath());
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
    }
    w().CurrentIniPath = iniPath();
    w().ReloadGame(0);
    w().Zapisz1->trigger();
    QCOMPARE(QFileInfo(iniPath()).lastModified(), past);
    QVERIFY(backups().isEmpty());
    QVERIFY(!w().IniModified);
  }

  void saveWithoutAPathAsksForOne() {
    w().CurrentIniPath.clear();
    w().Tree.appendTopLevel("[General]");
    w().SetState(4);
    const QString target = m_dir->filePath(QStringLiteral("new.ini"));
    m_dialogs->expectSaveFile(kSaveTitle, target);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(target), QByteArray("[General]\r\n"));
    QCOMPARE(w().CurrentIniPath, target);
    QVERIFY(backups().isEmpty());
  }

  // "Zapisz jako…" keeps its dialog and overwrite question; an existing file is copied first.
  void saveAsBacksUpTheFileItOverwrites() {
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    m_dialogs->expectSaveFile(kSaveTitle, iniPath()).expectConfirm(kOverwrite, true);
    w().ZapiszJako1->trigger();
    QCOMPARE(readAll(iniPath()), kEdited);
    QCOMPARE(backups().size(), 1);
    QCOMPARE(readAll(backups().first()), kFile);
  }

  // A hard-linked file is written in place; the run's second save (no backup: the file holds this
  // program's own version) stops halfway. The error is shown, the file under both names holds the
  // first save's bytes, the edits stay unsaved and nothing is left beside the file.
  void inPlaceSaveStoppedHalfwayKeepsTheFile() {
    load(kFile);
    const QString other = m_dir->filePath(QStringLiteral("Oblivion (2).ini"));
    std::error_code error;
    std::filesystem::create_hard_link(QFile::encodeName(iniPath()).toStdString(),
                                      QFile::encodeName(other).toStdString(), error);
    if (error)
      QSKIP("no hard links here");
    setValue(1, QStringLiteral("90.0000"));
    w().Zapisz1->trigger();
    QCOMPARE(readAll(other), kEdited);
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);

    setValue(1, QStringLiteral("123456789.0000"));
    int writes = 0;
    FileFaults::setHook([&](FileFaults::Operation operation, const QString &) {
      return operation == FileFaults::Operation::Write && ++writes == 2;
    });
    const auto noFaults = qScopeGuard([] { FileFaults::setHook({}); });
    m_dialogs->expectError(FileFaults::injectedReason());
    w().Zapisz1->trigger();
    QCOMPARE(writes, 2);
    QCOMPARE(readAll(iniPath()), kEdited);
    QCOMPARE(readAll(other), kEdited);
    QVERIFY(w().IniModified);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), files);
    QCOMPARE(backups().size(), 1);
  }

  // A declined overwrite in "Zapisz jako…" leaves the chosen name as the document's; "Zapisz"
  // then asks again before it writes over that file, which the document was never read from.
  void saveAfterADeclinedOverwriteAsks_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
  }
  void saveAfterADeclinedOverwriteAsks() {
    QFETCH(bool, overwrite);
    load(kFile);
    const QString other = m_dir->filePath(QStringLiteral("other.ini"));
    writeAll(other, "[Other]\r\n");
    setValue(1, QStringLiteral("90.0000"));
    m_dialogs->expectSaveFile(kSaveTitle, other).expectConfirm(kOverwrite, false);
    w().ZapiszJako1->trigger();
    QCOMPARE(w().CurrentIniPath, other);

    m_dialogs->expectConfirm(kOverwrite, overwrite);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(other), overwrite ? kEdited : QByteArray("[Other]\r\n"));
    QCOMPARE(readAll(iniPath()), kFile);
    QCOMPARE(w().IniModified, !overwrite);
    // Once written, the file is the document's: the next save asks nothing.
    if (overwrite) {
      setValue(1, QStringLiteral("100.0000"));
      w().Zapisz1->trigger();
      QVERIFY(readAll(other).contains("fDefaultFOV=100.0000"));
    }
  }

  // No copy can be made (History is a file): the save asks whether to go on without one.
  void backupFailureAsks_data() {
    QTest::addColumn<bool>("goOn");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
  }

  void backupFailureAsks() {
    QFETCH(bool, goOn);
    load(kFile);
    writeAll(m_dir->filePath(QStringLiteral("History")), "not a folder");
    setValue(1, QStringLiteral("90.0000"));
    m_dialogs->expectConfirmContaining(QStringLiteral("Nie udało się utworzyć kopii zapasowej"),
                                       goOn);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(iniPath()), goOn ? kEdited : kFile);
    QCOMPARE(w().IniModified, !goOn);
  }

  // "Zapisz zmiany i zakończ" writes in place: no dialog, and the program ends once written.
  void closeQuestionSavesInPlace() {
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    m_dialogs->expectExec(QStringLiteral("ZAnulujClose"), TZAnulujClose::SaveAndClose)
        .expectConfirm(QStringLiteral("Zapisać ?"), true);
    QVERIFY(w().close());
    QCOMPARE(readAll(iniPath()), kEdited);
  }

  // Undone back to the file as read, the document holds nothing to save: closing asks nothing.
  void undoneEditsAreNoEdits() {
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    w().Cofnij1->trigger();
    QVERIFY(!w().IniModified);
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    QVERIFY(w().close());
  }

  // Another program wrote the file since it was read: "Zapisz" asks first.
  void changedOnDiskAtSave_data() {
    QTest::addColumn<int>("choice"); // 0 overwrite, 1 their version, 2 cancel
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("overwrite") << 0 << kEdited << kEdited;
    QTest::newRow("their version") << 1 << QByteArray("[Theirs]\r\n") << QByteArray("[Theirs]\r\n");
    QTest::newRow("cancel") << 2 << QByteArray("[Theirs]\r\n") << kEdited;
  }

  void changedOnDiskAtSave() {
    QFETCH(int, choice);
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, shown);
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    writeFromOutside("[Theirs]\r\n");
    m_dialogs->expectChoice(changedQuestion(iniPath()), choice,
                            {QStringLiteral("Zapisz moje zmiany"),
                             QStringLiteral("Wczytaj wersję z dysku"), QStringLiteral("Anuluj")});
    w().Zapisz1->trigger();
    QCOMPARE(readAll(iniPath()), onDisk);
    QCOMPARE(document(), shown);
    QCOMPARE(w().IniModified, choice == 2);
    // Their version is among the backups before it is overwritten; the edits dropped for it are
    // kept there too.
    QCOMPARE(backups().size(), choice == 2 ? 0 : 1);
    if (choice == 0)
      QCOMPARE(readAll(backups().first()), QByteArray("[Theirs]\r\n"));
    if (choice == 1)
      QCOMPARE(w().UndoStack->count(), 0);
  }

#ifdef Q_OS_UNIX
  // Another program put a FIFO where the file was: it holds no version to keep, so "Zapisz moje
  // zmiany" asks about the backup that cannot be made and then writes the file in its place,
  // never opening the FIFO.
  void fileReplacedByAFifoIsWrittenOver() {
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    QVERIFY(QFile::remove(iniPath()));
    QCOMPARE(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
    m_dialogs->expectChoice(changedQuestion(iniPath()), 0)
        .expectConfirmContaining(QStringLiteral("Nie udało się utworzyć kopii zapasowej"), true);
    w().Zapisz1->trigger();
    QVERIFY(QFileInfo(iniPath()).isFile());
    QCOMPARE(readAll(iniPath()), kEdited);
    QVERIFY(!w().IniModified);
  }
#endif

  // Another program's bytes of the same size under the same time (touch -r, or a rewrite within
  // one tick of a coarse clock) are a change too: asked about, and kept among the backups also
  // after the run's first backup.
  void changeKeepingSizeAndTimeIsSeen() {
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    w().Zapisz1->trigger();
    QCOMPARE(backups().size(), 1);
    setValue(1, QStringLiteral("91.0000"));
    const QByteArray theirs = QByteArray(kEdited).replace("90.0000", "95.0000");
    const std::filesystem::path file(QFile::encodeName(iniPath()).toStdString());
    const auto time = std::filesystem::last_write_time(file);
    writeAll(iniPath(), theirs);
    std::filesystem::last_write_time(file, time);
    m_dialogs->expectChoice(changedQuestion(iniPath()), 0);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(iniPath()), QByteArray(kEdited).replace("90.0000", "91.0000"));
    QCOMPARE(backups().size(), 2);
    QCOMPARE(readAll(backups().first()), theirs);
  }

  // Another program writes the file while the save writes its new version: the check just
  // before the rename sees it, and the save asks as for a change before it.
  void changeDuringTheSaveIsAsked_data() {
    QTest::addColumn<int>("choice"); // 0 overwrite, 2 cancel
    QTest::newRow("overwrite") << 0;
    QTest::newRow("cancel") << 2;
  }

  void changeDuringTheSaveIsAsked() {
    QFETCH(int, choice);
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    const QByteArray theirs("[Theirs]\r\n");
    bool written = false;
    FileFaults::setHook([&](FileFaults::Operation operation, const QString &) {
      if (operation == FileFaults::Operation::Flush && !written) {
        written = true;
        writeAll(iniPath(), theirs);
      }
      return false;
    });
    const auto unhook = qScopeGuard([] { FileFaults::setHook({}); });
    m_dialogs->expectChoice(changedQuestion(iniPath()), choice);
    w().Zapisz1->trigger();
    QVERIFY(written);
    QCOMPARE(readAll(iniPath()), choice == 0 ? kEdited : theirs);
    QCOMPARE(w().IniModified, choice != 0);
    // Their version is kept before it is overwritten; nothing is left behind in the folder.
    if (choice == 0)
      QCOMPARE(readAll(backups().first()), theirs);
    QCOMPARE(QDir(m_dir->path()).entryList({u"Oblivion.ini*"_s}, QDir::Files),
             QStringList{u"Oblivion.ini"_s});
  }

  // Every version this program did not write is copied before it is overwritten: the one the
  // watch read again after the run's first save, too. The program's own version is not copied
  // twice.
  void otherProgramsVersionIsBackedUpAfterTheFirstSave() {
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    w().Zapisz1->trigger();
    QCOMPARE(backups().size(), 1);
    const QByteArray theirs("[Display]\r\nfDefaultFOV=1\r\n");
    writeFromOutside(theirs);
    QTRY_COMPARE(document(), theirs);
    setValue(1, QStringLiteral("2"));
    w().Zapisz1->trigger();
    QCOMPARE(readAll(iniPath()), QByteArray("[Display]\r\nfDefaultFOV=2\r\n"));
    QCOMPARE(backups().size(), 2);
    QCOMPARE(readAll(backups().first()), theirs);
    setValue(1, QStringLiteral("3"));
    w().Zapisz1->trigger();
    QCOMPARE(backups().size(), 2);
  }

  // veldr-ini-cli set started while the save writes waits for the save's lock, then changes the
  // file as the save left it: both changes land, and the unedited document follows the file.
  void setDuringTheSaveTakesItsTurn() {
#ifdef Q_OS_WIN
    // There a waiting writer's try at the lock can hold the file at the moment of the save's
    // rename, which Windows refuses: the save then fails and says so (nothing is lost).
    QSKIP("a set waiting during the save can make its rename fail on Windows");
#endif
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    QProcess set;
    FileFaults::setHook([&](FileFaults::Operation operation, const QString &) {
      if (operation == FileFaults::Operation::Flush && set.state() == QProcess::NotRunning) {
        set.start(QStringLiteral(VELDR_BIN_DIR "/veldr-ini-cli"),
                  {u"set"_s, iniPath(), u"Display"_s, u"iSize W"_s, u"800"_s, u"--no-backup"_s});
        set.waitForStarted();
        QThread::msleep(300);
      }
      return false;
    });
    const auto unhook = qScopeGuard([] { FileFaults::setHook({}); });
    w().Zapisz1->trigger();
    FileFaults::setHook({});
    QVERIFY(set.waitForFinished(60000));
    QCOMPARE(set.exitCode(), 0);
    const QByteArray both = QByteArray(kEdited).replace("1024", "800");
    QCOMPARE(readAll(iniPath()), both);
    QTRY_COMPARE(document(), both);
    QVERIFY(!w().IniModified);
  }

  // Another writer holding the file's lock past the wait: an error, nothing written, the edits
  // still unsaved.
  void saveWaitsForAnotherWritersLock() {
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    QFile held(iniPath());
    QVERIFY(held.open(QIODevice::ReadOnly));
    QVERIFY(FileLock::lockExclusive(held, 0));
    m_dialogs->expectError(u"jest właśnie zapisywany przez inny program"_s);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(iniPath()), kFile);
    QVERIFY(w().IniModified);
    FileLock::unlock(held);
    held.close(); // the other writer is done (Windows renames over no file held open)
    w().Zapisz1->trigger();
    QCOMPARE(readAll(iniPath()), kEdited);
  }

  // "Zapisz jako…" onto the same file asks the same, after its overwrite question.
  void saveAsOntoTheChangedFileAsks() {
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    writeFromOutside("[Theirs]\r\n");
    m_dialogs->expectSaveFile(kSaveTitle, iniPath())
        .expectConfirm(kOverwrite, true)
        .expectChoice(changedQuestion(iniPath()), 2);
    w().ZapiszJako1->trigger();
    QCOMPARE(readAll(iniPath()), QByteArray("[Theirs]\r\n"));
    QVERIFY(w().IniModified);
  }

  // A write of the same bytes, or of the time alone, is no change.
  void sameBytesAreNoChange() {
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    writeFromOutside(kFile);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(iniPath()), kEdited);
  }

  // Unmodified, the document follows the file on disk and says so; modified, a bar above the
  // tree offers the three choices.
  void watcherReloadsAnUnmodifiedDocument() {
    load(kFile);
    writeFromOutside("[Theirs]\r\nx=1\r\n");
    QTRY_COMPARE(document(), QByteArray("[Theirs]\r\nx=1\r\n"));
    QVERIFY(!w().IniModified);
    QVERIFY(w().StatusBarIni->currentMessage().contains(QStringLiteral("wczytano go ponownie")));
    // The watch survives the file being replaced (a rename over it, as editors save).
    const QString staged = m_dir->filePath(QStringLiteral("staged.tmp"));
    writeAll(staged, "[Again]\r\nfDefaultFOV=1\r\n");
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(QFile::rename(staged, iniPath()));
    QTRY_COMPARE(document(), QByteArray("[Again]\r\nfDefaultFOV=1\r\n"));
    // Our own save is no change to report.
    setValue(1, QStringLiteral("90.0000"));
    w().Zapisz1->trigger();
    QTest::qWait(500);
    QVERIFY(w().PanelZmianaPliku->isHidden());
    QVERIFY(!w().IniModified);
    // The two reads of their versions and the edit.
    QCOMPARE(w().UndoStack->count(), 3);
  }

  void changeBarWhileModified_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("overwrite") << QStringLiteral("BZmianaZapisz") << kEdited << kEdited;
    QTest::newRow("their version") << QStringLiteral("BZmianaWczytaj") << QByteArray("[Theirs]\r\n")
                                   << QByteArray("[Theirs]\r\n");
    QTest::newRow("cancel") << QStringLiteral("BZmianaAnuluj") << QByteArray("[Theirs]\r\n")
                            << kEdited;
  }

  void changeBarWhileModified() {
    QFETCH(QString, button);
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, shown);
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    load(kFile);
    setValue(1, QStringLiteral("90.0000"));
    writeFromOutside("[Theirs]\r\n");
    QTRY_VERIFY(w().PanelZmianaPliku->isVisible());
    QVERIFY(w().LZmianaPliku->text().contains(QDir::toNativeSeparators(iniPath())));
    QCOMPARE(document(), kEdited);
    w().PanelZmianaPliku->findChild<QPushButton *>(button)->click();
    QVERIFY(!w().PanelZmianaPliku->isVisible());
    QCOMPARE(readAll(iniPath()), onDisk);
    QCOMPARE(document(), shown);
    if (button == u"BZmianaZapisz")
      QCOMPARE(readAll(backups().value(0)), QByteArray("[Theirs]\r\n"));
    // Cancelled, the next save still asks.
    if (button == u"BZmianaAnuluj") {
      m_dialogs->expectChoice(changedQuestion(iniPath()), 2);
      w().Zapisz1->trigger();
    }
  }

  // A read-only file is written only when the user says so, and stays read-only.
  void readOnlyFileAsks_data() {
    QTest::addColumn<bool>("write");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
  }

  void readOnlyFileAsks() {
    QFETCH(bool, write);
    load(kFile);
    const QFile::Permissions mode = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(iniPath(), mode));
    setValue(1, QStringLiteral("90.0000"));
    m_dialogs->expectConfirm(
        QStringLiteral("Plik \"%1\" jest tylko do odczytu. Zapisać go mimo to? Pozostanie tylko "
                       "do odczytu.")
            .arg(QDir::toNativeSeparators(iniPath())),
        write);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(iniPath()), write ? kEdited : kFile);
    QCOMPARE(w().IniModified, !write);
    QCOMPARE(QFileInfo(iniPath()).permissions() &
                 ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             mode);
  }

  // A file's permissions are kept by every save.
  void permissionsKept() {
    VELDR_UNIX_ONLY("POSIX permission bits");
    load(kFile);
    const QFile::Permissions mode =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    QVERIFY(QFile::setPermissions(iniPath(), mode));
    setValue(1, QStringLiteral("90.0000"));
    w().Zapisz1->trigger();
    QCOMPARE(QFileInfo(iniPath()).permissions() &
                 ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             mode);
  }

  // "Kopie zapasowe…": the copies newest first; "Przywróć" loads one as one undoable step and
  // writes nothing; "Porównaj" fills the difference list.
  void backupsDialog() {
    QDir().mkpath(backupFolder());
    writeAll(QDir(backupFolder()).filePath(QStringLiteral("Oblivion.ini.20260101-100000.bak")),
             "[Old]\r\nfDefaultFOV=60.0000\r\n");
    writeAll(QDir(backupFolder()).filePath(QStringLiteral("Oblivion.ini.20260301-120005.bak")),
             "[Display]\r\nfDefaultFOV=70.0000\r\n");
    writeAll(QDir(backupFolder()).filePath(QStringLiteral("Other.ini.20260401-120005.bak")), "x");
    load(kFile);

    RecordingShell shell;
    m_dialogs->expectExec(
        QStringLiteral("FKopieZapasowe"), TFKopieZapasowe::RestoreResult,
        [this, &shell](QDialog *dialog) {
          auto *d = static_cast<TFKopieZapasowe *>(dialog);
          QCOMPARE(d->ListKopie->topLevelItemCount(), 2);
          QCOMPARE(d->ListKopie->topLevelItem(0)->text(0), QStringLiteral("2026-03-01"));
          QCOMPARE(d->ListKopie->topLevelItem(0)->text(1), QStringLiteral("12:00:05"));
          QCOMPARE(d->ListKopie->topLevelItem(0)->text(2), QStringLiteral("32"));
          QVERIFY(!d->BKopiePrzywroc->isEnabled());
          d->BKopieFolder->click();
          QCOMPARE(shell.opened, QList<QUrl>{QUrl::fromLocalFile(backupFolder())});
          d->ListKopie->setCurrentItem(d->ListKopie->topLevelItem(1));
          QVERIFY(d->BKopiePrzywroc->isEnabled());
        });
    w().KopieZapasowe1->trigger();
    QCOMPARE(document(), QByteArray("[Old]\r\nfDefaultFOV=60.0000\r\n"));
    QVERIFY(w().IniModified);
    QCOMPARE(readAll(iniPath()), kFile);
    QCOMPARE(w().UndoStack->count(), 1);
    w().Cofnij1->trigger();
    QCOMPARE(document(), kFile);
    QVERIFY(!w().IniModified);
    w().Ponow1->trigger();

    // Saved, the file on disk goes into the backups first.
    w().Zapisz1->trigger();
    QCOMPARE(readAll(iniPath()), QByteArray("[Old]\r\nfDefaultFOV=60.0000\r\n"));
    QCOMPARE(backups().size(), 3);
    QCOMPARE(readAll(backups().first()), kFile);

    m_dialogs->expectExec(QStringLiteral("FKopieZapasowe"), TFKopieZapasowe::CompareResult,
                          [](QDialog *dialog) {
                            auto *d = static_cast<TFKopieZapasowe *>(dialog);
                            d->ListKopie->setCurrentItem(d->ListKopie->topLevelItem(0));
                          });
    w().KopieZapasowe1->trigger();
    QVERIFY(!w().DragPanelDiff->isHidden());
    QVERIFY(w().ListBoxDiff->count() > 0);
  }
};

VELDR_TEST(SaveCommandsTest)
#include "SaveCommandsTest.moc"
